/*
 * Answers variable lookups from a map fixed at construction, so a test's outcome does not depend
 * on the process it runs in.
 */
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "platform/environment.h"

namespace glyphwash::testing {

// An environment of the test's own: the variables given, nothing else.
class FakeEnvironment : public Environment {
 public:
  explicit FakeEnvironment(std::map<std::string, std::u16string> variables,
                           std::u16string executable = u"/opt/glyphwash/glyphwash")
      : variables_(std::move(variables)), executable_(std::move(executable)) {}

  std::u16string Variable(std::string_view name) const override {
    const auto found = variables_.find(std::string(name));
    // A name that was not given and one given as empty both answer an empty string, so a caller
    // cannot tell them apart here.
    return found == variables_.end() ? std::u16string() : found->second;
  }
  std::u16string ExecutablePath() const override { return executable_; }

 private:
  std::map<std::string, std::u16string> variables_;
  std::u16string executable_;
};

}  // namespace glyphwash::testing
