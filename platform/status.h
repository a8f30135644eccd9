#pragma once

#include <cassert>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace glyphwash {

// The one way an operation of the core or the platform says it failed: it
// returns a Status, or a Result<T> when it also hands back data. An error
// carries the text the user will see, and a code for the callers that act on
// the reason (a missing file is an empty store, a busy lock is waited for).
// Errors are values: no exception crosses a layer, and no empty optional or
// false stands for "went well". A bool stays only where false is an answer
// (Exists), not a failure.
enum class StatusCode {
  Ok,
  Failed,     // the message says why
  Missing,    // no such file, key or value
  Busy,       // another process holds it
  WrongType,  // a value exists with another type, or is unreadable
  Exists,     // the name or key is taken already
  Uncertain,  // it failed, yet may have been done in part or whole (a medium lost mid-call)
};

class [[nodiscard]] Status {
 public:
  Status() = default;  // success

  static Status Failure(std::u16string message, StatusCode code = StatusCode::Failed) {
    assert(code != StatusCode::Ok);
    Status status;
    status.code_ = code;
    status.message_ = std::move(message);
    return status;
  }

  // For a reason the caller words itself.
  static Status Failure(StatusCode code) { return Failure({}, code); }

  bool ok() const { return code_ == StatusCode::Ok; }
  // Marks a failure the caller can do nothing about; say why beside the call.
  void IgnoreError() const {}
  StatusCode code() const { return code_; }
  // The user's text; empty on success, and for codes the caller words itself.
  const std::u16string& message() const& { return message_; }
  std::u16string&& message() && { return std::move(message_); }

 private:
  StatusCode code_ = StatusCode::Ok;
  std::u16string message_;
};

// A value, or the error that kept the operation from producing one.
template <typename T>
class [[nodiscard]] Result {
 public:
  // A value, or anything that makes one (a derived pointer), converts to its result.
  template <typename U = T>
  requires(std::is_constructible_v<T, U&&> && !std::is_same_v<std::remove_cvref_t<U>, Status> &&
           !std::is_same_v<std::remove_cvref_t<U>, Result>) Result(U&& value)
      : value_(std::in_place, std::forward<U>(value)) {}                       // NOLINT
  Result(Status error) : status_(std::move(error)) { assert(!status_.ok()); }  // NOLINT

  bool ok() const { return status_.ok(); }
  StatusCode code() const { return status_.code(); }
  const std::u16string& message() const { return status_.message(); }
  const Status& status() const& { return status_; }
  Status&& status() && { return std::move(status_); }

  // Only when ok().
  T& value() & { return (assert(value_), *value_); }
  const T& value() const& { return (assert(value_), *value_); }
  T&& value() && { return (assert(value_), std::move(*value_)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

 private:
  std::optional<T> value_;
  Status status_;
};

}  // namespace glyphwash
