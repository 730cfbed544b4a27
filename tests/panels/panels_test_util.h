/*
 * Compiles patterns and replacements for the panel tests and stands in for the main window and its
 * result pane. FakeHost registers itself as the test host on construction and hands out its
 * FakePane, so panel code reaches both through their interfaces. The fakes draw nothing: they
 * store what they are given in public fields, which a test reads afterwards. Coloured text is the
 * exception, since Pieces works it out from Data and Runs together.
 */
#pragma once
// Helpers of the Test panel tests: compiling a regex and a replacement, a
// fake main window with a fake result pane that records what it was given,
// and reading runs back.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "buffer/file_store.h"
#include "panels/test_host.h"
#include "panels/test_result_syntax.h"
#include "pattern/pattern_group.h"
#include "platform/threads.h"
#include "regex/regex_compiler.h"
#include "regex/regex_replace_compiler.h"

namespace vtq::test {

// The compiler is local and gone on return, so a caller gets the pattern but can't ask for an
// error message.
inline std::unique_ptr<TPattern> CompilePattern(const std::u16string& Regex, bool DotAll = false) {
  TRegexCompiler C(false);
  return C.CompileRegex(Regex, DotAll, false, false);
}

inline std::unique_ptr<TPatternReplacement> CompileReplace(TPattern* Pattern, const std::u16string& Text) {
  TRegexReplaceCompiler C(false);
  return CompileReplacement(C, Pattern, Text);
}

// The pane as the test panel's code drives it.
class FakePane : public IRegexTestResultPane {
 public:
  std::u16string Text;  // what the pane shows
  bool Message = false;
  int MessageCount = 0, ResultCount = 0, EmptyCount = 0;
  std::unique_ptr<TKVEditorFile> Data;
  std::unique_ptr<TSyntaxDataTestResult> Runs;
  bool Columns = false, SubjectSync = false, NumberLines = false;
  std::vector<int32_t> GroupWidths, NumberedStops;
  int32_t Label = -1, Value = -1, Number = -1;
  TTextFoldingChars Folds;

  bool HoldsText() override { return !Text.empty(); }
  // Plain text takes the place of a data result, so Data and Runs are dropped and Pieces returns
  // nothing. The counters go by whether S is empty, not by AsMessage.
  void SetResultText(const std::u16string& S, bool AsMessage) override {
    Text = S;
    Message = AsMessage;
    Data.reset();
    Runs.reset();
    if (S.empty()) ++EmptyCount;
    else ++MessageCount;
  }
  // Text is refreshed from the new data, but Runs stays as it was; Pieces fits this result only
  // once SetResultRuns has been called too.
  void SetResultData(std::unique_ptr<TKVEditorFile> D) override {
    Data = std::move(D);
    Text = Data->GetAllText();
    Message = false;
    ++ResultCount;
  }
  void SetResultRuns(std::unique_ptr<TSyntaxDataTestResult> R) override { Runs = std::move(R); }
  // Sets the widths back to -1, meaning no details columns. MatchNumber and MatchCount keep their
  // last values.
  void RemoveColumns() override {
    Columns = false;
    GroupWidths.clear();
    NumberedStops.clear();
    Label = Value = Number = -1;
  }
  void SetSubjectSync(bool V) override { SubjectSync = V; }
  void SetNumberLines(bool V) override { NumberLines = V; }
  void SetGroupColumns(const std::vector<int32_t>& W, const TPatternGroup*) override {
    Columns = true;
    GroupWidths = W;
  }
  void SetDetailsColumns(int32_t L, int32_t V, int32_t N) override {
    Columns = true;
    Label = L;
    Value = V;
    Number = N;
  }
  // The match's number and the number of matches the details columns came with.
  int32_t MatchNumber = 0, MatchCount = 0;
  // Passes the widths on to SetDetailsColumns, so Label, Value and Number are filled whichever of
  // the two calls the panel makes.
  void SetMatchColumns(int32_t N, int32_t C, int32_t L, int32_t V, int32_t W) override {
    MatchNumber = N;
    MatchCount = C;
    SetDetailsColumns(L, V, W);
  }
  void SetNumberedColumns(const std::vector<int32_t>& Stops) override {
    Columns = true;
    NumberedStops = Stops;
  }
  void AddFoldingRanges(const TTextFoldingChars& R) override { Folds = R; }

  // The runs as (colour, text) pieces, plain pieces left out.
  std::vector<std::pair<int32_t, std::u16string>> Pieces() const {
    std::vector<std::pair<int32_t, std::u16string>> Out;
    if (!Runs || !Data) return Out;
    for (int32_t i = 0; i < Runs->RunCount(); ++i) {
      const int32_t S = Runs->GetSyntax(i).Start;
      // A run stores only its start, so it ends where the next one begins, and the last ends at
      // the data's size. With starts 0, 2 and 4 and a size of 10, the runs cover 0-2, 2-4 and
      // 4-10.
      const int32_t E = i + 1 < Runs->RunCount() ? Runs->GetSyntax(i + 1).Start : Data->Size;
      // Colour 0 is plain text. Runs without length are left out as well.
      if (Runs->GetSyntax(i).ColorIndex != 0 && S < E) Out.push_back({Runs->GetSyntax(i).ColorIndex, Data->GetText(S, E)});
    }
    return Out;
  }
};

// The registered host is global, so a test keeps one FakeHost alive at a time: destroying any of
// them clears the registration.
class FakeHost : public IVantoTestHost {
 public:
  FakePane Pane;
  bool NonParticipating = false;
  bool LineNumbers = false;
  struct Details {
    std::vector<std::pair<int32_t, int32_t>> Groups;
    std::u16string Replacement;
    int32_t Number = 0, Count = 0;
  };
  std::vector<Details> Shown;
  std::vector<std::pair<int32_t, int32_t>> Selected;

  FakeHost() { SetVantoTestHost(this); }
  ~FakeHost() override { SetVantoTestHost(nullptr); }
  void ShowMatchDetails(const TPatternGroupSaved* G, const std::u16string& R, int32_t N, int32_t C) override {
    Details D;
    // Copies the offsets out of the linked groups, so Shown stays valid after the snapshot is
    // freed. A null G records a call with no groups.
    for (; G; G = G->Next) D.Groups.push_back({G->Start, G->Stop});
    D.Replacement = R;
    D.Number = N;
    D.Count = C;
    Shown.push_back(D);
  }
  bool ShowNonParticipatingGroups() override { return NonParticipating; }
  bool TestLineNumbers() override { return LineNumbers; }
  // The pane is a member of the host, so the pointer is valid only as long as the host lives and
  // must not be deleted.
  IRegexTestResultPane* TestResultPane() override { return &Pane; }
  void SelectTestSubject(int32_t From, int32_t To) override { Selected.push_back({From, To}); }
};

}  // namespace vtq::test
