#include "cli/progress.h"

#include <gtest/gtest.h>

#include <string>

namespace glyphwash {
namespace {

using namespace std::chrono_literals;

struct ProgressFixture {
  std::chrono::steady_clock::time_point now{};
  std::string shown;
  Progress Make(bool enabled) {
    return Progress(
        enabled, [this](std::string_view text) { shown += text; }, [this] { return now; });
  }
};

TEST(ProgressTest, ShowsEntriesDoneOfTotalOnlyAfterASecond) {
  ProgressFixture f;
  Progress progress = f.Make(true);
  progress.StartFolder(Progress::Work::Renaming, 2, 3);
  for (int i = 1; i <= 64; ++i) progress.Step(i, 128, u"a");
  EXPECT_EQ(f.shown, "");  // a quick batch shows nothing
  f.now += 1500ms;
  for (int i = 65; i <= 128; ++i) progress.Step(i, 128, u"a");
  EXPECT_EQ(f.shown, "\rRenamed 128 of 128 entries (folder 2 of 3)");
  f.shown.clear();
  progress.Clear();
  EXPECT_EQ(f.shown, "\r" + std::string(42, ' ') + "\r");
}

TEST(ProgressTest, ADisabledLineNeverShows) {
  ProgressFixture f;
  Progress progress = f.Make(false);
  progress.StartFolder(Progress::Work::Restoring, 1, 1);
  for (int i = 1; i <= 100000; ++i) {
    f.now += 1ms;
    progress.Step(i, 100000, u"a");
  }
  progress.Clear();
  EXPECT_EQ(f.shown, "");
}

TEST(ProgressTest, RedrawsAtMostTenTimesASecondAndCoversALongerLine) {
  ProgressFixture f;
  Progress progress = f.Make(true);
  f.now += 2s;
  progress.StartFolder(Progress::Work::Renaming, 1, 1);
  for (int i = 1; i <= 640; ++i) progress.Step(i, 1000, u"a");  // ten chances at one moment
  EXPECT_EQ(f.shown, "\rRenamed 64 of 1000 entries");
  f.shown.clear();
  f.now += 100ms;
  progress.StartFolder(Progress::Work::Renaming, 1, 1);  // a shorter line
  for (int i = 1; i <= 64; ++i) progress.Step(i, 64, u"a");
  EXPECT_EQ(f.shown, "\rRenamed 64 of 64 entries  ");
}

}  // namespace
}  // namespace glyphwash
