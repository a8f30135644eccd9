// The substitution table decoder takes any file without a crash, and the
// fast FilterName gives the same name as the plain line-by-line scan.
//
// Input: the table file's bytes, a NUL, then a file name's bytes (the last
// NUL splits them, as a name on disk never holds one). Without a NUL the
// whole input is the table.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/name_codec.h"
#include "platform/text_decoding.h"
#include "renamelist/subst_table.h"

using namespace glyphwash;

namespace {

// Every UTF-16 unit, lone surrogates included, which no file name gives.
std::u16string UnitsOf(std::string_view bytes) {
  std::u16string units;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    units.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                          static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return units;
}

void CheckFilter(const SubstTable& table, std::u16string_view name) {
  fuzz::Require(table.FilterName(name) == FilterNameByScan(table.Lines(), name),
                "FilterName matches the line-by-line scan");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::BytesOf(data, size);
  const std::size_t split = bytes.rfind('\0');
  const std::string_view file = bytes.substr(0, split);
  const std::string_view name =
      split == std::string_view::npos ? std::string_view() : bytes.substr(split + 1);

  const SubstTable table(SplitLines(DecodeText(file)));
  CheckFilter(table, NameFromBytes(name));
  CheckFilter(table, UnitsOf(name));
  // The table's own lines hold its characters: names that hit many rules.
  const std::size_t lines = std::min<std::size_t>(table.Lines().size(), 64);
  for (std::size_t i = 0; i < lines; ++i) CheckFilter(table, table.Lines()[i]);
  return 0;
}
