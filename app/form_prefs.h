#pragma once
// TFormPrefs: the modal preferences dialog. Each showing copies the
// program's settings into a working copy, which the pages edit; OK copies
// the working copy back, Cancel forgets it. The colour pages edit the four
// colour choices: changing an entry of a preset copies the preset into the
// custom scheme first and switches to it, so a preset is never changed.
#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/vanto_prefs.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

namespace vtq {

class TCSCSList;
class TColorCombButton;
class TKVStringEditorControl;
class TSyntaxColor;
class TSyntaxParser;
class TSyntaxParserBrontavel;
class TSyntaxParserFileMaskRegex;
class TSyntaxParserFileMaskWildcard;
class TSyntaxParserRegex;
class TSyntaxParserVantoTest;
class TUndoBase;

class TFormPrefs : public QDialog {
 public:
  // Prefs is the program's settings object; Schemes (may be nullptr) the
  // installed colouring schemes the source-code sample may show.
  TFormPrefs(TVantoriquePrefs& Prefs, TCSCSList* Schemes, QWidget* Parent = nullptr);
  ~TFormPrefs() override;

  // The pages, in order.
  enum TPage { pgEdit, pgOperation, pgGREP, pgRegexColors, pgTestColors, pgUseColors, pgGREPColors, kPageCount };
  QTabWidget* Pages() const { return pages_; }
  // The working copy the pages edit.
  TVantoriquePrefs& Working() { return *work_; }
  // Opens the help of a context: 9000 the dialog (its Help button and F1),
  // 2130 the show-spaces boxes, 2140 the line-break boxes and the
  // spaces-for-tabs box (F1 on the focused box).
  std::function<void(int32_t Context)> OnHelp;
  static constexpr int32_t kHelpContext = 9000;
  // The help context of a control: its own, else its parents', else the dialog's.
  static int32_t HelpContextOf(const QWidget* Control);
  QPushButton* OkButton() const;
  QPushButton* CancelButton() const;

  // One colour page's controls.
  struct TColorPage {
    QButtonGroup* Presets = nullptr;
    QListWidget* Entries = nullptr;
    TColorCombButton* Back = nullptr;
    TColorCombButton* Text = nullptr;
    QCheckBox* Bold = nullptr;
    QCheckBox* Italic = nullptr;
    QCheckBox* Underline = nullptr;
    TKVStringEditorControl* Sample = nullptr;
    int32_t CustomPreset = 0;
    int32_t TVantoriquePrefs::*Preset = nullptr;
    // The entry the buttons and boxes edit (nullptr: none) and its index.
    TSyntaxColor* Bound = nullptr;
    int32_t BoundIndex = -1;
  };
  TColorPage& ColorPage(int Index) { return color_pages_.at(static_cast<size_t>(Index)); }
  QComboBox* LanguageList() const { return languages_; }
  TKVStringEditorControl* FileMasks() const { return file_masks_; }
  TKVStringEditorControl* FolderMasks() const { return folder_masks_; }

 protected:
  void showEvent(QShowEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  void BuildEditPage();
  void BuildOperationPage();
  void BuildGREPPage();
  void BuildColorPage(int Index, const QString& Caption, const QString& GroupCaption, const QStringList& Presets,
                      int32_t TVantoriquePrefs::*Preset, TKVStringEditorControl* Sample, QWidget* Extra);
  void BuildSamples();
  void ShowSettings();
  void FillLayoutLists();
  void SelectEntry(int Index);
  void PresetChanged(int Index);
  void ColorChanged(int Index, int What);
  void RefreshSample(int Index);
  void LanguageChanged();
  void MaskKindChanged();
  void EditLayouts();
  void OkClick();
  const TSyntaxColors& PageScheme(int Index) const;
  TSyntaxColors& CustomScheme(int Index);

  TVantoriquePrefs& prefs_;
  TCSCSList* schemes_;
  std::unique_ptr<TVantoriquePrefs> work_;
  bool updating_ = false;
  QTabWidget* pages_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
  // The check boxes of the Boolean settings, with the setting each edits.
  std::vector<std::pair<QCheckBox*, bool TVantoriquePrefs::*>> checks_;
  QSpinBox* test_tab_ = nullptr;
  QSpinBox* use_tab_ = nullptr;
  QSpinBox* grep_tab_ = nullptr;
  std::array<QComboBox*, 4> layout_lists_{};
  QButtonGroup* regex_options_ = nullptr;
  QCheckBox* hide_hidden_ = nullptr;
  QCheckBox* hide_system_ = nullptr;
  QRadioButton* use_masks_ = nullptr;
  QRadioButton* use_regex_ = nullptr;
  TKVStringEditorControl* file_masks_ = nullptr;
  TKVStringEditorControl* folder_masks_ = nullptr;
  QComboBox* languages_ = nullptr;
  std::array<TColorPage, 4> color_pages_{};
  std::unique_ptr<TSyntaxParserRegex> regex_parser_;
  std::unique_ptr<TSyntaxParserFileMaskWildcard> mask_wildcard_parser_;
  std::unique_ptr<TSyntaxParserFileMaskRegex> mask_regex_parser_;
  std::unique_ptr<TSyntaxParserVantoTest> highlighter_;
  std::unique_ptr<TSyntaxParserBrontavel> grep_parser_;
  // Each mask editor keeps its own undo list.
  std::array<std::unique_ptr<TUndoBase>, 2> mask_undo_;
};

}  // namespace vtq
