#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/file_system.h"

namespace glyphwash::fuzz {

// A property that failed is a crash for libFuzzer, which then keeps the input.
inline void Require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

inline std::string_view BytesOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The parsers get a file system only to load and save, which no target does.
class NoFileSystem : public FileSystem {
 public:
  explicit NoFileSystem(NameComparison comparison = NameComparison::Exact)
      : comparison_(comparison) {}

  bool ListFolder(const std::u16string&, std::vector<FolderEntry>&) override { return false; }
  IoResult Rename(const std::u16string&, const std::u16string&) override {
    return IoResult::Failure(u"not in a fuzz target");
  }
  bool Exists(const std::u16string&) override { return false; }
  bool CreateFolderPath(const std::u16string&) override { return false; }
  ReadResult ReadFile(const std::u16string&, std::size_t) override {
    return {ReadResult::Status::Missing, {}, {}};
  }
  IoResult WriteFileAtomic(const std::u16string&, std::string_view) override {
    return IoResult::Failure(u"not in a fuzz target");
  }
  std::unique_ptr<AppendFile> OpenForAppend(const std::u16string&, IoResult& result) override {
    result = IoResult::Failure(u"not in a fuzz target");
    return nullptr;
  }
  LockResult LockExclusive(const std::u16string&, std::chrono::milliseconds) override {
    return {LockResult::Status::Failed, nullptr, u"not in a fuzz target"};
  }
  NameComparison Comparison() const override { return comparison_; }

 private:
  NameComparison comparison_;
};

}  // namespace glyphwash::fuzz
