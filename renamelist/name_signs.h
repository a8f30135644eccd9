#pragma once

#include <string_view>

#include <unicode/umachine.h>
#include <unicode/uscript.h>

namespace glyphwash {

// The signs by which a name read the wrong way gives itself away, shared by
// the repair of double encoding and the choice of a legacy code page.

struct NameSigns {
  // Holds what no name read the right way holds.
  bool forbidden = false;
  int badness = 0;  // odd characters, pairs, words of two scripts, case bumps
};

// How much `text` looks like a wrong reading. With `candidate` (a reading
// being weighed, not the name as found), a word of two scripts rules it out.
NameSigns ExamineName(std::u16string_view text, bool candidate);

// What no name read the right way holds: controls, unassigned and private
// characters, the replacement character, lone surrogates, box drawing.
bool IsForbidden(UChar32 c);

// The script of a letter, with Japanese and Korean syllabaries counted as
// Han, which their words mix with.
UScriptCode ScriptGroup(UChar32 c);

// Letters and marks: what words are made of.
bool IsWordCharacter(UChar32 c);

}  // namespace glyphwash
