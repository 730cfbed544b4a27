#pragma once
// The test result pane: a read-only folding editor view that shows either a
// message or the result of a test operation with its colour runs, column
// headers and folds. Re-running an operation keeps the scroll position of
// the last result, also across a message shown in between.
#include <memory>

#include "buffer/file_store.h"
#include "editor/hexide/edit_ide.h"
#include "editor/hexide/folding_view_qt.h"
#include "panels/test_host.h"
#include "panels/test_result_syntax.h"

namespace vtq {

class TRegexTestResultEditor : public TKVEditorFoldingView, public IRegexTestResultPane {
 public:
  explicit TRegexTestResultEditor(QWidget* Parent = nullptr);
  ~TRegexTestResultEditor() override;

  // The colourer of results and messages; its colours come from the Test
  // panel's scheme (ApplyColors).
  TSyntaxParserTestResult ResultColourer;
  bool HasResult = false;
  int32_t SavedTopLine = 0;
  // The result mirrors the subject (replace all); the main window reads it.
  bool SubjectSync = false;
  // The view shows a result whose lines are numbered (SetNumberLines); the
  // line-number setting of the preferences applies only then.
  bool LineNumbered = false;

  TKVEditorIDE* IDE() const { return ide_; }
  TKVEditorFile* Data() const { return data_.get(); }
  // The pane's buffer goes to the caller (the test subject); the pane keeps
  // an empty buffer in the same encoding.
  std::unique_ptr<TKVEditorFile> UseResultAsSubject();

  // --- IRegexTestResultPane ---
  bool HoldsText() override;
  void SetResultText(const std::u16string& Text, bool AsMessage) override;
  void SetResultData(std::unique_ptr<TKVEditorFile> AData) override;
  void SetResultRuns(std::unique_ptr<TSyntaxDataTestResult> Runs) override;
  void RemoveColumns() override;
  void SetSubjectSync(bool Value) override { SubjectSync = Value; }
  void SetNumberLines(bool Value) override;
  void SetGroupColumns(const std::vector<int32_t>& Widths, const TPatternGroup* Groups) override;
  void SetDetailsColumns(int32_t LabelWidth, int32_t ValueWidth, int32_t NumberWidth) override;
  void SetNumberedColumns(const std::vector<int32_t>& TabStops) override;
  void AddFoldingRanges(const TTextFoldingChars& Ranges) override;

 private:
  void ShowColumns(const struct TResultColumns& Columns);
  TKVEditorIDE* ide_ = nullptr;  // owned by the view
  std::unique_ptr<TKVEditorFile> data_;
};

}  // namespace vtq
