// The clash check (renamelist) against what Apply does on a real folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renamelist/clash_check.h"
#include "renaming/apply_renames.h"
#include "renaming/rename_log_file.h"
#include "tests/support/temp_folder.h"
#include "util/encoded_name.h"

namespace glyphwash {
namespace {

// The first clash found is the row at which Apply stops on a real folder,
// over small random batches: rows and other entries drawn from a few
// names, new names from the same few, some unchanged, some empty.
TEST(ClashCheck, FirstClashIsWhereApplyStops) {
  const std::u16string kNames[] = {u"a", u"b", u"c", u"d", u"e", u"f", u"g", u"h", u"i"};
  std::mt19937 random(7);
  const auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  int clean_batches = 0;
  for (int round = 0; round < 100; ++round) {
    testing::TempFolder folder;
    RealFileSystem fs;
    RenameRowStore rows(fs.Comparison());
    std::vector<std::u16string> unlisted;
    std::vector<std::u16string> names(std::begin(kNames), std::end(kNames));
    std::shuffle(names.begin(), names.end(), random);
    for (std::size_t i = 0; i < 4; ++i) {
      folder.WriteFile(NameToBytes(names[i]), "");
      if (pick(4) == 0) {
        unlisted.push_back(names[i]);
        continue;
      }
      const std::size_t choice = pick(13);
      const std::u16string new_name = choice < 9    ? kNames[choice]
                                      : choice < 12 ? names[i]
                                                    : std::u16string();
      ASSERT_TRUE(rows.Add({EncodeName(names[i]), new_name, EntryKind::File}).ok());
    }
    // The message up to its last line, the system's reason.
    std::u16string expected;
    const ClashReport report = FindClashes(rows, unlisted, fs.FolderNameRules(folder.Path16()));
    if (!report.clashes.empty()) {
      const RenameRowView row = rows.At(report.clashes.front().row);
      expected =
          u"Error renaming\r" + row.OldName() + u"\rto\r" + std::u16string(row.value) + u"\r";
    }

    RenameLogFile log(fs, folder.Path16() + u"/.glyphwash.log");
    const CommandResult result = ApplyRenames(folder.Path16(), rows, log, fs);
    ASSERT_EQ(result.messages.size(), expected.empty() ? 0u : 1u) << "round " << round;
    if (expected.empty()) {
      ++clean_batches;
    } else {
      const std::u16string text = BoxText(result.messages.front());
      ASSERT_EQ(text.substr(0, text.rfind(u'\r') + 1), expected) << "round " << round;
    }
  }
  // Both outcomes came up often enough to mean something.
  EXPECT_GT(clean_batches, 10);
  EXPECT_LT(clean_batches, 90);
}

}  // namespace
}  // namespace glyphwash
