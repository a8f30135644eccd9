// Any bytes load as the layout store's file without a crash, values read
// from it are of the types the readers promise, and the store's own file
// reads back to the same file.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/name_codec.h"
#include "platform/registry.h"

using namespace glyphwash;

namespace {

// Keys and value names the program uses, and what a seed may hold.
constexpr std::u16string_view kKeys[] = {
    u"Software\\Korvane\\glyphwash\\foMain",
    u"Software\\Korvane\\glyphwash\\foMain\\pnlShell\\tvShell",
    u"Software\\Korvane\\glyphwash\\dlgRenameLog",
};
constexpr std::u16string_view kNames[] = {u"Origin",      u"Size", u"ColWidths",
                                          u"ObjectTypes", u"Path", u""};

void ReadEverything(RegistryStore& store) {
  for (std::u16string_view path : kKeys) {
    RegistryKey key;
    if (!store.OpenKey(path, false, key).ok()) continue;
    for (std::u16string_view name : kNames) {
      std::int32_t number = 0;
      std::u16string text;
      std::string bytes;
      const int ok = key.ReadInteger(name, number).ok() + key.ReadString(name, text).ok() +
                     key.ReadBinary(name, bytes).ok();
      fuzz::Require(ok <= 1, "a value has one type");
      fuzz::Require(text.find(u'\0') == std::u16string::npos, "a string ends at its NUL");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::BytesOf(data, size);
  fuzz::NoFileSystem fs;
  RegistryStore read(fs, u"/hkcu.reg");
  read.Parse(bytes);
  ReadEverything(read);
  const std::string written = read.Serialize();

  RegistryStore reread(fs, u"/hkcu.reg");
  reread.Parse(written);
  fuzz::Require(reread.Serialize() == written, "write -> read -> write gives the same bytes");

  // Whatever the program writes into a loaded store reads back after a save.
  RegistryKey key;
  fuzz::Require(read.OpenKey(kKeys[0], true, key).ok(), "a key can be created");
  const std::u16string text = NameFromBytes(bytes.substr(0, 256));
  fuzz::Require(key.WriteString(u"Fuzz", text).ok(), "a string value can be written");
  RegistryStore saved(fs, u"/hkcu.reg");
  saved.Parse(read.Serialize());
  std::u16string back;
  fuzz::Require(saved.OpenKey(kKeys[0], false, key).ok() && key.ReadString(u"Fuzz", back).ok() &&
                    back == text.substr(0, text.find(u'\0')),
                "a written string reads back");
  return 0;
}
