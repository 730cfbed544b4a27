/*
 * Writes the blocks of a results text (file headers, matches, counts, notes) into the document as
 * coloured runs, each run naming the results object it shows, if any. RenderFiles and
 * RenderTargetFiles walk the run's files in view order, copy a block from the earlier document
 * where they can, and otherwise render it through the header, match and total methods. The
 * options, read through small value-set tests, decide which lines a block has and in what order.
 * Both walks note the run count before each block and once more at the end, because the next build
 * finds a block's runs from two neighbouring entries.
 */
#include "filesearch/results/results_layout.h"

#include <algorithm>

#include "filesearch/model/fs_tree.h"
#include "filesearch/results/result_strings.h"
#include "platform/format.h"

namespace vtq {

namespace {

// The value sets below compare these numbers, so renumbering TResultsDisplay or TResultsTotals
// would change which lines are written.
template <class E>
int Of(E Value) {
  return static_cast<int>(Value);
}

constexpr std::u16string_view kCrLf = u"\r\n";

}  // namespace

// Document.Results is dereferenced here, so it has to be set before a layout is made for the
// document.
TResultsLayout::TResultsLayout(TBrontavelData& Document) : D(Document), R(*Document.Results), O(Document.Options) {}

// ---- Value sets ----

bool TResultsLayout::NumberedDisplay() const {
  const int d = Of(O.Display);
  return d == 4 || d == 6 || d == 8;
}
bool TResultsLayout::NumberedContextDisplay() const {
  const int d = Of(O.Display);
  return d == 6 || d == 8;
}
bool TResultsLayout::AlignedDisplay() const {
  const int d = Of(O.Display);
  return d == 7 || d == 8;
}
bool TResultsLayout::ContextDisplay() const {
  const int d = Of(O.Display);
  return d == 5 || d == 6;
}
// The union of HeaderTotals (1, 6) and BeforeTotals (2, 4, 7, 9). A value added to one of those
// belongs here as well.
bool TResultsLayout::TotalsBefore() const {
  const int t = Of(O.Totals);
  return t == 1 || t == 2 || t == 4 || t == 6 || t == 7 || t == 9;
}
// 4 and 9 are in BeforeTotals too, so with them RenderFile writes the count both under the header
// and after the matches.
bool TResultsLayout::TotalsAfter() const {
  const int t = Of(O.Totals);
  return t == 3 || t == 4 || t == 8 || t == 9;
}
bool TResultsLayout::HeaderTotals() const {
  const int t = Of(O.Totals);
  return t == 1 || t == 6;
}
bool TResultsLayout::BeforeTotals() const {
  const int t = Of(O.Totals);
  return t == 2 || t == 4 || t == 7 || t == 9;
}
// 6 to 9 place the totals as 1 to 4 do: 7, for example, is in the same placement sets as 2. 5 is
// in none of them.
bool TResultsLayout::GroupTotals() const { return Of(O.Totals) >= 5 && Of(O.Totals) <= 9; }
bool TResultsLayout::VoidGrouping() const {
  return O.Grouping == TResultsGrouping::FileVoid || O.Grouping == TResultsGrouping::FileMatchVoid;
}
bool TResultsLayout::UniqueGrouping() const {
  return O.Grouping == TResultsGrouping::Match || O.Grouping == TResultsGrouping::MatchFile;
}
// For these actions RenderFileBrief writes a header without a count, and TotalsText counts files
// instead of matches.
bool TResultsLayout::FilesWithoutDetail() const {
  const TActionType a = Action();
  return a == TActionType::Find || a == TActionType::Findname || a == TActionType::Collectname ||
         a == TActionType::Merge;
}
bool TResultsLayout::WithoutReplacements() const {
  return Action() == TActionType::Simple || Action() == TActionType::Search;
}

// ---- Paths and headers ----

std::u16string TResultsLayout::FilePath(const TResultsFileSource& File) const {
  if (!D.Settings.ResultsRelativePaths) return File.Path;
  TFSFolder* node = File.FileNode;
  // The empty result means that there is no path to show; RenderFileHeader tests for the same case
  // and then writes no path run.
  if (!node) return {};
  TFSFolder* parent = node->Parent;
  // The bare name is also the fallback below, when no governing folder above the parent is found
  // to measure the path from.
  if (node->IsMarked() || !parent || parent->IsMarked()) return node->Name;
  TFSFolder* governing = parent->GetGoverningNode(false, false, false);
  if (!governing || !governing->IsAncestorOf(parent)) return node->Name;
  // No separator is added here, so the relative path has to bring its own.
  return parent->GetRelativePath(governing, true) + node->Name;
}

std::u16string TResultsLayout::TargetPath(const std::u16string& Path) const {
  // Nothing is measured against a folder here: with relative paths on, "/a/b.txt" gives "b.txt",
  // and a path without a slash is kept whole.
  if (!D.Settings.ResultsRelativePaths) return Path;
  const size_t slash = Path.find_last_of(u'/');
  return slash == std::u16string::npos ? Path : Path.substr(slash + 1);
}

void TResultsLayout::RenderFileHeader(TResultsFileSource& File) {
  // The path continues the current line, which may already hold the count text that
  // RenderFileTotal or RenderTargetTotal left open. The line break after it is written even
  // without a path, so the header still ends its line.
  if (!D.Settings.ResultsRelativePaths || File.FileNode) D.Append(FilePath(File), rcSourcePath, &File);
  D.Append(kCrLf, rcPlain, nullptr);
  if (TResultsFileTarget* t = File.Target) {
    D.Append(msg::kLabelTarget, rcPlain, nullptr);
    D.Append(TargetPath(t->Path), rcTargetPath, t);
    D.Append(kCrLf, rcPlain, nullptr);
    if (O.ShowBackups && !t->BackupName.empty()) {
      D.Append(msg::kLabelBackup, rcPlain, nullptr);
      D.Append(TargetPath(t->BackupName), rcBackupPath, t);
      D.Append(kCrLf, rcPlain, nullptr);
    }
  }
}

void TResultsLayout::RenderTargetHeader(TResultsFileTarget& Target) {
  D.Append(msg::kLabelTarget, rcPlain, nullptr);
  D.Append(TargetPath(Target.Path), rcTargetPath, &Target);
  D.Append(kCrLf, rcPlain, nullptr);
  if (O.ShowBackups && !Target.BackupName.empty()) {
    D.Append(msg::kLabelBackup, rcPlain, nullptr);
    D.Append(TargetPath(Target.BackupName), rcBackupPath, &Target);
    D.Append(kCrLf, rcPlain, nullptr);
  }
}

namespace {

// A count text on the path line: the part before the path when the path
// stands after its first character; otherwise the whole text on a line of
// its own.
void WriteCountText(TBrontavelData& D, const std::u16string& Text, const std::u16string& Path, TObject* Object,
                    bool OnPathLine) {
  // Searching for an empty path would find it at 0, hence the guard. With the text "3 in /a/b" and
  // the path "/a/b", at is 5 and "3 in " is written without a line break, so the caller must write
  // the header next to supply the path and end the line.
  const size_t at = Path.empty() ? std::u16string::npos : Text.find(Path);
  if (OnPathLine && at != std::u16string::npos && at > 0) {
    D.Append(std::u16string_view(Text).substr(0, at), rcTotals, Object);
    return;
  }
  D.Append(Text + u"\r\n", rcTotals, Object);
}

}  // namespace

// Picks the wording by the counts, with a filtered-out file taking precedence over both. The texts
// are built with the full File.Path even when relative paths are shown, since WriteCountText looks
// for that same path to find where to cut.
void TResultsLayout::RenderFileTotal(TResultsFileSource& File, bool GroupCounts, bool OnPathLine) {
  const TBrontavelResultStrings& s = ResultStrings();
  const std::u16string& p = File.Path;
  std::u16string t;
  if (File.Skipped) {
    t = Format(s.FilteredOutFile, {p});
  } else if (!GroupCounts) {
    t = File.MatchCount == 1 ? Format(s.FileOneMatch, {p}) : Format(s.FileMatches, {File.MatchCount, p});
  } else {
    // One match is tested before one group, because a single match has its own wording. No matches
    // at all falls through to the plural text with zeros.
    if (File.MatchCount == 1) t = Format(s.FileOneMatchOneGroup, {p});
    else if (File.UniqueCount == 1) t = Format(s.FileMatchesOneGroup, {File.MatchCount, p});
    else t = Format(s.FileMatchesGroups, {File.MatchCount, File.UniqueCount, p});
    std::u16string note;
    // The same order for what was dropped: 4 matches in 2 groups with a minimum of 3 take the last
    // text, with 4, 2 and 3. When nothing was dropped the note stays empty and no second line is
    // added.
    if (File.DroppedMatchCount == 1)
      note = Format(s.NotListedOneMatch, {R.CollectMinimum});
    else if (File.DroppedUniqueCount == 1)
      note = Format(s.NotListedMatchesOneGroup, {File.DroppedMatchCount, R.CollectMinimum});
    else if (File.DroppedUniqueCount > 1)
      note = Format(s.NotListedMatchesGroups, {File.DroppedMatchCount, File.DroppedUniqueCount, R.CollectMinimum});
    if (!note.empty()) t += u"\r\n" + note;
  }
  WriteCountText(D, t, p, &File, OnPathLine);
}

void TResultsLayout::RenderTargetTotal(TResultsFileTarget& Target, bool OnPathLine) {
  const TBrontavelResultStrings& s = ResultStrings();
  const std::u16string& p = Target.Path;
  const int32_t r = Target.GetReplacementsCount();
  std::u16string t;
  if (Action() == TActionType::Replace || Action() == TActionType::Delete) {
    t = r == 1 ? Format(s.FileOneReplacement, {p}) : Format(s.FileReplacements, {r, p});
  } else {
    const int32_t c = Target.GetCollectedCount();
    // The collected count is shown once it is 2 or more, otherwise the replacement count stands
    // in: r = 5 with c = 3 shows 3, and r = 5 with c = 0 shows 5.
    t = r == 1 || c == 1 ? Format(s.FileOneCollected, {p}) : Format(s.FileCollected, {c >= 2 ? c : r, p});
  }
  WriteCountText(D, t, p, &Target, OnPathLine);
}

// Writes a block without its matches, for a build without folding or one whose memory is full. A
// file without matches leaves no runs unless ShowAlways is set.
void TResultsLayout::RenderFileBrief(TResultsFileSource& File, bool ShowAlways) {
  if (!ShowAlways && !File.Matched) return;
  if (FilesWithoutDetail()) {
    RenderFileHeader(File);
  } else if (HeaderTotals()) {
    // The count must come first here: it leaves its line open and the header completes it with the
    // path. In the branch below the count is a line of its own, so it follows the header.
    RenderFileTotal(File, R.GroupMatches, true);
    RenderFileHeader(File);
  } else {
    RenderFileHeader(File);
    if (O.Totals != TResultsTotals::None) RenderFileTotal(File, R.GroupMatches, false);
  }
}

// Returns false only when the file is passed over for having no matches. True does not promise
// that text was written, for instance without a header and without data, so the caller compares
// sizes before it stores a fold range.
bool TResultsLayout::RenderFile(TResultsFileSource& File, bool ShowEmpty, bool WithHeader, bool GroupCounts) {
  if (!ShowEmpty && File.MatchCount < 1) return false;
  if (WithHeader) {
    if (Action() == TActionType::Collectname) {
      RenderFileHeader(File);
    } else if (HeaderTotals()) {
      RenderFileTotal(File, GroupCounts, true);
      RenderFileHeader(File);
    } else {
      RenderFileHeader(File);
      if (BeforeTotals()) RenderFileTotal(File, GroupCounts, false);
    }
  }
  if (O.SortMatches == TResultsSortMatchesOption::None) {
    if (File.HasData) {
      if (AlignedDisplay()) {
        // Stopped() is asked before each match, so a stop takes effect inside a long file too. A
        // total due after the matches is still written.
        for (int32_t i = 0; i < File.GetMatchListCount() && !Stopped(); ++i) RenderMatchInContext(*File.GetMatches(i));
      } else if (ContextDisplay() && File.GetContextCount() > 0) {
        RenderContexts(File);
      } else {
        for (int32_t i = 0; i < File.GetMatchListCount() && !Stopped(); ++i)
          RenderMatchLine(*File.GetMatches(i), File.BinaryData);
      }
    }
  } else {
    const bool alpha = O.SortMatches == TResultsSortMatchesOption::AlphaInc ||
                       O.SortMatches == TResultsSortMatchesOption::AlphaDec;
    const bool backwards = O.SortMatches == TResultsSortMatchesOption::AlphaDec ||
                           O.SortMatches == TResultsSortMatchesOption::TotalDec;
    const int32_t n = alpha ? File.GetUniqueAlphaCount() : File.GetUniqueCountedCount();
    for (int32_t i = 0; i < n && !Stopped(); ++i) {
      // One list serves both directions: with n = 4, reading backwards turns i = 0, 1, 2, 3 into k
      // = 3, 2, 1, 0.
      const int32_t k = backwards ? n - 1 - i : i;
      TResultsUniqueFileMatch* u = alpha ? File.GetUniqueMatchesAlpha(k) : File.GetUniqueMatchesCounted(k);
      RenderUniqueMatch(*u, false, true, GroupCounts);
    }
  }
  if (WithHeader && TotalsAfter()) RenderFileTotal(File, GroupCounts, false);
  return true;
}

// The earlier document's blocks are found with one cursor moving forward
// through its file positions: files are only added between two builds and
// keep their relative order, so the file at the cursor is either the one
// sought or the sought one is new. A build thus stays linear in the files.
void TResultsLayout::RenderFiles(bool Void, bool Fold, TBrontavelData* Earlier) {
  const int32_t n = R.Files.GetCount();
  // One entry more than there are files: the last closes the final block, so that block i always
  // covers the runs from entry i up to entry i + 1.
  D.FilePositions.assign(static_cast<size_t>(n) + 1, {});
  D.FoldRanges.clear();
  const bool ranges = Fold && O.Grouping != TResultsGrouping::None;
  if (ranges) D.FoldRanges.resize(static_cast<size_t>(n));
  const bool groupCounts =
      O.Grouping == TResultsGrouping::FileMatch || O.Grouping == TResultsGrouping::FileMatchVoid;
  const int32_t earlierFiles = Earlier ? static_cast<int32_t>(Earlier->FilePositions.size()) - 1 : 0;
  int32_t cursor = 0;
  size_t k = 0;
  const auto storeRange = [&](int32_t start) {
    // A block that wrote nothing gets no range, so k can stay below n and the array is cut to k at
    // the end. The range's end is inclusive: a block from 100 that leaves the size at 160 is
    // stored as 100 to 159.
    if (ranges && D.Size > start)
      D.FoldRanges[k++] = {start, D.Size - 1, static_cast<uint8_t>(D.Settings.ResultsFold ? 1 : 0)};
  };
  for (int32_t i = 0; i < n; ++i) {
    TResultsFileSource* f = R.Files.GetOrderedForView(i, Of(O.FileOrder));
    // Must be taken before the block is written, while RunCount is still the index of its first
    // run.
    D.FilePositions[static_cast<size_t>(i)] = {f, D.RunCount, f->HasTarget()};
    // The cursor moves only on a hit. With A, C before and A, B, C now, A is copied, B does not
    // match C and is rendered, then C is found at the same cursor and copied. Once memory is full
    // nothing more is copied.
    int32_t j = -1;
    if (Earlier && !D.MemoryFull && cursor < earlierFiles &&
        Earlier->FilePositions[static_cast<size_t>(cursor)].File == f)
      j = cursor++;
    // A file that gained or lost its target since then has different header lines, so its old
    // block cannot be reused. The test of j comes first, as -1 must not index the array.
    if (j < 0 || Earlier->FilePositions[static_cast<size_t>(j)].HasTarget != f->HasTarget()) {
      if (!Fold || D.MemoryFull) {
        RenderFileBrief(*f, Void);
      } else {
        const int32_t start = D.Size;
        // Without grouping the matches run on with no file headers, so files without matches write
        // nothing, whatever Void says.
        const bool wrote = O.Grouping == TResultsGrouping::None ? RenderFile(*f, false, false, false)
                                                                : RenderFile(*f, Void, true, groupCounts);
        if (wrote) storeRange(start);
      }
    } else {
      const int32_t first = Earlier->FilePositions[static_cast<size_t>(j)].FirstRun;
      const int32_t end = Earlier->FilePositions[static_cast<size_t>(j) + 1].FirstRun;
      // Equal bounds mean that the file wrote nothing in the earlier build, and it stays without
      // text here.
      if (first < end) {
        const int32_t start = D.Size;
        D.CopyRuns(*Earlier, first, end);
        storeRange(start);
      }
    }
    // Comes after the block's range is stored, so the note is not folded away with it, though its
    // run still counts to this file's entry.
    if (D.MemoryFull && !D.OutOfMemoryNoted) AppendOutOfMemoryNote();
  }
  D.FilePositions[static_cast<size_t>(n)].FirstRun = D.RunCount;
  D.FoldRanges.resize(k);
}

// The counterpart of RenderFileBrief for a target shown on its own; Rename also gets a header
// without a count here.
void TResultsLayout::RenderTarget(TResultsFileTarget& Target) {
  const TActionType a = Action();
  if (a == TActionType::Find || a == TActionType::Findname || a == TActionType::Collectname ||
      a == TActionType::Rename || a == TActionType::Merge) {
    RenderTargetHeader(Target);
  } else if (HeaderTotals()) {
    RenderTargetTotal(Target, true);
    RenderTargetHeader(Target);
  } else {
    RenderTargetHeader(Target);
    if (O.Totals != TResultsTotals::None) RenderTargetTotal(Target, false);
  }
}

// Works as RenderFiles does, with the same cursor and closing entry, but targets have no match
// lines and no fold ranges are stored.
void TResultsLayout::RenderTargetFiles(TBrontavelData* Earlier) {
  const int32_t n = R.Targets.GetCount();
  D.FilePositions.assign(static_cast<size_t>(n) + 1, {});
  D.FoldRanges.clear();
  const int32_t earlierFiles = Earlier ? static_cast<int32_t>(Earlier->FilePositions.size()) - 1 : 0;
  int32_t cursor = 0, counted = 0;
  for (int32_t i = 0; i < n; ++i) {
    TResultsFileTarget* t = R.Targets.GetOrderedForView(i, Of(O.FileOrder));
    D.FilePositions[static_cast<size_t>(i)] = {t, D.RunCount, false};
    // An empty slot keeps its entry, with no file and no runs, so the entries stay in step with
    // the index i.
    if (!t) continue;
    ++counted;
    if (Earlier && cursor < earlierFiles && Earlier->FilePositions[static_cast<size_t>(cursor)].File == t) {
      const int32_t first = Earlier->FilePositions[static_cast<size_t>(cursor)].FirstRun;
      const int32_t end = Earlier->FilePositions[static_cast<size_t>(cursor) + 1].FirstRun;
      ++cursor;
      if (first < end) D.CopyRuns(*Earlier, first, end);
    } else {
      RenderTarget(*t);
    }
  }
  D.FilePositions[static_cast<size_t>(n)].FirstRun = D.RunCount;
  if (counted == 0) D.Append(ResultStrings().NoTargetFiles + u"\r\n", rcPlain, nullptr);
}

// ---- Totals and notes ----

std::u16string TResultsLayout::TotalsText(bool NotListedNote) const {
  const TBrontavelResultStrings& s = ResultStrings();
  const int32_t f = R.FileWithResultsCount;
  const int64_t t = R.TotalMatchCount;
  std::u16string text;
  if (FilesWithoutDetail()) {
    text = f == 1 ? s.OneFileFound : Format(s.FilesFound, {f});
  } else if (O.Grouping == TResultsGrouping::FileMatch || O.Grouping == TResultsGrouping::Match ||
             O.Grouping == TResultsGrouping::MatchFile) {
    int64_t g = R.UniqueCount;
    // Groups are formed within each file in this grouping, so the files' own counts are added up:
    // files with 2 and 3 groups give 5. The other two use the run-wide count.
    if (O.Grouping == TResultsGrouping::FileMatch) {
      g = 0;
      for (TResultsFileSource* file : R.Files) g += file->UniqueCount;
    }
    if (t == 1) text = f == 1 ? s.OneMatchOneGroupOneFile : Format(s.OneMatchOneGroupFiles, {f});
    else if (g == 1) text = f == 1 ? Format(s.MatchesOneGroupOneFile, {t}) : Format(s.MatchesOneGroupFiles, {t, f});
    else text = f == 1 ? Format(s.MatchesGroupsOneFile, {t, g}) : Format(s.MatchesGroupsFiles, {t, g, f});
    std::u16string note;
    if (R.DroppedMatchCount == 1)
      note = Format(s.NotListedOneMatch, {R.CollectMinimum});
    else if (R.DroppedUniqueCount == 1)
      note = Format(s.NotListedMatchesOneGroup, {R.DroppedMatchCount, R.CollectMinimum});
    else if (R.DroppedUniqueCount > 1)
      note = Format(s.NotListedMatchesGroups, {R.DroppedMatchCount, R.DroppedUniqueCount, R.CollectMinimum});
    if (!note.empty()) text += u"\r\n" + note;
  } else if (t == 1) {
    text = f == 1 ? s.OneMatchInOneFile : Format(s.OneMatchInFiles, {f});
  } else {
    text = f == 1 ? Format(s.MatchesInOneFile, {t}) : Format(s.MatchesInFiles, {t, f});
  }
  const int32_t files = R.Files.GetCount();
  if (NotListedNote && f < files) {
    // u files are not listed, k of them filtered out. With 10 files and 6 listed, u is 4: k = 0
    // and k = 4 name a single cause, k = 1 passes 4 and 3, k = 2 passes 4, 2 and 2. k == u must be
    // tested before k == 1, or a single filtered file would be worded as one of several.
    const int32_t u = files - f, k = R.SkippedFileCount;
    std::u16string note;
    if (k == 0) note = u == 1 ? s.UnlistedOneNoMatches : Format(s.UnlistedNoMatches, {u});
    else if (k == u) note = k == 1 ? s.UnlistedOneFiltered : Format(s.UnlistedFiltered, {k});
    else if (k == 1) note = u == 2 ? s.UnlistedTwoOneEach : Format(s.UnlistedOneFilteredRestNoMatches, {u, u - 1});
    else if (u - k == 1) note = Format(s.UnlistedFilteredOneNoMatches, {u, k});
    else note = Format(s.UnlistedFilteredAndNoMatches, {u, k, u - k});
    text += u"  " + note;
  }
  return text;
}

void TResultsLayout::AppendTotalLine(bool NotListedNote) {
  D.Append(msg::kLabelTotal + TotalsText(NotListedNote) + u"\r\n", rcTotals, nullptr);
}

void TResultsLayout::AppendMemoryAdvice() {
  if (R.RunMode == 2) return;
  const TBrontavelResultStrings& s = ResultStrings();
  D.Append(s.QuickExecuteAdvice + u"\r\n" + s.QuickExecuteNote + u"\r\n", rcWarning, nullptr);
}

void TResultsLayout::AppendOutOfMemoryNote() {
  // Set so that RenderFiles adds the note once, although MemoryFull is tested again after each
  // later file.
  D.OutOfMemoryNoted = true;
  // The block before may have stopped in the middle of a line, and the note needs a line of its
  // own.
  D.EnsureLineBreak();
  D.Append(ResultStrings().TooManyMatchesNote + u"\r\n", rcError, nullptr);
}

}  // namespace vtq
