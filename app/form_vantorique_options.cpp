// The option bars of the main window: one combo or toggle button per regex
// option, the flavor choice, the line-break mode, the split settings and the
// purpose buttons, filled from the current action and written back into it.
#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTreeWidget>

#include "app/form_vantorique.h"
#include "panels/regex_debug_view.h"
#include "filesearch/ui/frame_grep.h"
#include "app/dm_create.h"
#include "app/messages.h"
#include "app/qt_text.h"
#include "app/vanto_option_controls.h"
#include "convert/regex_generator.h"
#include "syntax/syntax_regex_flavors.h"
#include "editor/controls/editor_control_qt.h"
#include "text/string_tools.h"

namespace vtq {

// --- TSpinEditItem ---

void TSpinEditItem::SetValue(int32_t Value) {
  // Stored as given, with no clamping and no OnCurChange: that callback runs from Edited alone, so
  // code can set the value without starting its change handler.
  value_ = Value;
  Sync();
}

// A maximum below the minimum is raised to it, so SetRange(5, 3) keeps 5..5 and std::clamp in
// Edited gets an ordered pair. The stored value is not clamped here; the spin boxes clamp what
// they display.
void TSpinEditItem::SetRange(int32_t Minimum, int32_t Maximum) {
  minimum_ = Minimum;
  maximum_ = std::max(Minimum, Maximum);
  Sync();
}

void TSpinEditItem::SetCaption(const QString& Caption) {
  caption_ = Caption;
  Sync();
}

void TSpinEditItem::SetCaptionVisible(bool Visible) {
  caption_visible_ = Visible;
  Sync();
}

// Takes a number from one spin box and copies it to the others through Sync before OnCurChange
// runs, so the handler finds the boxes and the value in agreement. Signals that Sync itself raises
// stop at the syncing_ test.
void TSpinEditItem::Edited(int32_t Value) {
  if (syncing_) return;
  value_ = std::clamp(Value, minimum_, maximum_);
  Sync();
  if (OnCurChange) OnCurChange();
}

// Qt calls this for each tool bar or menu the item is added to, so one item can have several boxes
// at once. The fields hold the real state, and a box made late starts from them.
QWidget* TSpinEditItem::createWidget(QWidget* Parent) {
  auto* box = new QWidget(Parent);
  auto* layout = new QHBoxLayout(box);
  layout->setContentsMargins(2, 0, 2, 0);
  auto* label = new QLabel(caption_, box);
  auto* spin = new QSpinBox(box);
  spin->setObjectName(objectName());
  layout->addWidget(label);
  layout->addWidget(spin);
  // The range comes before the value, because a new QSpinBox accepts 0 to 99 and would cut 500
  // down to 99. Both are set before the signal is connected, so building a box does not count as
  // an edit.
  spin->setRange(minimum_, maximum_);
  spin->setValue(value_);
  label->setVisible(caption_visible_);
  // The spin box is the context object, so the connection ends when Qt deletes that box, even if
  // the item lives on.
  QObject::connect(spin, &QSpinBox::valueChanged, spin, [this](int Value) { Edited(Value); });
  QObject::connect(spin, &QSpinBox::editingFinished, spin, [this] {
    if (OnExit) OnExit();
  });
  return box;
}

// Pushes the fields into the boxes that exist now. setRange and setValue may emit valueChanged,
// which leads back to Edited; syncing_ breaks that loop and must be set before the first box is
// touched.
void TSpinEditItem::Sync() {
  if (syncing_) return;
  syncing_ = true;
  for (QWidget* box : createdWidgets()) {
    if (auto* label = box->findChild<QLabel*>()) {
      label->setText(caption_);
      label->setVisible(caption_visible_);
    }
    if (auto* spin = box->findChild<QSpinBox*>()) {
      spin->setRange(minimum_, maximum_);
      spin->setValue(value_);
    }
  }
  syncing_ = false;
}

// The generator is not owned here, and its two callbacks hold a pointer to the window. They are
// cleared so that it cannot call into a window whose option controls are gone.
TOptionControls::~TOptionControls() {
  if (!Writer) return;
  Writer->OnDotAll = nullptr;
  Writer->OnMultiLine = nullptr;
}

namespace {

struct TOptionNames {
  const char* Combo;
  const char* Button;
};

// Indexed by the numeric value of TTwoStateOption: CreateOptionBars casts the row number to the
// option. The rows must keep the order of that enum, or a combo gets another option's name.
constexpr TOptionNames kOptionNames[kTwoStateOptionCount] = {
    {"ComboOptionCaseless", "BtnOptionCaseless"},
    {"ComboOptionFreeSpacing", "BtnOptionFreeSpacing"},
    {"ComboOptionDotAll", "BtnOptionDotAll"},
    {"ComboOptionMultiLine", "BtnOptionMultiLine"},
    {"ComboOptionMultiLineDotAll", "BtnOptionMultiLineDotAll"},
    {"ComboOptionExplicitCapture", "BtnOptionExplicitCapture"},
    {"ComboOptionNamedDuplicate", "BtnOptionNamedDuplicate"},
    {"ComboOptionUnGreedy", "BtnOptionUnGreedy"},
    {"ComboOptionSkipZeroLength", "BtnOptionSkipZeroLength"},
    {"ComboOptionStringSyntax", "BtnOptionStringSyntax"},
    {"ComboOptionSplitLimit", "BtnOptionSplitLimit"},
    {"ComboOptionSplitCapture", "BtnOptionSplitCapture"},
    {"ComboOptionSplitEmpty", "BtnOptionSplitEmpty"},
};

// Indexed by the flavor choice. The same number is the button's tag and the position in the
// flavor-choice combo, so the three orders must agree.
constexpr const char* kFlavorChoiceButtonNames[kFlavorChoiceCount] = {
    "BtnOptionFlavorChoiceDefault", "BtnOptionFlavorChoiceEcma", "BtnOptionFlavorChoiceBRE",
    "BtnOptionFlavorChoiceERE",     "BtnOptionFlavorChoiceGrep", "BtnOptionFlavorChoiceEGrep",
    "BtnOptionFlavorChoiceAwk"};

// Indexed by the line-break mode. Unlike the flavor choice, a mode is not a combo position: the
// combo lists just the modes of the current flavor, and MultiLineBreaksItem and
// MultiLineBreaksOfItem convert between the two.
constexpr const char* kMultiLineBreaksButtonNames[kMultiLineBreaksCount] = {
    "BtnOptionMultiLineBreaksDefault",  "BtnOptionMultiLineBreaksLF",   "BtnOptionMultiLineBreaksCR",
    "BtnOptionMultiLineBreaksCRLFonly", "BtnOptionMultiLineBreaksCRLF", "BtnOptionMultiLineBreaksUnicode"};

// The options in the order of the bars (the combined control before its parts).
constexpr TTwoStateOption kBarOrderBeforeBreaks[] = {tsoCaseless, tsoFreeSpacing, tsoMultiLineDotAll, tsoDotAll,
                                                     tsoMultiLine};
// tsoExplicitCapture has to stay first: PlaceSharedOptionItems puts the line-break combo back in
// front of that item. The split options are absent because they are added together with the spin
// item.
constexpr TTwoStateOption kBarOrderAfterBreaks[] = {tsoExplicitCapture, tsoNamedDuplicate, tsoUnGreedy,
                                                    tsoSkipZeroLength, tsoStringSyntax};

// Wraps a combo so that a tool bar can hold it. The item's name is the combo's name plus "Item",
// and lookups by name depend on that suffix. Show or hide the item rather than the combo, since
// the bar manages the widget's visibility.
QWidgetAction* ComboAction(QObject* Owner, QComboBox* Combo) {
  auto* item = new QWidgetAction(Owner);
  item->setObjectName(Combo->objectName() + QStringLiteral("Item"));
  item->setDefaultWidget(Combo);
  return item;
}

// Clearing and refilling changes the current index and so emits currentIndexChanged. Callers hold
// FUpdatingOptions meanwhile, or the handlers would write half-filled lists into the action.
void FillCombo(QComboBox* Combo, const std::vector<std::u16string>& Items) {
  Combo->clear();
  for (const std::u16string& item : Items) Combo->addItem(ToQString(StripAccelerators(item)));
}

// Relies on the choice flavors being neighbours in TRegexFlavor; a flavor inserted between the two
// bounds would count as one of them.
bool IsChoiceFlavor(TRegexFlavor Flavor) {
  return Flavor >= kFlavorChoiceFirstFlavor && Flavor <= kFlavorChoiceLastFlavor;
}

}  // namespace

// Kept whole: the controls are made bar by bar in the order the bars show
// them, each beside the signal it connects.
void TFormVantorique::CreateOptionBars() {
  // Created first, because the handlers connected below and OptionItem reach the controls through
  // options_.
  options_ = std::make_unique<TOptionControls>();
  TOptionControls& c = *options_;
  auto new_bar = [this](const char* Name) {
    auto* bar = new QToolBar(this);
    bar->setObjectName(QString::fromLatin1(Name));
    addToolBar(Qt::TopToolBarArea, bar);
    return bar;
  };
  // The option bars take a row of their own.
  addToolBarBreak(Qt::TopToolBarArea);
  c.BarCombo = new_bar("BarOptionsCombo");
  c.BarToggle = new_bar("BarOptionsToggle");
  // Hidden until UpdateOptions picks one of the two bars from the preferences.
  c.BarToggle->hide();

  auto new_combo = [this](const char* Name) {
    auto* combo = new QComboBox(this);
    combo->setObjectName(QString::fromLatin1(Name));
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return combo;
  };
  // Each option gets both a combo and a button, whatever the preferences say; ShowOption later
  // decides which states they offer and whether they are visible.
  for (int i = 0; i < kTwoStateOptionCount; ++i) {
    const auto option = static_cast<TTwoStateOption>(i);
    c.Combos[i] = new_combo(kOptionNames[i].Combo);
    c.ComboItems[i] = ComboAction(this, c.Combos[i]);
    QAction* button = new QAction(ToQString(OptionOnText(option)), this);
    button->setObjectName(QString::fromLatin1(kOptionNames[i].Button));
    button->setCheckable(true);
    c.Buttons[i] = button;
    // The split limit has a handler of its own because switching it can also bring the spin item
    // in or out.
    if (option == tsoSplitLimit)
      connect(c.Combos[i], &QComboBox::currentIndexChanged, this, [this] { ComboOptionSplitLimitChange(); });
    else
      connect(c.Combos[i], &QComboBox::currentIndexChanged, this, [this, option] { TwoStateOptionChange(option); });
    // triggered fires for a user's click but not for setChecked, so refreshing a button does not
    // cycle its option. The click writes nothing itself: it moves the combo, whose change handler
    // stores the value, and so both controls share one path.
    connect(button, &QAction::triggered, this, [this, i] { CycleCombo(options_->Combos[i]); });
  }
  c.FlavorChoice = new_combo("ComboOptionFlavorChoice");
  c.FlavorChoiceItem = ComboAction(this, c.FlavorChoice);
  connect(c.FlavorChoice, &QComboBox::currentIndexChanged, this, [this] { ComboOptionFlavorChoiceChange(); });
  c.MultiLineBreaks = new_combo("ComboOptionMultiLineBreaks");
  c.MultiLineBreaksItem = ComboAction(this, c.MultiLineBreaks);
  connect(c.MultiLineBreaks, &QComboBox::currentIndexChanged, this, [this] { ComboOptionMultiLineBreaksChange(); });
  c.SpinSplitLimit = new TSpinEditItem(this);
  c.SpinSplitLimit->setObjectName(QStringLiteral("SpinSplitLimit"));
  c.SpinSplitLimit->SetCaption(ToQString(StripAccelerators(OptionOnText(tsoSplitLimit))));
  // A provisional range; UpdateSplitOptions sets the minimum that suits the flavor before the item
  // is shown for use.
  c.SpinSplitLimit->SetRange(0, kSplitLimitMaximum);
  c.SpinSplitLimit->OnCurChange = [this] { SpinSplitLimitCurChange(); };
  c.SpinSplitLimit->OnExit = [this] { SpinSplitLimitExit(); };
  c.Reset = new QAction(ToQString(kOptionsReset), this);
  c.Reset->setObjectName(QStringLiteral("BtnOptionsReset"));
  connect(c.Reset, &QAction::triggered, this, [this] { BtnOptionsResetClick(); });

  // The flavor-choice and line-break menus: groups of exclusive buttons
  // whose tags are the values they stand for.
  popup_options_ = new QMenu(this);
  popup_options_->setObjectName(QStringLiteral("PopupOptions"));
  c.MenuFlavorChoice = new QMenu(ToQString(kOptionFlavorChoice), popup_options_);
  c.MenuFlavorChoice->setObjectName(QStringLiteral("MenuOptionFlavorChoice"));
  // An action group is exclusive by default: checking one button lifts the others, so the code
  // elsewhere just checks the wanted one. A click on the checked button leaves it down, and the
  // click handlers deal with that case.
  auto* choices = new QActionGroup(c.MenuFlavorChoice);
  for (int t = 0; t < kFlavorChoiceCount; ++t) {
    const std::u16string caption =
        t == rofcDefault ? kFlavorChoiceCaptions[t] : Format(kFlavorChoiceFormat, {kFlavorChoiceCaptions[t]});
    QAction* button = c.MenuFlavorChoice->addAction(ToQString(caption));
    button->setObjectName(QString::fromLatin1(kFlavorChoiceButtonNames[t]));
    button->setCheckable(true);
    button->setData(t);
    choices->addAction(button);
    connect(button, &QAction::triggered, this, [this, t] { BtnOptionFlavorChoiceClick(t); });
    c.FlavorChoiceButtons[t] = button;
  }
  c.MenuMultiLineBreaks = new QMenu(ToQString(kOptionMultiLineBreaks), popup_options_);
  c.MenuMultiLineBreaks->setObjectName(QStringLiteral("MenuOptionMultiLineBreaks"));
  auto* modes = new QActionGroup(c.MenuMultiLineBreaks);
  for (int t = 0; t < kMultiLineBreaksCount; ++t) {
    QAction* button = c.MenuMultiLineBreaks->addAction(ToQString(kMultiLineBreaksTexts[t]));
    button->setObjectName(QString::fromLatin1(kMultiLineBreaksButtonNames[t]));
    button->setCheckable(true);
    button->setData(t);
    modes->addAction(button);
    connect(button, &QAction::triggered, this, [this, t] { BtnOptionMultiLineBreaksClick(t); });
    c.MultiLineBreaksButtons[t] = button;
  }

  // BarOptionsCombo, BarOptionsToggle and the options pop-up, in the same places.
  c.BarCombo->addAction(c.FlavorChoiceItem);
  popup_options_->addMenu(c.MenuFlavorChoice);
  // The same button object goes on the toggle bar and into the pop-up, so its text, check mark and
  // visibility are set once for both places. The combo item goes on the combo bar alone, as its
  // widget can sit in one place at a time.
  for (TTwoStateOption o : kBarOrderBeforeBreaks) {
    c.BarCombo->addAction(c.ComboItems[o]);
    c.BarToggle->addAction(c.Buttons[o]);
    popup_options_->addAction(c.Buttons[o]);
  }
  c.BarCombo->addAction(c.MultiLineBreaksItem);
  // The LF button stands alone on the toggle bar, while the full set of modes is in the pop-up. It
  // also marks the spot where PlaceSharedOptionItems inserts the line-break combo.
  c.BarToggle->addAction(c.MultiLineBreaksButtons[romlbLF]);
  popup_options_->addMenu(c.MenuMultiLineBreaks);
  for (TTwoStateOption o : kBarOrderAfterBreaks) {
    c.BarCombo->addAction(c.ComboItems[o]);
    c.BarToggle->addAction(c.Buttons[o]);
    popup_options_->addAction(c.Buttons[o]);
  }
  // The split controls and Reset close all three places in the same order. The spin item can be
  // added to each, since createWidget makes a separate box per place.
  for (QWidget* place : {static_cast<QWidget*>(c.BarCombo), static_cast<QWidget*>(c.BarToggle),
                         static_cast<QWidget*>(popup_options_)}) {
    const bool combos = place == c.BarCombo;
    place->addAction(combos ? c.ComboItems[tsoSplitLimit] : c.Buttons[tsoSplitLimit]);
    place->addAction(c.SpinSplitLimit);
    for (TTwoStateOption o : {tsoSplitCapture, tsoSplitEmpty}) place->addAction(combos ? c.ComboItems[o] : c.Buttons[o]);
    place->addAction(c.Reset);
  }

  // The purpose buttons on the mode bar.
  if (QToolBar* mode = Bar("BarMode")) {
    // These buttons are not in an action group. Clicking the pressed Match button lifts it for a
    // moment; BtnRegexPurposeClick then reaches UpdateOptions, which sets each check mark again
    // from the action's purpose.
    auto purpose = [this, mode](const char* Name, const char16_t* Caption, TRegexPurpose Purpose) {
      QAction* button = mode->addAction(ToQString(Caption));
      button->setObjectName(QString::fromLatin1(Name));
      button->setCheckable(true);
      connect(button, &QAction::triggered, this, [this, Purpose] { BtnRegexPurposeClick(Purpose); });
      return button;
    };
    c.BtnRegexMatch = purpose("BtnRegexMatch", kPurposeMatch, rpMatch);
    c.BtnRegexReplace = purpose("BtnRegexReplace", kPurposeReplace, rpReplace);
    c.BtnRegexSplit = purpose("BtnRegexSplit", kPurposeSplit, rpSplit);
  }
  // A token the Create panel inserts may need dot-all or multi-line changed.
  c.Writer = &vanto_.CurrentAction().RegexGenerator(nullptr, nullptr);
  // Both callbacks capture the window, so the pointer is kept in Writer for the destructor of
  // TOptionControls to clear them.
  c.Writer->OnDotAll = [this](bool Value) { SetDotAll(Value); };
  c.Writer->OnMultiLine = [this](bool Value) { SetMultiLine(Value); };
  if (QComboBox* detail = Combo("ComboCreateDetail"))
    connect(detail, &QComboBox::currentIndexChanged, this, [this] { ComboCreateDetailChange(); });
  if (QComboBox* loose = Combo("ComboLoose"))
    connect(loose, &QComboBox::currentIndexChanged, this, [this] { ComboLooseChange(); });
}

// Maps a control's name to the action that carries it. A combo's name gives the item that holds
// the combo, because the combo is no action itself; other names, such as "BtnOptionsReset", are
// searched among the window's children. The result is null when nothing matches.
QAction* TFormVantorique::OptionItem(const char* Name) const {
  const QString name = QString::fromLatin1(Name);
  const TOptionControls& c = *options_;
  if (name == c.SpinSplitLimit->objectName()) return c.SpinSplitLimit;
  for (QWidgetAction* item : {c.FlavorChoiceItem, c.MultiLineBreaksItem})
    if (item->defaultWidget()->objectName() == name) return item;
  for (int i = 0; i < kTwoStateOptionCount; ++i)
    if (c.Combos[i]->objectName() == name) return c.ComboItems[i];
  return findChild<QAction*>(name);
}

TSpinEditItem* TFormVantorique::SpinSplitLimit() const { return options_->SpinSplitLimit; }

// --- Filling ---

void TFormVantorique::ShowOption(TTwoStateOption Option) {
  // Needs FUpdatingOptions set by the caller, because refilling the combo emits change signals;
  // UpdateOptions sets it for the whole refresh.
  const TVantoAction& action = vanto_.CurrentAction();
  QComboBox* combo = options_->Combos[Option];
  QAction* item = options_->ComboItems[Option];
  QAction* button = options_->Buttons[Option];
  const TOptionRule rule = OptionRule(Option, action);
  const bool value = OptionValue(Option, action);
  const bool both = rule.MayBeOn && rule.MayBeOff;
  // An option with just one possible state is hidden unless the preferences ask for all options as
  // lists; there it appears as a one-item list with a disabled button. An option with no possible
  // state is hidden in every mode.
  if ((prefs_->RegexOptions != TVantoriquePrefs::roAllAsLists && !both) || (!rule.MayBeOn && !rule.MayBeOff)) {
    item->setVisible(false);
    button->setVisible(false);
    return;
  }
  // Off is added before on, so in a two-item list index 1 means on. TwoStateOptionChange reads the
  // index by that rule.
  std::vector<std::u16string> items;
  if (rule.MayBeOff) items.emplace_back(OptionOffText(Option));
  if (rule.MayBeOn) items.emplace_back(OptionOnText(Option));
  FillCombo(combo, items);
  // With a single state the list has index 0 alone, whether that item is the on or the off text.
  combo->setCurrentIndex(value && both ? 1 : 0);
  item->setVisible(true);
  // The button names the state that differs from the default, and being down means that state is
  // in force. With DefaultOn true and the value false, it shows the off text and is down; with the
  // value true, it is up.
  button->setText(ToQString(StripAccelerators(rule.DefaultOn ? OptionOffText(Option) : OptionOnText(Option))));
  button->setEnabled(combo->count() > 1);
  button->setChecked(value != rule.DefaultOn);
  button->setVisible(true);
}

// Shared by the option bar and the Convert bar. It sets the updating flag itself, so a caller need
// not hold it.
void TFormVantorique::FillFlavorChoiceCombo(QComboBox* Combo, TRegexFlavor Flavor, TRegexOptionsFlavorChoice Choice) {
  TUpdatingOptionsScope updating(FUpdatingOptions);
  FillCombo(Combo, FlavorChoiceItems(Flavor));
  QAction* item = nullptr;
  // The item is found through its default widget, as the caller passes just the combo.
  for (QWidgetAction* action : findChildren<QWidgetAction*>())
    if (action->defaultWidget() == Combo) item = action;
  const bool hide = prefs_ && prefs_->RegexOptions != TVantoriquePrefs::roAllAsLists && Combo->count() < 2;
  // A choice beyond the flavor's list shows the first item: choice 3 in a two-item list selects
  // item 0. Only the display falls back; the stored choice is not touched.
  if (!hide) Combo->setCurrentIndex(Choice < Combo->count() ? Choice : 0);
  if (item) item->setVisible(!hide);
  else Combo->setVisible(!hide);
}

// Refills the option controls from the current action. The flag stays set throughout, so none of
// the combo changes made here is written back or starts a reparse.
void TFormVantorique::UpdateOptions() {
  // Purpose and option updates may arrive before the bars or the preferences exist; there is
  // nothing to fill then.
  if (!options_ || !prefs_) return;
  TUpdatingOptionsScope updating(FUpdatingOptions);
  TOptionControls& c = *options_;
  const TVantoAction& action = vanto_.CurrentAction();
  const TRegexFlavor flavor = action.Flavor.RegexFlavor;
  const int32_t mode = prefs_->RegexOptions;

  // The three purpose buttons are created together, so testing one covers all; they are null when
  // the window has no mode bar.
  if (c.BtnRegexMatch) {
    c.BtnRegexMatch->setChecked(action.Purpose == rpMatch);
    c.BtnRegexReplace->setEnabled(action.Flavor.HasReplace);
    c.BtnRegexReplace->setChecked(action.Purpose == rpReplace);
    c.BtnRegexSplit->setEnabled(action.Flavor.HasSplit);
    c.BtnRegexSplit->setChecked(action.Purpose == rpSplit);
  }

  // Must come before the test of the combo's count below, which reads the list filled here.
  FillFlavorChoiceCombo(c.FlavorChoice, flavor, action.Options->FlavorChoice);
  const bool choices = IsChoiceFlavor(flavor);
  const bool ecma = choices || flavor == rfDotNET11 || flavor == rfDotNET20;
  if (mode != TVantoriquePrefs::roAllAsLists && c.FlavorChoice->count() == 1) {
    c.MenuFlavorChoice->menuAction()->setVisible(false);
  } else {
    c.MenuFlavorChoice->menuAction()->setVisible(true);
    // The default is offered for each flavor, ECMA also for the two .NET flavors tested above, and
    // the remaining choices for the choice flavors alone.
    for (int t = 0; t < kFlavorChoiceCount; ++t)
      c.FlavorChoiceButtons[t]->setVisible(t == rofcDefault || (t == rofcEcma && ecma) || choices);
    const int choice = action.Options->FlavorChoice;
    c.FlavorChoiceButtons[choice < kFlavorChoiceCount ? choice : rofcDefault]->setChecked(true);
  }

  ShowOption(tsoCaseless);
  ShowOption(tsoFreeSpacing);
  // Where dot-all and multi-line exclude each other, one combined control replaces the two. Both
  // branches hide the controls they do not use, since the previous flavor may have left them
  // visible.
  if (RegexFlavorHas(flavor, faDotAllIsNotMultiLine)) {
    for (TTwoStateOption o : {tsoDotAll, tsoMultiLine}) {
      c.ComboItems[o]->setVisible(false);
      c.Buttons[o]->setVisible(false);
    }
    ShowOption(tsoMultiLineDotAll);
  } else {
    c.ComboItems[tsoMultiLineDotAll]->setVisible(false);
    c.Buttons[tsoMultiLineDotAll]->setVisible(false);
    ShowOption(tsoDotAll);
    ShowOption(tsoMultiLine);
  }
  UpdateMultiLineBreaks();
  for (TTwoStateOption o : {tsoExplicitCapture, tsoNamedDuplicate, tsoUnGreedy, tsoSkipZeroLength, tsoStringSyntax})
    ShowOption(o);
  UpdateSplitOptions();

  // QAction::isVisible gives the item's own setting, not whether its bar is on screen, so this
  // also works while the bar is hidden. With no item to show, both bars are hidden.
  bool shown = c.FlavorChoiceItem->isVisible() || c.MultiLineBreaksItem->isVisible() || c.SpinSplitLimit->isVisible();
  for (QWidgetAction* item : c.ComboItems) shown = shown || item->isVisible();
  const bool toggles = mode == TVantoriquePrefs::roChangeableAsToggles;
  PlaceSharedOptionItems(toggles);
  c.BarCombo->setVisible(!toggles && shown);
  c.BarToggle->setVisible(toggles && shown);
}

void TFormVantorique::UpdateMultiLineBreaks() {
  TOptionControls& c = *options_;
  const TVantoAction& action = vanto_.CurrentAction();
  const TRegexFlavor flavor = action.Flavor.RegexFlavor;
  const std::vector<TRegexOptionsMultiLineBreaks> modes = MultiLineBreakModes(flavor);
  std::vector<std::u16string> texts;
  for (TRegexOptionsMultiLineBreaks m : modes) texts.emplace_back(kMultiLineBreaksTexts[m]);
  FillCombo(c.MultiLineBreaks, texts);
  // The stored mode is converted to its position in this flavor's list; the two numbers can
  // differ.
  c.MultiLineBreaks->setCurrentIndex(MultiLineBreaksItem(flavor, action.Options->MultiLineBreaks));
  QAction* lf = c.MultiLineBreaksButtons[romlbLF];
  if (prefs_->RegexOptions != TVantoriquePrefs::roAllAsLists && modes.size() < 2) {
    c.MenuMultiLineBreaks->menuAction()->setVisible(false);
    lf->setVisible(false);
    c.MultiLineBreaksItem->setVisible(false);
    return;
  }
  c.MenuMultiLineBreaks->menuAction()->setVisible(true);
  for (int t = 0; t < kMultiLineBreaksCount; ++t)
    c.MultiLineBreaksButtons[t]->setVisible(std::find(modes.begin(), modes.end(), t) != modes.end());
  // Goes back from position to mode: with modes of default and LF, index 1 checks the LF button,
  // and the group lifts the one checked before.
  c.MultiLineBreaksButtons[modes[static_cast<size_t>(c.MultiLineBreaks->currentIndex())]]->setChecked(true);
  const bool lf_only = modes.size() == 2 && modes[1] == romlbLF;
  if (prefs_->RegexOptions == TVantoriquePrefs::roChangeableAsToggles && lf_only) {
    // The LF button alone stands for the option: down for LF, up for default.
    c.MultiLineBreaksItem->setVisible(false);
  } else {
    c.MultiLineBreaksItem->setVisible(true);
    lf->setVisible(false);
  }
}

void TFormVantorique::UpdateSplitOptions() {
  TOptionControls& c = *options_;
  const TVantoAction& action = vanto_.CurrentAction();
  // Split settings mean nothing for the other purposes, so all the controls go, including the spin
  // item that an earlier split action may have left visible.
  if (action.Purpose != rpSplit) {
    for (TTwoStateOption o : {tsoSplitLimit, tsoSplitCapture, tsoSplitEmpty}) {
      c.ComboItems[o]->setVisible(false);
      c.Buttons[o]->setVisible(false);
    }
    c.SpinSplitLimit->setVisible(false);
    return;
  }
  for (TTwoStateOption o : {tsoSplitLimit, tsoSplitCapture, tsoSplitEmpty}) ShowOption(o);
  // The on/off switch was refreshed just above and stays; without a limit there is no number to
  // edit.
  if (action.SplitLimit == SplitNoLimit) {
    c.SpinSplitLimit->setVisible(false);
    return;
  }
  // The split flavor is read only when the flavor has a split; otherwise no flags apply.
  const TSplitFlavorFlags flags = action.Flavor.HasSplit ? SplitFlavorFlags(action.Flavor.SplitFlavor) : 0;
  // The label is needed only where no combo beside the box says what the number is.
  c.SpinSplitLimit->SetCaptionVisible(!c.ComboItems[tsoSplitLimit]->isVisible());
  // The range goes in before the value, so that the boxes do not cut the new value to the previous
  // flavor's limits.
  c.SpinSplitLimit->SetRange(SplitLimitMinimum(flags, kSplitLimitMaximum), kSplitLimitMaximum);
  c.SpinSplitLimit->SetValue(action.SplitLimit);
  c.SpinSplitLimit->setVisible(true);
}

// The flavor-choice and line-break combos are linked on both bars; a combo
// sits in one place, so they move to the bar in use.
void TFormVantorique::PlaceSharedOptionItems(bool Toggles) {
  TOptionControls& c = *options_;
  QToolBar* to = Toggles ? c.BarToggle : c.BarCombo;
  QToolBar* from = Toggles ? c.BarCombo : c.BarToggle;
  // The two items always move together, so finding one on the target bar means both are there.
  // Refreshing without a change of mode therefore moves nothing.
  if (to->actions().contains(c.FlavorChoiceItem)) return;
  from->removeAction(c.FlavorChoiceItem);
  from->removeAction(c.MultiLineBreaksItem);
  to->insertAction(to->actions().value(0), c.FlavorChoiceItem);
  // These anchors restore the places given in CreateOptionBars: before the LF button on the toggle
  // bar, before explicit capture on the combo bar.
  to->insertAction(Toggles ? c.MultiLineBreaksButtons[romlbLF] : c.ComboItems[tsoExplicitCapture],
                   c.MultiLineBreaksItem);
}

// --- Purpose ---

void TFormVantorique::UpdatePurpose() {
  // Shows the views and commands that belong to the action's purpose, then refills the options and
  // tells the other panels. The purpose must already be stored in the action, as it is read from
  // there.
  if (!options_) return;
  const TRegexPurpose purpose = vanto_.CurrentAction().Purpose;
  const bool replace = purpose == rpReplace;
  // An action is tried before a widget, because a widget on a tool bar is shown or hidden through
  // its action. An unknown name is ignored.
  auto show = [this](const char* Name, bool Visible) {
    const QString name = QString::fromLatin1(Name);
    if (auto* item = findChild<QAction*>(name)) item->setVisible(Visible);
    else if (auto* widget = findChild<QWidget*>(name)) widget->setVisible(Visible);
  };
  // The replacement's views; a splitter's handle goes with its hidden part.
  edit_replace_->setVisible(replace);
  for (const char* name : {"TreeCreateReplace", "EditConvertReplace"}) show(name, replace);
  QWidget* bar_test = Bar("BarTest");
  // Painting is held back so that the bar redraws once after the three buttons have changed, not
  // after each of them.
  if (bar_test) bar_test->setUpdatesEnabled(false);
  show("BtnTestListAll", purpose == rpMatch);
  show("BtnTestReplaceAll", replace);
  show("BtnTestSplit", purpose == rpSplit);
  // A hidden command cannot run: Split is shown with its button.
  if (QAction* split = vanto_.FindAction(u"ActionTestSplit")) split->setVisible(purpose == rpSplit);
  if (bar_test) bar_test->setUpdatesEnabled(true);
  // A first setting only: UpdateOptions, called next, hides the item again when a split action has
  // no limit.
  options_->SpinSplitLimit->setVisible(purpose == rpSplit);
  UpdateOptions();
  if (frame_grep_) frame_grep_->PurposeChanged(purpose);
  use_.PurposeChanged();
}

void TFormVantorique::BtnRegexPurposeClick(TRegexPurpose Purpose) {
  if (FUpdatingOptions) return;
  // Stored first, because UpdatePurpose takes the purpose from the action.
  vanto_.CurrentActionRef().SetPurpose(Purpose);
  UpdatePurpose();
  RegexChanged();
  // The replacement's explanation comes or goes with the purpose.
  create_.RegexChanged(DelayTreeUpdate());
}

// --- Change handlers ---

void TFormVantorique::TwoStateOptionChange(TTwoStateOption Option) {
  QComboBox* combo = options_->Combos[Option];
  // Ignores changes caused by refilling, and lists with a single state, where index 0 does not
  // necessarily mean off.
  if (FUpdatingOptions || combo->count() != 2) return;
  TVantoAction& action = vanto_.CurrentActionRef();
  const bool value = combo->currentIndex() == 1;
  SetOptionValue(Option, action, value);
  // Uses the same rule as ShowOption, with the value read back from the action rather than taken
  // from the combo.
  options_->Buttons[Option]->setChecked(OptionValue(Option, action) != OptionRule(Option, action).DefaultOn);
  switch (Option) {
    case tsoDotAll:
      // Dot-all means nothing line by line: the test runs on the whole file.
      if (value && vanto_.TestScope() == tsLine) {
        if (QComboBox* scope = Combo("ComboTestScope")) scope->setCurrentIndex(tsFile);
        // Set directly as well, so the scope changes even when the window has no scope combo.
        vanto_.SetTestScope(tsFile);
      }
      break;
    case tsoSkipZeroLength:
    case tsoSplitCapture:
    case tsoSplitEmpty:
    case tsoSplitLimit:
      // These options affect how the regex is applied, not how it is parsed, so the generated code
      // is refreshed and the recolouring below is skipped.
      if (UseGenerate) UseGenerate();
      RegexChanged();
      return;
    case tsoCaseless:
    case tsoFreeSpacing:
    case tsoMultiLine:
    case tsoMultiLineDotAll:
    case tsoExplicitCapture:
    case tsoNamedDuplicate:
    case tsoUnGreedy:
    case tsoStringSyntax:
      break;
  }
  ReparseRegex();
  RegexChanged();
}

void TFormVantorique::ComboOptionSplitLimitChange() {
  QComboBox* combo = options_->Combos[tsoSplitLimit];
  if (FUpdatingOptions || combo->count() != 2) return;
  TVantoAction& action = vanto_.CurrentActionRef();
  // When the helper asks for it, the whole bar is refreshed, which shows or hides the spin item
  // and sets its number from the action.
  if (SetSplitLimitSwitch(action, combo->currentIndex() == 1)) UpdateOptions();
  options_->Buttons[tsoSplitLimit]->setChecked(action.SplitLimit != SplitNoLimit);
  if (UseGenerate) UseGenerate();
  RegexChanged();
}

// Runs on each change while the user types or steps. The box is not refilled here, which would
// disturb the typing; SpinSplitLimitExit does that when editing ends.
void TFormVantorique::SpinSplitLimitCurChange() {
  if (FUpdatingOptions) return;
  vanto_.CurrentActionRef().SetSplitLimit(options_->SpinSplitLimit->Value());
  if (UseGenerate) UseGenerate();
  RegexChanged();
}

// Puts the number the action holds back into the boxes, in case it differs from what was typed.
void TFormVantorique::SpinSplitLimitExit() {
  const TVantoAction& action = vanto_.CurrentAction();
  if (action.SplitLimit == SplitNoLimit) return;
  TUpdatingOptionsScope updating(FUpdatingOptions);
  options_->SpinSplitLimit->SetValue(action.SplitLimit);
}

void TFormVantorique::ComboOptionFlavorChoiceChange() {
  QComboBox* combo = options_->FlavorChoice;
  if (FUpdatingOptions || combo->count() < 2) return;
  const int choice = std::clamp(combo->currentIndex(), 0, kFlavorChoiceCount - 1);
  // The combo position is stored as the choice itself, with no conversion.
  vanto_.CurrentActionRef().Options->FlavorChoice = static_cast<TRegexOptionsFlavorChoice>(choice);
  ReparseRegex();
  RegexChanged();
  options_->FlavorChoiceButtons[choice]->setChecked(true);
}

void TFormVantorique::ComboOptionMultiLineBreaksChange() {
  QComboBox* combo = options_->MultiLineBreaks;
  if (FUpdatingOptions || combo->count() < 2) return;
  TVantoAction& action = vanto_.CurrentActionRef();
  // The position has to be converted by flavor, as the list may leave out modes.
  const TRegexOptionsMultiLineBreaks mode = MultiLineBreaksOfItem(action.Flavor.RegexFlavor, combo->currentIndex());
  action.Options->MultiLineBreaks = mode;
  ReparseRegex();
  RegexChanged();
  options_->MultiLineBreaksButtons[mode]->setChecked(true);
}

// Works through the combo, whose change handler stores the choice and reparses. A second click on
// the current choice returns to the default: with index 2, clicking tag 2 selects 0, and clicking
// it again selects 2.
void TFormVantorique::BtnOptionFlavorChoiceClick(int Tag) {
  QComboBox* combo = options_->FlavorChoice;
  if (Tag < 0 || Tag >= combo->count()) return;
  combo->setCurrentIndex(combo->currentIndex() == Tag ? 0 : Tag);
  // The choice already down went back to the default: put its button down.
  options_->FlavorChoiceButtons[std::clamp(combo->currentIndex(), 0, kFlavorChoiceCount - 1)]->setChecked(true);
}

void TFormVantorique::BtnOptionMultiLineBreaksClick(int Tag) {
  QComboBox* combo = options_->MultiLineBreaks;
  const TRegexFlavor flavor = vanto_.CurrentAction().Flavor.RegexFlavor;
  if (Tag < 0 || Tag >= kMultiLineBreaksCount) return;
  const int item = MultiLineBreaksItem(flavor, static_cast<TRegexOptionsMultiLineBreaks>(Tag));
  if (item >= combo->count()) return;
  // A second click on the current mode goes back to item 0, which lets the single LF button on the
  // toggle bar act as an on/off switch.
  combo->setCurrentIndex(combo->currentIndex() == item ? 0 : item);
  options_->MultiLineBreaksButtons[MultiLineBreaksOfItem(flavor, combo->currentIndex())]->setChecked(true);
}

// The controls are refilled under the updating flag, so a reset of many options leads to one
// reparse rather than one for each combo that changes.
void TFormVantorique::BtnOptionsResetClick() {
  vanto_.CurrentActionRef().ResetToFlavorDefaults();
  UpdateOptions();
  ReparseRegex();
  RegexChanged();
}

void TFormVantorique::ComboLooseChange() {
  if (FUpdatingOptions) return;
  // Item 1 turns Helpful off, matching ShowAction, which selects item 0 for a helpful action.
  vanto_.CurrentActionRef().Helpful = Combo("ComboLoose")->currentIndex() != 1;
  ReparseRegex();
  RegexChanged();
}

// The explanation trees follow the detail level once they are on screen.
void TFormVantorique::ComboCreateDetailChange() {
  if (tree_create_ && tree_create_->testAttribute(Qt::WA_WState_Created)) create_.UpdateTrees(true);
}

// --- The road of an option change ---

// The explanation trees follow the trees the boxes' colourers hand over.
void TFormVantorique::RegexChanged() {
  // The common end of an option or regex change. The debug view is cleared here but not in
  // ReplaceChanged, since editing the replacement leaves the regex as it was.
  vanto_.RegexChanged();
  vanto_.CompileIfHighlighting();
  if (debug_view_) debug_view_->Clear();
}

void TFormVantorique::ReplaceChanged() {
  vanto_.RegexChanged();
  vanto_.CompileIfHighlighting();
}

// The regex box is coloured again from the start, at once; an empty regex is
// never coloured: its colourer prepares the (empty) tree directly, so the
// explanation trees and other views see it.
void TFormVantorique::ReparseRegex() { TDMVanto::RecolorBox(edit_regex_); }

// Called by the regex generator when a token needs a certain dot-all state. Because the updating
// flag is set, moving the combo does not run TwoStateOptionChange, so this method stores the value
// itself and starts no reparse.
void TFormVantorique::SetDotAll(bool Value) {
  TUpdatingOptionsScope updating(FUpdatingOptions);
  TVantoAction& action = vanto_.CurrentActionRef();
  action.Options->DotAll = Value;
  if (RegexFlavorHas(action.Flavor.RegexFlavor, faDotAllIsNotMultiLine)) {
    // In these flavors the two options are opposites: turning dot-all on turns multi-line off, and
    // the reverse. SetMultiLine keeps the same rule from the other side.
    action.Options->MultiLine = !Value;
    if (!Value) options_->Combos[tsoMultiLineDotAll]->setCurrentIndex(1);
  } else if (Value) {
    options_->Combos[tsoDotAll]->setCurrentIndex(1);
  }
  UpdateOptions();
}

// Counterpart of SetDotAll, with the same silence towards the change handlers. Both options are
// stored before UpdateOptions runs, since it fills the controls from the action.
void TFormVantorique::SetMultiLine(bool Value) {
  TUpdatingOptionsScope updating(FUpdatingOptions);
  TVantoAction& action = vanto_.CurrentActionRef();
  action.Options->MultiLine = Value;
  if (RegexFlavorHas(action.Flavor.RegexFlavor, faDotAllIsNotMultiLine)) {
    action.Options->DotAll = !Value;
    if (Value) options_->Combos[tsoMultiLineDotAll]->setCurrentIndex(1);
  } else if (Value) {
    options_->Combos[tsoMultiLine]->setCurrentIndex(1);
  }
  UpdateOptions();
}

}  // namespace vtq
