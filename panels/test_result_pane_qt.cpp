/*
 * Shows one buffer at a time in a read-only editor and swaps text, colour runs and columns in and
 * out of it. A test thread's delivery first empties the pane with SetResultText, then sets up the
 * columns, then passes the buffer and last the runs. That order matters: SetResultText removes
 * columns, and SetResultData detaches the colourer. HasResult and SavedTopLine carry the scroll
 * position from one result to the next.
 */
#include "panels/test_result_pane_qt.h"

#include <QFontDatabase>

#include "panels/test_result_layout.h"

namespace vtq {

TRegexTestResultEditor::TRegexTestResultEditor(QWidget* Parent) : TKVEditorFoldingView(Parent) {
  // Columns, tab stops and the header row need a fixed-width font.
  SetViewFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto E = std::make_unique<TKVEditorIDE>(this);
  ide_ = E.get();
  SetEditor(std::move(E));
  data_ = std::make_unique<TKVEditorFile>();
  data_->Reset(encUtf16le);
  ide_->SetData(data_.get());
  ide_->FoldingMode = 0;
  SetReadOnly(true);
}

TRegexTestResultEditor::~TRegexTestResultEditor() {
  // The colourer and the buffer are members of this class and are destroyed before the base view,
  // which owns the editor, so the editor must let go of both here.
  if (ide_) {
    ide_->SetSyntaxParser(nullptr);
    ide_->SetData(nullptr);
  }
}

bool TRegexTestResultEditor::HoldsText() { return data_ && data_->Size > 0; }

void TRegexTestResultEditor::SetResultText(const std::u16string& Text, bool AsMessage) {
  // Only the first text after a result saves the scroll position; clearing HasResult keeps a
  // second message from overwriting it with its own.
  if (HasResult && HoldsText()) {
    HasResult = false;
    SavedTopLine = ide_->GetTopLine(avMain);
  }
  ide_->SetSyntaxParser(nullptr);
  // A text is no result: the column headers of the last result go with it.
  RemoveColumns();
  data_->SetText(Text);
  if (AsMessage) {
    ide_->SetSyntaxParser(&ResultColourer);
    auto Runs = std::make_unique<TSyntaxDataTestResult>();
    Runs->AddSyntaxRange(5, 0, -1, -1);
    ide_->SetSyntaxData(std::move(Runs));
  }
  ide_->PaintViews();
}

void TRegexTestResultEditor::SetResultData(std::unique_ptr<TKVEditorFile> AData) {
  // After a message or an emptying HasResult is false, so the position saved back then is kept and
  // restored below.
  if (HasResult && HoldsText())
    SavedTopLine = ide_->GetTopLine(avMain);
  else
    HasResult = true;
  ide_->SetSyntaxParser(nullptr);
  // The old buffer stays alive until the editor points at the new one.
  std::unique_ptr<TKVEditorFile> Old = std::move(data_);
  data_ = std::move(AData);
  data_->ReadOnly = true;
  ide_->SetData(data_.get());
  Old.reset();
  ide_->SetTopLineClamped(avMain, SavedTopLine);
  ide_->PaintViews();
}

void TRegexTestResultEditor::SetResultRuns(std::unique_ptr<TSyntaxDataTestResult> Runs) {
  if (!Runs) {
    ide_->SetSyntaxParser(nullptr);
  } else {
    ide_->SetSyntaxParser(&ResultColourer);
    ide_->SetSyntaxData(std::move(Runs));
  }
  ide_->PaintViews();
}

std::unique_ptr<TKVEditorFile> TRegexTestResultEditor::UseResultAsSubject() {
  const EncodingId E = data_->Encoding;
  // The runs belong to the text that leaves, so they are detached before the buffer moves out.
  ide_->SetSyntaxParser(nullptr);
  std::unique_ptr<TKVEditorFile> Out = std::move(data_);
  data_ = std::make_unique<TKVEditorFile>();
  data_->Reset(E);
  ide_->SetData(data_.get());
  HasResult = false;
  return Out;
}

void TRegexTestResultEditor::RemoveColumns() {
  ide_->SetColumnHeaders(nullptr);
  ide_->SetColumnHeaderMode(0);
  ide_->SetTabStops({});
}

void TRegexTestResultEditor::SetNumberLines(bool Value) {
  LineNumbered = Value;
  ide_->NumberLinesOffset = 1;
  ide_->SetNumberLines(Value ? numLines : numNone);
}

void TRegexTestResultEditor::ShowColumns(const TResultColumns& Columns) {
  ide_->SetTabStops(TIntegerDynArray(Columns.TabStops.begin(), Columns.TabStops.end()));
  TKVEditorColumnHeaders Headers;
  for (const TResultHeader& H : Columns.Headers)
    Headers.push_back(std::make_unique<TKVEditorColumnHeader>(H.Position, H.Caption, H.Alignment, false, false));
  ide_->SetColumnHeaders(&Headers);
  ide_->SetColumnHeaderMode(-1);
  // A listing in columns does not mirror the subject. SetNumberedColumns does not pass through
  // here, so its caller sets the flag itself.
  SubjectSync = false;
}

void TRegexTestResultEditor::SetGroupColumns(const std::vector<int32_t>& Widths, const TPatternGroup* Groups) {
  ShowColumns(GroupColumns(Widths, Groups));
  SetNumberLines(true);
}

void TRegexTestResultEditor::SetDetailsColumns(int32_t LabelWidth, int32_t ValueWidth, int32_t NumberWidth) {
  ShowColumns(DetailsColumns(LabelWidth, ValueWidth, NumberWidth));
  SetNumberLines(false);
}

void TRegexTestResultEditor::SetNumberedColumns(const std::vector<int32_t>& TabStops) {
  ide_->SetTabStops(TIntegerDynArray(TabStops.begin(), TabStops.end()));
  ide_->SetNumberedColumnHeaders(1, true, false);
}

void TRegexTestResultEditor::AddFoldingRanges(const TTextFoldingChars& Ranges) { ide_->AddFoldingRanges(Ranges); }

}  // namespace vtq
