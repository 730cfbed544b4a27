#include "filesearch/ui/brontavel_results_view.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <algorithm>
#include <chrono>

#include "editor/controls/editor_control_qt.h"
#include "filesearch/model/brontavel_results.h"
#include "filesearch/model/results_file.h"
#include "filesearch/results/result_strings.h"
#include "syntax/syntax_colors.h"

namespace vtq {

uint32_t TickCount32() {
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

// --- TSyntaxParserBrontavel ---

TSyntaxParserBrontavel::TSyntaxParserBrontavel() {
  for (auto& E : Entries) E = std::make_unique<TSyntaxColor>();
  WantsSingleClick = false;
}

int32_t TSyntaxParserBrontavel::EntryOfColor(int32_t ColorIndex) {
  switch (ColorIndex) {
    case rcMatch: return ecMatch;
    case rcMatchReplaced: return ecReplaced;
    case rcReplacement: return ecReplacement;
    case rcError: return ecError;
    case rcSourcePath:
    case rcTargetPath:
    case rcBackupPath: return ecFileName;
    case rcLineNumber:
    case rcLineNumberAlt: return ecLineNumber;
    case rcUniqueCount:
    case rcTotals: return ecCount;
    case rcWarning: return ecWarning;
    case rcStepHeader: return ecStep;
    default: break;
  }
  if (ColorIndex >= rcFountain1 && ColorIndex < rcFountain1 + 10) return ecFountain1 + (ColorIndex - rcFountain1);
  return ecPlain;
}

int32_t TSyntaxParserBrontavel::SchemeEntryOf(int32_t Entry) {
  static constexpr int32_t kScheme[ecFountain1] = {0, 2, 3, 4, 9, 10, 5, 6, 7, 8};
  return Entry < ecFountain1 ? kScheme[Entry] : 11 + (Entry - ecFountain1);
}

void TSyntaxParserBrontavel::ApplyColors(const TSyntaxColors& Scheme) {
  for (int32_t i = 0; i < ecEntryCount; ++i)
    if (const TSyntaxColor* S = Scheme.GetColors(SchemeEntryOf(i))) Entries[i]->AssignColors(*S);
}

bool TSyntaxParserBrontavel::ClickAt(TKVLinearEditor* Editor, int32_t Position) {
  if (!OnClickMatch || !Editor || !SyntaxData) return false;
  auto* doc = dynamic_cast<TBrontavelData*>(Editor->Data);
  if (!doc || SyntaxData->RunCount() == 0) return false;
  const int32_t r = SyntaxData->FindRun(Position);
  TObject* o = doc->RunObject(r);
  if (!o) return false;
  if (auto* u = dynamic_cast<TResultsUniqueGlobalMatch*>(o)) {
    if (OnClickUniqueMatch) OnClickUniqueMatch(*u);
  } else if (auto* f = dynamic_cast<TResultsUniqueFileMatch*>(o)) {
    if (OnClickFileUniqueMatch) OnClickFileUniqueMatch(*f);
  } else if (auto* file = dynamic_cast<TResultsFile*>(o)) {
    if (OnClickFile) OnClickFile(*file);
  } else if (auto* c = dynamic_cast<TResultsContext*>(o)) {
    if (OnClickContext) OnClickContext(*c);
  } else if (auto* m = dynamic_cast<TResultsMatch*>(o)) {
    const bool target =
        SyntaxData->GetSyntax(r).ColorIndex == rcReplacement || (m->File && m->File->TargetIsSameFile());
    OnClickMatch(*m, target);
  }
  return true;
}

// --- TBrontavelResultsEditor ---

const TBrontavelData* TBrontavelResultsEditor::Shown() const { return dynamic_cast<const TBrontavelData*>(Data); }

int32_t TBrontavelResultsEditor::GetParaIndent(int32_t, int32_t Start) {
  const TBrontavelData* doc = Shown();
  return doc && doc->FoldPointCount > 0 ? doc->FindFoldLevel(Start) : 0;
}

int32_t TBrontavelResultsEditor::GetWrapIndentEx(int32_t Line, TAlternateView AV, int32_t& Pixels) {
  const int32_t base = TKVEditorIDE::GetWrapIndentEx(Line, AV, Pixels);
  const TBrontavelData* doc = Shown();
  if (base != 0 || !doc || doc->FoldPointCount == 0 || Line < 0) return base;
  int32_t start;
  {
    TParagraphPause pause(*this, TParagraphPause::pkLine, Line, AV);
    if (Line >= ViewLineCount[AV]) return base;
    start = ViewLines(AV)[static_cast<size_t>(Line)].offset;
  }
  // A wrapped line is indented like the paragraph that holds it.
  if (WordWrap != 0) start = LineBreaks[static_cast<size_t>(FindParagraph(start))].offset;
  const int32_t level = doc->FindFoldLevel(start);
  Pixels = level * CharWidth;
  return level;
}

void TBrontavelResultsEditor::PlaceRunCursor(int32_t Line) {
  RunCursor = -1;
  const TBrontavelData* doc = Shown();
  if (!SyntaxParser || !doc || !doc->SyntaxData || Line < 0 || Line >= ViewLineCount[PaintView]) return;
  const TSyntaxDataStatic& runs = *doc->SyntaxData;
  if (runs.RunCount() == 0) return;
  const int32_t start = ViewLines(PaintView)[static_cast<size_t>(Line)].offset;
  int32_t r = runs.FindRun(start);
  if (runs.GetSyntax(r).Start < start) ++r;
  if (r < runs.RunCount()) RunCursor = r;
}

bool TBrontavelResultsEditor::PaintLineNumber(int32_t First) {
  const bool gutter = TKVEditorIDE::PaintLineNumber(First);
  PlaceRunCursor(First);
  return gutter;
}

void TBrontavelResultsEditor::PaintActiveLineColors(int32_t Line) {
  TKVEditorIDE::PaintActiveLineColors(Line);
  if (Line < 0) return;
  PlaceRunCursor(Line);
  GutterIcon = 0;
  const TBrontavelData* doc = Shown();
  if (RunCursor < 0 || !doc || !IsParagraphStart(Line, NumberParagraph, PaintView)) return;
  const int32_t next = NumberParagraph + 1 < LineBreakCount ? LineBreaks[static_cast<size_t>(NumberParagraph + 1)].offset
                                                            : TextSize();
  int32_t run = RunCursor;
  GutterIcon = doc->FountainIndexAt(run, next);
}

// --- The colour sample ---

void ShowBrontavelColorSample(TKVStringEditorControl& Control, TSyntaxParserBrontavel& Parser) {
  const std::u16string text =
      u"First and only step\nC:\\My Documents\\source file.txt\n   1  Search match.\n"
      u"   2  Replacement beforeafter.\n2 matches in this example\nWarning: This is just a sample\n"
      u"Error: This is just a sample\nC:\\My Documents\\fountain.txt\none, two, three, four, five,\n"
      u"six, seven, eight, nine, and ten.\n10 matches in this example";
  Control.SetText(text);
  Control.SetSyntaxParser(&Parser);
  auto runs = std::make_unique<TSyntaxDataStatic>();
  const auto at = [&](std::u16string_view Piece, size_t From = 0) { return int32_t(text.find(Piece, From)); };
  const auto add = [&](int32_t Color, int32_t Position) { runs->AddSyntax(Color, Position * 2); };
  // A coloured piece and plain text after it.
  const auto piece = [&](int32_t Color, std::u16string_view Piece, size_t From) {
    const int32_t p = at(Piece, From);
    add(Color, p);
    add(rcPlain, p + int32_t(Piece.size()));
    return size_t(p) + Piece.size();
  };
  add(rcStepHeader, 0);
  add(rcSourcePath, at(u"C:"));
  add(rcPlain, at(u"\n   1") );
  piece(rcLineNumber, u"1", size_t(at(u"   1")));
  add(rcMatch, at(u"match."));
  add(rcPlain, at(u"match.") + 5);
  piece(rcLineNumber, u"2", size_t(at(u"   2")));
  add(rcMatchReplaced, at(u"before"));
  piece(rcReplacement, u"after", size_t(at(u"before")));
  add(rcTotals, at(u"2 matches"));
  add(rcWarning, at(u"Warning"));
  add(rcError, at(u"Error"));
  add(rcSourcePath, at(u"C:", size_t(at(u"fountain")) - 16));
  size_t from = size_t(at(u"one,"));
  int32_t color = rcFountain1;
  for (std::u16string_view word : {u"one", u"two", u"three", u"four", u"five", u"six", u"seven", u"eight",
                                   u"nine", u"ten"})
    from = piece(color++, word, from);
  add(rcTotals, at(u"10 matches"));
  if (auto* editor = dynamic_cast<TKVEditorSyntax*>(Control.TextEditor())) editor->SetSyntaxData(std::move(runs));
}

// --- TBrontavelResultsView ---

TBrontavelResultsView::TBrontavelResultsView(QWidget* Parent) : TKVEditorFoldingView(Parent) {
  SetViewFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  ResultStrings();
  auto E = std::make_unique<TBrontavelResultsEditor>(this);
  Editor = E.get();
  SetEditor(std::move(E));
  Document = std::make_unique<TBrontavelData>();
  Editor->SetData(Document.get());
  Editor->FoldingMode = 0;
  SetReadOnly(true);
  Document->ReadOnly = true;
}

TBrontavelResultsView::~TBrontavelResultsView() {
  StopBuild();
  if (Editor) {
    Editor->SetSyntaxParser(nullptr);
    Editor->SetData(nullptr);
  }
}

void TBrontavelResultsView::Refresh(TBrontavelResults* Results, const TResultsOptions& Options, bool Summary,
                                    bool Incremental) {
  StopBuild();
  BuildStartTick = TickCount32();
  if (Document->MemoryFull) Incremental = false;
  // The old text disappears: the message stands until the new text comes.
  if (!Incremental) ShowMessage(ResultStrings().UpdatingResults);
  Building = true;
  TBrontavelData* earlier = nullptr;
  if (Incremental && Document->Results == Results && SameResultsOptions(Document->Options, Options))
    earlier = Document.get();
  auto doc = std::make_unique<TBrontavelData>();
  doc->Results = Results;
  doc->Options = Options;
  building_ = doc.release();
  terminated_ = false;
  // The earlier document is only read (painted) meanwhile; it is freed
  // after the hand-over or after the thread has ended.
  thread_ = std::thread([this, doc = building_, earlier, Summary] {
    if (doc->Results) {
      if (Summary)
        doc->BuildSummary();
      else
        doc->Build(earlier);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    building_ = nullptr;
    if (terminated_) {
      delete doc;
      return;
    }
    pending_.reset(doc);
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(kMsgResultsBuilt)));
  });
}

void TBrontavelResultsView::StopBuild() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    terminated_ = true;
    if (building_) building_->Aborted = true;
  }
  thread_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.reset();
}

void TBrontavelResultsView::WaitForBuild() {
  if (!Building) return;
  if (thread_.joinable()) thread_.join();
  QCoreApplication::sendPostedEvents(this, kMsgResultsBuilt);
}

bool TBrontavelResultsView::event(QEvent* Event) {
  if (Event->type() != QEvent::Type(kMsgResultsBuilt)) return TKVEditorFoldingView::event(Event);
  std::unique_ptr<TBrontavelData> doc;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    doc = std::move(pending_);
  }
  // A build cancelled after it posted leaves nothing to adopt.
  if (doc) {
    if (thread_.joinable()) thread_.join();
    Adopt(std::move(doc));
  }
  return true;
}

void TBrontavelResultsView::Adopt(std::unique_ptr<TBrontavelData> New) {
  Editor->BeginUpdate();
  const int32_t top = Editor->GetTopLine(avMain);
  const int32_t caret = Editor->GetCaretOffset();
  const int32_t oldSize = Document->Size;
  Editor->SetSyntaxParser(nullptr);
  std::unique_ptr<TBrontavelData> old = std::move(Document);
  Document = std::move(New);
  Document->ReadOnly = true;
  const TResultsDisplay display = Document->Options.Display;
  const bool aligned = display == TResultsDisplay::AlignMatchContext ||
                       display == TResultsDisplay::AlignMatchContextNumber;
  // Aligned lines do not wrap; numbered lines wrap under their text, past
  // the line number; other lines wrap to the left edge. The old text goes
  // first, so that it is not laid out again. The tab rules are set before
  // the new text is laid out.
  if (Editor->WordWrap != 0) {
    if (aligned) {
      Editor->SetData(nullptr);
      Editor->SetWordWrap(0, 0);
      SetScrollBars(ssBoth);
    } else if (display == TResultsDisplay::MatchNumber || display == TResultsDisplay::MatchContextNumber) {
      if (Editor->WordWrapIndent == 0) {
        Editor->SetData(nullptr);
        Editor->SetWordWrap(-1, 10);
      }
    } else if (Editor->WordWrapIndent != 0) {
      Editor->SetData(nullptr);
      Editor->SetWordWrap(-1, 0);
    }
  }
  if (Editor->Data != Document.get()) Editor->SetData(nullptr);
  Editor->TabsFromIndent = aligned ? 2 : 0;
  if (display == TResultsDisplay::MatchNumber || display == TResultsDisplay::MatchContextNumber ||
      display == TResultsDisplay::AlignMatchContextNumber)
    Editor->SetTabStops({10});
  else
    Editor->SetTabStops({});
  Editor->SetData(Document.get());
  if (Parser) {
    Editor->SetSyntaxParser(Parser);
    if (Document->OwnedSyntax) Editor->SetSyntaxData(std::move(Document->OwnedSyntax));
  }
  if (!Document->FoldRanges.empty()) {
    Editor->AddFoldingRanges(Document->FoldRanges);
    Document->FoldRanges.clear();
  }
  Editor->SetTopLineClamped(avMain, top);
  Editor->SetCaretOffset(caret > 0 && caret == oldSize ? Document->Size : std::min(caret, Document->Size));
  Editor->ScrollCaretToCenter(true);
  old.reset();
  const uint32_t least = Document->Options.Display == TResultsDisplay::None ? 100 : 1000;
  LastBuildDuration = std::max(TickCount32() - BuildStartTick, least);
  Building = false;
  if (OnBuilt) OnBuilt(*this);
  Editor->EndUpdate();
}

void TBrontavelResultsView::CancelBuild() {
  StopBuild();
  Document->Clear();
  Building = false;
  if (OnBuilt) OnBuilt(*this);
}

void TBrontavelResultsView::ShowMessage(const std::u16string& Text) {
  Editor->BeginUpdate();
  CancelBuild();
  Editor->SetSyntaxParser(nullptr);
  Document->AppendString(Text);
  Editor->SetCaretOffset(0);
  Editor->EndUpdate();
}

int32_t TBrontavelResultsView::CaretLine() {
  const std::u16string before = Document->GetText(0, std::min(Editor->GetCaretOffset(), Document->Size));
  return static_cast<int32_t>(std::count(before.begin(), before.end(), u'\n'));
}

void TBrontavelResultsView::ShowDocument(std::unique_ptr<TBrontavelData> Text) {
  StopBuild();
  Adopt(std::move(Text));
}

void TBrontavelResultsView::SetCaretLine(int32_t Line) {
  const std::u16string text = Document->GetText(0, Document->Size);
  int32_t offset = 0;
  for (int32_t line = 0; line < Line; ++line) {
    const size_t end = text.find(u'\n', static_cast<size_t>(offset));
    if (end == std::u16string::npos) break;
    offset = static_cast<int32_t>(end) + 1;
  }
  // The text is held as UTF-16LE: offsets count bytes.
  Editor->SetCaretOffset(offset * 2);
}

std::u16string TBrontavelResultsView::Text() { return Document->GetText(0, Document->Size); }

void TBrontavelResultsView::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Tab || Event->key() == Qt::Key_Backtab) {
    focusNextPrevChild(Event->key() == Qt::Key_Tab && !(Event->modifiers() & Qt::ShiftModifier));
    Event->accept();
    return;
  }
  TKVEditorFoldingView::keyPressEvent(Event);
}

}  // namespace vtq
