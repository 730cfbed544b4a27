/*
 * Implements the editor controls on top of the shared view: a common base, one that switches
 * between text and hex editing of a file, and one over a string. The base keeps each setting in a
 * field and passes it to the current editor, so the values survive when the editor object is
 * replaced. The derived controls own the data and the view holds the editor, which only points at
 * that data. Constructors therefore attach editor and data before InitControl, and destructors
 * remove the editor first. Switching to hex or back goes through ReplaceEditor, which carries the
 * data over and converts its encoding.
 */
#include "editor/controls/editor_control_qt.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPainter>
#include <QShortcutEvent>

#include "buffer/encoding_helpers.h"
#include "editor/controls/color_mixing.h"
#include "editor/controls/drop_target_qt.h"
#include "editor/controls/view_colors_qt.h"
#include "editor/core/colors_qt.h"
#include "editor/core/editor_shortcuts.h"
#include "editor/hexide/edit_hex_syntax.h"
#include "editor/text/edit_text_syntax.h"
#include "syntax/syntax_parser.h"
#include "text/encodings.h"

namespace vtq {

namespace {

// Gives null both for a missing editor and for one without syntax support, so callers need a
// single test.
IKVEditorSyntax* SyntaxOf(TKVViewableEditor* Editor) { return dynamic_cast<IKVEditorSyntax*>(Editor); }

// Writes the byte-order mark a buffer dropped on loading back into its data
// as bytes, clearing the flag and keeping the modified flag.
void WriteBOMBytes(TKVEditorDataBinary& Data) {
  if (!Data.HasBOM) return;
  const uint8_t* bytes = BomBytes(Data.Encoding);
  const int32_t length = BomLength(Data.Encoding);
  // An encoding that has no mark inserts nothing and only loses the flag.
  if (bytes && length > 0) {
    const bool modified = Data.Modified;
    Data.InsertBytes(0, TBytes(bytes, bytes + length));
    Data.Modified = modified;
  }
  Data.HasBOM = false;
}

}  // namespace

// --- TKVCustomEditorControl ---

TKVCustomEditorControl::TKVCustomEditorControl(QWidget* Parent) : TKVEditorMsgView(Parent) {}

TKVCustomEditorControl::~TKVCustomEditorControl() = default;

// Runs at the end of the derived constructors, when the editor and its data are in place. The drag
// handlers below use dropEditor_ without a check, which works because drops are first accepted in
// the constructor called here.
void TKVCustomEditorControl::InitControl() {
  options_ = TKVEditorOptions{editUseTabChars, editCopyActiveLine, editCtrlScroll};
  if (Editor) Editor->SetOptions(options_);
  if (TKVEditorText* text = TextEditor()) text->SetWordWrap(0, wordWrapIndent_);
  setFrameShape(QFrame::StyledPanel);
  SetHideScrollBars(true);
  ViewColor = clWindow;
  viewport()->setCursor(Qt::IBeamCursor);
  setFocusPolicy(Qt::StrongFocus);
  resize(100, 100);
  // Drops and drags go through the control's drop editor in the program's formats.
  dropEditor_ = std::make_unique<TSnivrelDropEditor>(this, false);
  DragStarter = [this](TKVEditorView*) { dropEditor_->StartDrag(); };
}

// Enter and move share one handler, since QDragEnterEvent derives from QDragMoveEvent; the handler
// tells them apart by type.
void TKVCustomEditorControl::dragEnterEvent(QDragEnterEvent* Event) { dropEditor_->DragMoveEvent(Event); }
void TKVCustomEditorControl::dragMoveEvent(QDragMoveEvent* Event) { dropEditor_->DragMoveEvent(Event); }
void TKVCustomEditorControl::dragLeaveEvent(QDragLeaveEvent*) { dropEditor_->DragLeaveEvent(); }
void TKVCustomEditorControl::dropEvent(QDropEvent* Event) { dropEditor_->DropEvent(Event); }

TKVEditorText* TKVCustomEditorControl::TextEditor() const { return dynamic_cast<TKVEditorText*>(Editor); }

// The editor is only created here. The caller has to install it with SetEditor and give it data.
std::unique_ptr<TKVEditorText> TKVCustomEditorControl::NewTextEditor() {
  auto editor = std::make_unique<TKVEditorSyntax>(this);
  DirectionToggle = 1;
  return editor;
}

void TKVCustomEditorControl::RepaintControl() {
  if (Editor) Editor->InvalidateView(AV);
  viewport()->update();
}

void TKVCustomEditorControl::SetAllowTypeOver(bool Value) {
  if (Value == allowTypeOver_) return;
  allowTypeOver_ = Value;
  // Overwrite mode must end together with the permission, because the Insert key is then no longer
  // able to switch it off.
  if (!Value && Editor && Editor->Overwrite) {
    Editor->Overwrite = false;
    ModeChanged();
  }
}

// Like the setters that follow, this stores the value even when no text editor is present.
// ApplyStoredSettings hands it over when the control returns from hex to text.
void TKVCustomEditorControl::SetAllowPageBreak(bool Value) {
  if (Value == allowPageBreak_) return;
  allowPageBreak_ = Value;
  if (TKVEditorText* text = TextEditor()) text->AllowPageBreak = Value;
}

void TKVCustomEditorControl::SetNumberLines(TNumberLines Value) {
  if (Value == numberLines_) return;
  numberLines_ = Value;
  if (TKVEditorText* text = TextEditor()) text->SetNumberLines(Value);
}

void TKVCustomEditorControl::SetNumberLinesOffset(int32_t Value) {
  if (Value == numberLinesOffset_) return;
  numberLinesOffset_ = Value;
  if (TKVEditorText* text = TextEditor()) {
    text->NumberLinesOffset = Value;
    RepaintControl();
  }
}

void TKVCustomEditorControl::SetOptions(TKVEditorOptions Value) {
  if (Value == options_) return;
  options_ = Value;
  // While the hex editor is shown the options are stored but not passed on.
  if (TKVEditorText* text = TextEditor()) text->SetOptions(Value);
}

void TKVCustomEditorControl::SetTextLayout(TKVEditorTextLayout Value) {
  if (Value == textLayout_) return;
  textLayout_ = Value;
  if (TKVEditorText* text = TextEditor()) text->SetTextLayout(Value, false, nullptr);
}

void TKVCustomEditorControl::SetShowSpaces(bool Value) {
  if (Value == showSpaces_) return;
  showSpaces_ = Value;
  if (TKVEditorText* text = TextEditor()) text->SetShowSpaces(Value);
}

void TKVCustomEditorControl::SetShowLineBreaks(TKVEditorLineBreakShow Value) {
  if (Value == showLineBreaks_) return;
  showLineBreaks_ = Value;
  // The editor takes both line break settings in one call, so each of the two setters passes the
  // stored value of the other.
  if (TKVEditorText* text = TextEditor()) text->SetShowLineBreaks(showLineBreaks_, lineBreakDisplay_);
}

void TKVCustomEditorControl::SetLineBreakDisplay(TKVEditorLineBreakDisplay Value) {
  if (Value == lineBreakDisplay_) return;
  lineBreakDisplay_ = Value;
  if (TKVEditorText* text = TextEditor()) text->SetShowLineBreaks(showLineBreaks_, lineBreakDisplay_);
}

// The undo object is not owned here. Notification clears the pointer when told about that object.
void TKVCustomEditorControl::SetUndo(TUndoBase* Value) {
  undo_ = Value;
  if (Editor) Editor->Undo = Value;
}

void TKVCustomEditorControl::SetWordWrap(int32_t Value) {
  if (Value == wordWrap_) return;
  wordWrap_ = Value;
  if (TKVEditorText* text = TextEditor()) text->SetWordWrap(wordWrap_, wordWrapIndent_);
}

void TKVCustomEditorControl::SetTabSize(int32_t Value) {
  if (Value == tabSize_) return;
  tabSize_ = Value;
  if (TKVEditorText* text = TextEditor()) text->SetTabSize(Value);
}

void TKVCustomEditorControl::SetWordWrapIndent(int32_t Value) {
  if (Value == wordWrapIndent_) return;
  wordWrapIndent_ = Value;
  // With wrapping at 0 the indent is only remembered; the next SetWordWrap passes it along.
  if (wordWrap_ == 0) return;
  if (TKVEditorText* text = TextEditor()) text->SetWordWrap(wordWrap_, wordWrapIndent_);
}

void TKVCustomEditorControl::SetMatchBrackets(bool Value) {
  if (Value == matchBrackets_) return;
  matchBrackets_ = Value;
  if (Editor) ApplyMatchBrackets(*Editor);
}

// The bracket highlight belongs to the syntax-coloured text editor; an editor
// object without it has nothing to set.
void TKVCustomEditorControl::ApplyMatchBrackets(TKVViewableEditor& Editor) {
  if (auto* syntax = dynamic_cast<TKVEditorSyntax*>(&Editor)) syntax->SetMatchBrackets(matchBrackets_);
}

// An ampersand in the caption makes a focus shortcut: "&Name" grabs Alt+N. The old shortcut is
// released before the new one is grabbed, and the id 0 stands for none, as with an empty caption
// or one without a mnemonic.
void TKVCustomEditorControl::SetCaption(const std::u16string& Value) {
  if (Value == caption_) return;
  caption_ = Value;
  if (captionShortcut_ != 0) releaseShortcut(captionShortcut_);
  captionShortcut_ = 0;
  const QKeySequence mnemonic = QKeySequence::mnemonic(QString::fromStdU16String(caption_));
  if (!mnemonic.isEmpty()) captionShortcut_ = grabShortcut(mnemonic);
  viewport()->update();
}

void TKVCustomEditorControl::SetColor(TColor Value) {
  ViewColor = Value;
  RepaintControl();
}

TSyntaxParser* TKVCustomEditorControl::GetSyntaxParser() {
  IKVEditorSyntax* s = SyntaxOf(Editor);
  return s ? s->GetSyntaxParser() : nullptr;
}

void TKVCustomEditorControl::SetSyntaxParser(TSyntaxParser* Parser) {
  // Remembered even if the current editor cannot use a parser, so that a later switch between hex
  // and text can apply it.
  syntaxParser_ = Parser;
  if (IKVEditorSyntax* s = SyntaxOf(Editor)) {
    s->SetSyntaxParser(Parser);
    RepaintControl();
  }
}

int32_t TKVCustomEditorControl::GetCaretOffset() {
  auto* linear = dynamic_cast<TKVLinearEditor*>(Editor);
  return linear ? linear->GetCaretOffset() : 0;
}

int32_t TKVCustomEditorControl::GetSelectionFrom() {
  auto* linear = dynamic_cast<TKVLinearEditor*>(Editor);
  return linear ? linear->GetSelectionFrom() : 0;
}

int32_t TKVCustomEditorControl::GetSelectionTo() {
  auto* linear = dynamic_cast<TKVLinearEditor*>(Editor);
  return linear ? linear->GetSelectionTo() : 0;
}

// A text editor aligns the offset by its own rules. Otherwise it is limited to the data: with a
// size of 10, 15 becomes 10 and -3 becomes 0, and without data the result is 0.
int32_t TKVCustomEditorControl::SnapOffset(int32_t Offset, bool Forward) {
  if (TKVEditorText* text = TextEditor()) return text->AlignOffset(Offset, Forward);
  TKVEditorData* data = GetEditorData();
  return std::clamp(Offset, 0, data ? data->Size : 0);
}

void TKVCustomEditorControl::SelectOffsets(int32_t From, int32_t To, bool Wide) {
  auto* linear = dynamic_cast<TKVLinearEditor*>(Editor);
  if (!linear) return;
  // The larger offset is aligned forward and the smaller one backward, whichever end comes first.
  // For From 5 and To 8, 5 goes backward and 8 forward. Equal offsets are both aligned backward,
  // so an empty selection stays empty.
  const int32_t from = SnapOffset(From, From > To);
  const int32_t to = SnapOffset(To, From < To);
  linear->SelectOffsets(from, to, Wide);
}

void TKVCustomEditorControl::SetCaretOffset(int32_t Offset) {
  auto* linear = dynamic_cast<TKVLinearEditor*>(Editor);
  if (linear) linear->SetCaretOffset(SnapOffset(Offset, false));
}

void TKVCustomEditorControl::RestartSyntax(int32_t From) {
  if (IKVEditorSyntax* s = SyntaxOf(Editor)) {
    s->ResetSyntax(true, From);
    s->PaintViews();
  }
}

TSyntaxData* TKVCustomEditorControl::GetSyntaxData() {
  IKVEditorSyntax* s = SyntaxOf(Editor);
  return s ? s->GetSyntaxData() : nullptr;
}

// Swaps the editor object while keeping its data. The order matters: detach the data from the old
// editor, convert it, copy the old editor's state, install the new editor, and attach the data
// last. Enc 0 means plain bytes, as the hex editor needs.
void TKVCustomEditorControl::ReplaceEditor(std::unique_ptr<TKVViewableEditor> NewEditor, EncodingId Enc,
                                           bool DetectAfter) {
  auto* oldLinear = dynamic_cast<TKVLinearEditor*>(Editor);
  TKVEditorData* data = oldLinear ? oldLinear->Data : GetEditorData();
  // Detached first, so that the old editor does not follow the conversion below. The data survives
  // because the control owns it, not the editor.
  if (oldLinear) oldLinear->SetData(nullptr);
  if (auto* buffered = dynamic_cast<TKVEditorDataBuffered*>(data)) {
    if (Enc != buffered->Encoding) {
      if (Enc == 0) {
        // Has to come before SetEncoding(0), since the mark to write is looked up from the
        // encoding still stored in the data. The data grows by its length, three bytes for UTF-8.
        WriteBOMBytes(*buffered);
        buffered->SetEncoding(0);
      } else {
        buffered->DetectBOM(Enc);
      }
    }
    if (DetectAfter && buffered->Size > 0) buffered->DetectEncoding(false, true, false);
  }
  if (Editor) {
    // Copied now because SetEditor replaces the old editor, and Editor refers to the new one from
    // then on.
    NewEditor->ReadOnly = Editor->GetReadOnly();
    NewEditor->SetOptions(Editor->Options);
  }
  SetEditor(std::move(NewEditor));
  DirectionToggle = (Editor->BidiLayout == 1 || Editor->BidiLayout == 2) && AnyKeyboardLayoutUsesAltGr() ? 1 : 0;
  auto* linear = dynamic_cast<TKVLinearEditor*>(Editor);
  // Font and bounds are announced before the data is attached, so the new editor has its
  // measurements when the text arrives.
  Editor->FontChanged();
  Editor->TextBoundsChanged(avMain);
  if (linear) linear->SetData(data);
  Editor->ResumeThreads();
}

// The parameter hides the member of the same name: the settings go to the editor passed in. It is
// used after a switch back from hex, when a fresh text editor knows none of them.
void TKVCustomEditorControl::ApplyStoredSettings(TKVEditorText& Editor) {
  Editor.AllowPageBreak = allowPageBreak_;
  ApplyMatchBrackets(Editor);
  Editor.NumberLinesOffset = numberLinesOffset_;
  Editor.SetNumberLines(numberLines_);
  Editor.SetOptions(options_);
  Editor.SetTabSize(tabSize_);
  Editor.SetTextLayout(textLayout_, false, nullptr);
  Editor.SetWordWrap(wordWrap_, wordWrapIndent_);
  Editor.ShowLineBreaks = showLineBreaks_;
}

void TKVCustomEditorControl::Notification(const TObject* Component) {
  // Without this test a null argument would match each pointer that is unset and reset it.
  if (!Component) return;
  // The editor's parser is compared too, as it can differ from the stored one when it was set on
  // the editor directly.
  if (Component == syntaxParser_ || Component == GetSyntaxParser()) SetSyntaxParser(nullptr);
  if (Component == undo_) SetUndo(nullptr);
  if (Component == Caret()) SetCaret(nullptr);
  if (Component == CaretGhost()) SetCaretGhost(nullptr);
}

// The caption stands in for the text when there is no editor or no data. With empty data it gives
// way to the caret once the control has focus, except in a read-only editor, where nothing can be
// typed anyway.
bool TKVCustomEditorControl::ShowsPlaceholder() const {
  if (caption_.empty()) return false;
  auto* self = const_cast<TKVCustomEditorControl*>(this);
  TKVEditorData* data = self->GetEditorData();
  if (!Editor || !data) return true;
  return data->Size == 0 && (!HasFocus() || Editor->GetReadOnly());
}

void TKVCustomEditorControl::PaintEmptyArea(const TRect& Rect) {
  if (!ShowsPlaceholder()) {
    TKVEditorMsgView::PaintEmptyArea(Rect);
    return;
  }
  FillRect(Rect, ViewColor);
  // The back buffer must exist before a painter is opened on it.
  EnsureBuffer();
  QPainter painter(&BackBuffer());
  painter.setClipRect(ViewportRect(PaintArea));
  QFont font = ViewFont();
  font.setItalic(true);
  painter.setFont(font);
  // The pen mixes background and text colours, so the caption looks fainter than real text on any
  // colour scheme.
  painter.setPen(RGBToQColor(MixColors(ColorToRGB(*this, ViewColor), ColorToRGB(*this, FontColor))));
  const TRect& t = TextBounds;
  // Bounds narrower or lower than nothing are raised to 0, so the rectangle never has a negative
  // size.
  painter.drawText(QRect(t.Left, t.Top, std::max(t.Width(), 0), std::max(t.Height(), 0)), Qt::AlignLeft | Qt::AlignTop,
                   QString::fromStdU16String(caption_));
}

bool TKVCustomEditorControl::event(QEvent* Event) {
  if (Event->type() == QEvent::Shortcut) {
    auto* s = static_cast<QShortcutEvent*>(Event);
    // The shortcut counts as handled even when the control is disabled, hidden or takes no focus;
    // it then simply does nothing.
    if (captionShortcut_ != 0 && s->shortcutId() == captionShortcut_) {
      if (isEnabled() && isVisible() && focusPolicy() != Qt::NoFocus) setFocus(Qt::ShortcutFocusReason);
      return true;
    }
  }
  if (Event->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(Event);
    const bool ctrl = k->modifiers() & Qt::ControlModifier;
    // Handled here rather than in keyPressEvent, because Qt's own event function uses Tab for
    // focus changes before that is called. Backtab, or Tab with Shift, goes to the previous
    // control.
    if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) && !ctrl && !WantTabs) {
      // Tab is not typed: it moves the focus as in a dialog.
      focusNextPrevChild(k->key() == Qt::Key_Tab && !(k->modifiers() & Qt::ShiftModifier));
      return true;
    }
  }
  return TKVEditorMsgView::event(Event);
}

void TKVCustomEditorControl::keyPressEvent(QKeyEvent* Event) {
  // Other modifiers are masked out, since the keypad sets one of its own and the exact comparisons
  // below would then fail for its keys.
  const Qt::KeyboardModifiers mods =
      Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const int key = Event->key();
  if (key == Qt::Key_Insert && mods == Qt::NoModifier && Editor) {
    // Overwrite mode only where it is allowed.
    if (allowTypeOver_) {
      Editor->Overwrite = !Editor->Overwrite;
      ModeChanged();
    }
    Event->accept();
    return;
  }
  // Ctrl+Tab does the opposite of plain Tab: it moves the focus when WantTabs is set, and
  // otherwise reaches the editor as a Tab with Ctrl removed.
  if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && (mods & Qt::ControlModifier)) {
    if (WantTabs) focusNextPrevChild(key == Qt::Key_Tab && !(mods & Qt::ShiftModifier));
    else HandleKey(key, mods & ~Qt::ControlModifier);
    Event->accept();
    return;
  }
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !WantReturns) {
    // When plain Enter is left to the form, Shift+Enter or Ctrl+Enter still starts a new line, and
    // both modifiers together insert a page break.
    if (Editor && (mods == Qt::ShiftModifier || mods == Qt::ControlModifier)) {
      Editor->NewLine();
      Event->accept();
      return;
    }
    if (Editor && mods == (Qt::ShiftModifier | Qt::ControlModifier)) {
      Editor->InsertPageBreak();
      Event->accept();
      return;
    }
    int k = key;
    // The handler is told about the key, but whatever it stores in k has no effect on this path.
    if (OnKeyDown) OnKeyDown(this, k, mods);
    Event->ignore();  // the form's default button may take it
    return;
  }
  int k = key;
  if (OnKeyDown) {
    OnKeyDown(this, k, mods);
    // A handler that sets the key to 0 has consumed it, and the view does not see the event.
    if (k == 0) {
      Event->accept();
      return;
    }
  }
  TKVEditorMsgView::keyPressEvent(Event);
}

void TKVCustomEditorControl::focusInEvent(QFocusEvent* Event) {
  TKVEditorMsgView::focusInEvent(Event);
  TKVEditorData* data = GetEditorData();
  // ShowsPlaceholder depends on the focus, so an empty control with a caption must be redrawn when
  // focus arrives, and likewise when it leaves.
  if (!caption_.empty() && (!data || data->Size == 0)) viewport()->update();
}

void TKVCustomEditorControl::focusOutEvent(QFocusEvent* Event) {
  TKVEditorMsgView::focusOutEvent(Event);
  TKVEditorData* data = GetEditorData();
  if (!caption_.empty() && (!data || data->Size == 0)) viewport()->update();
}

// --- TKVHexEditorControl ---

std::unique_ptr<TKVViewableEditor> TKVHexEditorControl::CreateHexEditor() {
  std::unique_ptr<TKVViewableEditor> editor;
  // The choice is made at creation, so a later change of useSyntaxHex_ needs a new editor object;
  // SetUseSyntaxHex creates it.
  if (useSyntaxHex_) editor = std::make_unique<TKVEditorHexSyntax>(this);
  else editor = std::make_unique<TKVEditorHex>(this);
  DirectionToggle = 0;
  return editor;
}

std::unique_ptr<TKVViewableEditor> TKVHexEditorControl::CreateTextEditor() { return NewTextEditor(); }

// The hex editor with syntax is asked directly, and any other editor takes the base path.
TSyntaxParser* TKVHexEditorControl::GetSyntaxParser() {
  if (auto* hex = dynamic_cast<TKVEditorHexSyntax*>(Editor)) return hex->SyntaxParser;
  return TKVCustomEditorControl::GetSyntaxParser();
}

void TKVHexEditorControl::SetSyntaxParser(TSyntaxParser* Parser) {
  if (auto* hex = dynamic_cast<TKVEditorHexSyntax*>(Editor)) {
    // Stored as well as applied, so the text editor gets the same parser after switching back.
    syntaxParser_ = Parser;
    hex->SetSyntaxParser(Parser);
    RepaintControl();
    return;
  }
  TKVCustomEditorControl::SetSyntaxParser(Parser);
}

// --- TKVFileEditorControl ---

TKVFileEditorControl::TKVFileEditorControl(QWidget* Parent) : TKVHexEditorControl(Parent) {
  std::unique_ptr<TKVViewableEditor> editor = CreateTextEditor();
  file_ = std::make_unique<TKVEditorFile>();
  SetEditor(std::move(editor));
  static_cast<TKVLinearEditor*>(Editor)->SetData(file_.get());
  DirectionToggle = 1;
  InitControl();
}

TKVFileEditorControl::~TKVFileEditorControl() {
  // The editor still points at the file, so it has to go before the file is destroyed.
  SetEditor(nullptr);
  file_.reset();
}

void TKVFileEditorControl::LoadFromFile(const std::u16string& FileName, bool Flag) {
  file_->LoadFromFile(FileName, Flag, false, false);
}

void TKVFileEditorControl::SaveToFile(const std::u16string& FileName) { file_->SaveAs(FileName, file_->HasBOM, 0); }

void TKVFileEditorControl::SetEditorFile(std::unique_ptr<TKVEditorFile> NewFile) {
  // The old file is kept alive until the editor has let go of it, because SetData may still reach
  // the previous data while changing over.
  std::unique_ptr<TKVEditorFile> old = std::move(file_);
  file_ = std::move(NewFile);
  if (auto* linear = dynamic_cast<TKVLinearEditor*>(Editor)) linear->SetData(file_.get());
  old.reset();
}

// True for both hex editors, with and without syntax, as the second is also a TKVEditorHex.
bool TKVFileEditorControl::GetHexEditor() const { return dynamic_cast<TKVEditorHex*>(Editor) != nullptr; }

void TKVFileEditorControl::SetHexEditor(bool Value) {
  if (Value == GetHexEditor() || !Editor) return;
  TUndoBase* undo = Editor->Undo;
  // Recorded steps refer to offsets and an encoding that the switch changes, so they cannot be
  // replayed afterwards.
  if (undo) undo->Clear();
  const int32_t caret = GetCaretOffset();
  TKVEditorFile* data = file_.get();
  const int32_t oldSize = data ? data->Size : 0;
  auto moveCaret = [&] {
    // Shifts the caret by the change in size. If a three-byte mark is written back, 100 bytes
    // become 103 and a caret at 10 moves to 13, still before the same character.
    if (data) SetCaretOffset(SnapOffset(caret + data->Size - oldSize, false));
  };
  if (Value) {
    // Must be read before ReplaceEditor sets the encoding to 0, or the way back to text would be
    // lost.
    if (data && data->Encoding != 0) SavedEncoding = data->Encoding;
    ReplaceEditor(CreateHexEditor(), 0);
    auto* hexSyntax = dynamic_cast<TKVEditorHexSyntax*>(Editor);
    if (hexSyntax && useSyntaxHex_ && syntaxParser_) {
      hexSyntax->SetSyntaxParser(syntaxParser_);
      if (!data || data->Size == 0) RepaintControl();
    } else {
      RepaintControl();
    }
    static_cast<TKVEditorHex*>(Editor)->SetBytesPerRow(0);
    moveCaret();
  } else {
    const bool saved = SavedEncoding != 0;
    // With no encoding remembered, the data starts from the default ANSI encoding and detection is
    // asked to find a better one.
    ReplaceEditor(CreateTextEditor(), saved ? SavedEncoding : DefaultAnsiEncoding(), !saved);
    TKVEditorText& text = *TextEditor();
    ApplyStoredSettings(text);
    if (IKVEditorSyntax* s = dynamic_cast<IKVEditorSyntax*>(Editor); s && syntaxParser_) {
      s->SetSyntaxParser(syntaxParser_);
      if (!data || data->Size == 0) RepaintControl();
    } else {
      RepaintControl();
    }
    moveCaret();
  }
  // The undo object is attached only now, so the new editor ran through its setup without it.
  Editor->Undo = undo;
  if (data) Editor->ScrollCaretIntoView(Editor->ActiveView);
  PostUpdate();
}

void TKVFileEditorControl::SetUseSyntaxHex(bool Value) {
  if (Value == useSyntaxHex_) return;
  // Set before CreateHexEditor reads it. In text mode nothing more is needed, because the next
  // switch to hex uses the new value.
  useSyntaxHex_ = Value;
  if (!GetHexEditor()) return;
  TUndoBase* undo = Editor->Undo;
  if (undo) undo->Clear();
  // Cloned because the originals belong to the editor that ReplaceEditor discards. The data is
  // already plain bytes, so the positions stay valid without the shift SetHexEditor needs.
  std::unique_ptr<TCaretPos> caret = Editor->GetCaret() ? Editor->GetCaret()->Clone() : nullptr;
  std::unique_ptr<TSelectionRange> selection = Editor->GetSelection() ? Editor->GetSelection()->Clone() : nullptr;
  ReplaceEditor(CreateHexEditor(), 0);
  // The cast fails when the plain hex editor was chosen, and that one gets no parser.
  if (auto* hexSyntax = dynamic_cast<TKVEditorHexSyntax*>(Editor)) hexSyntax->SetSyntaxParser(syntaxParser_);
  if (caret) Editor->SetCaret(caret.get());
  if (selection) Editor->SetSelection(selection.get());
  Editor->Undo = undo;
  Editor->ScrollCaretIntoView(Editor->ActiveView);
  PostUpdate();
}

// --- TKVStringEditorControl ---

TKVStringEditorControl::TKVStringEditorControl(QWidget* Parent) : TKVCustomEditorControl(Parent) {
  std::unique_ptr<TKVEditorText> editor = NewTextEditor();
  stringData_ = std::make_unique<TKVEditorDataUnicodeString>();
  SetEditor(std::move(editor));
  // The data is attached after the editor is installed and before InitControl, as in the file
  // control.
  TextEditor()->SetData(stringData_.get());
  DirectionToggle = 1;
  InitControl();
}

TKVStringEditorControl::~TKVStringEditorControl() {
  // Same order as in the file control: the editor first, then the string it points at.
  SetEditor(nullptr);
  stringData_.reset();
}

}  // namespace vtq
