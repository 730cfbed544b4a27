/*
 * Turns list files into marks on the nodes of a file selection. CollectPaths reads each file, cuts
 * its text into pieces by Kind and returns the pieces that pass as paths. ApplyImportFileList
 * looks them up as nodes, takes the locks, clears old marks and masks if asked, sets the new marks
 * and recalculates what is included. Errors found here go through Fail and so carry one error
 * code.
 */
#include "filesearch/model/import_file_list.h"

#include <algorithm>
#include <memory>

#include "buffer/file_store.h"
#include "buffer/unicode_string_data.h"
#include "filesearch/model/file_selection.h"
#include "filesearch/model/messages.h"
#include "filesearch/model/path_extracter.h"
#include "filesearch/model/read_write_sync.h"
#include "pattern/file_masks.h"
#include "pattern/pattern.h"
#include "pattern/pattern_group.h"
#include "pattern/pattern_matcher.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/format.h"
#include "regex/regex_search.h"

namespace vtq {

const char16_t kImportPathRegex[] =
    u"(?<![^*?\"<>|\\s])/(?:[^/*?\"<>|\\r\\n]+/)*[^/*?\"<>|\\r\\n]*(?![^*?\"<>|\\s])";

namespace {

[[noreturn]] void Fail(const std::u16string& Message) {
  throw EBrontavelOverallException(Message, bqeImportFileList);
}

// Dropping empty pieces here lets the splitters ignore blank lines and doubled or trailing
// separators.
void AddPiece(std::vector<std::u16string>& Paths, std::u16string Piece) {
  if (!Piece.empty()) Paths.push_back(std::move(Piece));
}

void SplitAt(const std::u16string& Text, char16_t Separator, std::vector<std::u16string>& Paths) {
  size_t start = 0;
  // The loop runs one step past the last character to close the final piece. Pieces are not
  // trimmed: "a, b" split at the comma gives "a" and " b".
  for (size_t i = 0; i <= Text.size(); ++i)
    if (i == Text.size() || Text[i] == Separator) {
      AddPiece(Paths, Text.substr(start, i - start));
      start = i + 1;
    }
}

bool IsLineBreak(char16_t C) {
  return C == u'\n' || C == u'\v' || C == u'\f' || C == u'\r' || C == 0x85 || C == 0x2028 || C == 0x2029;
}

void SplitLines(const std::u16string& Text, std::vector<std::u16string>& Paths) {
  size_t start = 0;
  for (size_t i = 0; i <= Text.size(); ++i) {
    if (i < Text.size() && !IsLineBreak(Text[i])) continue;
    AddPiece(Paths, Text.substr(start, i - start));
    // Steps over the LF of a CR LF pair, so that the pair ends one line.
    if (i + 1 < Text.size() && Text[i] == u'\r' && Text[i + 1] == u'\n') ++i;
    start = i + 1;
  }
}

// Every match of the regex (or its group "path"), or with Split the texts
// between the matches.
void Matches(const std::u16string& Text, const std::u16string& Regex, bool Split, std::vector<std::u16string>& Paths) {
  std::unique_ptr<TPatternMatcher> matcher = CreateRegexMatcher(Regex, false, true, true);
  TKVEditorDataUnicodeString data(Text);
  // Without a group named "path" the whole match is taken. With one, a match in which the group
  // has no value adds nothing.
  TPatternGroup* named = matcher->Pattern ? matcher->Pattern->FindGroupByName(u"path") : nullptr;
  int32_t previous = 0;
  for (bool found = matcher->FindInData(&data); found; found = matcher->FindNext()) {
    if (Split) {
      // For "a;b;c" and the regex ";" the loop adds "a" and "b", and the line after it adds "c".
      AddPiece(Paths, data.GetText(previous, matcher->MatchStart.Offset));
      previous = matcher->MatchEnd.Offset;
    } else if (named) {
      if (named->HasValue()) AddPiece(Paths, named->GetText());
    } else {
      AddPiece(Paths, matcher->GroupByNumber(0)->GetText());
    }
  }
  // With no match at all, previous is still 0 and the whole text becomes one piece.
  if (Split) AddPiece(Paths, data.GetText(previous, data.Size));
  // Cleared while data still exists: data is declared after the matcher and so is destroyed before
  // it.
  matcher->Clear();
}

}  // namespace

void TBrontavelImportFileList::Assign(const TBrontavelImportFileList& Other) {
  Files = Other.Files;
  Kind = Other.Kind;
  Regex = Other.Regex;
  BasePath = Other.BasePath;
  MarkMode = Other.MarkMode;
  ClearMarksFirst = Other.ClearMarksFirst;
  ClearExcludesFirst = Other.ClearExcludesFirst;
  ClearMasksFirst = Other.ClearMasksFirst;
}

std::vector<std::u16string> TBrontavelImportFileList::CollectPaths() const {
  // A matcher holds the state of its last search, so each thread builds its own once and keeps it
  // for later calls.
  thread_local std::unique_ptr<TPatternMatcher> t_path_matcher;
  if (!t_path_matcher) t_path_matcher = CreatePathMatcher(true);
  TPathExtracter base;
  // The added slash makes "/data/in" and "/data/in/" the same base.
  if (!BasePath.empty()) base.SetPath(BasePath.back() == u'/' ? BasePath : BasePath + u'/');
  std::vector<std::u16string> paths;
  for (const std::u16string& written : Files) {
    const std::u16string name = ExpandEnvironmentStrings(written);
    // One missing list file stops the import; the others are not used without it.
    if (!FileExists(name)) Fail(Format(msg::kImportFileMissing, {name}));
    TKVEditorFile file;
    file.LoadFromFile(name, false, false, false);
    const std::u16string text = file.GetAllText();
    std::vector<std::u16string> found;
    switch (Kind) {
      case ilkLine:
        SplitLines(text, found);
        break;
      case ilkComma:
        SplitAt(text, u',', found);
        break;
      case ilkSemicolon:
        SplitAt(text, u';', found);
        break;
      case ilkTab:
        SplitAt(text, u'\t', found);
        break;
      case ilkSearch:
        Matches(text, kImportPathRegex, false, found);
        break;
      case ilkRegex:
        if (Regex.empty()) Fail(msg::kImportRegexMissing);
        Matches(text, Regex, false, found);
        break;
      case ilkSplit:
        if (Regex.empty()) Fail(msg::kImportSplitRegexMissing);
        Matches(text, Regex, true, found);
        break;
    }
    for (std::u16string& p : found) {
      if (!BasePath.empty()) p = base.MakeAbsolute(p, true);
      // Pieces that do not pass as paths are dropped without an error.
      if (t_path_matcher->FindInString(p, false)) paths.push_back(std::move(p));
    }
  }
  // unique removes only neighbours that are equal, so the sort must come first: "/b", "/a", "/b"
  // becomes "/a", "/b".
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  return paths;
}

TFSMark ImportMarkFor(const TFSFolder& Node, TImportMarkMode Mode) {
  // Tested first, so unmarking treats files, folders and drives alike.
  if (Mode == immUnmark) return TFSMark::Unmarked;
  if (!Node.IsContainer()) return TFSMark::Marked;
  // A folder below a drive is marked with its own files only in mark mode.
  if (Mode == immMark && Node.Root && Node.Root != &Node) return TFSMark::Marked;
  // Reached by drives, by containers without a root and, outside mark mode, by every other
  // container.
  return TFSMark::Recurse;
}

void ApplyImportFileList(TBrontavelFileSelection& Selection, const TBrontavelImportFileList& List) {
  try {
    const std::vector<std::u16string> paths = List.CollectPaths();
    if (paths.empty()) Fail(msg::kImportNoPaths);
    std::vector<TFSFolder*> nodes;
    for (const std::u16string& p : paths)
      if (TFSFolder* n = Selection.FindNode(p, true, false, true, false, true)) nodes.push_back(n);
    // Paths that lead to no node are skipped; only when none leads to one does the import fail,
    // before any mark is cleared.
    if (nodes.empty()) Fail(msg::kImportNoPaths);
    std::unique_ptr<TWriteSyncScope> selectionLock;
    if (Selection.Lock) selectionLock = std::make_unique<TWriteSyncScope>(*Selection.Lock);
    // The drives of the found nodes, locked for writing until the marks are set.
    std::vector<TtdReadWriteSync*> locks;
    for (TFSFolder* n : nodes) {
      TtdReadWriteSync* l = n->Root ? n->Root->Lock.get() : nullptr;
      // Nodes on the same drive share its lock, which must be taken once only. Three nodes on two
      // drives give two locks.
      if (l && std::find(locks.begin(), locks.end(), l) == locks.end()) locks.push_back(l);
    }
    std::vector<std::unique_ptr<TWriteSyncScope>> held;
    for (TtdReadWriteSync* l : locks) held.push_back(std::make_unique<TWriteSyncScope>(*l));
    if (List.ClearMarksFirst || List.ClearExcludesFirst) {
      // A drive whose lock is not held here takes its own.
      for (size_t i = Selection.Drives.size(); i-- > 0;) {
        TFSDrive& d = *Selection.Drives[i];
        const bool locked = !d.Lock || std::find(locks.begin(), locks.end(), d.Lock.get()) != locks.end();
        d.ClearMarks(List.ClearMarksFirst, List.ClearExcludesFirst, locked);
      }
      if (Selection.Network) Selection.Network->ClearMarks(List.ClearMarksFirst, List.ClearExcludesFirst, true);
    }
    if (List.ClearMasksFirst) Selection.ClearMasks();
    // Comes after the clearing, which would otherwise wipe the new marks.
    for (TFSFolder* n : nodes) n->Mark = ImportMarkFor(*n, List.MarkMode);
    while (!held.empty()) held.pop_back();
    // The drive locks have been released by now, but the selection's lock, if it has one, is held
    // until the try block ends.
    Selection.RecalculateIncluded(true);
  } catch (const EBrontavelOverallException&) {
    // Errors of this type, Fail's own among them, pass on unchanged; the next handler gives other
    // platform exceptions the import's error code and keeps their message.
    throw;
  } catch (const Exception& e) {
    Fail(e.Message());
  }
}

}  // namespace vtq
