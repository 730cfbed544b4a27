// The Use panel of the main window: the function list on its tool bar, the
// parameter rows in two columns and the code box with its pop-up menu. What
// the controls show comes from the Use panel's model (TDMUse), which the
// handlers here tell of every choice and every typed parameter.
#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>
#include <algorithm>

#include "codegen/ui/dm_use.h"
#include "app/form_vantorique.h"
#include "app/messages.h"
#include "app/qt_text.h"
#include "app/resize_hook.h"
#include "app/size_rules.h"
#include "data/clipboard_ext.h"
#include "editor/controls/clipboard_ext_qt.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/core/undo_base.h"
#include "editor/text/edit_text.h"

namespace vtq {

namespace {

// The designed places of the parameter rows: the captions of the left
// column end where their boxes start, less a gap; the right column is placed
// by the panel's resize rule.
constexpr int kUseParamLabelRight = 96;
constexpr int kUseParamComboLeft = 100;
// Serves as the space between a caption's end and its box (96 + 4 = 100) and as the vertical space
// above, between and below the rows.
constexpr int kUseParamGap = 4;

// Drops the stretch that the panel's page was made with: the code box
// takes the room below the parameter rows.
void RemoveStretch(QVBoxLayout* Layout) {
  // Runs backwards so that taking an item out doesn't shift the indexes still to be visited.
  // takeAt hands the item over to the caller, hence the delete.
  for (int i = Layout->count() - 1; i >= 0; --i)
    if (Layout->itemAt(i)->spacerItem()) delete Layout->takeAt(i);
}

}  // namespace

// Builds the panel from top to bottom: the parameter rows, the code box, its menu, then the
// connections. The page must already have a QVBoxLayout, since the cast below isn't checked.
void TFormVantorique::CreateUsePanel() {
  QWidget* page = panels_[pUse]->widget();
  auto* layout = static_cast<QVBoxLayout*>(page->layout());
  RemoveStretch(layout);

  // This widget has no layout of its own: the rows are placed by setGeometry, so its height has to
  // be fixed by hand below.
  panel_use_params_ = new QWidget(page);
  panel_use_params_->setObjectName(QStringLiteral("PanelUseParams"));
  int row_height = 0;
  for (int row = 0; row < kUseParamCount; ++row) {
    auto* label = new QLabel(panel_use_params_);
    label->setObjectName(QStringLiteral("LabelUseParam%1").arg(row + 1));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* combo = new QComboBox(panel_use_params_);
    combo->setObjectName(QStringLiteral("ComboUseParam%1").arg(row + 1));
    combo->setEditable(true);
    // Typed text is not added to the list by the box itself; the list holds the history that
    // ShowUseParam fills in.
    combo->setInsertPolicy(QComboBox::NoInsert);
    label->setBuddy(combo);
    label_use_param_[row] = label;
    combo_use_param_[row] = combo;
    row_height = std::max(row_height, combo->sizeHint().height());
    // editTextChanged comes for typed text as well as for a value picked from the list, so one
    // handler covers both.
    connect(combo, &QComboBox::editTextChanged, this, [this, row] { ComboUseParamChange(row); });
  }
  // Parameters 1 and 2 on the left, 3 and 4 on the right, one row each.
  for (int row = 0; row < kUseParamCount; ++row) {
    // With a row height of 24, rows 0 and 2 lie at 4 and rows 1 and 3 at 4 + 28 = 32. The fixed
    // height is then 48 + 12 = 60, which leaves a gap of 4 under the second row.
    const int top = kUseParamGap + (row % 2) * (row_height + kUseParamGap);
    // The width of 0 puts the caption's right edge at 96; ShowUseParam lets the caption grow to
    // the left from there.
    label_use_param_[row]->setGeometry(kUseParamLabelRight, top, 0, row_height);
    combo_use_param_[row]->setGeometry(kUseParamComboLeft, top, combo_use_param_[row]->sizeHint().width(),
                                       row_height);
    // Rows stay hidden until ShowUseParam is called for them with Visible set.
    label_use_param_[row]->hide();
    combo_use_param_[row]->hide();
  }
  panel_use_params_->setFixedHeight(2 * row_height + 3 * kUseParamGap);
  layout->addWidget(panel_use_params_);

  edit_use_ = new TKVStringEditorControl(page);
  edit_use_->setObjectName(QStringLiteral("EditUse"));
  undo_use_ = std::make_unique<TUndoBase>();
  edit_use_->SetUndo(undo_use_.get());
  // The stretch factor of 1 gives the code box the height that the fixed parameter rows leave.
  layout->addWidget(edit_use_, 1);
  page->setFocusProxy(edit_use_);

  popup_use_ = new QMenu(edit_use_);
  popup_use_->setObjectName(QStringLiteral("PopupUse"));
  struct TItem {
    const char* Name;
    const char16_t* Caption;
    void (TFormVantorique::*Click)();
  };
  // An entry without a name stands for a separator.
  const TItem items[] = {
      {"ItemUseUndo", kItemSubjectUndo, &TFormVantorique::ItemUseUndoClick},
      {"ItemUseRedo", kItemSubjectRedo, &TFormVantorique::ItemUseRedoClick},
      {nullptr, nullptr, nullptr},
      {"ItemUseCut", kItemSubjectCut, &TFormVantorique::ItemUseCutClick},
      {"ItemUseCopy", kItemSubjectCopy, &TFormVantorique::ItemUseCopyClick},
      {"ItemUsePaste", kItemSubjectPaste, &TFormVantorique::ItemUsePasteClick},
      {"ItemUseDelete", kItemSubjectDelete, &TFormVantorique::ItemUseDeleteClick},
      {nullptr, nullptr, nullptr},
      {"ItemUseSelectAll", kItemSubjectSelectAll, &TFormVantorique::ItemUseSelectAllClick},
  };
  for (const TItem& item : items) {
    if (!item.Name) {
      popup_use_->addSeparator();
      continue;
    }
    QAction* action = popup_use_->addAction(ToQString(item.Caption));
    action->setObjectName(QString::fromLatin1(item.Name));
    connect(action, &QAction::triggered, this, item.Click);
  }
  connect(popup_use_, &QMenu::aboutToShow, this, [this] { PopupUsePopup(); });
  edit_use_->PopupMenu = popup_use_;

  connect(Combo("ComboUseFunction"), &QComboBox::currentIndexChanged, this, [this] { ComboUseFunctionChange(); });
  // Both widgets are watched: the columns are computed from the page's width, while the rows sit
  // in the parameter widget.
  new TResizeHook(page, [this] { PanelUseResize(); });
  new TResizeHook(panel_use_params_, [this] { PanelUseResize(); });
  // Comes last, so that the model gets the window only when the controls it shows things in are
  // there.
  use_.SetPanel(this);
}

// --- What the model shows ---

void TFormVantorique::ShowUseParam(int32_t Row, bool Visible, const std::u16string& Name,
                                   const std::vector<std::u16string>& History, const std::u16string& Value) {
  // Rows count from 0. The test for a null label also covers a call made before CreateUsePanel has
  // filled the arrays. When Visible is false, the caption and the value stay as they were and the
  // row is only hidden.
  if (Row < 0 || Row >= kUseParamCount || !label_use_param_[Row]) return;
  QLabel* label = label_use_param_[Row];
  QComboBox* combo = combo_use_param_[Row];
  if (Visible) {
    label->setText(ToQString(Name));
    // The captions are right-justified: a new caption keeps the right edge.
    const QRect was = label->geometry();
    const int width = label->sizeHint().width();
    // The right edge is left + width: a new label at 96 with width 0 and a caption 60 wide goes to
    // 36, and a later caption 40 wide goes to 36 + 60 - 40 = 56, ending at 96 both times.
    // QRect::right() would be one less.
    label->setGeometry(was.left() + was.width() - width, was.top(), width, was.height());
    // Without the blocker, clearing and filling the box would reach ComboUseParamChange and write
    // passing values back into the model.
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (const std::u16string& value : History) combo->addItem(ToQString(value));
    // Set after the items, because adding the first item to an empty box makes it current and puts
    // its text in the edit field.
    combo->setEditText(ToQString(Value));
  }
  label->setVisible(Visible);
  combo->setVisible(Visible);
  // The caption may have a new width, so the right column's captions must be placed again.
  PanelUseResize();
}

void TFormVantorique::ShowUseFunctions(const std::vector<std::u16string>& Descriptions, int32_t Index) {
  QComboBox* functions = Combo("ComboUseFunction");
  if (!functions) return;
  // While this scope lives, ComboUseFunctionChange returns early, so refilling the list isn't
  // taken for a choice by the user.
  TUpdatingOptionsScope updating(FUpdatingOptions);
  functions->clear();
  for (const std::u16string& description : Descriptions) functions->addItem(ToQString(description));
  functions->setCurrentIndex(Index);
}

std::u16string TFormVantorique::UseFunctionText() const {
  QComboBox* functions = Combo("ComboUseFunction");
  return functions ? functions->currentText().toStdU16String() : std::u16string();
}

void TFormVantorique::SetUseCode(const std::u16string& Code) {
  if (!edit_use_) return;
  // Text that is already there isn't set again, but the undo list is cleared in both cases, so
  // Undo can't lead back to code from before this call.
  if (edit_use_->GetText() != Code) edit_use_->SetText(Code);
  undo_use_->Clear();
}

void TFormVantorique::SetUseCodeParser(TSyntaxParser* Parser) {
  if (edit_use_ && edit_use_->GetSyntaxParser() != Parser) edit_use_->SetSyntaxParser(Parser);
}

void TFormVantorique::UseTabsToSpaces() {
  if (!edit_use_) return;
  if (TKVEditorText* editor = edit_use_->TextEditor()) editor->TabsToSpaces();
  // The change of tabs is not left as a step to undo.
  undo_use_->Clear();
}

// --- Handlers ---

void TFormVantorique::ComboUseFunctionChange() {
  if (FUpdatingOptions) return;
  use_.SelectFunction(Combo("ComboUseFunction")->currentIndex());
}

// Row counts from 0 while the model's setters count from 1, so row 2 goes to SetParam3Value.
void TFormVantorique::ComboUseParamChange(int Row) {
  const std::u16string text = combo_use_param_[Row]->currentText().toStdU16String();
  switch (Row) {
    case 0: use_.SetParam1Value(text); break;
    case 1: use_.SetParam2Value(text); break;
    case 2: use_.SetParam3Value(text); break;
    case 3: use_.SetParam4Value(text); break;
    default: break;
  }
}

// Copy stays enabled without a selection, since ItemUseCopyClick then takes the whole text.
void TFormVantorique::PopupUsePopup() {
  auto item = [this](const char* Name) { return popup_use_->findChild<QAction*>(QString::fromLatin1(Name)); };
  item("ItemUseUndo")->setEnabled(undo_use_->UndoCount() > 0);
  item("ItemUseRedo")->setEnabled(undo_use_->RedoCount() > 0);
  item("ItemUseDelete")->setEnabled(edit_use_->Editor && edit_use_->Editor->HasSelection());
}

void TFormVantorique::ItemUseUndoClick() {
  if (undo_use_->UndoCount() > 0) undo_use_->Undo();
}

void TFormVantorique::ItemUseRedoClick() {
  if (undo_use_->RedoCount() > 0) undo_use_->Redo();
}

void TFormVantorique::ItemUseCutClick() {
  if (edit_use_->Editor) edit_use_->Editor->CutToClipboard(false);
}

void TFormVantorique::ItemUseCopyClick() {
  if (edit_use_->Editor && edit_use_->Editor->HasSelection()) {
    edit_use_->Editor->CopyToClipboard(false);
    return;
  }
  // With nothing selected, the whole code is written to the clipboard; if the clipboard object is
  // of another class, nothing is copied.
  if (auto* clipboard = dynamic_cast<TClipboardExt*>(ClipboardExt()))
    clipboard->WriteText(edit_use_->GetText(), lbImplicit);
}

void TFormVantorique::ItemUsePasteClick() {
  if (edit_use_->Editor) edit_use_->Editor->PasteFromClipboard(false);
}

void TFormVantorique::ItemUseDeleteClick() {
  if (edit_use_->Editor) edit_use_->Editor->DeleteSelection();
}

void TFormVantorique::ItemUseSelectAllClick() {
  if (edit_use_->Editor) edit_use_->Editor->SelectAll();
}

// --- Size rule ---

void TFormVantorique::PanelUseResize() {
  // Runs on resizes of the page or the parameter widget and after each ShowUseParam. The first
  // row's caption and box give the left column's measures, from which UseParamColumns works out
  // the rest.
  if (!panel_use_params_) return;
  const QRect first = label_use_param_[0]->geometry();
  const TUseParamColumns columns =
      UseParamColumns(first.left(), first.width(), combo_use_param_[0]->x(), panels_[pUse]->widget()->width());
  // On a narrow page the computed width can fall below zero; the boxes then get width 0.
  const int width = std::max(columns.ComboWidth, 0);
  for (int row = 0; row < kUseParamCount; ++row) {
    QComboBox* combo = combo_use_param_[row];
    // Rows 0 and 1 keep their place and take only the new width; rows 2 and 3 also move to the
    // right column.
    const int left = row < 2 ? combo->x() : columns.RightComboLeft;
    combo->setGeometry(left, combo->y(), width, combo->height());
  }
  for (int row = 2; row < kUseParamCount; ++row) {
    QLabel* label = label_use_param_[row];
    // Each caption is placed by its own width, and move leaves its size alone.
    label->move(columns.RightLabelLeft(label->width()), label->y());
  }
}

}  // namespace vtq
