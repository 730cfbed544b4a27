#pragma once
// The text layout dialog: edits a list of text layouts on clones (engine and
// direction, full width, caret movement, word characters and selection,
// spacing, main and fallback fonts, the text cursors of insert and
// overwrite mode) with a live sample; the caller's lists take the edited
// clones over only on OK. Without a caret list (the print preview) the word
// and caret settings are disabled and the main font box lists printer fonts.
#include <QDialog>

#include "editor/controls/caret_config.h"
#include "editor/controls/text_layout_config.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace vtq {

class TFormCaret;
class TKVEditorData;
class TKVFileEditorControl;
class TscFontComboBox;

class TFormTextLayout : public QDialog {
 public:
  explicit TFormTextLayout(QWidget* Parent = nullptr);
  ~TFormTextLayout() override;

  // Edits Layouts (and Carets when given) starting at layout Index; true on
  // OK, with the lists holding the edited entries, Index the selected layout
  // and ToggleIndex the layout of the other direction.
  bool Execute(TTextLayoutConfigList& Layouts, TCaretConfigList* Carets, int32_t& Index, int32_t& ToggleIndex,
               TKVEditorData* SampleData, bool SampleIsHex);
  // The two halves of Execute around the modal loop.
  void Fill(const TTextLayoutConfigList& Layouts, const TCaretConfigList* Carets, int32_t Index,
            TKVEditorData* SampleData, bool SampleIsHex);
  void Finish(bool Accepted, TTextLayoutConfigList& Layouts, TCaretConfigList* Carets, int32_t& Index,
              int32_t& ToggleIndex);

  TTextLayoutConfig* Current() const { return current_; }
  const TTextLayoutConfigList& Entries() const { return entries_; }
  bool HasCarets() const { return hasCarets_; }
  int32_t Selected() const;
  void Select(int32_t Index);

  // Controls, named as the form names them.
  QListWidget* ListLayouts = nullptr;
  QPushButton *BtnNew = nullptr, *BtnDelete = nullptr, *BtnUp = nullptr, *BtnDown = nullptr;
  QLineEdit* EditName = nullptr;
  TKVFileEditorControl* EditSample = nullptr;
  QRadioButton *RadioUniscribeLTR = nullptr, *RadioUniscribeRTL = nullptr, *RadioLTR = nullptr, *RadioLTRMono = nullptr;
  QCheckBox* CheckFullWidth = nullptr;
  QGroupBox* GroupCaretBiDi = nullptr;
  QRadioButton *RadioCaretMonoDi = nullptr, *RadioCaretBiDi = nullptr;
  QGroupBox* GroupWordChars = nullptr;
  QRadioButton *RadioWordCharsWord = nullptr, *RadioWordCharsSymbol = nullptr, *RadioWordCharsGraph = nullptr;
  QCheckBox* CheckCaretComplex = nullptr;
  QGroupBox* GroupSelectWord = nullptr;
  QRadioButton *RadioSelectWord = nullptr, *RadioSelectTillNextWord = nullptr;
  // The spacing rows: the edit box and its spinner are one control here.
  QSpinBox *UpDownExtraFontHeight = nullptr, *UpDownExtraLineSpacing = nullptr, *UpDownExtraFontWidth = nullptr;
  TscFontComboBox* ComboFontMain = nullptr;
  QCheckBox* CheckFontBitmap = nullptr;
  QSpinBox* UpDownFontSize = nullptr;
  QCheckBox *CheckBold = nullptr, *CheckItalic = nullptr;
  QGroupBox* GroupFontFallback = nullptr;
  TscFontComboBox* ComboFontFallback = nullptr;
  QPushButton *BtnFontAdd = nullptr, *BtnFontDelete = nullptr, *BtnFontUp = nullptr, *BtnFontDown = nullptr;
  QListWidget* ListFonts = nullptr;
  QGroupBox* GroupCaret = nullptr;
  QLabel *LabelCaretInsert = nullptr, *LabelCaretOverwrite = nullptr;
  QComboBox *ComboCaretInsert = nullptr, *ComboCaretOverwrite = nullptr;
  QPushButton *BtnCaretInsert = nullptr, *BtnCaretOverwrite = nullptr;

  void BtnNewClick();
  void BtnDeleteClick();
  void BtnUpClick();
  void BtnDownClick();
  void BtnFontAddClick();
  void BtnCaretClick(bool Insert);

 private:
  QWidget* CreateLayoutColumn();
  QWidget* CreateEngineGroup();
  QWidget* CreateWordGroups();
  QWidget* CreateFontGroup();
  QWidget* CreateFallbackGroup();
  QWidget* CreateCaretGroup();
  void ConnectControls();
  void FillSample(TKVEditorData* SampleData, bool SampleIsHex);
  void ListLayoutsClick();
  void LoadCaretControls();
  void EngineClick();
  void CheckFontBitmapClick();
  void ListFontsClick();
  void ComboFontFallbackChange();
  void StoreFallbacks();
  void UpdateSample();
  void RefreshList(int32_t Select);
  void CaretComboChange(bool Insert);
  // Writes one field of the current layout unless loading.
  template <class F>
  void Write(F&& Field);

  TTextLayoutConfigList entries_;
  TCaretConfigList carets_;
  TTextLayoutConfig* current_ = nullptr;
  bool loading_ = false;
  bool hasCarets_ = false;
  bool rememberedBitmap_ = false;
  int32_t oldIndex_ = -1;
  std::unique_ptr<TFormCaret> caretForm_;
};

}  // namespace vtq
