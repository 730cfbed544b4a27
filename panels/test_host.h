#pragma once
// What the Test panel needs of the main window, and the operations of the
// test result pane that the highlighter and the test threads call. The main
// window implements IVantoTestHost and installs it with SetVantoTestHost;
// the pane (TRegexTestResultEditor, test_result_pane_qt.h) implements
// IRegexTestResultPane. Tests install fakes of their own. Every call runs on
// the main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/core/text_folding.h"

namespace vtq {

class TKVEditorFile;
class TPatternGroup;
class TPatternGroupSaved;
class TSyntaxDataTestResult;

class IRegexTestResultPane {
 public:
  virtual ~IRegexTestResultPane() = default;
  // Whether the pane shows any text (a message or a result).
  virtual bool HoldsText() = 0;
  // Shows a text; AsMessage colours all of it as a status message. An empty
  // text empties the pane.
  virtual void SetResultText(const std::u16string& Text, bool AsMessage) = 0;
  // Shows a result buffer (taken over), keeping the scroll position of the
  // last result.
  virtual void SetResultData(std::unique_ptr<TKVEditorFile> Data) = 0;
  // The colour runs of the result shown (taken over); nullptr detaches the
  // result colourer.
  virtual void SetResultRuns(std::unique_ptr<TSyntaxDataTestResult> Runs) = 0;
  // Column headers and tab stops go.
  virtual void RemoveColumns() = 0;
  virtual void SetSubjectSync(bool Value) = 0;
  // Lines numbered from 1, or not numbered.
  virtual void SetNumberLines(bool Value) = 0;
  // One column per group (Widths: the widest cell of group 0 and of each group).
  virtual void SetGroupColumns(const std::vector<int32_t>& Widths, const TPatternGroup* Groups) = 0;
  // The details listing's two columns.
  virtual void SetDetailsColumns(int32_t LabelWidth, int32_t ValueWidth, int32_t NumberWidth) = 0;
  // The columns of one match's details; Number and Count place the match
  // among the highlighted matches (-1: it has no place).
  virtual void SetMatchColumns(int32_t /*Number*/, int32_t /*Count*/, int32_t LabelWidth, int32_t TextWidth,
                               int32_t NumberWidth) {
    SetDetailsColumns(LabelWidth, TextWidth, NumberWidth);
  }
  // Tab stops with column headers numbered from 1 over them.
  virtual void SetNumberedColumns(const std::vector<int32_t>& TabStops) = 0;
  virtual void AddFoldingRanges(const TTextFoldingChars& Ranges) = 0;
};

class IVantoTestHost {
 public:
  virtual ~IVantoTestHost() = default;
  // Selects the match in the test subject and shows its details in the pane.
  virtual void ShowMatchDetails(const TPatternGroupSaved* Groups, const std::u16string& Replacement,
                                int32_t Number, int32_t Count) = 0;
  // The option that lists an empty or non-participating group as "n/a".
  virtual bool ShowNonParticipatingGroups() = 0;
  // The setting that numbers the lines of a replace-all result.
  virtual bool TestLineNumbers() = 0;
  // The test result pane; nullptr while there is none.
  virtual IRegexTestResultPane* TestResultPane() = 0;
  // Selects [From, To) of the test subject, the caret at To, and scrolls the
  // caret to the centre of the subject's view.
  virtual void SelectTestSubject(int32_t From, int32_t To) = 0;
  // Selects [From, To) of the regex box (byte offsets), the caret at To,
  // scrolled to the centre (the Debug panel's caret).
  virtual void SelectRegexBox(int32_t /*From*/, int32_t /*To*/) {}
  // Shows a regex that does not compile as the GREP panel's regex-error
  // display does (the Debug panel's command).
  virtual void ShowRegexError(const std::u16string& /*Message*/, const std::u16string& /*HelpTopic*/,
                              int32_t /*Start*/, int32_t /*End*/) {}
};

// The host the Test panel talks to (nullptr: none; nothing is shown).
IVantoTestHost* VantoTestHost();
void SetVantoTestHost(IVantoTestHost* Host);

}  // namespace vtq
