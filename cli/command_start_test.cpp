// The command line in this process, with an environment of the test's: what
// a command does when the program's own files cannot be found.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/real_file_system.h"
#include "tests/support/fake_environment.h"
#include "tests/support/temp_folder.h"

namespace glyphwash {
namespace {

std::string ReadBack(std::FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) text += static_cast<char>(c);
  return text;
}

// Without its own path the program knows no table, data folder or log: a
// relative ".ini" or a data folder "//" would be read and made in whatever
// folder it was started from.
TEST(CommandStartTest, AnUnknownExecutableStopsEveryCommandAndTouchesNothing) {
  testing::TempFolder root;
  root.MakeFolder("work");
  root.WriteFile("work/\xC3\xA9.txt", "");
  const testing::FakeEnvironment environment({{"HOME", root.Path16()}}, u"");
  RealFileSystem fs;
  for (const char* command : {"list", "apply", "rollback", "log"}) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    ASSERT_TRUE(out && err);
    const CommandLineIo io{out, err, false, root.Path16()};
    std::vector<std::string> args{command};
    if (std::string(command) != "log") args.push_back("work");
    EXPECT_EQ(RunCommand(args, environment, fs, io), 1) << command;
    EXPECT_EQ(ReadBack(err),
              "glyphwash: Cannot find the program's own file, beside which the substitution "
              "table is kept.\n")
        << command;
    EXPECT_EQ(ReadBack(out), "") << command;
    std::fclose(out);
    std::fclose(err);
  }
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root.Path())) {
    EXPECT_TRUE(entry.path() == root.PathOf("work") ||
                entry.path() == root.PathOf("work/\xC3\xA9.txt"))
        << entry.path();
    ++entries;
  }
  EXPECT_EQ(entries, 2u);
}

// One argument that is no command's name and no option is the window's
// FOLDER; anything else is for the command line.
TEST(CommandStartTest, TheWindowTakesNoneOrOneFolder) {
  const struct {
    std::vector<std::string> args;
    bool command;
  } cases[] = {
      {{}, false},
      {{"Music"}, false},
      {{"/home/u/Music"}, false},
      {{"./list"}, false},  // a folder called like a command
      {{"list"}, true},
      {{"apply"}, true},
      {{"rollback"}, true},
      {{"log"}, true},
      {{"help"}, true},
      {{"--help"}, true},
      {{"-r"}, true},
      {{""}, true},  // no folder: the command line says what is wrong
      {{"Music", "Photos"}, true},
      {{"list", "Music"}, true},
  };
  const auto everything_exists = [](const std::string&) { return true; };
  for (const auto& c : cases) {
    EXPECT_EQ(IsCommandLine(c.args, everything_exists), c.command)
        << ::testing::PrintToString(c.args);
  }
}

// A bare word that names nothing where the program starts is a mistyped
// command, not a folder the window would refuse with a box; a path, or a
// word that names an entry, is still the window's FOLDER.
TEST(CommandStartTest, ABareWordThatNamesNothingIsACommand) {
  const auto only_music = [](const std::string& name) { return name == "Music"; };
  EXPECT_FALSE(IsCommandLine({"Music"}, only_music));
  EXPECT_TRUE(IsCommandLine({"lsit"}, only_music));
  EXPECT_FALSE(IsCommandLine({"./lsit"}, only_music));
  EXPECT_FALSE(IsCommandLine({"/home/u/Gone"}, only_music));
}

}  // namespace
}  // namespace glyphwash
