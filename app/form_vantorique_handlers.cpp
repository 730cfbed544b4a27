// The handlers of the main window's panels: the Test panel's line-break and
// scope combos and its highlight pop-up, the Create panel's explanation
// trees (click, keys, drag and drop), and the size rules of the panels that
// have a tool-bar dock above their two parts.
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QVBoxLayout>
#include <QMouseEvent>
#include <QMenu>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <functional>

#include "app/form_vantorique.h"
#include "app/resize_hook.h"
#include "app/messages.h"
#include "app/qt_text.h"
#include "app/size_rules.h"
#include "app/vanto_options.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/core/editor_clipboard.h"
#include "editor/core/editor_undo.h"
#include "app/dm_create.h"
#include "editor/text/edit_text.h"
#include "flavors/regex_tree_flavored.h"
#include "panels/regex_debug_view.h"
#include "platform/format.h"

namespace vtq {

namespace {

// Splitter minimum size of the Create panel's two trees.
constexpr int kSplitterCreateMin = 100;

// An explanation tree: drops are taken only from the tree itself, and the
// keys are reported when they are released.
class TCreateTree : public QTreeWidget {
 public:
  explicit TCreateTree(QWidget* Parent) : QTreeWidget(Parent) {
    setHeaderHidden(true);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // The text moves in the box; the items are rebuilt from it.
    setDefaultDropAction(Qt::CopyAction);
  }
  // Target is null when the drop lands on the empty area and not on an item; MoveTreeToken takes
  // that as the end of the text.
  std::function<void(QTreeWidgetItem* Target)> OnDragDrop;
  std::function<void(int Key, Qt::KeyboardModifiers Shift)> OnKeyUp;
  std::function<void()> OnDoubleClick;

 protected:
  void dragEnterEvent(QDragEnterEvent* Event) override {
    // source() is null for a drag that comes from another program, so such a drag is refused as
    // well as one from the other tree.
    if (Event->source() == this) Event->acceptProposedAction();
    else Event->ignore();
  }
  void dragMoveEvent(QDragMoveEvent* Event) override {
    if (Event->source() != this) return Event->ignore();
    // The base class is not called, so Qt's own rules about which item takes a drop do not apply:
    // each spot in the tree is accepted.
    Event->setDropAction(Qt::CopyAction);
    Event->accept();
  }
  // The base class is left out on purpose, as it would insert copies of the dragged items. The
  // copy action matters too: after a move action Qt's item view removes the dragged items itself,
  // while here the rebuilt text decides what the tree shows.
  void dropEvent(QDropEvent* Event) override {
    if (Event->source() != this) return Event->ignore();
    QTreeWidgetItem* target = itemAt(Event->position().toPoint());
    Event->setDropAction(Qt::CopyAction);
    Event->accept();
    if (OnDragDrop) OnDragDrop(target);
  }
  // The double click edits the node's token instead of folding the node.
  void mouseDoubleClickEvent(QMouseEvent* Event) override {
    // Handled as a plain press, which makes the item under the mouse the current one without
    // expanding or collapsing it. The callback then works on that item; a double click on empty
    // space does not call it.
    QTreeWidget::mousePressEvent(Event);
    if (OnDoubleClick && itemAt(Event->position().toPoint())) OnDoubleClick();
  }
  // Insert and Delete are the tree's commands, answered when released.
  void keyPressEvent(QKeyEvent* Event) override {
    // Alt does not count here: Alt+Delete is still plain, while Shift+Delete and Ctrl+Insert go on
    // to the base class.
    const bool plain = !(Event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier));
    if (plain && (Event->key() == Qt::Key_Insert || Event->key() == Qt::Key_Delete)) return Event->accept();
    QTreeWidget::keyPressEvent(Event);
  }
  void keyReleaseEvent(QKeyEvent* Event) override {
    QTreeWidget::keyReleaseEvent(Event);
    // A key that is held down can send repeated releases. Those are dropped, so holding Delete
    // removes one token, not a row of them.
    if (OnKeyUp && !Event->isAutoRepeat()) OnKeyUp(Event->key(), Event->modifiers());
  }
};

// The position of an item in the tree's order (its absolute index).
int AbsoluteIndex(QTreeWidget* Tree, const QTreeWidgetItem* Item) {
  // Counts from 0 with each parent ahead of its children, collapsed ones included: the first root
  // is 0, its first child 1, that child's first child 2. An item that is not in the tree gives -1.
  // MoveTreeToken compares two such numbers to see which item comes first.
  int index = 0;
  for (QTreeWidgetItemIterator it(Tree); *it; ++it, ++index)
    if (*it == Item) return index;
  return -1;
}

const char16_t* LineBreakStyleName(TKVEditorLineBreakStyle Style) {
  switch (Style) {
    case lbCRLF: return kLineBreaksCRLF;
    case lbLF: return kLineBreaksLF;
    case lbCR: return kLineBreaksCR;
    default: return kLineBreaksNoChange;
  }
}

}  // namespace

// Builds the Create panel's trees and connects the Create, Debug and Test panels to their
// handlers. The panels, tool bars and edit boxes must exist by now, as they are used here without
// a test.
void TFormVantorique::CreatePanelHandlers() {
  // The Create panel: the regex tree above the replacement tree, below the dock.
  QWidget* create_page = panels_[pCreate]->widget();
  auto* create_layout = static_cast<QVBoxLayout*>(create_page->layout());
  for (int i = create_layout->count() - 1; i >= 0; --i)
    if (create_layout->itemAt(i)->spacerItem()) delete create_layout->takeAt(i);
  splitter_create_ = new QSplitter(Qt::Vertical, create_page);
  splitter_create_->setObjectName(QStringLiteral("SplitterCreate"));
  splitter_create_->setChildrenCollapsible(false);
  auto* tree = new TCreateTree(splitter_create_);
  tree->setObjectName(QStringLiteral("TreeCreate"));
  auto* tree_replace = new TCreateTree(splitter_create_);
  tree_replace->setObjectName(QStringLiteral("TreeCreateReplace"));
  for (QTreeWidget* t : {static_cast<QTreeWidget*>(tree), static_cast<QTreeWidget*>(tree_replace)}) {
    // Collapsing is off, so the splitter stops at a tree's minimum height. With a minimum of 1 a
    // tree can get very low but not vanish; the working minimum is left to PanelCreateResize.
    t->setMinimumHeight(1);
    splitter_create_->addWidget(t);
  }
  create_layout->addWidget(splitter_create_, 1);
  // The members hold plain QTreeWidget pointers, so the callbacks are set below through the local
  // variables, which still have the derived type.
  tree_create_ = tree;
  tree_create_replace_ = tree_replace;
  create_.SetTrees(tree_create_, tree_create_replace_, Combo("ComboCreateDetail"));
  connect(tree, &QTreeWidget::itemClicked, this, [this] { TreeCreateClick(); });
  connect(tree_replace, &QTreeWidget::itemClicked, this, [this] { TreeCreateReplaceClick(); });
  tree->OnKeyUp = [this](int Key, Qt::KeyboardModifiers Shift) { TreeCreateKeyUp(tree_create_, Key, Shift); };
  tree_replace->OnKeyUp = [this](int Key, Qt::KeyboardModifiers Shift) {
    TreeCreateKeyUp(tree_create_replace_, Key, Shift);
  };
  tree->OnDragDrop = [this](QTreeWidgetItem* Target) { MoveTreeToken(tree_create_, edit_regex_, Target); };
  tree_replace->OnDragDrop = [this](QTreeWidgetItem* Target) {
    MoveTreeToken(tree_create_replace_, edit_replace_, Target);
  };
  tree->OnDoubleClick = [this] { TreeCreateDblClick(); };
  tree_replace->OnDoubleClick = [this] { TreeCreateReplaceDblClick(); };
  edit_regex_->OnCaretMoved = [this] { EditRegexCaretMoved(); };
  edit_replace_->OnCaretMoved = [this] { EditReplaceCaretMoved(); };
  create_.SetBoxes(edit_regex_, edit_replace_);
  // The Create panel changes options and purpose through the window's own setters and does not
  // write to the action itself.
  create_.OnDotAll = [this](bool Value) { SetDotAll(Value); };
  create_.OnMultiLine = [this](bool Value) { SetMultiLine(Value); };
  create_.OnReplacePurpose = [this] { BtnRegexPurposeClick(rpReplace); };
  // The main paste commands of the text as it is replace the whole regex or
  // replacement, one step of the Create panel's undo.
  auto paste = [](const std::function<void(const std::u16string&)>& Paste) {
    // A missing clipboard or one without text leaves the regex or replacement alone; it is not
    // replaced by an empty one.
    IKVEditorClipboard* clipboard = EditorClipboard();
    if (clipboard && clipboard->HasText()) Paste(clipboard->ReadTextLineBreaks(lbImplicit));
  };
  // The helper is captured by value, because the connection is used long after this function has
  // returned.
  if (QAction* action = vanto_.FindAction(QStringLiteral("ActionMainPasteRegex")))
    connect(action, &QAction::triggered, this,
            [this, paste] { paste([this](const std::u16string& Text) { create_.ReplaceRegexText(Text); }); });
  if (QAction* action = vanto_.FindAction(QStringLiteral("ActionMainPasteReplace")))
    connect(action, &QAction::triggered, this, [this, paste] {
      // A flavor without replacement text has nothing to paste into, so the command is ignored.
      if (!vanto_.CurrentAction().Flavor.HasReplace) return;
      paste([this](const std::u16string& Text) { create_.ReplaceReplacementText(Text); });
    });
  // The debugger's view takes the whole page: the stretch that kept an empty
  // page's tool bar at the top goes.
  debug_view_ = std::make_unique<TRegexDebugView>();
  if (QWidget* page = panels_[pDebug]->widget(); page && page->layout()) {
    auto* layout = static_cast<QVBoxLayout*>(page->layout());
    for (int i = layout->count() - 1; i >= 0; --i)
      if (layout->itemAt(i)->spacerItem()) delete layout->takeAt(i);
    // The layout makes the page the view's parent while debug_view_ still owns it. The view must
    // therefore be destroyed before the page, so that it leaves the page's children and is not
    // deleted twice.
    layout->addWidget(debug_view_.get(), 1);
  }
  CreateInsertMenus();

  // The Test panel.
  edit_test_subject_->OnDataChanged = [this] { EditTestSubjectDataChanged(); };
  // currentIndexChanged also fires when code changes a combo, so the handlers test a flag to tell
  // that from a choice by the user.
  connect(Combo("ComboTestLineBreaks"), &QComboBox::currentIndexChanged, this, [this] { ComboTestLineBreaksChange(); });
  connect(Combo("ComboTestScope"), &QComboBox::currentIndexChanged, this, [this] { ComboTestScopeChange(); });
  if (QMenu* popup = PopupTestHighlight())
    connect(popup, &QMenu::aboutToShow, this, [this] { PopupTestHighlightPopup(); });

  new TResizeHook(panels_[pTest]->widget(), [this] { PanelTestResize(); });
  new TResizeHook(create_page, [this] { PanelCreateResize(); });
  // The replacement's parts come back when a purpose or a tab shows them.
  for (QWidget* part : {static_cast<QWidget*>(tree_create_replace_), static_cast<QWidget*>(edit_replace_)})
    new TResizeHook(part, [this] { ResizeReplacementParts(); }, QEvent::Show);
}

// --- Test panel ---

void TFormVantorique::EditTestSubjectDataChanged() {
  // What the debugger shows was made from the text before the change, so it is cleared before the
  // test result is updated.
  if (debug_view_) debug_view_->Clear();
  vanto_.UpdateTestResult();
}

void TFormVantorique::ComboTestScopeChange() {
  if (FUpdatingOptions) return;
  const int index = Combo("ComboTestScope")->currentIndex();
  // The combo's items have to stand in the order of TTestScope, since the index is cast straight
  // to it. The range test also keeps out -1, the index of a combo without a selection.
  if (index >= tsFile && index <= tsLine) vanto_.SetTestScope(static_cast<TTestScope>(index));
}

// Rebuilds the line-break combo from the subject. Item 0 is automatic, 1 to 3 are CRLF, LF and CR,
// and item 4 exists just for a text with mixed breaks. ComboTestLineBreaksChange depends on these
// positions.
void TFormVantorique::UpdateTestLineBreaks() {
  QComboBox* combo = Combo("ComboTestLineBreaks");
  if (!combo || !edit_test_subject_) return;
  // Clearing and filling the combo fires its change signal, which would write the passing indexes
  // back as the user's choice. The scope holds the flag up through the early returns as well.
  TUpdatingOptionsScope updating(FUpdatingLineBreaks);
  if (vanto_.TestScope() == tsLine) return ShowTestLineBreaksNote(kLineBreaksNoteLineByLine);
  TKVEditorText* text = edit_test_subject_->TextEditor();
  if (edit_test_subject_->GetHexEditor() || !text) return ShowTestLineBreaksNote(kLineBreaksNoteHex);
  combo->clear();
  combo->addItem(ToQString(Format(kLineBreaksAutomatic, {LineBreakStyleName(vanto_.TestLineBreakStyle())})));
  for (const char16_t* item : {kLineBreaksCRLF, kLineBreaksLF, kLineBreaksCR}) combo->addItem(ToQString(item));
  const TKVEditorLineBreakStyle style = text->GetLineBreakStyle();
  const bool uniform = text->UniformLineBreaks;
  // The mixed item needs a style to name; one that is neither LF nor CR is shown as CRLF.
  const TKVEditorLineBreakStyle mostly = style == lbLF || style == lbCR ? style : lbCRLF;
  if (!uniform) combo->addItem(ToQString(Format(kLineBreaksMixed, {LineBreakStyleName(mostly)})));
  // The automatic mode goes first, even for a mixed text. With it off, a mixed text selects item
  // 4, a uniform LF text item 2, a CR text item 3, and the rest item 1.
  if (vanto_.AutoLineBreaks())
    combo->setCurrentIndex(0);
  else if (!uniform)
    combo->setCurrentIndex(4);
  else
    combo->setCurrentIndex(style == lbLF ? 2 : style == lbCR ? 3 : 1);
  // ShowTestLineBreaksNote may have hidden the combo's action earlier, so it is shown again.
  if (QAction* item = Bar("BarTest")->findChild<QAction*>(QStringLiteral("ComboTestLineBreaksItem")))
    item->setVisible(true);
}

// Where the regex sees no line breaks the combo shows why, or is hidden
// when the options are not all shown as lists.
void TFormVantorique::ShowTestLineBreaksNote(const char16_t* Note) {
  QComboBox* combo = Combo("ComboTestLineBreaks");
  QAction* item = Bar("BarTest")->findChild<QAction*>(QStringLiteral("ComboTestLineBreaksItem"));
  if (prefs_->RegexOptions != TVantoriquePrefs::roAllAsLists) {
    if (item) item->setVisible(false);
    return;
  }
  // The note becomes the sole item. ComboTestLineBreaksChange ignores a combo with fewer than four
  // items, so a note can't be taken for a choice.
  combo->clear();
  combo->addItem(ToQString(Note));
  combo->setCurrentIndex(0);
  if (item) item->setVisible(true);
}

void TFormVantorique::ComboTestLineBreaksChange() {
  QComboBox* combo = Combo("ComboTestLineBreaks");
  if (FUpdatingLineBreaks || combo->count() < 4) return;
  const int index = combo->currentIndex();
  if (index == 0) {
    vanto_.SetAutoLineBreaks(true);
    return;
  }
  // Keeps out -1, when nothing is selected, and positions past the mixed item.
  if (index < 1 || index > 4) return;
  // Items 1 to 3 convert the text, and the cast needs the styles CRLF, LF and CR to have those
  // same values. Item 4 leaves the text as it is and just ends the automatic mode.
  if (index <= 3) {
    if (TKVEditorText* text = edit_test_subject_->TextEditor())
      text->SetLineBreakStyle(static_cast<TKVEditorLineBreakStyle>(index));
  }
  // With the automatic mode already off there is no setting left to change, so the list is rebuilt
  // directly. If LF was picked for a mixed text and the text is now uniform, the fifth item goes.
  if (vanto_.AutoLineBreaks())
    vanto_.SetAutoLineBreaks(false);
  else
    UpdateTestLineBreaks();
}

QMenu* TFormVantorique::PopupTestHighlight() const { return btn_test_highlight_ ? btn_test_highlight_->menu() : nullptr; }

// --- Create panel ---

bool TFormVantorique::DelayTreeUpdate() const {
  // A rebuild may wait while neither tree has the focus and no other part asks for the regex tree.
  // A focused tree has to match the text at once, since its keys act on the tokens it shows.
  return !(tree_create_ && tree_create_->hasFocus()) && !(tree_create_replace_ && tree_create_replace_->hasFocus()) &&
         !use_.NeedsRegexTree();
}

// Selects the node's text in its box, the caret at its end.
void TFormVantorique::TreeClick(QTreeWidget* Tree, TKVStringEditorControl* Box) {
  // Selecting the node's text moves the caret, and the caret handlers would in turn select a node
  // in the tree. The flag keeps them quiet until this function returns.
  TUpdatingOptionsScope clicking(FTreeClicking);
  // A tree behind the text shows tokens that are gone: it is rebuilt, and
  // the context comes from the caret.
  if (create_.UpdatePending()) return create_.UpdateTrees(false);
  QTreeWidgetItem* item = Tree->currentItem();
  if (!item) return;
  const int32_t end = TDMCreate::ItemEnd(item);
  TDMCreate::SelectRange(Box, TDMCreate::ItemStart(item), end);
  if (Box->Editor) Box->Editor->ScrollSelectionIntoView(false);
  // Tells the insert commands where a new token would go: after the clicked node. The regex side
  // also needs the item's fix value, which the replacement side does not take.
  if (Tree == tree_create_)
    create_.SetRegexInsertContext(TDMCreate::ItemToken(item), end, TDMCreate::ItemFix(item));
  else
    create_.SetReplaceInsertContext(TDMCreate::ItemToken(item), end);
}

void TFormVantorique::TreeCreateClick() { TreeClick(tree_create_, edit_regex_); }
void TFormVantorique::TreeCreateReplaceClick() { TreeClick(tree_create_replace_, edit_replace_); }

// Every key release goes through TreeClick first, so moving with the arrow keys selects the node's
// text just as a click does. Insert and Delete then do their work, unless Shift or Ctrl is down.
void TFormVantorique::TreeCreateKeyUp(QTreeWidget* Tree, int Key, Qt::KeyboardModifiers Shift) {
  const bool regex = Tree == tree_create_;
  TKVStringEditorControl* box = regex ? edit_regex_ : edit_replace_;
  TreeClick(Tree, box);
  if (Shift & (Qt::ShiftModifier | Qt::ControlModifier)) return;
  if (Key == Qt::Key_Insert) return ShowInsertMenu(!regex);
  if (Key == Qt::Key_Delete) {
    // The deletion works on the box's selection and not on the tree item, so it needs both a
    // current node and an editor. The tree follows from the changed text.
    if (!Tree->currentItem() || !box->Editor) return;
    box->Editor->DeleteSelection();
    // The tree is rebuilt from the changed text: the node at the caret is selected.
    create_.UpdateTrees(true);
    TreeClick(Tree, box);
  }
}

void TFormVantorique::TreeCreateDblClick() { create_.EditRegexToken(); }
void TFormVantorique::TreeCreateReplaceDblClick() { create_.EditReplaceToken(); }

// Moves a token by moving its text. Offsets count bytes, two per character. In "abcd", dragging
// "a" (0 to 2) to the empty area gives p = 8, less the 2 bytes cut out = 6; the remaining "bcd" is
// 6 bytes long, so the result is "bcda".
void TFormVantorique::MoveTreeToken(QTreeWidget* Tree, TKVStringEditorControl* Box, QTreeWidgetItem* Target) {
  QTreeWidgetItem* source = Tree->currentItem();
  if (!source || source == Target) return;
  auto* editor = dynamic_cast<TKVEditorText*>(Box->Editor);
  if (!editor) return;
  const int32_t a = TDMCreate::ItemStart(source), b = TDMCreate::ItemEnd(source);
  int32_t p = static_cast<int32_t>(Box->GetText().size() * sizeof(char16_t));
  // The token lands on the far side of the target: in front of it when dragged up, behind it when
  // dragged down. Without a target it goes to the end of the text.
  if (Target) p = AbsoluteIndex(Tree, Target) < AbsoluteIndex(Tree, source) ? TDMCreate::ItemStart(Target)
                                                                           : TDMCreate::ItemEnd(Target);
  if (p >= a) {
    // Both ends are included, since a drop at a or b would put the text back where it was.
    if (p <= b) return;  // into its own text
    p -= b - a;
  }
  // Copied before the deletion; offsets are halved because substr counts characters.
  const std::u16string moved = Box->GetText().substr(static_cast<size_t>(a) / 2, static_cast<size_t>(b - a) / 2);
  // The selection of the moved text belongs to the same undo step.
  TUndoStep<TKVEditorUndoDragDrop> step(*editor);
  editor->BeginUpdate();
  Box->SelectOffsets(a, b, false);
  editor->DeleteSelection();
  // p already allows for the removed text, so the caret may be set to it only after the deletion.
  Box->SetCaretOffset(p);
  editor->InsertString(moved);
  editor->EndUpdate();
  create_.UpdateTrees(true);
  // The rebuild replaces the items, so source and Target must not be used from here on. The moved
  // token is found again by its byte range.
  const int32_t moved_end = p + (b - a);
  // If the text parses differently in its new place, no item may have this range; the node chosen
  // by the rebuild then stays current.
  for (QTreeWidgetItemIterator it(Tree); *it; ++it)
    if (TDMCreate::ItemStart(*it) == p && TDMCreate::ItemEnd(*it) == moved_end) {
      Tree->setCurrentItem(*it);
      break;
    }
  TreeClick(Tree, Box);
}

// --- The regex and replacement boxes, the insert menus ---

void TFormVantorique::CreateInsertMenus() {
  QToolBar* bar = Bar("BarCreate");
  // Makes three objects from one name: the menu "X", its button "XButton" and the bar's action
  // "XItem". The getters below look up the action by that name, and ShowInsertMenu relies on the
  // button being the menu's parent.
  auto add = [this, bar](const char* Name, const char16_t* Caption) {
    auto* button = new QToolButton(bar);
    button->setObjectName(QLatin1String(Name) + QStringLiteral("Button"));
    button->setText(ToQString(Caption));
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(button);
    menu->setObjectName(QLatin1String(Name));
    button->setMenu(menu);
    bar->addWidget(button)->setObjectName(QLatin1String(Name) + QStringLiteral("Item"));
    return menu;
  };
  menu_insert_token_regex_ = add("MenuInsertTokenRegex", kMenuInsertTokenRegex);
  menu_insert_token_replace_ = add("MenuInsertTokenReplace", kMenuInsertTokenReplace);
  create_.FillInsertMenus(menu_insert_token_regex_, menu_insert_token_replace_);
  // Both buttons are on the bar now, and this call hides one of them.
  ShowInsertMenuItems();

  auto popup = [this](TKVStringEditorControl* Box, const char* Name, const char* Copy, const char* Paste,
                      void (TFormVantorique::*CopyClick)(), void (TFormVantorique::*PasteClick)()) {
    auto* menu = new QMenu(Box);
    menu->setObjectName(QLatin1String(Name));
    QAction* copy = menu->addAction(ToQString(kMenuCopy));
    copy->setObjectName(QLatin1String(Copy));
    connect(copy, &QAction::triggered, this, CopyClick);
    QAction* paste = menu->addAction(ToQString(kMenuPaste));
    paste->setObjectName(QLatin1String(Paste));
    connect(paste, &QAction::triggered, this, PasteClick);
    Box->PopupMenu = menu;
    return menu;
  };
  popup_regex_ = popup(edit_regex_, "PopupRegex", "ItemRegexCopy", "ItemRegexPaste",
                       &TFormVantorique::ItemRegexCopyClick, &TFormVantorique::ItemRegexPasteClick);
  popup_replace_ = popup(edit_replace_, "PopupReplace", "ItemReplaceCopy", "ItemReplacePaste",
                         &TFormVantorique::ItemReplaceCopyClick, &TFormVantorique::ItemReplacePasteClick);
}

QAction* TFormVantorique::MenuInsertTokenRegexItem() const {
  QToolBar* bar = Bar("BarCreate");
  return bar ? bar->findChild<QAction*>(QStringLiteral("MenuInsertTokenRegexItem")) : nullptr;
}

QAction* TFormVantorique::MenuInsertTokenReplaceItem() const {
  QToolBar* bar = Bar("BarCreate");
  return bar ? bar->findChild<QAction*>(QStringLiteral("MenuInsertTokenReplaceItem")) : nullptr;
}

// Drops the insert menu down below its tool-bar button.
void TFormVantorique::ShowInsertMenu(bool Replace) {
  QMenu* menu = Replace ? menu_insert_token_replace_ : menu_insert_token_regex_;
  auto* button = qobject_cast<QToolButton*>(menu->parentWidget());
  // The bar shows the button of the box focused last, so the wanted one can be hidden, as when
  // Insert is released in the replacement tree after the regex box had the focus. The menu then
  // opens at the tree's upper left corner.
  if (button && button->isVisible())
    menu->popup(button->mapToGlobal(QPoint(0, button->height())));
  else
    menu->popup((Replace ? tree_create_replace_ : tree_create_)->mapToGlobal(QPoint(0, 0)));
}

// Keeps which box had the focus last. The choice outlives the focus itself: it decides which
// insert menu the bar shows and whether PanelCreateActivate goes to the replacement tree.
void TFormVantorique::EditRegexEnter() {
  vanto_.FReplaceFocusedLast = false;
  ShowInsertMenuItems();
}

void TFormVantorique::EditReplaceEnter() {
  vanto_.FReplaceFocusedLast = true;
  ShowInsertMenuItems();
}

// The insert menu of the box focused last is the one on the tool bar.
void TFormVantorique::ShowInsertMenuItems() {
  QAction* regex = MenuInsertTokenRegexItem();
  QAction* replace = MenuInsertTokenReplaceItem();
  if (!regex || !replace) return;
  QToolBar* bar = Bar("BarCreate");
  // Painting is held back during the swap, so that the bar is not drawn with both buttons or with
  // none.
  bar->setUpdatesEnabled(false);
  regex->setVisible(!vanto_.FReplaceFocusedLast);
  replace->setVisible(vanto_.FReplaceFocusedLast);
  bar->setUpdatesEnabled(true);
}

// Settles which token is meant when the caret stands between two. The one before it is taken at
// the end of the text, where none follows, and when a selection starts ahead of the caret:
// selection 2 to 6 with the caret at 6 gives true, with the caret at 2 false. Without a selection
// inside the text it is the token after.
bool TFormVantorique::PreferTokenBefore(int32_t Caret, int32_t TextEnd, int32_t SelectionFrom, int32_t SelectionTo) {
  return Caret == TextEnd || (SelectionFrom != SelectionTo && SelectionFrom < Caret);
}

void TFormVantorique::EditRegexCaretMoved() {
  // Caret moves made by TreeClick are skipped, as the tree is their source. An empty regex has no
  // token to find.
  if (FTreeClicking || edit_regex_->GetText().empty()) return;
  create_.SyncRegexTreeToCaret();
  const TRegexTreeFlavored* tree = create_.RegexParseTree();
  if (!tree || !debug_view_) return;
  const int32_t c = edit_regex_->GetCaretOffset();
  // In bytes, to match the caret offset it is compared with.
  const auto end = static_cast<int32_t>(edit_regex_->GetText().size() * sizeof(char16_t));
  const bool before = PreferTokenBefore(c, end, edit_regex_->GetSelectionFrom(), edit_regex_->GetSelectionTo());
  if (const TRegexTreeToken* token = tree->TokenAt(c, before)) debug_view_->SelectRegexToken(token);
}

void TFormVantorique::EditReplaceCaretMoved() {
  if (!FTreeClicking) create_.SyncReplaceTreeToCaret();
}

void TFormVantorique::PanelCreateActivate() {
  QWidget* tree = tree_create_replace_;
  // Focus moves just when the replacement was used last and its tree can take it; a flavor or
  // purpose that hides or disables the tree leaves the focus where it is.
  if (vanto_.FReplaceFocusedLast && tree && tree->isVisible() && tree->isEnabled() && tree->focusPolicy() != Qt::NoFocus)
    tree->setFocus(Qt::OtherFocusReason);
}

void TFormVantorique::ItemRegexCopyClick() {
  if (edit_regex_->Editor) edit_regex_->Editor->CopyToClipboard(false);
}
void TFormVantorique::ItemRegexPasteClick() {
  if (edit_regex_->Editor) edit_regex_->Editor->PasteFromClipboard(false);
}
void TFormVantorique::ItemReplaceCopyClick() {
  if (edit_replace_->Editor) edit_replace_->Editor->CopyToClipboard(false);
}
void TFormVantorique::ItemReplacePasteClick() {
  if (edit_replace_->Editor) edit_replace_->Editor->PasteFromClipboard(false);
}

// --- Size rules ---

// Rule A over a page laid out as dock, upper part, splitter, lower part.
void TFormVantorique::SizeRuleA(QWidget* Page, QSplitter* Split, QWidget* Dock, int Min) {
  // Until the layout is ready the splitter's sizes mean nothing yet, and correcting them would
  // spoil the sizes still to be set.
  if (!FLayoutReady || !Page || !Split || Page->height() <= 0) return;
  const QList<int> sizes = Split->sizes();
  if (sizes.size() != 2) return;
  const int splitter = Split->handleWidth();
  // A hidden dock takes no room, so it counts as 0, like a missing one.
  const int dock = Dock && Dock->isVisible() ? Dock->height() : 0;
  // Added up from the parts, so that the sizes set below share out exactly what the splitter has.
  // With dock 30, parts 200 and 300 and a handle of 5 the height is 535; if the rule answers 250,
  // the upper part gets 535 - 30 - 5 - 250 = 250.
  const int height = dock + sizes[0] + splitter + sizes[1];
  const int lower = vtq::SizeRuleA(height, splitter, dock, Min, dock + sizes[0], sizes[1]);
  // A negative answer means no change. Equal sizes are not set again, which spares a needless new
  // layout.
  if (lower >= 0 && lower != sizes[1]) Split->setSizes({height - dock - splitter - lower, lower});
}

void TFormVantorique::PanelTestResize() {
  SizeRuleA(panels_[pTest]->widget(), split_test_, Bar("BarTest"), kSplitterTestMin);
}

void TFormVantorique::PanelCreateResize() {
  SizeRuleA(panels_[pCreate]->widget(), splitter_create_, Bar("BarCreate"), kSplitterCreateMin);
}

// A part a splitter shows again may come back without height: the rules
// give it its room.
void TFormVantorique::ResizeReplacementParts() {
  // Waits for the event loop, because during the show event the splitter has not yet given the
  // part its size. With the window as context the call is dropped if the window is gone by then.
  // All three panels are covered, as the same handler serves the tree and the box.
  QTimer::singleShot(0, this, [this] {
    PanelRegexResize();
    PanelCreateResize();
    PanelConvertRegexResize();
  });
}

// The highlight pop-up: one item per group, the highlighted one checked,
// each with its index as tag; without groups one disabled item says so.
void TFormVantorique::PopupTestHighlightPopup() {
  QMenu* popup = PopupTestHighlight();
  if (!popup) return;
  popup->clear();
  // Filled in by the call below; if it stays -1, no item is checked.
  int32_t current = -1;
  const std::vector<std::u16string> items = vanto_.GetHighlightGroupItems(current);
  if (items.empty()) {
    QAction* none = popup->addAction(ToQString(kNoHighlightGroups));
    none->setEnabled(false);
    return;
  }
  for (size_t i = 0; i < items.size(); ++i) {
    QAction* item = popup->addAction(ToQString(items[i]));
    item->setProperty("tag", int(i));
    item->setCheckable(true);
    item->setChecked(int32_t(i) == current);
    // The connection ends with its item, which the next clear() deletes, so the captured pointer
    // does not outlive it.
    connect(item, &QAction::triggered, this, [this, item] { vanto_.HighlightGroupClick(item); });
  }
}

}  // namespace vtq
