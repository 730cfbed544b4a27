#pragma once
// The editor components that forms place: every regex, replacement, test
// subject, result, code, description and message box. Each is the view
// control of the one editor object it owns and of that object's text buffer,
// keeps its own copy of every published setting and forwards it to the
// current text editor object, so that a setting survives the swap between the
// text editor and the hex editor.
//
// TKVStringEditorControl edits a string (Text); TKVFileEditorControl edits a
// file buffer and switches between text and hex (HexEditor).
#include <QString>
#include <functional>
#include <memory>
#include <string>

#include "buffer/file_store.h"
#include "buffer/unicode_string_data.h"
#include "editor/core/editor_view_qt.h"
#include "editor/text/edit_text.h"

namespace vtq {

class TSyntaxData;
class TSyntaxParser;
class TKVEditorHex;
class TSnivrelDropEditor;

class TKVCustomEditorControl : public TKVEditorMsgView {
 public:
  ~TKVCustomEditorControl() override;

  // --- Published settings: read the fields, write through the setters ---
  bool AllowTypeOver() const { return allowTypeOver_; }
  void SetAllowTypeOver(bool Value);
  bool AllowPageBreak() const { return allowPageBreak_; }
  void SetAllowPageBreak(bool Value);
  TNumberLines NumberLines() const { return numberLines_; }
  void SetNumberLines(TNumberLines Value);
  int32_t NumberLinesOffset() const { return numberLinesOffset_; }
  void SetNumberLinesOffset(int32_t Value);
  // Stored in forms whenever it is not empty (the declared default is []).
  TKVEditorOptions Options() const { return options_; }
  void SetOptions(TKVEditorOptions Value);
  TKVEditorTextLayout TextLayout() const { return textLayout_; }
  void SetTextLayout(TKVEditorTextLayout Value);
  bool ShowSpaces() const { return showSpaces_; }
  void SetShowSpaces(bool Value);
  TKVEditorLineBreakShow ShowLineBreaks() const { return showLineBreaks_; }
  void SetShowLineBreaks(TKVEditorLineBreakShow Value);
  TKVEditorLineBreakDisplay LineBreakDisplay() const { return lineBreakDisplay_; }
  void SetLineBreakDisplay(TKVEditorLineBreakDisplay Value);
  TUndoBase* Undo() const { return undo_; }
  void SetUndo(TUndoBase* Value);
  bool WantTabs = true;
  bool WantReturns = true;
  int32_t WordWrap() const { return wordWrap_; }
  void SetWordWrap(int32_t Value);
  int32_t TabSize() const { return tabSize_; }
  void SetTabSize(int32_t Value);
  int32_t WordWrapIndent() const { return wordWrapIndent_; }
  void SetWordWrapIndent(int32_t Value);
  bool MatchBrackets() const { return matchBrackets_; }
  void SetMatchBrackets(bool Value);
  // The placeholder shown in an empty box; an "&" letter is its Alt shortcut.
  const std::u16string& Caption() const { return caption_; }
  void SetCaption(const std::u16string& Value);
  TColor Color() const { return ViewColor; }
  void SetColor(TColor Value);

  virtual TSyntaxParser* GetSyntaxParser();
  virtual void SetSyntaxParser(TSyntaxParser* Parser);

  // Fired before the view handles a key; setting Key to 0 keeps it from the view.
  std::function<void(TKVCustomEditorControl* Sender, int& Key, Qt::KeyboardModifiers Shift)> OnKeyDown;

  // --- Operations ---
  virtual TKVEditorData* GetEditorData() = 0;
  int32_t GetCaretOffset();
  int32_t GetSelectionFrom();
  int32_t GetSelectionTo();
  // Both offsets snapped so that no character or CR LF is split, then selected.
  void SelectOffsets(int32_t From, int32_t To, bool Wide);
  void SetCaretOffset(int32_t Offset);
  // An offset on a character start outside a CR LF pair (forward: after the LF).
  int32_t SnapOffset(int32_t Offset, bool Forward);
  void RestartSyntax(int32_t From);
  TSyntaxData* GetSyntaxData();
  // The current editor object as a text editor (nullptr in hex mode).
  TKVEditorText* TextEditor() const;
  // Whether the placeholder is what an empty area shows now.
  bool ShowsPlaceholder() const;
  // A component the control refers to is being freed: the syntax parser, the
  // undo list or a caret component is let go of.
  void Notification(const TObject* Component);
  // The control's drag and drop: drops onto it, drags out of it.
  TSnivrelDropEditor* DropEditor() const { return dropEditor_.get(); }

 protected:
  explicit TKVCustomEditorControl(QWidget* Parent);
  // The rest of construction once the editor object exists.
  void InitControl();
  // Hands the editor object over, with the buffer of the old one, in encoding
  // Enc (0: bytes with a byte-order mark written out). DetectAfter guesses the
  // encoding of a non-empty buffer once Enc is set.
  void ReplaceEditor(std::unique_ptr<TKVViewableEditor> NewEditor, EncodingId Enc, bool DetectAfter = false);
  // The text editor object every component shows in text mode.
  std::unique_ptr<TKVEditorText> NewTextEditor();
  // Applies the stored settings to a new text editor object.
  void ApplyStoredSettings(TKVEditorText& Editor);
  void ApplyMatchBrackets(TKVViewableEditor& Editor);
  void RepaintControl();

  void PaintEmptyArea(const TRect& Rect) override;
  bool event(QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void focusInEvent(QFocusEvent* Event) override;
  void focusOutEvent(QFocusEvent* Event) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dragLeaveEvent(QDragLeaveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

  TSyntaxParser* syntaxParser_ = nullptr;  // not owned

 private:
  bool allowTypeOver_ = true;
  bool allowPageBreak_ = true;
  TNumberLines numberLines_ = numNone;
  int32_t numberLinesOffset_ = 1;
  TKVEditorOptions options_;
  TKVEditorTextLayout textLayout_ = tlLTR;
  bool showSpaces_ = false;
  TKVEditorLineBreakShow showLineBreaks_ = lbsSelect;
  TKVEditorLineBreakDisplay lineBreakDisplay_ = lbdStyle;
  TUndoBase* undo_ = nullptr;  // not owned
  int32_t wordWrap_ = 0;
  int32_t tabSize_ = 8;
  int32_t wordWrapIndent_ = 0;
  bool matchBrackets_ = false;
  std::u16string caption_;
  int captionShortcut_ = 0;
  std::unique_ptr<TSnivrelDropEditor> dropEditor_;
};

// The base of the file component: the switch to the hex editor.
class TKVHexEditorControl : public TKVCustomEditorControl {
 public:
  bool UseSyntaxHex() const { return useSyntaxHex_; }
  // The encoding the text had when the control last switched to hex (0: none).
  EncodingId SavedEncoding = 0;
  TSyntaxParser* GetSyntaxParser() override;
  void SetSyntaxParser(TSyntaxParser* Parser) override;

 protected:
  using TKVCustomEditorControl::TKVCustomEditorControl;
  virtual std::unique_ptr<TKVViewableEditor> CreateHexEditor();
  virtual std::unique_ptr<TKVViewableEditor> CreateTextEditor();
  bool useSyntaxHex_ = false;
};

class TKVFileEditorControl : public TKVHexEditorControl {
 public:
  explicit TKVFileEditorControl(QWidget* Parent = nullptr);
  ~TKVFileEditorControl() override;

  TKVEditorFile* File() const { return file_.get(); }
  TKVEditorData* GetEditorData() override { return file_.get(); }
  // Loads through the file buffer; its errors reach the caller.
  void LoadFromFile(const std::u16string& FileName, bool Flag = false);
  void SaveToFile(const std::u16string& FileName);
  // Takes the new buffer, attaches it, then frees the old one.
  void SetEditorFile(std::unique_ptr<TKVEditorFile> NewFile);
  bool GetHexEditor() const;
  void SetHexEditor(bool Value);
  void SetUseSyntaxHex(bool Value);

 private:
  std::unique_ptr<TKVEditorFile> file_;
};

class TKVStringEditorControl : public TKVCustomEditorControl {
 public:
  explicit TKVStringEditorControl(QWidget* Parent = nullptr);
  ~TKVStringEditorControl() override;

  TKVEditorDataUnicodeString* StringData() const { return stringData_.get(); }
  TKVEditorData* GetEditorData() override { return stringData_.get(); }
  std::u16string GetText() const { return stringData_->Text; }
  void SetText(const std::u16string& Value) { stringData_->SetText(Value); }

 private:
  std::unique_ptr<TKVEditorDataUnicodeString> stringData_;
};

}  // namespace vtq
