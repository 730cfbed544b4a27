// The Library panel of the main window: the sorted list of the open
// library's entries with the lookup box, and for the selected entry its
// description, its regex summary, its parameters and its test data. The
// library commands are the data module's; this file only shows the library
// and takes the panel's own edits (descriptions, parameters).
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/form_vantorique.h"
#include "app/library_size_rules.h"
#include "app/vanto_options.h"
#include "app/messages.h"
#include "app/qt_text.h"
#include "app/resize_hook.h"
#include "buffer/file_store.h"
#include "data/vanto_library.h"
#include "editor/controls/editor_control_qt.h"
#include "forum/ui/frame_forum_uni.h"
#include "shell/undo_dx.h"
#include "syntax/syntax_regex_library.h"
#include "text/case_conversion.h"

namespace vtq {

namespace {

// The item's action (the list's items keep it as their data).
TVantoAction* ItemAction(const QListWidgetItem* Item) {
  // A null item gives a null action, so the result of item() for a row that does not exist can be
  // passed in directly. The cast has to mirror the void pointer stored by NewLibraryItem.
  return Item ? static_cast<TVantoAction*>(Item->data(Qt::UserRole).value<void*>()) : nullptr;
}

// The item carries a bare pointer and does not own the action. Deleting the item leaves the action
// alone, but an action that is destroyed must have its item removed as well.
QListWidgetItem* NewLibraryItem(const std::u16string& Caption, TVantoAction* Action) {
  auto* item = new QListWidgetItem(ToQString(Caption));
  item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(Action)));
  return item;
}

// The lookup text: trimmed of characters up to the space at both ends and
// lower-cased.
std::u16string LookupFilter(const QString& Text) {
  // "  Foo " becomes "foo". Text made up of nothing but spaces or control characters becomes
  // empty, which FillLibraryList takes as no filter.
  std::u16string s = Text.toStdU16String();
  size_t start = 0, end = s.size();
  while (start < end && s[start] <= u' ') ++start;
  while (end > start && s[end - 1] <= u' ') --end;
  return UnicodeLowerCase(std::u16string_view(s).substr(start, end - start));
}

// An item of the description's menu; the shortcut is shown beside the
// caption (the editor itself handles the key).
QAction* AddDescriptionItem(QMenu* Menu, const char* Name, const char16_t* Caption, const char* Keys) {
  // Qt draws the part after the tab in the menu's shortcut column. No shortcut is registered on
  // the action.
  QAction* item = Menu->addAction(ToQString(Caption) + QLatin1Char('\t') + QString::fromLatin1(Keys));
  item->setObjectName(QString::fromLatin1(Name));
  return item;
}

// Filter must be lower-cased already, as LookupFilter returns it, because only Text is folded
// here. An upper-case letter in Filter would never match.
bool Contains(const std::u16string& Text, const std::u16string& Filter) {
  return UnicodeLowerCase(Text).find(Filter) != std::u16string::npos;
}

}  // namespace

// Builds the widgets first, then connects the signals, then applies the read-only state. The
// Library page must already have its widget and layout. The entry side stays hidden until
// ListLibraryClick shows an entry.
void TFormVantorique::CreateLibraryPanel() {
  QWidget* page = panels_[pLibrary]->widget();
  QToolBar* bar = Bar("BarLibrary");
  // The order of the names is the order of the buttons. A name without an action is passed over
  // and the rest still get their buttons.
  for (const char16_t* name : {u"ActionLibraryExport", u"ActionLibraryAdd", u"ActionLibraryAddTest",
                               u"ActionLibraryUpdate", u"ActionLibraryUpdateTest", u"ActionLibraryUpdateTestOnly",
                               u"ActionLibraryUse", u"ActionLibraryUseTest", u"ActionLibraryUseTestOnly",
                               u"ActionLibraryCut", u"ActionLibraryCopy", u"ActionLibraryPaste",
                               u"ActionLibraryDelete"}) {
    QAction* action = vanto_.FindAction(name);
    if (!action) continue;
    bar->addAction(action);
    // The add and update buttons follow the read-only box.
    if (QWidget* button = bar->widgetForAction(action)) {
      if (std::u16string_view(name) == u"ActionLibraryAdd") button->setObjectName(QStringLiteral("BtnLibraryAdd"));
      if (std::u16string_view(name) == u"ActionLibraryUpdate")
        button->setObjectName(QStringLiteral("BtnLibraryUpdate"));
    }
  }

  splitter_library_list_ = new QSplitter(Qt::Horizontal, page);
  splitter_library_list_->setObjectName(QStringLiteral("SplitterLibraryList"));
  splitter_library_list_->setChildrenCollapsible(false);
  panel_library_list_ = new QWidget(splitter_library_list_);
  panel_library_list_->setObjectName(QStringLiteral("PanelLibraryList"));
  panel_library_list_->setMinimumWidth(kLibraryListMin);
  auto* list_layout = new QVBoxLayout(panel_library_list_);
  list_layout->setContentsMargins(0, 0, 0, 0);
  auto* lookup = new QWidget(panel_library_list_);
  lookup->setObjectName(QStringLiteral("PanelLibraryLookup"));
  auto* lookup_layout = new QVBoxLayout(lookup);
  lookup_layout->setContentsMargins(2, 2, 2, 2);
  auto* name_row = new QHBoxLayout;
  label_library_name_ = new QLabel(lookup);
  label_library_name_->setObjectName(QStringLiteral("LabelLibraryName"));
  check_library_read_only_ = new QCheckBox(ToQString(kLibraryReadOnly), lookup);
  check_library_read_only_->setObjectName(QStringLiteral("CheckLibraryReadOnly"));
  name_row->addWidget(label_library_name_, 1);
  name_row->addWidget(check_library_read_only_);
  auto* lookup_row = new QHBoxLayout;
  auto* lookup_label = new QLabel(ToQString(kLibraryLookup), lookup);
  lookup_label->setObjectName(QStringLiteral("LabelLibraryLookup"));
  edit_library_lookup_ = new QLineEdit(lookup);
  edit_library_lookup_->setObjectName(QStringLiteral("EditLibraryLookup"));
  lookup_label->setBuddy(edit_library_lookup_);
  lookup_row->addWidget(lookup_label);
  lookup_row->addWidget(edit_library_lookup_, 1);
  lookup_layout->addLayout(name_row);
  lookup_layout->addLayout(lookup_row);
  list_library_ = new QListWidget(panel_library_list_);
  list_library_->setObjectName(QStringLiteral("ListLibrary"));
  list_layout->addWidget(lookup);
  list_layout->addWidget(list_library_, 1);

  panel_library_item_ = new QWidget(splitter_library_list_);
  panel_library_item_->setObjectName(QStringLiteral("PanelLibraryItem"));
  auto* item_layout = new QVBoxLayout(panel_library_item_);
  item_layout->setContentsMargins(0, 0, 0, 0);
  splitter_library_item_ = new QSplitter(Qt::Vertical, panel_library_item_);
  splitter_library_item_->setObjectName(QStringLiteral("SplitterLibraryItem"));
  splitter_library_item_->setChildrenCollapsible(false);
  // The order in which the four parts are created fixes their splitter index: description 0, regex
  // 1, parameter grid 2, test data 3. SplitterLibraryItemMoved and PanelLibraryResize address the
  // sizes by these numbers, so a new or moved part means changing both.
  edit_library_description_ = new TKVStringEditorControl(splitter_library_item_);
  edit_library_description_->setObjectName(QStringLiteral("EditLibraryDescription"));
  // The form owns the undo object and the editor is given a bare pointer to it. The menu's Undo
  // and Redo below work on this object directly, not through the editor.
  undo_library_description_ = std::make_unique<TUndo>();
  edit_library_description_->SetUndo(undo_library_description_.get());
  edit_library_regex_ = new TKVStringEditorControl(splitter_library_item_);
  edit_library_regex_->setObjectName(QStringLiteral("EditLibraryRegex"));
  edit_library_regex_->SetReadOnly(true);
  auto colours = std::make_unique<TSyntaxParserRegexLibrary>();
  // The callbacks look up the selected entry each time they run, so one parser serves every entry.
  // With no selection they leave the arguments as they came.
  colours->OnEntryFlavor = [this](TRegexFlavor& Flavor, std::u16string& Description) {
    if (const TVantoAction* entry = vanto_.LibrarySelection()) {
      Flavor = entry->Flavor.RegexFlavor;
      Description = entry->Flavor.Caption;
    }
  };
  colours->OnEntryReplaceFlavor = [this](TRegexReplaceFlavor& Flavor, std::u16string& Description) {
    if (const TVantoAction* entry = vanto_.LibrarySelection()) {
      Flavor = entry->Flavor.ReplaceFlavor;
      Description = entry->Flavor.Caption;
    }
  };
  colours->OnOptions = [this](TRegexOptions* Options) {
    const TVantoAction* entry = vanto_.LibrarySelection();
    if (Options && entry && entry->Options) Options->Assign(*entry->Options);
  };
  library_regex_colours_ = std::move(colours);
  // The editor receives a bare pointer while library_regex_colours_ keeps the parser alive, so the
  // parser must not be replaced while the editor still uses it.
  edit_library_regex_->SetSyntaxParser(library_regex_colours_.get());
  // The columns are name, description and default value. FillLibraryParams and
  // GridLibraryParamSetEditText rely on these numbers.
  grid_library_param_ = new QTableWidget(0, 3, splitter_library_item_);
  grid_library_param_->setObjectName(QStringLiteral("GridLibraryParam"));
  grid_library_param_->setHorizontalHeaderLabels(
      {ToQString(kLibraryParamHeader), ToQString(kLibraryParamDescription), ToQString(kLibraryParamDefault)});
  grid_library_param_->verticalHeader()->hide();
  for (int column = 0; column < 3; ++column) grid_library_param_->setColumnWidth(column, 120);
  edit_library_test_ = new TKVFileEditorControl(splitter_library_item_);
  edit_library_test_->setObjectName(QStringLiteral("EditLibraryTest"));
  edit_library_test_->SetReadOnly(true);
  // An explicit minimum of 1 overrides the widgets' own minimum size hints. As the parts cannot
  // collapse, those hints would otherwise limit the heights that the size code sets.
  for (int i = 0; i < splitter_library_item_->count(); ++i) splitter_library_item_->widget(i)->setMinimumHeight(1);
  // Part 1, the regex box, takes up the spare height when the panel grows.
  splitter_library_item_->setStretchFactor(1, 1);
  item_layout->addWidget(splitter_library_item_);
  // Both widgets are already children of the splitter; adding them again in this order puts the
  // list at index 0 and the entry at index 1, which the width code counts on.
  splitter_library_list_->addWidget(panel_library_list_);
  splitter_library_list_->addWidget(panel_library_item_);
  splitter_library_list_->setStretchFactor(1, 1);
  page->layout()->addWidget(splitter_library_list_);
  grid_library_param_->hide();
  edit_library_test_->hide();
  panel_library_item_->hide();

  connect(edit_library_lookup_, &QLineEdit::textChanged, this, [this] { EditLibraryLookupChange(); });
  // Qt emits this signal for changes made by code too. FFillingLibrary keeps the panel from
  // reacting to rows that come and go while the list is being rebuilt.
  connect(list_library_, &QListWidget::currentRowChanged, this, [this] {
    if (!FFillingLibrary) ListLibraryClick();
  });
  connect(list_library_, &QListWidget::itemDoubleClicked, this, [this] {
    if (QAction* use = vanto_.FindAction(u"ActionLibraryUse")) use->trigger();
  });
  connect(check_library_read_only_, &QCheckBox::toggled, this, [this] { CheckLibraryReadOnlyClick(); });
  connect(grid_library_param_, &QTableWidget::cellChanged, this,
          [this](int Row, int Column) { GridLibraryParamSetEditText(Row, Column); });
  connect(splitter_library_item_, &QSplitter::splitterMoved, this,
          [this](int, int Index) { SplitterLibraryItemMoved(Index); });
  edit_library_description_->OnDataChanged = [this] { EditLibraryDescriptionDataChanged(); };

  // The description's menu, as the test subject's.
  auto* popup = new QMenu(this);
  popup->setObjectName(QStringLiteral("PopupLibraryDescription"));
  // Ties a menu item to an editor command. The editor is looked up when the item is triggered, and
  // nothing happens if there is none at that moment.
  const auto command = [this](QAction* Item, auto Run) {
    connect(Item, &QAction::triggered, this, [this, Run] {
      if (TKVViewableEditor* editor = edit_library_description_->Editor) Run(*editor);
    });
  };
  QAction* undo = AddDescriptionItem(popup, "ItemLibraryDescriptionUndo", kItemSubjectUndo, "Ctrl+Z");
  connect(undo, &QAction::triggered, this, [this] {
    if (undo_library_description_->UndoCount() > 0) undo_library_description_->Undo();
  });
  QAction* redo = AddDescriptionItem(popup, "ItemLibraryDescriptionRedo", kItemSubjectRedo, "Ctrl+Y");
  connect(redo, &QAction::triggered, this, [this] {
    if (undo_library_description_->RedoCount() > 0) undo_library_description_->Redo();
  });
  popup->addSeparator();
  QAction* cut = AddDescriptionItem(popup, "ItemLibraryDescriptionCut", kItemSubjectCut, "Ctrl+X");
  command(cut, [](TKVViewableEditor& E) { E.CutToClipboard(false); });
  command(AddDescriptionItem(popup, "ItemLibraryDescriptionCopy", kItemSubjectCopy, "Ctrl+C"),
          [](TKVViewableEditor& E) { E.CopyToClipboard(false); });
  QAction* paste = AddDescriptionItem(popup, "ItemLibraryDescriptionPaste", kItemSubjectPaste, "Ctrl+V");
  command(paste, [](TKVViewableEditor& E) { E.PasteFromClipboard(false); });
  QAction* erase = AddDescriptionItem(popup, "ItemLibraryDescriptionDelete", kItemSubjectDelete, "Del");
  command(erase, [](TKVViewableEditor& E) { E.DeleteSelection(); });
  popup->addSeparator();
  command(AddDescriptionItem(popup, "ItemLibraryDescriptionSelectAll", kItemSubjectSelectAll, "Ctrl+A"),
          [](TKVViewableEditor& E) { E.SelectAll(); });
  // The items' states are worked out afresh at each opening, from the read-only box, the undo
  // counts and the selection. Copy and Select All do not change the text, so they are left enabled
  // even when read-only.
  connect(popup, &QMenu::aboutToShow, this, [this, undo, redo, cut, paste, erase] {
    TKVViewableEditor* editor = edit_library_description_->Editor;
    const bool writable = !check_library_read_only_->isChecked();
    const bool selection = editor && editor->HasSelection();
    undo->setEnabled(writable && undo_library_description_->UndoCount() > 0);
    redo->setEnabled(writable && undo_library_description_->RedoCount() > 0);
    cut->setEnabled(writable && selection);
    paste->setEnabled(writable);
    erase->setEnabled(writable && selection);
  });
  edit_library_description_->PopupMenu = popup;
  new TResizeHook(page, [this] { PanelLibraryResize(); });
  // Dragging the outer splitter resizes the entry side without resizing the page, so this side
  // needs a hook of its own. It also refits the grid's description column.
  new TResizeHook(panel_library_item_, [this] {
    PanelLibraryResize();
    PanelLibraryItemResize();
  });
  // Setting a box to the state it already has emits no toggled signal, so the handler is called by
  // hand to apply the initial edit state.
  check_library_read_only_->setChecked(false);
  CheckLibraryReadOnlyClick();
}

// --- The list ---

int TFormVantorique::LibraryInsertIndex(const std::u16string& Caption) const {
  // After the items of an equal caption, as the library sorts.
  const std::u16string key = UnicodeUpperCase(Caption);
  // With "Date", "email" and "Phone" listed, "EMAIL" passes DATE and the equal EMAIL, stops at
  // PHONE and gets index 2. A caption greater than the rest gets the count, which appends it.
  int index = 0;
  while (index < list_library_->count() &&
         !(key < UnicodeUpperCase(list_library_->item(index)->text().toStdU16String())))
    ++index;
  return index;
}

// Rebuilds the list in the library's order, either filtered by the lookup box or complete with the
// box cleared. Select is matched by address; if it is null or filtered out, the first row is
// selected instead, and an empty list ends with no selection.
void TFormVantorique::FillLibraryList(bool ApplyLookup, const TVantoAction* Select) {
  // The former value is put back at the end instead of false, so a caller that had already raised
  // the flag keeps it raised.
  const bool filling = FFillingLibrary;
  FFillingLibrary = true;
  list_library_->clear();
  std::u16string filter;
  if (ApplyLookup) {
    filter = LookupFilter(edit_library_lookup_->text());
  } else {
    // Clearing the box would emit textChanged, whose handler fills the list; the blocker holds
    // that signal back.
    const QSignalBlocker block(edit_library_lookup_);
    edit_library_lookup_->clear();
  }
  TVantoLibrary& library = vanto_.Library();
  int selected = -1;
  for (int32_t i = 0; i < library.Count(); ++i) {
    TVantoAction& action = library.Action(i);
    // An entry stays if any of the three texts contains the filter, whatever the case: " DATE "
    // keeps an entry described as "Birth date". The caption shown in the list is not searched
    // itself.
    if (!filter.empty() && !Contains(action.Description, filter) && !Contains(action.Regex, filter) &&
        !Contains(action.Replace, filter))
      continue;
    list_library_->addItem(NewLibraryItem(action.GetCaption(), &action));
    if (&action == Select) selected = list_library_->count() - 1;
  }
  if (selected < 0 && list_library_->count() > 0) selected = 0;
  list_library_->setCurrentRow(selected);
  // The flag silenced the row change above, so the entry is shown by this one explicit call. It is
  // also needed when no row is left, to clear the selection and hide the entry side.
  ListLibraryClick();
  FFillingLibrary = filling;
}

void TFormVantorique::EditLibraryLookupChange() {
  if (FFillingLibrary) return;
  // Passing the current selection keeps that entry selected while typing, as long as it still
  // matches.
  FillLibraryList(true, vanto_.LibrarySelection());
}

// Inserts the item at its sorted place and shows it, whether or not it matches the lookup text.
// The flag is restored before ListLibraryClick, so the entry is shown once, after the row is
// final.
void TFormVantorique::AddLibraryItem(const std::u16string& Caption, TVantoAction* Action) {
  const bool filling = FFillingLibrary;
  FFillingLibrary = true;
  const int index = LibraryInsertIndex(Caption);
  list_library_->insertItem(index, NewLibraryItem(Caption, Action));
  list_library_->setCurrentRow(index);
  FFillingLibrary = filling;
  ListLibraryClick();
}

// Returns the row the item had, or -1 if the action is not in the list, as when the lookup filters
// it out. The action itself is not deleted and the entry side is not refreshed; that takes a later
// ListLibraryClick.
int32_t TFormVantorique::RemoveLibraryItem(const TVantoAction* Action) {
  for (int i = 0; i < list_library_->count(); ++i)
    if (ItemAction(list_library_->item(i)) == Action) {
      const bool filling = FFillingLibrary;
      FFillingLibrary = true;
      // takeItem gives up ownership, so the item must be deleted here. Taking the current row
      // makes Qt move to another one, and the flag keeps that from showing an entry.
      delete list_library_->takeItem(i);
      FFillingLibrary = filling;
      return i;
    }
  return -1;
}

void TFormVantorique::SelectLibraryItem(int32_t Index) {
  const bool filling = FFillingLibrary;
  FFillingLibrary = true;
  const int count = list_library_->count();
  // An index past the end falls back to the last row: index 4 with 4 items left selects row 3. A
  // negative index or an empty list clears the selection. The entry side is not updated, because
  // the flag is up.
  list_library_->setCurrentRow(Index < 0 || count == 0 ? -1 : std::min(Index, count - 1));
  FFillingLibrary = filling;
}

void TFormVantorique::ListLibraryClick() {
  // The row is remembered because EditLibraryDescriptionDataChanged uses it to find the entry
  // being edited.
  FLibraryIndex = list_library_->currentRow();
  if (FLibraryIndex < 0) {
    vanto_.SetLibrarySelection(nullptr);
    panel_library_item_->hide();
    return;
  }
  // While this flag is up, the description and grid handlers return at once, so filling the
  // controls is not stored back as an edit and does not mark the library modified.
  FShowingLibraryItem = true;
  TVantoAction* action = ItemAction(list_library_->item(FLibraryIndex));
  // The selection must be set before the texts: the regex parser's callbacks and FillLibraryParams
  // both read the entry from there and would otherwise see the previous one.
  vanto_.SetLibrarySelection(action);
  edit_library_description_->SetText(action->Description);
  edit_library_regex_->SetText(action->GetSummary());
  FillLibraryParams();
  if (action->TestData && action->TestData->Size > 0) {
    TKVEditorFile& file = *edit_library_test_->File();
    // The parser is detached while the file's contents are replaced, and one prepared for the new
    // selection is attached once the data is in place.
    edit_library_test_->SetSyntaxParser(nullptr);
    file.LoadFromData(*action->TestData);
    // Loading is not an edit by the user, so the file is marked unmodified again.
    file.Modified = false;
    edit_library_test_->SetCaretOffset(0);
    edit_library_test_->SetSyntaxParser(vanto_.PrepareLibraryHighlighter());
    edit_library_test_->show();
  } else {
    edit_library_test_->hide();
    edit_library_test_->SetSyntaxParser(nullptr);
    edit_library_test_->File()->Reset(encUtf16le);
  }
  // Must be read before show(), as the width step below applies only when the entry side was
  // hidden until now.
  const bool was_hidden = panel_library_item_->isHidden();
  panel_library_item_->show();
  FShowingLibraryItem = false;
  // The first item shown gets two thirds of the panel's width.
  const QList<int> outer = splitter_library_list_->sizes();
  // This runs once, guarded by library_split_sized_, and only if a third of the width is at least
  // the list's minimum. A total of 900 that passes the test is split into 300 and 600.
  if (was_hidden && !library_split_sized_ && outer.size() == 2 && outer[0] + outer[1] > 3 * kLibraryListMin) {
    const int total = outer[0] + outer[1];
    const int list = std::max(kLibraryListMin, total / 3);
    splitter_library_list_->setSizes({list, total - list});
    library_split_sized_ = true;
  }
  ApplyExtraSizes();
  PanelLibraryResize();
  // Parts just shown get their sizes from the splitter's next layout.
  QTimer::singleShot(0, this, [this] { PanelLibraryResize(); });
}

void TFormVantorique::FillLibraryParams() {
  TVantoAction* action = vanto_.LibrarySelection();
  // ListLibraryClick calls this with the flag already up, so the former value is restored and not
  // simply cleared.
  const bool filling = FShowingLibraryItem;
  FShowingLibraryItem = true;
  grid_library_param_->setRowCount(0);
  // The parameters are brought up to date before they are read. Afterwards Parameters may still be
  // null or empty, and then the grid is hidden.
  if (action) action->UpdateParameters();
  if (!action || !action->Parameters || action->Parameters->Empty()) {
    grid_library_param_->hide();
    FShowingLibraryItem = filling;
    return;
  }
  const TVantoActionParams& params = *action->Parameters;
  grid_library_param_->setRowCount(params.Count());
  for (int32_t r = 0; r < params.Count(); ++r) {
    auto* name = new QTableWidgetItem(ToQString(params.Name(r)));
    // Names are shown but cannot be edited, which fits GridLibraryParamSetEditText ignoring column
    // 0.
    name->setFlags(name->flags() & ~Qt::ItemIsEditable);
    grid_library_param_->setItem(r, 0, name);
    grid_library_param_->setItem(r, 1, new QTableWidgetItem(ToQString(params.Param(r).Description)));
    grid_library_param_->setItem(r, 2, new QTableWidgetItem(ToQString(params.Param(r).DefaultValue)));
  }
  grid_library_param_->show();
  FShowingLibraryItem = filling;
}

// --- The panel's own edits ---

void TFormVantorique::GridLibraryParamSetEditText(int Row, int Column) {
  if (FShowingLibraryItem) return;
  TVantoAction* action = vanto_.LibrarySelection();
  // The row is checked against the entry's own parameters before it is used as an index, and
  // column 0, the name, is never written back.
  if (!action || !action->Parameters || Row < 0 || Row >= action->Parameters->Count() || Column < 1) return;
  const QTableWidgetItem* cell = grid_library_param_->item(Row, Column);
  // A cell without an item counts as empty text.
  const std::u16string text = cell ? cell->text().toStdU16String() : std::u16string();
  TVantoActionParam& param = action->Parameters->Param(Row);
  if (Column == 1)
    param.Description = text;
  else
    param.DefaultValue = text;
  vanto_.SetLibraryModified();
}

void TFormVantorique::EditLibraryDescriptionDataChanged() {
  if (FShowingLibraryItem || FLibraryIndex < 0) return;
  TVantoAction* action = ItemAction(list_library_->item(FLibraryIndex));
  if (!action) return;
  // The text goes into the entry at each change, with no separate save step. The code below runs
  // only if the change also alters the caption, as the list is sorted by it.
  action->Description = edit_library_description_->GetText();
  vanto_.SetLibraryModified();
  const std::u16string caption = action->GetCaption();
  if (list_library_->item(FLibraryIndex)->text().toStdU16String() == caption) return;
  // The entry moves to its new sorted place, in the library and in the list.
  TVantoLibrary& library = vanto_.Library();
  // The entry is searched for by address because a filtered list has other row numbers than the
  // library. Extract hands over ownership and Add gives it back, so the action pointer stays valid
  // for the list item. The loop must end there, since the positions have changed.
  for (int32_t i = 0; i < library.Count(); ++i)
    if (&library.Action(i) == action) {
      std::unique_ptr<TVantoAction> owned = library.Extract(i);
      library.Add(caption, std::move(owned));
      break;
    }
  // Without the flag, the row changes would run ListLibraryClick, which sets the description's
  // text anew in the middle of the user's typing.
  const bool filling = FFillingLibrary;
  FFillingLibrary = true;
  // The old item goes first, so that the new place is counted without it. FLibraryIndex is then
  // set by hand, as ListLibraryClick does not run here.
  delete list_library_->takeItem(FLibraryIndex);
  FLibraryIndex = LibraryInsertIndex(caption);
  list_library_->insertItem(FLibraryIndex, NewLibraryItem(caption, action));
  list_library_->setCurrentRow(FLibraryIndex);
  FFillingLibrary = filling;
}

void TFormVantorique::CheckLibraryReadOnlyClick() {
  const bool read_only = check_library_read_only_->isChecked();
  edit_library_description_->SetReadOnly(read_only);
  // This stops the user from opening a cell for editing; code can still fill the grid.
  grid_library_param_->setEditTriggers(read_only ? QAbstractItemView::NoEditTriggers
                                                 : QAbstractItemView::DoubleClicked |
                                                       QAbstractItemView::EditKeyPressed |
                                                       QAbstractItemView::AnyKeyPressed);
  // The add and update commands follow the box through their update rules.
  vanto_.UpdateActions();
}

void TFormVantorique::SetLibraryName(const std::u16string& Name) { label_library_name_->setText(ToQString(Name)); }

void TFormVantorique::SetLibraryReadOnly(bool Ticked, bool Enabled) {
  check_library_read_only_->setChecked(Ticked);
  check_library_read_only_->setEnabled(Enabled);
  // Called explicitly because setChecked emits nothing when the box already has that state. When
  // the state does change, the handler runs twice with the same result.
  CheckLibraryReadOnlyClick();
}

bool TFormVantorique::LibraryReadOnly() const { return check_library_read_only_->isChecked(); }
// isHidden tells whether the panel itself was hidden, so an entry still counts as shown while the
// Library page or the window is not visible.
bool TFormVantorique::LibraryItemShown() const { return !panel_library_item_->isHidden(); }
bool TFormVantorique::LibraryItemSelected() const { return list_library_->currentRow() >= 0; }

void TFormVantorique::ShowTestScope() {
  // The scope object lasts to the end of the function and so covers the index change, which makes
  // the combo box emit its signal.
  TUpdatingOptionsScope updating(FUpdatingOptions);
  Combo("ComboTestScope")->setCurrentIndex(vanto_.TestScope());
}

std::u16string TFormVantorique::UseCode() const { return edit_use_ ? edit_use_->GetText() : std::u16string(); }

void TFormVantorique::ShowForumPanel() {
  ShowPanel(pForum);
  // A handler set in OnForumLogin takes the place of the frame's own login action. With neither
  // present, the panel is just shown.
  if (OnForumLogin)
    OnForumLogin();
  else if (frame_forum_ && frame_forum_->ActionLogin)
    frame_forum_->ActionLogin->trigger();
}

// --- Sizes ---

void TFormVantorique::SplitterLibraryItemMoved(int Index) {
  QList<int> sizes = splitter_library_item_->sizes();
  // Four parts have three usable handles, and handle n lies above part n. Other indexes are
  // ignored.
  if (sizes.size() != 4 || Index < 1 || Index > 3) return;
  const bool grid = !grid_library_param_->isHidden(), test = !edit_library_test_->isHidden();
  // Handle 1 sizes the description above it, handles 2 and 3 the grid and
  // the test box below them (a hidden part's handle is hidden with it).
  const int part = Index == 1 ? 0 : Index;
  const TLibrarySplitter which = Index == 1 ? lsDescription : Index == 2 ? lsParam : lsTest;
  // With heights 300, 100, 80 and 120 and a description limited to 250, the regex box becomes 100
  // + 300 - 250 = 150 and the total stays 600. The regex box is never set below 1.
  const int wanted = LibrarySplitterClamp(which, sizes[part], panel_library_item_->height(), grid, test);
  if (wanted == sizes[part]) return;
  // The regex box gives or takes the difference.
  sizes[1] = std::max(1, sizes[1] + sizes[part] - wanted);
  sizes[part] = wanted;
  // setSizes does not emit splitterMoved, so this correction does not call the handler again.
  splitter_library_item_->setSizes(sizes);
}

void TFormVantorique::PanelLibraryResize() {
  // Before the first layout the sizes mean nothing yet, so there is nothing to work from.
  if (!FLayoutReady || panels_[pLibrary]->widget()->height() <= 0) return;
  const QList<int> outer = splitter_library_list_->sizes();
  const int list_width =
      LibraryListWidth(panel_library_item_->isHidden() ? kLibraryListMin : edit_library_description_->width(),
                       splitter_library_list_->width(), splitter_library_list_->handleWidth());
  // A negative width means the split is to be left as it is. Skipping an equal width matters too:
  // setSizes resizes the entry side, whose hook calls this method again, and the comparison ends
  // that round.
  if (list_width >= 0 && outer.size() == 2 && !panel_library_item_->isHidden() && list_width != outer[0]) {
    const int total = outer[0] + outer[1];
    if (total > list_width) splitter_library_list_->setSizes({list_width, total - list_width});
  }
  if (panel_library_item_->isHidden() || panel_library_item_->height() <= 0) return;
  QList<int> sizes = splitter_library_item_->sizes();
  if (sizes.size() != 4) return;
  const bool grid = !grid_library_param_->isHidden(), test = !edit_library_test_->isHidden();
  // Four parts have three handles between them: a height of 500 with handles of 5 leaves 485.
  const int a = panel_library_item_->height() - 3 * splitter_library_item_->handleWidth();
  // The struct goes in with the present heights, 0 for a hidden part, and comes back with the
  // wanted ones. A false result means the heights stay.
  TLibraryItemHeights h{sizes[0], grid ? sizes[2] : 0, test ? sizes[3] : 0};
  if (!LibraryItemHeights(a, grid, test, sizes[1], h)) return;
  const int total = sizes[0] + sizes[1] + sizes[2] + sizes[3];
  // The regex box gets what the others leave: of 485, with 120, 90 and 100 taken, it gets 175.
  const int regex = std::max(1, total - h.Description - h.Grid - h.Test);
  splitter_library_item_->setSizes({h.Description, regex, grid ? h.Grid : 0, test ? h.Test : 0});
}

void TFormVantorique::PanelLibraryItemResize() {
  if (!FLayoutReady || panel_library_item_->width() <= 0) return;
  const int scroll = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // The description column fills what the other two columns, a scroll bar and 8 pixels leave. With
  // a grid of 600, columns of 120 and a scroll bar of 16 that is 336; a grid of 300 would leave
  // 36, so the minimum of 120 applies.
  const int width = grid_library_param_->width() - grid_library_param_->columnWidth(0) -
                    grid_library_param_->columnWidth(2) - scroll - 8;
  grid_library_param_->setColumnWidth(1, std::max(120, width));
}

}  // namespace vtq
