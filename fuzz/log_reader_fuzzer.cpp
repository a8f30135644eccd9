// Any bytes load as a rename log without a crash, and what the log writes
// reads back as the same log: write -> read -> write gives the same bytes.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "renaming/rename_log_file.h"

using namespace glyphwash;

namespace {

void CheckRoundTrip(std::string_view bytes, NameComparison comparison) {
  fuzz::NoFileSystem fs(comparison);
  RenameLogFile read(fs, u"/fuzz.log");
  read.Parse(bytes);
  const std::string written = read.Serialize();

  RenameLogFile reread(fs, u"/fuzz.log");
  reread.Parse(written);
  fuzz::Require(reread.Serialize() == written, "write -> read -> write gives the same bytes");

  const std::vector<std::u16string> folders = read.ListFolders();
  fuzz::Require(reread.ListFolders() == folders, "the folders read back as written");
  for (const std::u16string& folder : folders) {
    fuzz::Require(reread.ReadRecord(folder) == read.ReadRecord(folder),
                  "every record reads back as written");
    fuzz::Require(reread.HasRecord(folder) == read.HasRecord(folder),
                  "a record stays a record after a rewrite");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::BytesOf(data, size);
  CheckRoundTrip(bytes, NameComparison::Exact);
  CheckRoundTrip(bytes, NameComparison::CaseInsensitive);
  return 0;
}
