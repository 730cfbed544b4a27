// The builds of the results text, and the summary text: run errors, warnings,
// file errors and skipped binary files.
#include <cstring>
#include <new>

#include "filesearch/model/fs_tree.h"
#include "filesearch/results/result_strings.h"
#include "filesearch/results/results_layout.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace vtq {

namespace {

bool HasOrder(TResultsFileOrder Order) { return Order != TResultsFileOrder::None && Order != TResultsFileOrder::Reverse; }

}  // namespace

// ---- Locking ----

void TBrontavelData::LockAndPrepare(bool Summary) {
  TBrontavelResults& r = *Results;
  // Takes the write lock on first need and does nothing on later calls. Each step below that
  // changes the results calls it first, so a build with nothing to prepare never takes more than
  // the read lock.
  const auto write = [&] {
    if (!lock_write_) {
      r.Lock.StartWrite();
      lock_write_ = true;
    }
  };
  TResultsLayout layout(*this);
  const TResultsDisplay d = Options.Display;
  // Displays that show no matches, and the summary, skip the unique lists.
  if (!Summary && d != TResultsDisplay::None && d != TResultsDisplay::File && d != TResultsDisplay::FileTarget) {
    const bool collect = r.ActionType == TActionType::Collect;
    // Without grouping, a sort order applies across all files and needs the global list. With a
    // grouping that is not by unique match, sorting works inside each file, so every file builds
    // its own list.
    if (layout.UniqueGrouping() ||
        (Options.Grouping == TResultsGrouping::None && Options.SortMatches != TResultsSortMatchesOption::None)) {
      write();
      r.BuildGlobalUnique(r.CaseSensitive, collect);
    } else if (Options.Grouping == TResultsGrouping::FileMatch ||
               Options.SortMatches != TResultsSortMatchesOption::None) {
      write();
      for (int32_t i = r.Files.GetCount() - 1; i >= 0; --i)
        r.Files.GetFiles(i)->BuildUniqueMatches(r.CaseSensitive, collect);
    }
  }
  if (layout.AlignedDisplay()) {
    write();
    AlignColumn = r.GetMaxColumn(Settings.ResultsTabSize);
  }
  // The summary goes through the files whatever the display is, so it needs their order even when
  // the display lists targets. A build that lists targets sorts those instead, further down.
  if ((Summary || d != TResultsDisplay::FileTarget) && HasOrder(Options.FileOrder)) {
    write();
    r.Files.PrepareOrder(static_cast<int32_t>(Options.FileOrder));
  }
  if (!Summary && d == TResultsDisplay::FileTarget && HasOrder(Options.FileOrder)) {
    write();
    r.Targets.PrepareOrder(static_cast<int32_t>(Options.FileOrder));
  }
  // The write lock is turned into a read lock rather than ended and taken anew, so the text is
  // built from the results as they were just prepared.
  if (lock_write_) {
    r.Lock.WriteToRead();
    lock_write_ = false;
  } else {
    r.Lock.StartRead();
  }
  lock_read_ = true;
}

void TBrontavelData::ReleaseLock() {
  // The write flag is still set only if an exception interrupted the preparation. With neither
  // flag set nothing is ended, so the call also fits when no lock was obtained.
  if (lock_write_) Results->Lock.EndWrite();
  else if (lock_read_) Results->Lock.EndRead();
  lock_write_ = lock_read_ = false;
}

// ---- Build ----

void TBrontavelData::Build(TBrontavelData* Earlier) {
  Reset();
  if (!Results) return;
  TResultsLayout layout(*this);
  const TBrontavelResultStrings& s = ResultStrings();
  // An out-of-memory error replaces the whole text with the message and the advice. This return
  // lies before LockAndPrepare, so there is no lock to give back.
  for (int32_t i = 0; i < Results->GetErrorCount(); ++i)
    if (Results->GetErrorTypes(i) == bqeOutOfMemory) {
      Append(s.OutOfMemory + u"\r\n", rcError, nullptr);
      layout.AppendMemoryAdvice();
      return;
    }
  try {
    // Has to come before any rendering, since it prepares the unique lists, the file order and the
    // align column that the layout reads. It is inside the try block so that a failure in it still
    // reaches ReleaseLock.
    LockAndPrepare(false);
    MemoryEstimate = Results->MemoryUsed();
    TBrontavelResults& r = *Results;
    const TResultsDisplay d = Options.Display;
    const TResultsGrouping g = Options.Grouping;
    const bool fileGrouping = g == TResultsGrouping::File || g == TResultsGrouping::FileVoid ||
                              g == TResultsGrouping::FileMatch || g == TResultsGrouping::FileMatchVoid;
    if (d == TResultsDisplay::None) {
      layout.AppendTotalLine(false);
    } else if (d == TResultsDisplay::FileTarget) {
      if (layout.TotalsBefore()) layout.AppendTotalLine(true);
      layout.RenderTargetFiles(Earlier);
      // The list of unique matches over all files is used when matches are shown and either a
      // grouping that is not by file or a sort order is set. A plain ungrouped, unsorted display
      // goes to the file branch.
      if (layout.TotalsAfter()) layout.AppendTotalLine(true);
    } else if (d != TResultsDisplay::File && r.RunMode != 2 && !layout.FilesWithoutDetail() && !fileGrouping &&
               (g != TResultsGrouping::None || Options.SortMatches != TResultsSortMatchesOption::None)) {
      if (layout.TotalsBefore()) layout.AppendTotalLine(false);
      layout.RenderGlobalUniqueMatches();
      if (layout.TotalsAfter()) layout.AppendTotalLine(false);
    } else {
      const bool isVoid = layout.VoidGrouping() && !layout.FilesWithoutDetail();
      const TActionType a = r.ActionType;
      const bool fold = !(d == TResultsDisplay::File || r.RunMode == 2 || a == TActionType::Find ||
                          a == TActionType::Findname || a == TActionType::Merge);
      if (layout.TotalsBefore()) layout.AppendTotalLine(!isVoid);
      layout.RenderFiles(isVoid, fold, Earlier);
      if (layout.TotalsAfter()) layout.AppendTotalLine(!isVoid);
    }
  } catch (const std::bad_alloc&) {
    MemoryFull = true;
    if (!OutOfMemoryNoted) layout.AppendOutOfMemoryNote();
  } catch (const std::exception& e) {
    // The exception may have come in the middle of a line, so the message is given a line of its
    // own.
    EnsureLineBreak();
    const auto* ours = dynamic_cast<const Exception*>(&e);
    const std::u16string message = ours ? ours->Message() : std::u16string(e.what(), e.what() + std::strlen(e.what()));
    Append(s.UnexpectedError + u"\r\n" + message, rcError, nullptr);
  }
  ReleaseLock();
}

// ---- Summary ----

std::u16string TResultsLayout::RunErrorText(TBrontavelErrorType Type, const std::u16string& Detail) const {
  const TBrontavelResultStrings& s = ResultStrings();
  // The detail fills the placeholder of the given text, and the explanation of the backtracking
  // follows on the next line.
  const auto tooComplex = [&](const std::u16string& Text) {
    return Format(Text, {Detail}) + u"\r\n" + s.CatastrophicBacktracking;
  };
  switch (Type) {
    case bqeLockup: return Format(s.ThreadLockup, {Detail});
    case bqeAbortedByUser: return s.AbortedByUser;
    case bqeImportFileList:
    case bqeGlob:
    case bqeZip: return Detail;
    case bqeRegexTooComplexFilterFile: return tooComplex(s.RegexTooComplexFilterFile);
    case bqeRegexTooComplexSection: return tooComplex(s.RegexTooComplexSection);
    case bqeRegexTooComplexSearch: return tooComplex(s.RegexTooComplexSearch);
    case bqeRegexTooComplexExtra: return tooComplex(s.RegexTooComplexExtra);
    case bqeRegexTooComplexContext: return tooComplex(s.RegexTooComplexContext);
    case bqeTargetFail:
    case bqeBackupFail: return Detail + u"\r\n" + s.TargetNotSaved;
    default:
      // bqeException, and the types without a text of their own (the
      // endless recursions, per-file types recorded for the whole run).
      return s.UnexpectedError + u"\r\n" + Detail;
  }
}

void TResultsLayout::AppendOverBudget() {
  const TBrontavelResultStrings& s = ResultStrings();
  D.Append(s.TooManyMatches + u"\r\n", rcWarning, nullptr);
  // Stays null when a collecting action groups its matches. The warning then consists of the first
  // line and the memory advice, without the two counts.
  const std::u16string* text = nullptr;
  switch (Action()) {
    case TActionType::Collect:
    case TActionType::Collectname:
      if (!R.GroupMatches) text = &s.AllCollectedFirstShown;
      break;
    case TActionType::Rename:
    case TActionType::Replace: text = &s.AllReplacedFirstShown; break;
    case TActionType::Delete: text = &s.AllDeletedFirstShown; break;
    case TActionType::Split: text = &s.AllWrittenFirstShown; break;
    default:
      if (R.TargetType == TTargetType::None) text = &s.AllCountedFirstShown;
      else if (!R.GroupMatches) text = &s.AllCollectedFirstShown;
      break;
  }
  if (text)
    D.Append(Format(*text, {double(R.TotalMatchCount), double(R.StoredMatchCount)}) + u"\r\n", rcWarning, nullptr);
  AppendMemoryAdvice();
}

// The text begins with a line break so that it can be added straight to an error message. It tells
// what the failure meant for the action, such as collected matches or replacements that were not
// saved.
std::u16string TResultsLayout::FileErrorSuffix() const {
  const TBrontavelResultStrings& s = ResultStrings();
  switch (Action()) {
    case TActionType::Search:
    case TActionType::Collect: return u"\r\n" + s.CollectedNotSaved;
    case TActionType::Replace:
    case TActionType::Delete: return u"\r\n" + s.ReplacementsNotSaved;
    case TActionType::Merge: return u"\r\n" + s.FileNotMerged;
    default: return u"\r\n" + s.FileSkipped;
  }
}

namespace {

// The path of the archive node that holds a node, and the node's own path.
std::u16string ArchivePathOf(const TFSFolder* Node) {
  // The search starts at the parent, so a node that is itself an archive is not its own answer.
  // For a file in an archive inside another archive, the inner one is found first. A null node, or
  // one outside any archive, gives an empty path.
  for (const TFSFolder* p = Node ? Node->Parent : nullptr; p; p = p->Parent)
    if (p->IsArchive()) return p->GetFullPath(false);
  return {};
}

}  // namespace

// Kept whole: one case per error type, as the summary lists them.
void TResultsLayout::RenderFileErrors(TResultsFileSource& File) {
  const TResultsFileTarget* target = File.Target;
  const bool converted = target && target->ConvertStatus != 0;
  // A conversion note alone is enough to list a file without an error. Files with neither are left
  // before the header is written.
  if (File.ErrorType == bqeNone && !converted) return;
  RenderFileHeader(File);
  const TBrontavelResultStrings& s = ResultStrings();
  const std::u16string& p = File.Path;
  const std::u16string& d = File.ErrorDetail;
  const std::u16string skipped = u"\r\n" + s.FileSkipped;
  if (File.ErrorType != bqeNone) {
    const bool isFolder = File.FileNode && File.FileNode->IsFolder();
    std::u16string t;
    switch (File.ErrorType) {
      case bqeFileException: t = Format(s.FileUnexpectedError, {p}) + skipped; break;
      case bqeReadOnlyAttr:
        t = Format(R.TargetType == TTargetType::Delete ? s.CannotDeleteReadOnly : s.CannotOverwriteReadOnly,
                   {d.empty() ? p : d}) +
            skipped;
        break;
      case bqeFileOpen: t = Format(s.CannotOpenFile, {p}) + skipped; break;
      case bqeFileRead: t = Format(s.CannotReadFile, {p}) + skipped; break;
      case bqeInvalidTargetPlaceholders:
        t = Format(isFolder ? s.InvalidTargetFolderPlaceholders : s.InvalidTargetFilePlaceholders, {p}) +
            FileErrorSuffix();
        break;
      case bqeInvalidTargetReplacement:
        t = Format(isFolder ? s.InvalidTargetFolderFromMatch : s.InvalidTargetFileFromMatch, {p}) +
            FileErrorSuffix();
        break;
      case bqeTargetDuplicate: t = Format(s.TargetDuplicate, {d}) + FileErrorSuffix(); break;
      case bqeTargetFail:
      case bqeBackupFail: t = d + FileErrorSuffix(); break;
      case bqeZipOpen: t = Format(s.CannotOpenArchive, {p}) + skipped; break;
      case bqeUnZip:
        t = Format(s.CannotExtractFile,
                   {ArchivePathOf(File.FileNode), File.FileNode ? File.FileNode->Name : std::u16string()}) +
            skipped;
        break;
      case bqeDecompress:
        t = Format(s.CannotDecompress, {File.FileNode ? File.FileNode->GetFullPath(false) : p}) + skipped;
        break;
      case bqeBackupNotFound: t = Format(s.BackupNotFound, {p}); break;
      case bqeUndoFailed: t = Format(s.CannotRestore, {p}); break;
      case bqeConvertReadOnlyProprietary: t = Format(s.ConvertReadOnly, {p}) + skipped; break;
      case bqeConvertError: t = Format(s.ConvertError, {p}) + skipped; break;
      case bqeConvertPassword: t = Format(s.ConvertPassword, {p}) + skipped; break;
      case bqeConvertBusy: t = Format(s.ConvertBusy, {p}) + skipped; break;
      case bqeConvertTarget: t = s.ConvertBackFailed + u"\r\n" + FileErrorSuffix(); break;
      case bqeUnZipList: t = Format(s.CannotExtractArchive, {p}) + u"\r\n" + s.ArchiveFilesSkipped; break;
      case bqeUnZipPassword: t = Format(s.ArchivePassword, {p}) + u"\r\n" + s.ArchiveFilesSkipped; break;
      case bqeUnZipOnly: t = Format(s.ArchiveCannotModify, {p}); break;
      default: t = s.UnexpectedError; break;
    }
    // The four types left out have already worked the detail into their message or do not need it
    // twice. For the others it follows on a line of its own.
    const TBrontavelErrorType e = File.ErrorType;
    if (e != bqeReadOnlyAttr && e != bqeTargetDuplicate && e != bqeTargetFail && e != bqeBackupFail && !d.empty())
      t += u"\r\n" + d;
    D.Append(t + u"\r\n", rcError, nullptr);
  }
  if (converted) {
    std::u16string t;
    switch (target->ConvertStatus) {
      case 1: t = s.ConvertSomeUnadjusted; break;
      case 2: t = s.ConvertAllUnadjusted; break;
      case 4: t = s.ConvertForced; break;
      default: break;  // "failed" is reported by the file's own error
    }
    if (!target->ConvertMessage.empty()) t += (t.empty() ? u"" : u"\r\n") + target->ConvertMessage;
    if (!t.empty()) D.Append(t + u"\r\n", rcError, nullptr);
  }
}

void TResultsLayout::AppendSkippedBinary(TResultsFileSource& File) {
  if (!File.SkippedBinary) return;
  const TBrontavelResultStrings& s = ResultStrings();
  // The explanation appears once, above the first skipped file. BuildSummary clears the flag
  // before it goes through the files, so each summary gets its own heading.
  if (!D.SkippedHeadingShown) {
    D.SkippedHeadingShown = true;
    D.Append(s.SkippedBinaryExplanation + u"\r\n", rcPlain, nullptr);
  }
  D.Append(Format(s.SkippedBinaryFile, {File.Path}) + u"\r\n", rcWarning, nullptr);
}

void TBrontavelData::BuildSummary() {
  Reset();
  if (!Results) return;
  TResultsLayout layout(*this);
  const TBrontavelResultStrings& s = ResultStrings();
  try {
    LockAndPrepare(true);
    MemoryEstimate = 0;
    TBrontavelResults& r = *Results;
    for (int32_t i = 0; i < r.GetErrorCount(); ++i) {
      const TBrontavelErrorType type = r.GetErrorTypes(i);
      if (type == bqeOutOfMemory) {
        Append(s.OutOfMemory + u"\r\n", rcError, nullptr);
        layout.AppendMemoryAdvice();
        // This return bypasses the ReleaseLock at the end, so the read lock has to be given back
        // here.
        ReleaseLock();
        return;
      }
      if (type == bqeWarnNoResults) Append(s.NoResultsFromSelector + u"\r\n", rcWarning, nullptr);
      else Append(layout.RunErrorText(type, r.GetErrorDetails(i)) + u"\r\n", rcError, nullptr);
    }
    if (r.OverBudget.load()) layout.AppendOverBudget();
    SkippedHeadingShown = false;
    const int32_t n = r.Files.GetCount();
    const int32_t order = static_cast<int32_t>(Options.FileOrder);
    // Two separate passes put all file errors ahead of the skipped binary files. Both use the
    // order that LockAndPrepare set up.
    for (int32_t i = 0; i < n; ++i) layout.RenderFileErrors(*r.Files.GetOrderedForView(i, order));
    if (Settings.ShowSkippedBinaryFiles)
      for (int32_t i = 0; i < n; ++i) layout.AppendSkippedBinary(*r.Files.GetOrderedForView(i, order));
  } catch (const std::exception& e) {
    EnsureLineBreak();
    const auto* ours = dynamic_cast<const Exception*>(&e);
    const std::u16string message = ours ? ours->Message() : std::u16string(e.what(), e.what() + std::strlen(e.what()));
    Append(s.UnexpectedError + u"\r\n" + message, rcError, nullptr);
  }
  ReleaseLock();
}

}  // namespace vtq
