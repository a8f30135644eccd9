#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// The words the window and the command line show, in the user's language,
// from the gettext catalogues of the domain "glyphwash". The English text is
// the message id and what is shown where no catalogue has the message (in
// the C locale, or on Windows, built without libintl).
//
// Mark every text a user reads with one of these, with a literal as its
// argument (xgettext reads the calls: po/update-template.sh). A text with
// parts to fill in names them %1, %2 ... so that a translation can put them
// in any order; fill them with Filled, never by joining pieces of sentences.
// A comment "// TRANSLATORS: ..." right before the call reaches the
// translator: say what %1 is, and what the text is where it is not plain.

namespace glyphwash {

// Binds the domain to the catalogues beside the program: the first of
// "../share/locale" and "../../share/locale" from the executable's folder
// that exists (a build, and an installation whose program lives in
// lib/glyphwash), with every text in UTF-8 whatever the locale's character
// set. The language is the locale's LC_MESSAGES (or LANGUAGE), so set the
// locale first. Also the system's own error texts (strerror) come in UTF-8
// then. Does nothing without libintl.
void StartTranslation(std::u16string_view executable_path);

// The catalogue folder StartTranslation takes for `executable_path`; empty
// when neither exists.
std::string LocaleFolderFor(std::u16string_view executable_path);

// Whether gettext has a catalogue of the domain for `language` ("de",
// "pt_BR", "en@pseudo") in the folder it is bound to; false without libintl.
bool HasCatalogue(const std::string& language);

// The text, translated.
std::u16string Tr(const char* text);
std::string TrU8(const char* text);
// The same, for one of two texts spelt alike in English: `context` tells
// them apart ("menu", "button").
std::u16string TrC(const char* context, const char* text);
std::string TrCU8(const char* context, const char* text);
// The singular or a plural form for the count n, as the catalogue's
// Plural-Forms choose (English: `singular` for 1, else `plural`). Fill the
// count in with Filled: the forms usually say %1.
std::u16string TrN(const char* singular, const char* plural, unsigned long n);
std::string TrNU8(const char* singular, const char* plural, unsigned long n);

// `format` with each %1 ... %9 replaced by the argument of that number, in
// one pass: an argument's own "%2" stays as it is. A "%" before anything
// else stays too.
std::u16string Filled(std::u16string_view format, std::initializer_list<std::u16string_view> args);
std::string Filled(std::string_view format, std::initializer_list<std::string_view> args);

// Marks a text for the template where it is kept (a table of constants) and
// translated later, where it is shown, with Tr(text).
constexpr const char* TrLater(const char* text) { return text; }

}  // namespace glyphwash
