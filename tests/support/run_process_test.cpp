#include "tests/support/run_process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace glyphwash::testing {
namespace {

// What the probe writes for each text: the text and a NUL.
std::string Told(const std::vector<std::string>& texts) {
  std::string told;
  for (const std::string& text : texts) told += text + '\0';
  return told;
}

// The folder as the system names it: "\" throughout on Windows.
std::string SystemName(std::string path) {
#if defined(_WIN32)
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
#endif
  return path;
}

std::vector<std::string> Environment(const std::string& probe) {
  std::vector<std::string> environment = StartEnvironment();
  environment.push_back("GLYPHWASH_PROBE=" + probe);
  return environment;
}

// Each argument arrives whole and unchanged, however the command line that
// carries it on Windows must quote it.
TEST(RunProcessTest, ArgumentsArriveAsGiven) {
  const std::vector<std::string> arguments = {
      "plain",
      "two words",
      "",
      "a \"quoted\" word",
      "\"",
      "trailing backslash\\",
      "trailing\\\\",
      "C:\\folder with space\\",
      "back\\\\\"slashes before a quote",
      "\\\\server\\share",
      "tab\tline\nbreak",
      "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",  // café € and an emoji
      "ends in a space ",
      "",
  };
  TempFolder folder;
  std::vector<std::string> argv = {GLYPHWASH_PROBE, "0"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  const ProcessResult result = RunProcess(argv, Environment("-"), folder.Path());
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, Told(arguments));
}

TEST(RunProcessTest, TheChildRunsInTheFolderWithTheEnvironmentGiven) {
  TempFolder folder;
  folder.MakeFolder("d\xC3\xA9j\xC3\xA0 vu");  // déjà vu
  const std::string place = folder.PathOf("d\xC3\xA9j\xC3\xA0 vu");
  const std::string value = "a=b; caf\xC3\xA9 \"x\"";
  ProcessResult result = RunProcess({GLYPHWASH_PROBE, "0"}, Environment(value), place);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.err, Told({SystemName(place), value}));

  // Only what is given: the test's own variable stays behind.
#if defined(_WIN32)
  ASSERT_EQ(_putenv_s("GLYPHWASH_PROBE", "the test's"), 0);
#else
  ASSERT_EQ(setenv("GLYPHWASH_PROBE", "the test's", 1), 0);
#endif
  result = RunProcess({GLYPHWASH_PROBE, "0"}, StartEnvironment(), place);
  EXPECT_EQ(result.err, Told({SystemName(place), "(unset)"}));
}

TEST(RunProcessTest, TheExitStatusIsTheChilds) {
  TempFolder folder;
  for (const int status : {0, 1, 2, 77, 125, 255}) {
    const ProcessResult result =
        RunProcess({GLYPHWASH_PROBE, std::to_string(status)}, Environment("-"), folder.Path());
    EXPECT_EQ(result.exit_status, status);
  }
}

// Far more than a pipe holds, on both streams: neither may wait for the
// other to be read.
TEST(RunProcessTest, BothStreamsAreTakenWhileTheChildWrites) {
  constexpr std::size_t kFlood = std::size_t{4} << 20;
  TempFolder folder;
  const ProcessResult result =
      RunProcess({GLYPHWASH_PROBE, "0", "--flood", std::to_string(kFlood), "after"},
                 Environment("-"), folder.Path());
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.out, std::string(kFlood, 'x') + Told({"after"}));
  EXPECT_EQ(result.err, std::string(kFlood, 'x') + Told({SystemName(folder.Path()), "-"}));
}

}  // namespace
}  // namespace glyphwash::testing
