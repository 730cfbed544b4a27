/*
 * Builds the preset dialog in code and runs its editing cycle on a cloned list. FormShow makes the
 * clone and fills the list and combos, and ShowFlavor then puts CurrentFlavor into the controls.
 * Moving to another preset, adding one or pressing OK first passes through StoreFlavor, which
 * reads the controls back into CurrentFlavor and the clone. Ticks live on the list items and are
 * written to the clone by the OK handler. List items and presets are matched by caption, and
 * updating_ keeps changes made by the code from being taken for the user's. The comparison dialog
 * at the end changes which mark a tick stands for and makes sure one is set.
 */
#include "data/ui/form_vanto_flavors.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "data/messages.h"
#include "data/ui/messages.h"
#include "flavors/flavor_catalogue.h"
#include "text/logical_compare.h"

namespace vtq {

namespace {


// Signals stay blocked until the function returns. Adding to an empty combo makes entry 0 current,
// so callers that want another entry set the index afterwards.
void FillCombo(QComboBox* Combo, const std::vector<std::u16string>& Items) {
  QSignalBlocker blocker(Combo);
  Combo->clear();
  for (const std::u16string& s : Items) Combo->addItem(QString::fromStdU16String(s));
}

QRadioButton* Radio(QWidget* Parent, const char* Name, const char16_t* Text) {
  auto* r = new QRadioButton(QString::fromUtf16(Text), Parent);
  r->setObjectName(QString::fromLatin1(Name));
  return r;
}

QPushButton* Button(QWidget* Parent, const char* Name, const char16_t* Text) {
  auto* b = new QPushButton(QString::fromUtf16(Text), Parent);
  b->setObjectName(QString::fromLatin1(Name));
  return b;
}

QComboBox* DropDown(QWidget* Parent, const char* Name) {
  auto* c = new QComboBox(Parent);
  c->setObjectName(QString::fromLatin1(Name));
  c->setMaxVisibleItems(25);
  return c;
}

// The range test comes first because a shift by a negative count or by the full width is
// undefined. With mask 5 (binary 101), bits 0 and 2 give true, bit 1 gives false, and bit -1 or 64
// gives false without shifting.
bool InMask64(uint64_t Mask, int Bit) { return Bit >= 0 && Bit < 64 && (Mask >> Bit) & 1u; }
bool InMask32(uint32_t Mask, int Bit) { return Bit >= 0 && Bit < 32 && (Mask >> Bit) & 1u; }

}  // namespace

// Creates the controls first and connects them last, so filling them here runs no handler. The
// regex flavor, replacement and split lists stay empty until the dialog is shown.
TFormVantoFlavors::TFormVantoFlavors(QWidget* Parent) : QDialog(Parent) {
  setObjectName(QStringLiteral("FormVantoFlavors"));
  setMinimumSize(798, 446);
  auto* top = new QVBoxLayout(this);
  auto* columns = new QHBoxLayout;
  top->addLayout(columns, 1);

  // The list and its buttons.
  auto* left = new QVBoxLayout;
  LabelFlavors = new QLabel(this);
  ListFlavors = new QListWidget(this);
  ListFlavors->setObjectName(QStringLiteral("ListFlavors"));
  LabelFlavors->setBuddy(ListFlavors);
  left->addWidget(LabelFlavors);
  left->addWidget(ListFlavors, 1);
  auto* listButtons = new QHBoxLayout;
  BtnAdd = Button(this, "BtnAdd", msg::kFlavorsAdd);
  BtnDel = Button(this, "BtnDel", msg::kFlavorsDelete);
  BtnUncheck = Button(this, "BtnUncheck", msg::kFlavorsUncheck);
  listButtons->addWidget(BtnAdd);
  listButtons->addWidget(BtnDel);
  listButtons->addWidget(BtnUncheck);
  listButtons->addStretch(1);
  left->addLayout(listButtons);
  columns->addLayout(left, 1);

  // The preset's settings.
  auto* right = new QVBoxLayout;
  auto* captionRow = new QGridLayout;
  LabelCaption = new QLabel(QString::fromUtf16(msg::kFlavorsCaptionLabel), this);
  EditCaption = new QLineEdit(this);
  EditCaption->setObjectName(QStringLiteral("EditCaption"));
  LabelCaption->setBuddy(EditCaption);
  LabelExists = new QLabel(QString::fromUtf16(msg::kFlavorsExists), this);
  LabelExists->setObjectName(QStringLiteral("LabelExists"));
  LabelExists->hide();
  LabelBuiltIn = new QLabel(QString::fromUtf16(msg::kFlavorsBuiltIn), this);
  LabelBuiltIn->setObjectName(QStringLiteral("LabelBuiltIn"));
  LabelBuiltIn->hide();
  captionRow->addWidget(LabelCaption, 0, 0);
  captionRow->addWidget(EditCaption, 0, 1);
  captionRow->addWidget(LabelExists, 1, 1);
  captionRow->addWidget(LabelBuiltIn, 2, 1);
  LabelRegexFlavor = new QLabel(QString::fromUtf16(msg::kFlavorsRegexFlavor), this);
  ComboRegexFlavor = DropDown(this, "ComboRegexFlavor");
  LabelRegexFlavor->setBuddy(ComboRegexFlavor);
  captionRow->addWidget(LabelRegexFlavor, 3, 0);
  captionRow->addWidget(ComboRegexFlavor, 3, 1);
  captionRow->setColumnStretch(1, 1);
  right->addLayout(captionRow);

  // The radio buttons are children of this box, not of the dialog. Qt makes radio buttons with the
  // same parent exclude each other, so the replacement and split choices need separate boxes to
  // stay independent.
  auto* panelReplace = new QGroupBox(this);
  panelReplace->setObjectName(QStringLiteral("PanelReplace"));
  auto* replaceLayout = new QVBoxLayout(panelReplace);
  RadioReplaceNo = Radio(panelReplace, "RadioReplaceNo", msg::kFlavorsReplaceNo);
  RadioReplaceCompatible = Radio(panelReplace, "RadioReplaceCompatible", msg::kFlavorsReplaceCompatible);
  RadioReplaceAny = Radio(panelReplace, "RadioReplaceAny", msg::kFlavorsReplaceAny);
  ComboReplaceFlavor = DropDown(panelReplace, "ComboReplaceFlavor");
  for (QWidget* w : {static_cast<QWidget*>(RadioReplaceNo), static_cast<QWidget*>(RadioReplaceCompatible),
                     static_cast<QWidget*>(RadioReplaceAny), static_cast<QWidget*>(ComboReplaceFlavor)})
    replaceLayout->addWidget(w);
  right->addWidget(panelReplace);

  auto* panelSplit = new QGroupBox(this);
  panelSplit->setObjectName(QStringLiteral("PanelSplit"));
  auto* splitLayout = new QVBoxLayout(panelSplit);
  RadioSplitNo = Radio(panelSplit, "RadioSplitNo", msg::kFlavorsSplitNo);
  RadioSplitCompatible = Radio(panelSplit, "RadioSplitCompatible", msg::kFlavorsSplitCompatible);
  RadioSplitAny = Radio(panelSplit, "RadioSplitAny", msg::kFlavorsSplitAny);
  ComboSplitFlavor = DropDown(panelSplit, "ComboSplitFlavor");
  for (QWidget* w : {static_cast<QWidget*>(RadioSplitNo), static_cast<QWidget*>(RadioSplitCompatible),
                     static_cast<QWidget*>(RadioSplitAny), static_cast<QWidget*>(ComboSplitFlavor)})
    splitLayout->addWidget(w);
  right->addWidget(panelSplit);

  auto* styleRow = new QGridLayout;
  LabelStringStyle = new QLabel(QString::fromUtf16(msg::kFlavorsStringStyle), this);
  ComboStringStyle = DropDown(this, "ComboStringStyle");
  LabelStringStyle->setBuddy(ComboStringStyle);
  for (const char16_t* item : msg::kStringStyleItems) ComboStringStyle->addItem(QString::fromUtf16(item));
  LabelTemplate = new QLabel(QString::fromUtf16(msg::kFlavorsTemplate), this);
  ComboTemplate = DropDown(this, "ComboTemplate");
  LabelTemplate->setBuddy(ComboTemplate);
  // Entry 0 stands for no template, so language n sits at index n + 1. FillTemplates,
  // SelectTemplate, StoreFlavor and BtnTemplateClick rely on this offset.
  ComboTemplate->addItem(QString::fromUtf16(msg::kFlavorsNoTemplate));
  BtnTemplate = Button(this, "BtnTemplate", msg::kFlavorsTemplateEdit);
  styleRow->addWidget(LabelStringStyle, 0, 0);
  styleRow->addWidget(ComboStringStyle, 0, 1, 1, 2);
  styleRow->addWidget(LabelTemplate, 1, 0);
  styleRow->addWidget(ComboTemplate, 1, 1);
  styleRow->addWidget(BtnTemplate, 1, 2);
  styleRow->setColumnStretch(1, 1);
  right->addLayout(styleRow);
  right->addStretch(1);
  columns->addLayout(right, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  BtnOk = buttons->button(QDialogButtonBox::Ok);
  BtnCancel = buttons->button(QDialogButtonBox::Cancel);
  BtnHelp = buttons->button(QDialogButtonBox::Help);
  BtnOk->setObjectName(QStringLiteral("BtnOk"));
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  BtnHelp->setObjectName(QStringLiteral("BtnHelp"));
  top->addWidget(buttons);

  Retitle(msg::kFlavorsCaption, msg::kFlavorsList, kHelpContext);

  // The handler stores the preset being left before loading the next one. Code here that moves the
  // selection itself therefore sets updating_ around the change.
  connect(ListFlavors, &QListWidget::currentItemChanged, this, [this] {
    if (!updating_) ListFlavorsClick();
  });
  connect(BtnAdd, &QPushButton::clicked, this, [this] { BtnAddClick(); });
  connect(BtnDel, &QPushButton::clicked, this, [this] { BtnDelClick(); });
  connect(BtnUncheck, &QPushButton::clicked, this, [this] { BtnUncheckClick(); });
  connect(BtnTemplate, &QPushButton::clicked, this, [this] { BtnTemplateClick(); });
  connect(EditCaption, &QLineEdit::textChanged, this, [this] { EditCaptionChange(); });
  // activated is emitted for a choice by the user but not for setCurrentIndex, so ShowFlavor can
  // set the flavor without refilling the dependent lists too early.
  connect(ComboRegexFlavor, &QComboBox::activated, this, [this] { ComboRegexFlavorChoice(); });
  // toggled also fires for the button being switched off, hence the test of on. Unlike clicked, it
  // fires for setChecked too, which ShowFlavor and the fallback to the "any" lists depend on.
  connect(RadioReplaceNo, &QRadioButton::toggled, this, [this](bool on) { if (on) RadioReplaceNoClick(); });
  connect(RadioReplaceCompatible, &QRadioButton::toggled, this,
          [this](bool on) { if (on) RadioReplaceCompatibleClick(); });
  connect(RadioReplaceAny, &QRadioButton::toggled, this, [this](bool on) { if (on) RadioReplaceAnyClick(); });
  connect(RadioSplitNo, &QRadioButton::toggled, this, [this](bool on) { if (on) RadioSplitNoClick(); });
  connect(RadioSplitCompatible, &QRadioButton::toggled, this,
          [this](bool on) { if (on) RadioSplitCompatibleClick(); });
  connect(RadioSplitAny, &QRadioButton::toggled, this, [this](bool on) { if (on) RadioSplitAnyClick(); });
  connect(BtnOk, &QPushButton::clicked, this, [this] { BtnOkClick(); });
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The context is read at the time of the click, so a value set by a later Retitle is the one
  // passed on.
  connect(BtnHelp, &QPushButton::clicked, this, [this] {
    if (OnHelp) OnHelp(help_context_);
  });
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(f1, &QShortcut::activated, BtnHelp, &QPushButton::click);
}

TFormVantoFlavors::~TFormVantoFlavors() = default;

// Called again by the derived constructor to replace the texts and the help context. The context
// is kept both in the member for OnHelp and as a dynamic property readable through QObject.
void TFormVantoFlavors::Retitle(const char16_t* Caption, const char16_t* ListLabel, int32_t HelpContext) {
  setWindowTitle(QString::fromUtf16(Caption));
  LabelFlavors->setText(QString::fromUtf16(ListLabel));
  help_context_ = HelpContext;
  setProperty("HelpContext", HelpContext);
}

// CurrentFlavor carries the preset in and out. On OK, BtnOkClick has already handed over the list
// and released the working copy, so just the preset is copied back. On Cancel the copy is dropped
// here and Preset stays untouched.
bool TFormVantoFlavors::Execute(TVantoFlavor& Preset) {
  CurrentFlavor = Preset;
  // Centres the dialog by subtracting its own centre from the screen's. On a free area of 1920 by
  // 1040 at the origin, a dialog of 798 by 446 goes to (959 - 398, 519 - 222) = (561, 297).
  if (QScreen* screen = this->screen()) move(screen->availableGeometry().center() - rect().center());
  if (exec() != QDialog::Accepted) {
    flavors_.reset();
    return false;
  }
  Preset = CurrentFlavor;
  return true;
}

// --- The marks ---

bool TFormVantoFlavors::GetFlavorChecked(const TVantoFlavor& Flavor) const { return Flavor.Favorite; }

bool TFormVantoFlavors::SetFlavorChecked(TVantoFlavor& Flavor, bool Checked) {
  const bool changed = Flavor.Favorite != Checked;
  Flavor.Favorite = Checked;
  return changed;
}

// CurrentFlavor is a separate copy, so a tick changed on the list item does not reach it by
// itself. This brings it up to date before Execute returns it; without a matching item the mark
// stays as it was.
void TFormVantoFlavors::StoreCurrentCheck() {
  if (QListWidgetItem* item = ItemOfCaption(CurrentFlavor.Caption))
    SetFlavorChecked(CurrentFlavor, item->checkState() == Qt::Checked);
}

// Compares the full text, case included, and returns the first match or nullptr. Finding the right
// item depends on captions being unique, which is why new and changed ones go through
// UniqueCaption.
QListWidgetItem* TFormVantoFlavors::ItemOfCaption(const std::u16string& Caption) const {
  const QString text = QString::fromStdU16String(Caption);
  for (int i = 0; i < ListFlavors->count(); ++i)
    if (ListFlavors->item(i)->text() == text) return ListFlavors->item(i);
  return nullptr;
}

// --- Showing ---

void TFormVantoFlavors::showEvent(QShowEvent* Event) {
  FormShow();
  QDialog::showEvent(Event);
}

// Takes a fresh clone, so choices from an earlier showing do not carry over. The order matters:
// the combos must have their entries before ShowFlavor can select among them.
void TFormVantoFlavors::FormShow() {
  flavors_ = VantoFlavors().Clone();
  // Clearing the list and choosing an item can change the current item, which would otherwise run
  // ListFlavorsClick and store half-filled controls into the preset.
  updating_ = true;
  ListFlavors->clear();
  for (const TVantoFlavor& f : flavors_->Items) {
    auto* item = new QListWidgetItem(QString::fromStdU16String(f.Caption), ListFlavors);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(GetFlavorChecked(f) ? Qt::Checked : Qt::Unchecked);
  }
  if (QListWidgetItem* item = ItemOfCaption(CurrentFlavor.Caption)) ListFlavors->setCurrentItem(item);
  updating_ = false;
  std::vector<std::u16string> names;
  GetRegexFlavorNames(names);
  FillCombo(ComboRegexFlavor, names);
  FillTemplates();
  ShowFlavor();
}

// Keeps the "no template" entry and rebuilds the rest, so it can be called again after the
// template editor closes. The selection may move while entries are removed; callers set it again.
void TFormVantoFlavors::FillTemplates() {
  QSignalBlocker blocker(ComboTemplate);
  while (ComboTemplate->count() > 1) ComboTemplate->removeItem(1);
  if (!Templates) return;
  for (const std::u16string& name : Templates->GetLanguageNames())
    ComboTemplate->addItem(QString::fromStdU16String(name));
}

// Language 2 goes to index 3. An empty title or an unknown file gives -1 and so index 0, and an
// index beyond the filled list, such as 3 in a combo of 3 entries, also falls back to 0.
void TFormVantoFlavors::SelectTemplate(const std::u16string& FileTitle) {
  const int32_t language = Templates && !FileTitle.empty() ? Templates->IndexOfFileName(FileTitle) : -1;
  ComboTemplate->setCurrentIndex(language + 1 < ComboTemplate->count() ? language + 1 : 0);
}

// The combo's index is used directly as the enum value. With nothing selected the index is -1,
// which is raised to 0.
TRegexFlavor TFormVantoFlavors::SelectedRegexFlavor() const {
  return static_cast<TRegexFlavor>(std::max(0, ComboRegexFlavor->currentIndex()));
}

// The regex flavor has to be selected before the radio buttons are set, because the handlers for
// compatible lists read it from the combo. updating_ covers the caption so that loading it does
// not run the duplicate check.
void TFormVantoFlavors::ShowFlavor() {
  updating_ = true;
  EditCaption->setText(QString::fromStdU16String(CurrentFlavor.Caption));
  LabelExists->hide();
  ComboRegexFlavor->setCurrentIndex(static_cast<int>(CurrentFlavor.RegexFlavor));
  updating_ = false;
  // Checking a radio button fills its list (its handler runs even when it
  // was checked before).
  auto check = [](QRadioButton* Radio, void (TFormVantoFlavors::*Handler)(), TFormVantoFlavors* Self) {
    if (Radio->isChecked())
      (Self->*Handler)();
    else
      Radio->setChecked(true);
  };
  const int regex = static_cast<int>(CurrentFlavor.RegexFlavor);
  // Bit n of the mask stands for the replacement flavor with value n. If the mask is 6 (bits 1 and
  // 2), a stored value of 2 opens the compatible list, while 3 opens the full list, since the
  // compatible one could not show it.
  if (!CurrentFlavor.HasReplace)
    check(RadioReplaceNo, &TFormVantoFlavors::RadioReplaceNoClick, this);
  else if (InMask64(ValidReplaceFlavors(regex), static_cast<int>(CurrentFlavor.ReplaceFlavor)))
    check(RadioReplaceCompatible, &TFormVantoFlavors::RadioReplaceCompatibleClick, this);
  else
    check(RadioReplaceAny, &TFormVantoFlavors::RadioReplaceAnyClick, this);
  // The same choice for splitting, with a 32-bit mask.
  if (!CurrentFlavor.HasSplit)
    check(RadioSplitNo, &TFormVantoFlavors::RadioSplitNoClick, this);
  else if (InMask32(ValidSplitFlavors(regex), static_cast<int>(CurrentFlavor.SplitFlavor)))
    check(RadioSplitCompatible, &TFormVantoFlavors::RadioSplitCompatibleClick, this);
  else
    check(RadioSplitAny, &TFormVantoFlavors::RadioSplitAnyClick, this);
  ComboStringStyle->setCurrentIndex(static_cast<int>(CurrentFlavor.StringStyle));
  SelectTemplate(CurrentFlavor.Template);
  const bool builtIn = !IsUserDefined();
  LabelBuiltIn->setVisible(builtIn);
  EnableEditing(!builtIn);
}

// The list, Add, Uncheck and the template editor button are left out, so they stay usable for
// built-in presets. The two "compatible" buttons are handled apart because they also need at least
// one compatible flavor for the preset's regex flavor.
void TFormVantoFlavors::EnableEditing(bool Editable) {
  for (QWidget* w : std::initializer_list<QWidget*>{
           BtnDel, LabelCaption, EditCaption, LabelRegexFlavor, ComboRegexFlavor, LabelStringStyle, ComboStringStyle,
           LabelTemplate, ComboTemplate, RadioReplaceNo, RadioReplaceAny, RadioSplitNo, RadioSplitAny,
           ComboReplaceFlavor, ComboSplitFlavor})
    w->setEnabled(Editable);
  const int regex = static_cast<int>(CurrentFlavor.RegexFlavor);
  RadioReplaceCompatible->setEnabled(Editable && ValidReplaceFlavors(regex) != 0);
  RadioSplitCompatible->setEnabled(Editable && ValidSplitFlavors(regex) != 0);
}

// --- Replacement and split lists ---

void TFormVantoFlavors::RadioReplaceNoClick() { ComboReplaceFlavor->clear(); }

// This list holds the flavors in enum order, so the enum value serves as the index. A preset
// without a replacement flavor starts at the first entry.
void TFormVantoFlavors::RadioReplaceAnyClick() {
  std::vector<std::u16string> names;
  GetRegexReplaceFlavorNames(names);
  FillCombo(ComboReplaceFlavor, names);
  ComboReplaceFlavor->setCurrentIndex(CurrentFlavor.HasReplace ? static_cast<int>(CurrentFlavor.ReplaceFlavor) : 0);
}

// Also called by ComboRegexFlavorChoice whichever button is checked, so it must return early or it
// would overwrite the list belonging to another choice.
void TFormVantoFlavors::RadioReplaceCompatibleClick() {
  if (!RadioReplaceCompatible->isChecked()) return;
  const TRegexFlavor regex = SelectedRegexFlavor();
  std::vector<std::u16string> names;
  GetValidReplaceFlavorNames(regex, names);
  // With no compatible flavor, checking the other button fires its toggled signal, and that
  // handler fills the combo with the full list. Returning here keeps that list from being replaced
  // by an empty one.
  if (names.empty()) {
    RadioReplaceAny->setChecked(true);
    return;
  }
  FillCombo(ComboReplaceFlavor, names);
  // The shortened list has its own numbering, so the stored value must be converted to a list
  // index. That is done just for a flavor the selected regex flavor supports; otherwise the first
  // entry is taken.
  const bool valid = CurrentFlavor.HasReplace &&
                     InMask64(ValidReplaceFlavors(static_cast<int>(regex)), static_cast<int>(CurrentFlavor.ReplaceFlavor));
  ComboReplaceFlavor->setCurrentIndex(valid ? ReplaceFlavorToListIndex(regex, CurrentFlavor.ReplaceFlavor) : 0);
}

void TFormVantoFlavors::RadioSplitNoClick() { ComboSplitFlavor->clear(); }

void TFormVantoFlavors::RadioSplitAnyClick() {
  std::vector<std::u16string> names;
  GetRegexSplitFlavorNames(names);
  FillCombo(ComboSplitFlavor, names);
  ComboSplitFlavor->setCurrentIndex(CurrentFlavor.HasSplit ? static_cast<int>(CurrentFlavor.SplitFlavor) : 0);
}

// Works like RadioReplaceCompatibleClick, including the early return and the switch to the full
// list when no split flavor is compatible.
void TFormVantoFlavors::RadioSplitCompatibleClick() {
  if (!RadioSplitCompatible->isChecked()) return;
  const TRegexFlavor regex = SelectedRegexFlavor();
  std::vector<std::u16string> names;
  GetValidSplitFlavorNames(regex, names);
  if (names.empty()) {
    RadioSplitAny->setChecked(true);
    return;
  }
  FillCombo(ComboSplitFlavor, names);
  const bool valid = CurrentFlavor.HasSplit &&
                     InMask32(ValidSplitFlavors(static_cast<int>(regex)), static_cast<int>(CurrentFlavor.SplitFlavor));
  ComboSplitFlavor->setCurrentIndex(valid ? SplitFlavorToListIndex(regex, CurrentFlavor.SplitFlavor) : 0);
}

// Of the lists, those limited to compatible flavors depend on the regex flavor, and each handler
// returns if its button is not checked. CurrentFlavor keeps its old regex flavor until StoreFlavor
// runs.
void TFormVantoFlavors::ComboRegexFlavorChoice() {
  RadioReplaceCompatibleClick();
  RadioSplitCompatibleClick();
}

// --- Editing ---

void TFormVantoFlavors::EditCaptionChange() {
  // This merely shows or hides the notice; the rename waits for StoreFlavor, which makes the
  // caption unique. The preset's own caption is not counted as a duplicate of itself.
  if (updating_ || !flavors_) return;
  const std::u16string text = EditCaption->text().toStdU16String();
  LabelExists->setVisible(text != CurrentFlavor.Caption && flavors_->ContainsCaption(text));
}

// Reads the controls into CurrentFlavor and its entry in the working copy. Built-in presets are
// left alone. ListFlavorsClick, BtnAddClick and BtnOkClick call it before they go on, so edits are
// not lost.
void TFormVantoFlavors::StoreFlavor() {
  if (!flavors_ || !IsUserDefined()) return;
  // Looked up before the rename, while the working copy and CurrentFlavor still share the old
  // caption. Nothing below adds or removes presets, so the index stays valid until the final
  // assignment.
  const int32_t index = flavors_->IndexOfCaption(CurrentFlavor.Caption);
  const std::u16string text = EditCaption->text().toStdU16String();
  if (text != CurrentFlavor.Caption) {
    bool checked = false;
    if (QListWidgetItem* old = ItemOfCaption(CurrentFlavor.Caption)) {
      // The tick exists on the item that is about to be deleted, so it is saved here for the new
      // one.
      checked = old->checkState() == Qt::Checked;
      updating_ = true;
      // takeItem hands ownership to the caller, hence the delete. Removing the current item moves
      // the selection, and without updating_ that would enter ListFlavorsClick and this method
      // again.
      delete ListFlavors->takeItem(ListFlavors->row(old));
      updating_ = false;
    }
    const std::u16string caption = flavors_->UniqueCaption(text);
    // Finds the first row whose text does not sort before the new caption. Among Alpha, Delta and
    // Omega, a preset renamed to Gamma passes two rows and is inserted at row 2.
    int row = 0;
    while (row < ListFlavors->count() && CompareLogical(ListFlavors->item(row)->text().toStdU16String(), caption) < 0) ++row;
    auto* item = new QListWidgetItem(QString::fromStdU16String(caption));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    updating_ = true;
    ListFlavors->insertItem(row, item);
    ListFlavors->setCurrentItem(item);
    // The unique caption can differ from what was typed, so the edit box is brought into line with
    // the list.
    EditCaption->setText(QString::fromStdU16String(caption));
    updating_ = false;
    CurrentFlavor.SetCaption(caption);
  }
  const TRegexFlavor regex = SelectedRegexFlavor();
  CurrentFlavor.RegexFlavor = regex;
  // An empty combo has index -1, so a missing choice counts as no replacement. ReplaceFlavor then
  // keeps its former value, which has no effect on what ShowFlavor selects while HasReplace is
  // false.
  CurrentFlavor.HasReplace = !RadioReplaceNo->isChecked() && ComboReplaceFlavor->currentIndex() >= 0;
  // The index must be read by the numbering of the list on show: converted for the compatible
  // list, cast directly for the full one.
  if (CurrentFlavor.HasReplace)
    CurrentFlavor.ReplaceFlavor = RadioReplaceCompatible->isChecked()
                                      ? ListIndexToReplaceFlavor(regex, ComboReplaceFlavor->currentIndex())
                                      : static_cast<TRegexReplaceFlavor>(ComboReplaceFlavor->currentIndex());
  CurrentFlavor.HasSplit = !RadioSplitNo->isChecked() && ComboSplitFlavor->currentIndex() >= 0;
  if (CurrentFlavor.HasSplit)
    CurrentFlavor.SplitFlavor = RadioSplitCompatible->isChecked()
                                    ? ListIndexToSplitFlavor(regex, ComboSplitFlavor->currentIndex())
                                    : static_cast<TRegexSplitFlavor>(ComboSplitFlavor->currentIndex());
  CurrentFlavor.StringStyle = static_cast<TStringStyle>(std::max(0, ComboStringStyle->currentIndex()));
  // Undoes the offset of the "no template" entry: index 0 becomes -1 and stores an empty title,
  // index 3 becomes language 2.
  const int language = ComboTemplate->currentIndex() - 1;
  CurrentFlavor.Template = Templates && language >= 0 ? Templates->GetFileTitle(language) : std::u16string();
  if (index >= 0) (*flavors_)[index] = CurrentFlavor;
}

// CurrentFlavor still holds the preset being left when this runs, so StoreFlavor writes the
// controls to the right entry before the chosen one replaces it.
void TFormVantoFlavors::ListFlavorsClick() {
  // The item the user went to, kept across a rename that re-sorts the list.
  QListWidgetItem* chosen = ListFlavors->currentItem();
  // Taken before StoreFlavor, because a rename there makes the renamed item current. The chosen
  // item is then found again by this text and selected once more.
  const std::u16string caption = chosen ? chosen->text().toStdU16String() : std::u16string();
  StoreFlavor();
  if (!chosen || !flavors_) return;
  if (QListWidgetItem* item = ItemOfCaption(caption)) {
    updating_ = true;
    ListFlavors->setCurrentItem(item);
    updating_ = false;
  }
  // The mark of the preset left behind stays on its item until OK.
  TVantoFlavor next;
  // Looked up into a separate variable, so CurrentFlavor and the controls stay as they are if the
  // caption is not found.
  if (!flavors_->FindByCaption(caption, next)) return;
  CurrentFlavor = next;
  ShowFlavor();
}

// The new preset starts as a copy of the one shown, with pending edits stored first so that both
// have them. Its item goes to the end of the list and is sorted in by a rename or, in the
// program's list, on OK.
void TFormVantoFlavors::BtnAddClick() {
  if (!flavors_) return;
  StoreFlavor();
  CurrentFlavor.SetCaption(flavors_->UniqueCaption(msg::kNewApplication));
  flavors_->Add(CurrentFlavor);
  auto* item = new QListWidgetItem(QString::fromStdU16String(CurrentFlavor.Caption), ListFlavors);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  // A mark copied along with the preset does not survive, since BtnOkClick sets the marks from the
  // items.
  item->setCheckState(Qt::Unchecked);
  updating_ = true;
  ListFlavors->setCurrentItem(item);
  updating_ = false;
  ShowFlavor();
  EditCaption->setFocus();
  EditCaption->selectAll();
}

// StoreFlavor is not called, as the edits go with the deleted preset. The selection is moved under
// updating_ for the same reason: ListFlavorsClick would store the controls first.
void TFormVantoFlavors::BtnDelClick() {
  if (!flavors_ || !IsUserDefined()) return;
  const int32_t index = flavors_->IndexOfCaption(CurrentFlavor.Caption);
  if (index >= 0) flavors_->Delete(index);
  QListWidgetItem* item = ItemOfCaption(CurrentFlavor.Caption);
  if (!item) return;
  const int row = ListFlavors->row(item);
  updating_ = true;
  delete ListFlavors->takeItem(row);
  updating_ = false;
  if (ListFlavors->count() == 0) return;
  // The next item has moved up into the freed row, so the row number is kept unless the last one
  // was deleted. With 5 items, deleting row 1 selects row 1, and deleting row 4 selects min(4, 3)
  // = 3.
  QListWidgetItem* next = ListFlavors->item(std::min(row, ListFlavors->count() - 1));
  updating_ = true;
  ListFlavors->setCurrentItem(next);
  updating_ = false;
  flavors_->FindByCaption(next->text().toStdU16String(), CurrentFlavor);
  ShowFlavor();
}

// Clears both the item and the working copy's mark. CurrentFlavor is not touched here;
// StoreCurrentCheck reads its mark from the item on OK.
void TFormVantoFlavors::BtnUncheckClick() {
  if (!flavors_) return;
  for (int i = 0; i < ListFlavors->count(); ++i) {
    QListWidgetItem* item = ListFlavors->item(i);
    if (item->checkState() != Qt::Checked) continue;
    item->setCheckState(Qt::Unchecked);
    const int32_t index = flavors_->IndexOfCaption(item->text().toStdU16String());
    if (index >= 0) SetFlavorChecked((*flavors_)[index], false);
  }
}

// Remembers the selected template by file title rather than by index, because the list is rebuilt
// after the editor closes and positions may have changed. A title no longer found selects the "no
// template" entry.
void TFormVantoFlavors::BtnTemplateClick() {
  const int language = ComboTemplate->currentIndex() - 1;
  CurrentFlavor.Template = Templates && language >= 0 ? Templates->GetFileTitle(language) : std::u16string();
  if (!Templates) return;
  // The editor call stands between these two calls so that the Use panel holds no language while
  // files may change, and takes it up again afterwards.
  Templates->ClearLanguage();
  Templates->EditTemplates(language >= 0 ? language : -1);
  Templates->RestoreLanguage();
  FillTemplates();
  SelectTemplate(CurrentFlavor.Template);
}

// The order matters. StoreFlavor settles a rename so that captions in list and copy agree, and
// StoreCurrentCheck may tick an item in the comparison dialog, so both must come before the loop
// that copies the ticks.
void TFormVantoFlavors::BtnOkClick() {
  if (!flavors_) return;
  StoreFlavor();
  StoreCurrentCheck();
  for (int i = 0; i < ListFlavors->count(); ++i) {
    QListWidgetItem* item = ListFlavors->item(i);
    const int32_t index = flavors_->IndexOfCaption(item->text().toStdU16String());
    if (index >= 0) SetFlavorChecked((*flavors_)[index], item->checkState() == Qt::Checked);
  }
  TVantoFlavors& global = VantoFlavors();
  // The contents are moved into the program's existing list object, after which the emptied copy
  // is released. Sorting follows because added and renamed presets keep their old positions in the
  // copy, and it precedes saving so the saved list is in order.
  global = std::move(*flavors_);
  flavors_.reset();
  global.Sort();
  if (SaveFlavors) SaveFlavors(global);
  accept();
}

// --- The comparison dialog ---

TFormCompareFlavors::TFormCompareFlavors(QWidget* Parent) : TFormVantoFlavors(Parent) {
  setObjectName(QStringLiteral("FormCompareFlavors"));
  Retitle(msg::kCompareCaption, msg::kCompareList, kCompareHelpContext);
}

bool TFormCompareFlavors::GetFlavorChecked(const TVantoFlavor& Flavor) const { return Flavor.Compare; }

// Because the base class reaches the marks through this pair of virtual methods, its filling,
// unchecking and OK code works on Compare here and leaves Favorite alone.
bool TFormCompareFlavors::SetFlavorChecked(TVantoFlavor& Flavor, bool Checked) {
  const bool changed = Flavor.Compare != Checked;
  Flavor.Compare = Checked;
  return changed;
}

// Makes sure a comparison has at least one preset. If an item is ticked, the base version copies
// the current item's tick, ticked or not, into CurrentFlavor.
void TFormCompareFlavors::StoreCurrentCheck() {
  for (int i = 0; i < ListFlavors->count(); ++i)
    if (ListFlavors->item(i)->checkState() == Qt::Checked) {
      TFormVantoFlavors::StoreCurrentCheck();
      return;
    }
  // Nothing ticked: the preset shown is the one compared.
  if (QListWidgetItem* item = ItemOfCaption(CurrentFlavor.Caption)) item->setCheckState(Qt::Checked);
  // The item's tick set above reaches the working copy through the loop in BtnOkClick;
  // CurrentFlavor is a separate copy and needs its own mark.
  SetFlavorChecked(CurrentFlavor, true);
}

}  // namespace vtq
