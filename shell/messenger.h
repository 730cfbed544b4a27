#pragma once
// TMessenger: the configurable message box every message and prompt of the
// program goes through. Its properties describe a dialog (title, lines of
// text, a picture, up to five buttons, an optional edit box, choices, a
// progress gauge and a do-not-show-again tick); Execute builds the dialog in
// code, shows it modally, copies what the user entered back and answers the
// button's modal result.
#include <QColor>
#include <QDialog>
#include <QFont>
#include <QPixmap>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/exception.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;

namespace vtq {

class TBrontProgress;
class TMessenger;
class TMessengerForm;

VTQ_DECLARE_EXCEPTION(EMessenger, Exception);

enum TMessengerBitmapType : uint8_t { btNone, btCustom, btConfirmation, btError, btInformation, btWarning };
enum TBitBtnKind : uint8_t { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };
enum TButtonLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TEditCharCase : uint8_t { ecNormal, ecUpperCase, ecLowerCase };

// Modal results.
enum : int32_t {
  mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7,
  mrClose = 8, mrHelp = 9, mrAll = 12
};

// Screen size and pixels per inch the dialogs are laid out for.
struct TMessengerScreen {
  int Width = 0;
  int Height = 0;
  int PixelsPerInch = 96;
};
// The one source of the screen metrics; by default the primary screen.
std::function<TMessengerScreen()>& MessengerScreen();

class TMessengerButton {
 public:
  TBitBtnKind Kind = bkCustom;
  bool Cancel = false;
  std::u16string Caption;
  bool Default = false;
  bool Enabled = true;
  QPixmap Glyph;
  std::u16string Hint;
  int32_t ModalResult = mrNone;
  int32_t NumGlyphs = 1;
  bool Visible = false;

  void Assign(const TMessengerButton& Source);
};

// Font rules shared by the button layout and the edit box: setting the font
// clears ParentFont; setting ParentFont copies the messenger's font.
class TMessengerFontOwner {
 public:
  explicit TMessengerFontOwner(TMessenger* Messenger);
  const QFont& Font() const { return font_; }
  void SetFont(const QFont& Value);
  bool ParentFont() const { return parent_font_; }
  void SetParentFont(bool Value);
  void ParentFontChanged(const QFont& Value);

 protected:
  TMessenger* messenger_;
  QFont font_;
  bool parent_font_ = true;
};

class TMessengerButtonLayout : public TMessengerFontOwner {
 public:
  using TMessengerFontOwner::TMessengerFontOwner;
  Qt::CursorShape Cursor = Qt::ArrowCursor;
  TButtonLayout Layout = blGlyphLeft;
  int32_t Margin = -1;
  int32_t Spacing = 4;
  int32_t Height = 28;
  int32_t Width = 100;
  void Assign(const TMessengerButtonLayout& Source);
};

class TMessengerEdit : public TMessengerFontOwner {
 public:
  using TMessengerFontOwner::TMessengerFontOwner;
  TEditCharCase CharCase = ecNormal;
  std::u16string Hint;
  int32_t MaxLength = -1;
  char16_t PasswordChar = 0;
  bool Visible = false;
  // The dialog's edit box while the dialog exists, else the stored text;
  // writing always updates the stored text, which the dialog starts with.
  std::u16string GetText() const;
  void SetText(const std::u16string& Value);
  const std::u16string& StoredText() const { return text_; }
  void Assign(const TMessengerEdit& Source);

 private:
  std::u16string text_;
};

class TMessengerGauge {
 public:
  explicit TMessengerGauge(TMessenger* Messenger) : messenger_(Messenger) {}
  QColor BackColor{Qt::white};
  QColor ForeColor{Qt::black};
  int32_t Height = 25;
  std::u16string Hint;
  bool Visible = false;
  int32_t MaxValue() const;
  void SetMaxValue(int32_t Value);
  int32_t MinValue() const;
  void SetMinValue(int32_t Value);
  int32_t Progress() const;
  void SetProgress(int32_t Value);
  // What the dialog starts with; writing always updates these too.
  int32_t StoredMaxValue() const { return max_; }
  int32_t StoredMinValue() const { return min_; }
  int32_t StoredProgress() const { return progress_; }
  void Assign(const TMessengerGauge& Source);

 private:
  TBrontProgress* Gauge() const;
  TMessenger* messenger_;
  int32_t max_ = 100, min_ = 0, progress_ = 0;
};

class TMessengerDontShowAgain {
 public:
  explicit TMessengerDontShowAgain(TMessenger* Messenger) : messenger_(Messenger) {}
  std::u16string Caption;
  int32_t Height = 17;
  std::u16string Hint;
  bool Visible = false;
  bool Checked() const;
  void SetChecked(bool Value);
  bool StoredChecked() const { return checked_; }
  void Assign(const TMessengerDontShowAgain& Source);

 private:
  TMessenger* messenger_;
  bool checked_ = false;
};

// The dialog a messenger builds; it exists only while it is shown.
class TMessengerForm : public QDialog {
  Q_OBJECT

 public:
  explicit TMessengerForm(QWidget* Parent = nullptr);

  std::vector<QRadioButton*> Radios;
  QLineEdit* Edit = nullptr;
  TBrontProgress* Gauge = nullptr;
  QLabel* Image = nullptr;
  QLabel* Label = nullptr;
  QCheckBox* Check = nullptr;
  // The placed buttons, each with the template it was made from.
  std::vector<std::pair<QPushButton*, TMessengerButton*>> Buttons;
  int32_t VisibleButtons = 0;
  QMenu* Popup = nullptr;
  QAction* CopyAction = nullptr;

  // The last checked radio button (-1 when none); writing checks one.
  int32_t ChoiceIndex() const;
  void SetChoiceIndex(int32_t Value);
  // Copies the edit box's selection when it has the focus, else the text.
  void CopyToClipboard();

  std::function<void()> OnShow, OnHide, OnPaint;

 protected:
  void showEvent(QShowEvent* Event) override;
  void hideEvent(QHideEvent* Event) override;
  void paintEvent(QPaintEvent* Event) override;
  void reject() override;
};

class TMessenger : public QObject {
  Q_OBJECT

 public:
  using TMessengerFormEvent = std::function<void(TMessenger* Sender, TMessengerForm* Form)>;
  using TMessengerButtonClick = std::function<void(TMessenger* Messenger, TMessengerButton* Button)>;

  explicit TMessenger(QObject* Owner = nullptr);
  ~TMessenger() override;

  TMessengerBitmapType BitmapType = btNone;
  const QPixmap& Bitmap() const { return bitmap_; }
  void SetBitmap(const QPixmap& Value);
  std::array<std::unique_ptr<TMessengerButton>, 5> Button;
  TMessengerButton& Button1() { return *Button[0]; }
  TMessengerButton& Button2() { return *Button[1]; }
  TMessengerButton& Button3() { return *Button[2]; }
  TMessengerButton& Button4() { return *Button[3]; }
  TMessengerButton& Button5() { return *Button[4]; }
  TMessengerButtonLayout ButtonLayout{this};
  std::u16string Caption;
  int32_t ChoiceIndex() const { return choice_index_; }
  void SetChoiceIndex(int32_t Value);
  std::vector<std::u16string> Choices;
  QColor Color;
  Qt::CursorShape Cursor = Qt::ArrowCursor;
  TMessengerDontShowAgain DontShowAgain{this};
  TMessengerEdit Edit{this};
  const QFont& Font() const { return font_; }
  void SetFont(const QFont& Value);
  TMessengerGauge Gauge{this};
  int32_t HelpContext = 0;
  std::vector<std::u16string> Lines;
  bool ShowHint = false;
  int32_t Spacing = 12;
  int32_t Left = -1, Top = -1;
  int32_t Tag = 0;
  TMessengerButtonClick OnButtonClick;
  TMessengerFormEvent OnHide, OnPaint, OnShow;

  TMessengerForm* Form() const { return form_; }

  void Assign(const TMessenger& Source);
  int32_t Execute();
  int32_t Execute(const std::u16string& Text);
  void Show();
  std::u16string GetLinesText() const;
  void SetLinesText(const std::u16string& Value);

 protected:
  virtual void CreateForm();
  virtual void SetupForm();
  virtual void DoShow() {}
  virtual void DoHide() {}
  virtual void DoButtonClick(QPushButton*, TMessengerButton*) {}

 public:
  // A click of one of the dialog's buttons; any other sender raises.
  void ButtonClick(QObject* Sender);

 private:

  QPixmap bitmap_;
  QFont font_;
  int32_t choice_index_ = 0;
  TMessengerForm* form_ = nullptr;
};

}  // namespace vtq
