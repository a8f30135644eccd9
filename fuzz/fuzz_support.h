/*
 * Gives the fuzz targets what they share: a view of the raw input, a file system for parsers that
 * need one to be constructed, and a check that ends the process when a property fails. A target
 * parses the input in memory and states what must hold, so no run touches the disk.
 */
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
  // Ends the run by a signal, after the message has gone to the unbuffered stderr.
  std::abort();
}

// Views the fuzzer's buffer without copying it, so the result must not outlive the call that
// received `data`.
inline std::string_view BytesOf(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The parsers get a file system only to load and save, which no target does.
class NoFileSystem : public FileSystem {
 public:
  static constexpr const char16_t* kRefusal = u"not in a fuzz target";

  explicit NoFileSystem(NameComparison comparison = NameComparison::Exact)
      : comparison_(comparison) {}

  Status VisitFolder(const std::u16string&, const EntryVisitor&) override {
    return Status::Failure(kRefusal);
  }
  Status Rename(const std::u16string&, const std::u16string&) override {
    return Status::Failure(kRefusal);
  }
  // Agrees with ReadFile, which reports Missing: a file looks absent, not unreadable.
  bool Exists(const std::u16string&) override { return false; }
  Status CreateFolderPath(const std::u16string&) override { return Status::Failure(kRefusal); }
  Result<std::string> ReadFile(const std::u16string&, std::size_t) override {
    return Status::Failure(StatusCode::Missing);
  }
  Status WriteFileAtomic(const std::u16string&, std::string_view) override {
    return Status::Failure(kRefusal);
  }
  Result<std::unique_ptr<AppendFile>> OpenForAppend(const std::u16string&) override {
    return Status::Failure(kRefusal);
  }
  Result<std::unique_ptr<FileLock>> LockExclusive(const std::u16string&,
                                                  std::chrono::milliseconds) override {
    return Status::Failure(kRefusal);
  }
  NameComparison Comparison() const override { return comparison_; }

 private:
  NameComparison comparison_;
};

}  // namespace glyphwash::fuzz
