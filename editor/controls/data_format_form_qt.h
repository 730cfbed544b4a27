#pragma once
// The text-encoding dialog: gives a document another encoding either by
// reading the same bytes as another encoding (interpret) or by writing the
// same characters in another encoding (convert). Two previews show the
// beginning of the document as it is and as it would be after the change;
// the document itself is never touched: the caller applies the choice.
#include <QDialog>
#include <functional>
#include <string>

#include "text/encoding_id.h"

class QDialogButtonBox;
class QFontDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace vtq {

class TKVEditorData;
class TKVFileEditorControl;

class TFormDataFormat : public QDialog {
 public:
  // Only this many characters of the document reach the previews.
  static constexpr int32_t kPreviewChars = 65536;

  explicit TFormDataFormat(QWidget* Parent = nullptr);
  ~TFormDataFormat() override;

  // Shows the dialog for Data; true on OK, with Convert telling convert (else
  // interpret) and Encoding the chosen encoding.
  bool Execute(TKVEditorData& Data, bool& Convert, EncodingId& Encoding);
  // The halves of Execute around the modal loop.
  void Prepare(TKVEditorData& Data);
  bool Finish(bool Accepted, bool& Convert, EncodingId& Encoding) const;

  // The encoding list item Index stands for (the editable encodings, then the
  // converted ones); 0 outside the list.
  static EncodingId ItemEncoding(int32_t Index);
  // The list item of an encoding, as Execute selects it: the editable entry
  // that equals it, else item 0.
  static int32_t ItemOfEncoding(EncodingId Encoding);
  EncodingId SelectedEncoding() const;
  // Rebuilds the result preview for the selected item and method.
  void UpdateResult();

  // Argument 0 of the first conversion caption: the program's name.
  std::u16string ProgramName;
  // The Help button (nothing when unset).
  std::function<void()> OnHelp;
  bool Busy = false;

  // Controls, named as the form names them.
  QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
  TKVFileEditorControl* EditOriginal = nullptr;
  QLineEdit* EditEncoding = nullptr;
  QPushButton* BtnFont = nullptr;
  QGroupBox* PanelMethod = nullptr;
  QRadioButton *RadioInterpret = nullptr, *RadioEncode = nullptr;
  QListWidget* ListEncoding = nullptr;
  QLabel* LabelResult = nullptr;
  QLabel *LabelConversionFormat1 = nullptr, *LabelConversionFormat2 = nullptr, *LabelConversionFormat3 = nullptr;
  TKVFileEditorControl* EditResult = nullptr;
  QLabel* LabelUnconvertedChars = nullptr;
  QDialogButtonBox* Buttons = nullptr;
  QPushButton *BtnOK = nullptr, *BtnCancel = nullptr, *BtnHelp = nullptr;
  // Made on first use; Apply gives both previews its font at once.
  QFontDialog* DialogFont = nullptr;

  void BtnFontClick();
  void DialogFontApply();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

 private:
  void EditOriginalScrolled();
  void EditResultScrolled();
  void FollowTopLine(TKVFileEditorControl& From, TKVFileEditorControl& To);
  void ShowConversionLabels(EncodingId E);
  void HideConversionLabels();
  void FillResult(EncodingId E);
  void SetPreviewFont(const QFont& Font);
  void LayOutColumns();

  std::u16string ConversionFormat1, ConversionFormat3;
  EncodingId DocumentEncoding = 0;
};

}  // namespace vtq
