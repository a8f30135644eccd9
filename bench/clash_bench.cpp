// The clash check over 100,000 rows: the check alone, and one keystroke in
// the new-name editor (the model's edit, which runs the check again) with
// the check off and on.

#include <benchmark/benchmark.h>

#include <QString>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/big_folder.h"
#include "platform/name_codec.h"
#include "platform/real_file_system.h"
#include "renamelist/RenameListModel.h"
#include "renamelist/clash_check.h"
#include "renamelist/listing.h"
#include "util/encoded_name.h"

namespace glyphwash {
namespace {

constexpr int kRows = 100000;

// Every row renamed ("Crème 012345.jpg" to "Creme 012345.jpg"), with some
// entries left out of the list, one of which is in a row's way.
void FillRows(RenameRowStore& rows) {
  for (int i = 0; i < kRows; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%06d", i);
    const std::u16string n = NameFromBytes(number);
    // Numbered names never clash.
    rows.Add({EncodeName(u"Crème=Señal " + n + u".jpg"), u"Creme=Senal " + n + u".jpg",
              EntryKind::File})
        .IgnoreError();
  }
}

std::vector<std::u16string> Unlisted() {
  std::vector<std::u16string> names;
  for (int i = 0; i < 1000; ++i) names.push_back(u"other " + NameFromBytes(std::to_string(i)));
  names.push_back(u"Creme=Senal 000500.jpg");
  return names;
}

void BM_FindClashes(benchmark::State& state) {
  RenameRowStore rows;
  FillRows(rows);
  const std::vector<std::u16string> unlisted = Unlisted();
  for (auto _ : state) {
    ClashReport report = FindClashes(rows, unlisted, NameRules{});
    if (report.clashes.size() != 1) {
      state.SkipWithError("wrong clash count");
      break;
    }
    benchmark::DoNotOptimize(report);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FindClashes)->Unit(benchmark::kMillisecond);

// The check as the window runs it after a listing: over the big folder's
// rows, sorted, whose names are stored as they are (BM_FindClashes' names
// all hold an escaped "=").
void BM_FindClashesListed(benchmark::State& state) {
  bench::BigFolder& big = bench::BigFolder::Get();
  RealFileSystem fs;
  RenameRowStore rows;
  const ListingResult listed =
      ListRenameRows(big.folder.Path16(), big.table, false, false, fs, rows);
  const NameRules rules = fs.FolderNameRules(big.folder.Path16());
  for (auto _ : state) {
    ClashReport report = FindClashes(rows, listed.unlisted, rules);
    benchmark::DoNotOptimize(report);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows.Count()));
}
BENCHMARK(BM_FindClashesListed)->Unit(benchmark::kMillisecond);

// Argument 0: the check is off (Apply unavailable); 1: on.
void BM_KeystrokeWithClashCheck(benchmark::State& state) {
  RenameListModel model(NameComparison::Exact);
  model.Rebuild(FillRows);
  model.SetUnlisted(Unlisted());
  model.SetClashCheck(state.range(0) != 0);
  const QModelIndex cell = model.index(kRows / 2, RenameListModel::NewNameColumn);
  const QString texts[] = {QStringLiteral("Creme=Senal 050000.jp"),
                           QStringLiteral("Creme=Senal 050000.jpg")};
  int keystroke = 0;
  for (auto _ : state) model.setData(cell, texts[keystroke++ % 2]);
}
BENCHMARK(BM_KeystrokeWithClashCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace glyphwash
