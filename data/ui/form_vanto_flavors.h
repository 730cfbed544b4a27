#pragma once
// The dialog in which the user picks an application preset, ticks favourites
// and creates, renames, edits and deletes presets of their own (built-in
// presets can only be picked and ticked), and the same dialog with its ticks
// meaning "compare with this application". Both work on a copy of the
// program's preset list: Cancel drops it, OK puts it in the list's place,
// sorted, and saves it.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/vanto_flavor.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;

namespace vtq {

// What the dialog needs of the Use panel's template languages and of the
// template editor.
class IFlavorTemplates {
 public:
  virtual ~IFlavorTemplates() = default;
  virtual std::vector<std::u16string> GetLanguageNames() = 0;
  // The language whose template file is FileName; -1 when none.
  virtual int32_t IndexOfFileName(const std::u16string& FileName) = 0;
  // The file title of a language's template (its file name without folder and extension).
  virtual std::u16string GetFileTitle(int32_t Language) = 0;
  // The Use panel forgets its language, so that the editor may change any file.
  virtual void ClearLanguage() = 0;
  // Shows the template editor modally, on a language or (-1) on none.
  virtual void EditTemplates(int32_t Language) = 0;
  // The Use panel takes the language of the current preset again.
  virtual void RestoreLanguage() = 0;
};

class TFormVantoFlavors : public QDialog {
 public:
  static constexpr int32_t kHelpContext = 1000;

  explicit TFormVantoFlavors(QWidget* Parent = nullptr);
  ~TFormVantoFlavors() override;

  // The preset shown; set before showing, read after OK.
  TVantoFlavor CurrentFlavor;
  // The template languages (not owned; nullptr: none).
  IFlavorTemplates* Templates = nullptr;
  // Saves the program's list after OK (the settings file's [Flavors]).
  std::function<void(TVantoFlavors& List)> SaveFlavors;
  std::function<void(int32_t Context)> OnHelp;

  // Shows the dialog on Preset; on OK, Preset becomes the chosen one.
  bool Execute(TVantoFlavor& Preset);
  // The working copy while the dialog is shown.
  TVantoFlavors* Flavors() const { return flavors_.get(); }

  QLabel* LabelFlavors = nullptr;
  QListWidget* ListFlavors = nullptr;
  QPushButton* BtnAdd = nullptr;
  QPushButton* BtnDel = nullptr;
  QPushButton* BtnUncheck = nullptr;
  QLabel* LabelCaption = nullptr;
  QLineEdit* EditCaption = nullptr;
  QLabel* LabelExists = nullptr;
  QLabel* LabelBuiltIn = nullptr;
  QLabel* LabelRegexFlavor = nullptr;
  QComboBox* ComboRegexFlavor = nullptr;
  QRadioButton* RadioReplaceNo = nullptr;
  QRadioButton* RadioReplaceCompatible = nullptr;
  QRadioButton* RadioReplaceAny = nullptr;
  QComboBox* ComboReplaceFlavor = nullptr;
  QRadioButton* RadioSplitNo = nullptr;
  QRadioButton* RadioSplitCompatible = nullptr;
  QRadioButton* RadioSplitAny = nullptr;
  QComboBox* ComboSplitFlavor = nullptr;
  QLabel* LabelStringStyle = nullptr;
  QComboBox* ComboStringStyle = nullptr;
  QLabel* LabelTemplate = nullptr;
  QComboBox* ComboTemplate = nullptr;
  QPushButton* BtnTemplate = nullptr;
  QPushButton* BtnOk = nullptr;
  QPushButton* BtnCancel = nullptr;
  QPushButton* BtnHelp = nullptr;

 protected:
  // Presets: the favourite mark. Comparison: the compare mark.
  virtual bool GetFlavorChecked(const TVantoFlavor& Flavor) const;
  virtual bool SetFlavorChecked(TVantoFlavor& Flavor, bool Checked);
  virtual void StoreCurrentCheck();
  void showEvent(QShowEvent* Event) override;
  QListWidgetItem* ItemOfCaption(const std::u16string& Caption) const;
  void Retitle(const char16_t* Caption, const char16_t* ListLabel, int32_t HelpContext);

 private:
  void FormShow();
  void FillTemplates();
  void ShowFlavor();
  void EnableEditing(bool Editable);
  void StoreFlavor();
  void ListFlavorsClick();
  void BtnAddClick();
  void BtnDelClick();
  void BtnUncheckClick();
  void BtnTemplateClick();
  void BtnOkClick();
  void EditCaptionChange();
  void ComboRegexFlavorChoice();
  void RadioReplaceNoClick();
  void RadioReplaceCompatibleClick();
  void RadioReplaceAnyClick();
  void RadioSplitNoClick();
  void RadioSplitCompatibleClick();
  void RadioSplitAnyClick();
  void SelectTemplate(const std::u16string& FileTitle);
  bool IsUserDefined() const { return CurrentFlavor.Id.empty(); }
  TRegexFlavor SelectedRegexFlavor() const;

  std::unique_ptr<TVantoFlavors> flavors_;
  int32_t help_context_ = kHelpContext;
  bool updating_ = false;
};

class TFormCompareFlavors : public TFormVantoFlavors {
 public:
  static constexpr int32_t kCompareHelpContext = 2200;
  explicit TFormCompareFlavors(QWidget* Parent = nullptr);

 protected:
  bool GetFlavorChecked(const TVantoFlavor& Flavor) const override;
  bool SetFlavorChecked(TVantoFlavor& Flavor, bool Checked) override;
  void StoreCurrentCheck() override;
};

}  // namespace vtq
