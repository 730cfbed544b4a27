// The Test panel's context menus: the test subject's (undo, the clipboard
// commands, the text-encoding dialog and the hex switch) and the result
// pane's (copy, copy appended, select all); and the caret of the subject
// keeping the result line of its match selected.
#include <QAction>
#include <QKeyEvent>
#include <QMenu>

#include "app/form_vantorique.h"
#include "app/messages.h"
#include "app/qt_text.h"
#include "shell/dm_platform.h"
#include "editor/controls/data_format_form_qt.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/core/undo_base.h"
#include "panels/test_result_pane_qt.h"

namespace vtq {

namespace {

// Shift+F10 opens an editor view's context menu at its caret, as the menu
// key does (which the platform already turns into a context-menu request).
class TContextKeyFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  // Returning true ends the key press here, which happens only when the watched view really opened
  // a menu; in all other cases the event goes on to the view's own key handling.
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(Event);
    // The mask leaves out flags such as the keypad and Meta modifiers, so these don't spoil the
    // comparison, while Ctrl+Shift+F10 still fails it.
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (key->key() != Qt::Key_F10 || mods != Qt::ShiftModifier) return false;
    auto* view = dynamic_cast<TKVEditorView*>(Watched);
    return view && view->ContextPopup(true, 0, 0) != nullptr;
  }
};

// A menu item; Keys is the shortcut shown beside the caption (the editor
// itself handles the key).
QAction* AddItem(QMenu* Menu, const char* Name, const char16_t* Caption, const char* Keys = nullptr) {
  QString text = ToQString(Caption);
  // Qt draws the text after a tab in the menu's shortcut column without registering a shortcut, so
  // the action doesn't compete with the editor for the key.
  if (Keys) text += QLatin1Char('\t') + QString::fromLatin1(Keys);
  QAction* item = Menu->addAction(text);
  item->setObjectName(QString::fromLatin1(Name));
  return item;
}

// Finds an item by the object name that AddItem gave it. The result is null for an unknown name
// and the callers use it unchecked, so a name must be changed in both places.
QAction* Item(const QMenu* Menu, const char* Name) { return Menu->findChild<QAction*>(QString::fromLatin1(Name)); }

}  // namespace

// Builds both menus once; the two aboutToShow handlers refresh their items later. The subject and
// the result view must exist before this runs. The window owns the undo object and the editor gets
// a plain pointer to it.
void TFormVantorique::CreateTestContextMenus() {
  undo_test_subject_ = std::make_unique<TUndoBase>();
  edit_test_subject_->SetUndo(undo_test_subject_.get());

  QMenu* subject = popup_test_subject_ = new QMenu(this);
  subject->setObjectName(QStringLiteral("PopupTestSubject"));
  auto on = [this](QAction* Item, void (TFormVantorique::*Handler)()) {
    connect(Item, &QAction::triggered, this, [this, Handler] { (this->*Handler)(); });
  };
  // The editor is looked up at each click instead of being captured, so an item acts on the editor
  // present at that moment and does nothing when there is none.
  auto command = [this](QAction* Item, auto Run) {
    connect(Item, &QAction::triggered, this, [this, Run] {
      if (TKVViewableEditor* editor = edit_test_subject_->Editor) Run(*editor);
    });
  };
  // The count is tested again here because the enabled state is brought up to date only when the
  // menu is about to show.
  connect(AddItem(subject, "ItemTestSubjectUndo", kItemSubjectUndo, "Ctrl+Z"), &QAction::triggered, this, [this] {
    if (undo_test_subject_->UndoCount() > 0) undo_test_subject_->Undo();
  });
  connect(AddItem(subject, "ItemTestSubjectRedo", kItemSubjectRedo, "Ctrl+Y"), &QAction::triggered, this, [this] {
    if (undo_test_subject_->RedoCount() > 0) undo_test_subject_->Redo();
  });
  subject->addSeparator();
  command(AddItem(subject, "ItemTestSubjectCut", kItemSubjectCut, "Ctrl+X"),
          [](TKVViewableEditor& E) { E.CutToClipboard(false); });
  command(AddItem(subject, "ItemTestSubjectCopy", kItemSubjectCopy, "Ctrl+C"),
          [](TKVViewableEditor& E) { E.CopyToClipboard(false); });
  command(AddItem(subject, "ItemTestSubjectPaste", kItemSubjectPaste, "Ctrl+V"),
          [](TKVViewableEditor& E) { E.PasteFromClipboard(false); });
  command(AddItem(subject, "ItemTestSubjectDelete", kItemSubjectDelete, "Del"),
          [](TKVViewableEditor& E) { E.DeleteSelection(); });
  subject->addSeparator();
  command(AddItem(subject, "ItemTestSubjectSelectAll", kItemSubjectSelectAll, "Ctrl+A"),
          [](TKVViewableEditor& E) { E.SelectAll(); });
  subject->addSeparator();
  on(AddItem(subject, "ItemTestSubjectEncoding", kItemSubjectEncoding), &TFormVantorique::ItemTestSubjectEncodingClick);
  QAction* hex = AddItem(subject, "ItemTestSubjectHex", kItemSubjectHex);
  // Qt flips a checkable action before it emits triggered, so ItemTestSubjectHexClick reads the
  // new state from the item.
  hex->setCheckable(true);
  on(hex, &TFormVantorique::ItemTestSubjectHexClick);
  connect(subject, &QMenu::aboutToShow, this, [this] { PopupTestSubjectPopup(); });
  edit_test_subject_->PopupMenu = subject;

  QMenu* result = popup_test_result_ = new QMenu(this);
  result->setObjectName(QStringLiteral("PopupTestResult"));
  on(AddItem(result, "ItemEditResultCopy", kItemResultCopy, "Ctrl+C"), &TFormVantorique::ItemEditResultCopyClick);
  on(AddItem(result, "ItemEditResultCopyAppend", kItemResultCopyAppend),
     &TFormVantorique::ItemEditResultCopyAppendClick);
  result->addSeparator();
  on(AddItem(result, "ItemEditResultSelectAll", kItemResultSelectAll, "Ctrl+A"),
     &TFormVantorique::ItemEditResultSelectAllClick);
  connect(result, &QMenu::aboutToShow, this, [this] { PopupTestResultPopup(); });
  test_result_view_->PopupMenu = result;

  // One filter serves both views, since it keeps no state and takes the view from the watched
  // object.
  auto* keys = new TContextKeyFilter(this);
  edit_test_subject_->installEventFilter(keys);
  test_result_view_->installEventFilter(keys);

  edit_test_subject_->OnCaretMoved = [this] { EditTestSubjectCaretMoved(); };
}

// Brings the items in line with the editor just before the menu appears. Cut, Copy, Paste and
// Select all are not touched here and stay enabled.
void TFormVantorique::PopupTestSubjectPopup() {
  QMenu* menu = popup_test_subject_;
  TKVViewableEditor* editor = edit_test_subject_->Editor;
  const bool hex = edit_test_subject_->GetHexEditor();
  Item(menu, "ItemTestSubjectUndo")->setEnabled(undo_test_subject_->UndoCount() > 0);
  Item(menu, "ItemTestSubjectRedo")->setEnabled(undo_test_subject_->RedoCount() > 0);
  Item(menu, "ItemTestSubjectDelete")->setEnabled(editor && editor->HasSelection());
  // ItemTestSubjectEncodingClick makes the same test and returns at once in hex mode.
  Item(menu, "ItemTestSubjectEncoding")->setEnabled(!hex);
  // setChecked doesn't emit triggered, so showing the present mode here doesn't run
  // ItemTestSubjectHexClick.
  Item(menu, "ItemTestSubjectHex")->setChecked(hex);
}

void TFormVantorique::ItemTestSubjectHexClick() {
  edit_test_subject_->SetHexEditor(Item(popup_test_subject_, "ItemTestSubjectHex")->isChecked());
  // Comes after the switch, so the line breaks are adapted with the new mode already set.
  vanto_.AdaptTestLineBreaks();
}

void TFormVantorique::ItemTestSubjectEncodingClick() {
  if (edit_test_subject_->GetHexEditor()) return;
  // The dialog is made on first use and kept as a child of the window. The preferences are applied
  // at every opening, so that changes made in between reach its two editors.
  if (!form_data_format_) form_data_format_ = new TFormDataFormat(this);
  TFormDataFormat& dialog = *form_data_format_;
  prefs_->ApplyToTestEditor(*dialog.EditOriginal);
  prefs_->ApplyToTestEditor(*dialog.EditResult);
  TKVEditorFile& data = TestSubjectData();
  bool convert = false;
  EncodingId encoding = 0;
  // When ExecuteDataFormat is set it stands in for the dialog's own Execute and fills the same two
  // results, convert and encoding.
  const bool confirmed = ExecuteDataFormat ? ExecuteDataFormat(dialog, data, convert, encoding)
                                           : dialog.Execute(data, convert, encoding);
  if (!confirmed) return;
  try {
    // ConvertEncoding is given the present encoding as well as the chosen one, SetEncoding only
    // the chosen one.
    if (convert)
      data.ConvertEncoding(data.Encoding, encoding);
    else
      data.SetEncoding(encoding);
  } catch (const Exception& E) {
    // The exception ends here as a message, because Qt doesn't support exceptions that leave a
    // slot.
    vanto_.Platform().MsgError.Execute(E.Message());
  }
}

// Follows the caret only while the subject has the focus, so caret moves made while the user works
// in the result pane don't change the selection there. Each missing piece (editor, parser, data,
// test result runs) ends the method with the old selection left alone.
void TFormVantorique::EditTestSubjectCaretMoved() {
  if (!edit_test_subject_->hasFocus() || !test_result_view_->isVisible()) return;
  TKVEditorIDE* ide = test_result_view_->IDE();
  if (!ide || !ide->GetSyntaxParser() || !test_result_view_->Data()) return;
  auto* runs = dynamic_cast<TSyntaxDataTestResult*>(ide->SyntaxDataOf(avMain));
  if (!runs) return;
  int32_t from = 0, to = 0;
  if (!runs->FindSubjectOffset(edit_test_subject_->GetCaretOffset(), test_result_view_->Data()->Size, from, to))
    return;
  // Both ends on character starts outside CR LF pairs, the caret at the end.
  from = ide->AlignOffset(from, false);
  to = ide->AlignOffset(to, true);
  ide->SetCaretOffset(to);
  ide->SelectOffsets(from, to, false);
  // Scrolling comes last, when the caret already stands at the end of the selected range.
  ide->ScrollCaretIntoView(avMain);
}

// Both copy commands need a selection; Select all is left as it is.
void TFormVantorique::PopupTestResultPopup() {
  TKVViewableEditor* editor = test_result_view_->Editor;
  const bool selection = editor && editor->HasSelection();
  Item(popup_test_result_, "ItemEditResultCopy")->setEnabled(selection);
  Item(popup_test_result_, "ItemEditResultCopyAppend")->setEnabled(selection);
}

void TFormVantorique::ItemEditResultCopyClick() {
  if (TKVViewableEditor* editor = test_result_view_->Editor) editor->CopyToClipboard(false);
}

void TFormVantorique::ItemEditResultCopyAppendClick() {
  // The argument true is what makes this an appending copy; the plain copy command passes false.
  if (TKVViewableEditor* editor = test_result_view_->Editor) editor->CopyToClipboard(true);
}

void TFormVantorique::ItemEditResultSelectAllClick() {
  if (TKVViewableEditor* editor = test_result_view_->Editor) editor->SelectAll();
}

}  // namespace vtq
