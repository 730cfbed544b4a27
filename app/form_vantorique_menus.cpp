// The main window's preset menus: the application list of the mode bar, the
// compare list of the Create bar and the convert target with its options on
// the Convert bar; the quick copy and paste items of the likely string
// styles; and the showing of a whole action.
#include <QAction>
#include <QComboBox>
#include <QMenu>

#include "app/dm_create.h"
#include "codegen/ui/dm_use.h"
#include "app/form_vantorique.h"
#include "app/messages.h"
#include "app/qt_text.h"
#include "app/style_items.h"
#include "app/vanto_options.h"
#include "editor/controls/editor_control_qt.h"
#include "flavors/flavor_capability_names.h"
#include "text/case_conversion.h"
#include "text/string_tools.h"

namespace vtq {

namespace {

// The shortcuts named in the first item of the compare and convert lists.
constexpr char16_t kCompareMenuShortCut[] = u"Ctrl+F3";
constexpr char16_t kConvertMenuShortCut[] = u"Ctrl+F4";

void FillCombo(QComboBox* Combo, const std::vector<std::u16string>& Items, int32_t Index) {
  Combo->clear();
  for (const std::u16string& item : Items) Combo->addItem(ToQString(item));
  Combo->setCurrentIndex(Index);
}

std::u16string ItemText(const QComboBox* Combo, int32_t Index) {
  return Index >= 0 && Index < Combo->count() ? Combo->itemText(Index).toStdU16String() : std::u16string();
}

// One two-state option as a list without a button: hidden when the combo
// cannot offer both states (only the on state is hidden for an option that
// may never be on), else the possible states, the value's selected.
void ShowListOption(QComboBox* Combo, QAction* Item, bool MayBeOn, bool MayBeOff, const char16_t* OnText,
                    const char16_t* OffText, bool Value) {
  if (!MayBeOn || !MayBeOff) {
    Item->setVisible(false);
    return;
  }
  Combo->clear();
  Combo->addItem(ToQString(StripAccelerators(OffText)));
  Combo->addItem(ToQString(StripAccelerators(OnText)));
  Combo->setCurrentIndex(Value ? 1 : 0);
  Item->setVisible(true);
}

// The tool-bar item that holds a combo.
QAction* ComboItem(QWidget* Window, const char* Name) {
  return Window->findChild<QAction*>(QString::fromLatin1(Name) + QStringLiteral("Item"));
}

}  // namespace

// --- The preset lists ---

void TFormVantorique::FillFlavorCombo() {
  TUpdatingOptionsScope updating(FUpdatingOptions);
  std::vector<std::u16string> items;
  const int32_t index = VantoFlavors().BuildMenu(vanto_.CurrentAction().Flavor, items, kFlavorMenuShortCut);
  FillCombo(Combo("ComboFlavor"), items, index);
}

void TFormVantorique::FillCompareCombo() {
  TUpdatingOptionsScope updating(FUpdatingOptions);
  std::vector<std::u16string> items;
  const int32_t index = VantoFlavors().BuildCompareMenu(vanto_.CurrentAction().Flavor, create_.ComparePreset,
                                                        create_.CompareWithAll, items, kCompareMenuShortCut);
  FillCombo(Combo("ComboCompare"), items, index);
}

void TFormVantorique::FillConvertCombo() {
  TUpdatingOptionsScope updating(FUpdatingOptions);
  std::vector<std::u16string> items;
  const int32_t index = VantoFlavors().BuildMenu(vanto_.ConvertTarget(), items, kConvertMenuShortCut);
  FillCombo(Combo("ComboConvert"), items, index);
}

void TFormVantorique::ConnectPresetCombos() {
  // A choice of the user, also of the item already selected.
  connect(Combo("ComboFlavor"), &QComboBox::activated, this, [this](int Index) { SelectFlavorItem(Index); });
  connect(Combo("ComboCompare"), &QComboBox::activated, this, [this](int Index) { SelectCompareItem(Index); });
  connect(Combo("ComboConvert"), &QComboBox::activated, this, [this](int Index) { SelectConvertItem(Index); });
  // The option lists also change when the keys cycle them.
  connect(Combo("ComboConvertFlavorChoice"), &QComboBox::currentIndexChanged, this,
          [this] { ComboConvertFlavorChoiceChange(); });
  connect(Combo("ComboConvertFreeSpacing"), &QComboBox::currentIndexChanged, this,
          [this] { ComboConvertFreeSpacingChange(); });
  connect(Combo("ComboConvertComments"), &QComboBox::currentIndexChanged, this,
          [this] { ComboConvertCommentsChange(); });
}

// --- Choosing an application ---

void TFormVantorique::SelectFlavorItem(int32_t Index) {
  if (FUpdatingOptions) return;
  TVantoAction& action = vanto_.CurrentActionRef();
  const TRegexPurpose purpose = action.Purpose;
  const TVantoFlavor kept = action.Flavor;
  if (Index != 0) {
    TVantoFlavor chosen;
    if (!VantoFlavors().FindByCaption(ItemText(Combo("ComboFlavor"), Index), chosen)) return;
    action.SetFlavor(chosen);
  } else {
    TVantoFlavor working = action.Flavor;
    if (!ExecuteFlavorsDialog || !ExecuteFlavorsDialog(working)) {
      FillFlavorCombo();
      return;
    }
    action.SetFlavor(working);
    TUpdatingOptionsScope updating(FUpdatingOptions);
    FillFlavorCombo();
    TVantoFlavor target = action.Flavor;
    VantoFlavors().FindByCaption(vanto_.ConvertTarget().Caption, target);
    vanto_.SetConvertFlavor(target);
    FillConvertCombo();
  }
  if (action.Flavor.Template != kept.Template) {
    use_.SetFlavorLanguage(action.Flavor);
    UpdateCopyPasteShortcuts();
  } else if (action.Flavor.StringStyle != kept.StringStyle) {
    UpdateCopyPasteShortcuts();
  }
  // Only the caption, style or template changed: the regex parses as before.
  if (kept.SameFlavors(action.Flavor)) {
    create_.FlavorChanged(kept, Index == 0, true, true);
    return;
  }
  if (action.Purpose == purpose)
    UpdateOptions();
  else
    UpdatePurpose();
  create_.FlavorChanged(kept, Index == 0, false, false);
  FillCompareCombo();
  ReparseRegex();
  RegexChanged();
}

// --- Choosing a comparison ---

void TFormVantorique::SelectCompareItem(int32_t Index) {
  if (FUpdatingOptions) return;
  TVantoAction& action = vanto_.CurrentActionRef();
  TVantoFlavors& list = VantoFlavors();
  if (Index != 0) {
    const std::u16string caption = ItemText(Combo("ComboCompare"), Index);
    // Without two other presets ticked the list has no compared item.
    int32_t i = Index;
    if (!list.HasComparisons(action.Flavor, true)) ++i;
    if (i == 1) {
      create_.CompareWithAll = true;
    } else if (i == 2) {
      create_.ClearComparePreset();
      create_.CompareWithAll = false;
    } else {
      TVantoFlavor preset;
      if (!list.FindByCaption(caption, preset)) return;
      preset.Compare = true;
      create_.ComparePreset = preset;
      create_.CompareWithAll = false;
    }
  } else {
    TVantoFlavor working = create_.HasComparePreset() ? create_.ComparePreset : action.Flavor;
    if (!ExecuteCompareDialog || !ExecuteCompareDialog(working)) {
      FillCompareCombo();
      return;
    }
    action.Flavor.ResolveInList();
    if (!create_.CompareWithAll && !create_.HasComparePreset() && list.HasComparisons(action.Flavor, true))
      create_.CompareWithAll = true;
    if (UnicodeSameText(working.Caption, action.Flavor.Caption)) {
      create_.ClearComparePreset();
    } else {
      working.Compare = true;
      create_.ComparePreset = working;
    }
    {
      TUpdatingOptionsScope updating(FUpdatingOptions);
      FillFlavorCombo();
      const int32_t target = list.IndexOfCaption(vanto_.ConvertTarget().Caption);
      vanto_.SetConvertFlavor(target >= 0 ? list[target] : action.Flavor);
      FillConvertCombo();
    }
    UpdateConvertOptions();
  }
  FillCompareCombo();
  create_.UpdateTrees(true);
}

// --- Choosing a convert target ---

void TFormVantorique::SelectConvertItem(int32_t Index) {
  if (FUpdatingOptions) return;
  if (Index != 0) {
    TVantoFlavor target;
    if (!VantoFlavors().FindByCaption(ItemText(Combo("ComboConvert"), Index), target)) return;
    vanto_.SetConvertFlavor(target);
    UpdateConvertOptions();
    return;
  }
  TVantoFlavor working = vanto_.ConvertTarget();
  if (!ExecuteFlavorsDialog || !ExecuteFlavorsDialog(working)) {
    FillConvertCombo();
    return;
  }
  vanto_.SetConvertFlavor(working);
  {
    TUpdatingOptionsScope updating(FUpdatingOptions);
    create_.FlavorChanged(TVantoFlavor(), true, true, true);
    FillCompareCombo();
    FillConvertCombo();
    vanto_.CurrentActionRef().Flavor.ResolveInList();
    FillFlavorCombo();
  }
  UpdateConvertOptions();
}

// --- Convert options ---

void TFormVantorique::UpdateConvertOptions() {
  TUpdatingOptionsScope updating(FUpdatingOptions);
  const TRegexFlavor target = vanto_.ConvertTarget().RegexFlavor;
  const TRegexOptionsFlavorChoice choice = vanto_.ConvertFlavorChoice();
  FillFlavorChoiceCombo(Combo("ComboConvertFlavorChoice"), target, choice);
  const TRegexFlavor f = FlavorForChoice(target, choice);
  // Free-spacing: the three rules of the option, or a mode modifier that
  // switches it on.
  const bool free_on = RegexFlavorHas(f, faFreeSpacingOffered) || RegexFlavorHas(f, faModeLetterX);
  const bool free_off = RegexFlavorHas(f, faFreeSpacingMayBeOff);
  ShowListOption(Combo("ComboConvertFreeSpacing"), ComboItem(this, "ComboConvertFreeSpacing"), free_on, free_off,
                 kConvertFreeSpacing, kConvertExactSpacing, vanto_.ConvertFreeSpacing());
  // Comments can be dropped where the flavor has comment groups, or line
  // comments under free-spacing.
  const bool strip_on = RegexFlavorHas(f, faCommentGroup) ||
                        (vanto_.ConvertFreeSpacing() && RegexFlavorHas(f, faFreeSpacingComment));
  ShowListOption(Combo("ComboConvertComments"), ComboItem(this, "ComboConvertComments"), strip_on, true,
                 kConvertStripComments, kConvertKeepComments, vanto_.ConvertStripComments());
}

void TFormVantorique::ComboConvertFlavorChoiceChange() {
  QComboBox* combo = Combo("ComboConvertFlavorChoice");
  if (FUpdatingOptions || combo->count() < 2) return;
  vanto_.SetConvertFlavorChoice(std::max(combo->currentIndex(), 0));
  UpdateConvertOptions();
}

void TFormVantorique::ComboConvertFreeSpacingChange() {
  QComboBox* combo = Combo("ComboConvertFreeSpacing");
  if (FUpdatingOptions || combo->count() != 2) return;
  vanto_.SetConvertFreeSpacing(combo->currentIndex() == 1);
  UpdateConvertOptions();
}

void TFormVantorique::ComboConvertCommentsChange() {
  QComboBox* combo = Combo("ComboConvertComments");
  if (FUpdatingOptions || combo->count() != 2) return;
  vanto_.SetConvertStripComments(combo->currentIndex() == 1);
}

void TFormVantorique::UpdateConvert(bool Show) {
  FillConvertCombo();
  UpdateConvertOptions();
  if (Show) ShowPanel(pConvert);
}

// --- Quick copy and paste items ---

void TFormVantorique::CreateCopyPasteMenus(QMenu* Parent) {
  struct TMenuRow {
    const char* Name;
    const char16_t* Caption;
    const char* Plain;
    const char* Regex;
    const char16_t* RegexCaption;
    const char* Replace;
    const char16_t* ReplaceCaption;
    TStyleItemKind RegexKind, ReplaceKind;
  };
  const TMenuRow rows[] = {
      {"MenuMainCopy", kMenuCopy, "ActionMainCopy", "MenuMainCopyRegex", kMenuCopyRegexAs, "MenuMainCopyReplace",
       kMenuCopyReplaceAs, sikCopyRegex, sikCopyReplace},
      {"MenuMainPaste", kMenuPaste, "ActionMainPaste", "MenuMainPasteRegex", kMenuPasteRegexFrom,
       "MenuMainPasteReplace", kMenuPasteReplaceFrom, sikPasteRegex, sikPasteReplace},
  };
  for (const TMenuRow& row : rows) {
    QMenu* menu = Parent->addMenu(ToQString(row.Caption));
    menu->setObjectName(QString::fromLatin1(row.Name));
    (row.RegexKind == sikCopyRegex ? menu_main_copy_ : menu_main_paste_) = menu;
    for (int part = 0; part < 2; ++part) {
      const TStyleItemKind kind = part == 0 ? row.RegexKind : row.ReplaceKind;
      const QString plain = QString::fromLatin1(row.Plain) + (part == 0 ? QStringLiteral("Regex") : QStringLiteral("Replace"));
      if (QAction* action = vanto_.FindAction(plain)) menu->addAction(action);
      QMenu* styles = menu->addMenu(ToQString(part == 0 ? row.RegexCaption : row.ReplaceCaption));
      styles->setObjectName(QString::fromLatin1(part == 0 ? row.Regex : row.Replace));
      // Each item once, in the order of the styles.
      std::vector<std::u16string_view> added;
      for (const TStyleItemRow& style : StyleItemRows()) {
        const TStyleItem& item = style.Items[kind];
        if (item.Item.empty() || std::find(added.begin(), added.end(), item.Item) != added.end()) continue;
        added.push_back(item.Item);
        if (QAction* action = vanto_.FindAction(QString::fromUtf16(item.Action.data(), item.Action.size())))
          styles->addAction(action);
      }
    }
  }
}

void TFormVantorique::FreeLinks(std::vector<QAction*>& Links) {
  for (QAction* link : Links) delete link;
  Links.clear();
}

// Links to the style's items, at ReplaceIndex and then at RegexIndex of the
// Copy menu and of the Paste menu. A link carries its item's caption with
// Suffix and follows its action's state.
void TFormVantorique::InsertStringStyleItems(TStringStyle Style, int RegexIndex, int ReplaceIndex,
                                             std::vector<QAction*>& Links, const char16_t* Suffix) {
  const TStyleItemRow& row = StyleItems(Style);
  struct TPlace {
    QMenu* Menu;
    TStyleItemKind Kind;
    int Index;
  };
  const TPlace places[] = {{menu_main_copy_, sikCopyReplace, ReplaceIndex},
                           {menu_main_copy_, sikCopyRegex, RegexIndex},
                           {menu_main_paste_, sikPasteReplace, ReplaceIndex},
                           {menu_main_paste_, sikPasteRegex, RegexIndex}};
  for (const TPlace& place : places) {
    const TStyleItem& item = row.Items[place.Kind];
    QAction* action = vanto_.FindAction(QString::fromUtf16(item.Action.data(), item.Action.size()));
    if (!action || !place.Menu) continue;
    auto* link = new QAction(ToQString(StripAccelerators(action->text().toStdU16String()) + Suffix), place.Menu);
    link->setObjectName(QString::fromUtf16(item.Item.data(), item.Item.size()));
    link->setToolTip(action->toolTip());
    auto follow = [link, action] {
      link->setEnabled(action->isEnabled());
      link->setVisible(action->isVisible());
    };
    follow();
    connect(action, &QAction::changed, link, follow);
    connect(link, &QAction::triggered, action, [action] { action->trigger(); });
    const QList<QAction*> items = place.Menu->actions();
    place.Menu->insertAction(place.Index < items.size() ? items[place.Index] : nullptr, link);
    Links.push_back(link);
  }
}

void TFormVantorique::UpdateCopyPasteShortcuts() {
  FreeLinks(FStyleLinks);
  FreeLinks(FUseStyleLinks);
  const TStringStyle preset = vanto_.CurrentAction().Flavor.StringStyle;
  const bool preset_links = preset != ssAsIs;
  if (preset_links) InsertStringStyleItems(preset, 1, 3, FStyleLinks, kStyleLinkFlavor);
  const TStringStyle use = use_.GetStringStyle();
  if (use != ssAsIs && use != preset)
    InsertStringStyleItems(use, 1, preset_links ? 4 : 3, FUseStyleLinks, kStyleLinkUse);
}

// --- Showing an action ---

// Filling the boxes and combos writes nothing back into the action: their
// change handlers stay quiet while the flag is set.
void TFormVantorique::ShowAction() {
  {
    TUpdatingOptionsScope updating(FUpdatingOptions);
    TVantoAction& action = vanto_.CurrentActionRef();
    action.Flavor.ResolveInList();
    FillFlavorCombo();
    create_.FlavorChanged(TVantoFlavor(), false, false, false);
    FillCompareCombo();
    use_.SetFlavor(action);
    edit_replace_->SetText(u"");
    edit_regex_->SetText(u"");
    edit_regex_->SetText(action.Regex);
    edit_replace_->SetText(action.Replace);
    Combo("ComboLoose")->setCurrentIndex(action.Helpful ? 0 : 1);
    UpdateCopyPasteShortcuts();
    UpdatePurpose();
    RegexChanged();
  }
  // The boxes are coloured now, so that their trees reach the panels (an
  // empty regex is not coloured: its trees are prepared).
  ReparseRegex();
}

}  // namespace vtq
