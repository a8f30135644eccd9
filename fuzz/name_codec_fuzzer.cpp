// Any bytes survive bytes -> UTF-16 -> bytes exactly, and the text decoders
// take any file without a crash.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/name_codec.h"
#include "platform/text_decoding.h"

using namespace glyphwash;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::BytesOf(data, size);
  const std::u16string name = NameFromBytes(bytes);
  fuzz::Require(NameToBytes(name) == bytes, "bytes -> UTF-16 -> bytes is the identity");

  // Only a byte that is not valid UTF-8 becomes one of the escape units.
  bool escaped = false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const bool after_high = i > 0 && name[i - 1] >= 0xD800 && name[i - 1] <= 0xDBFF;
    if (name[i] >= 0xDC80 && name[i] <= 0xDCFF && !after_high) escaped = true;
  }
  fuzz::Require(escaped != IsValidUtf8(bytes), "escape units appear exactly for invalid UTF-8");

  const std::u16string text = DecodeText(bytes);
  std::size_t line_units = 0;
  for (const std::u16string& line : SplitLines(text)) {
    fuzz::Require(line.find_first_of(u"\r\n") == std::u16string::npos, "a line holds no break");
    line_units += line.size();
  }
  fuzz::Require(line_units <= text.size(), "lines hold no more than the text");
  return 0;
}
