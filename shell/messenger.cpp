/*
 * Builds a message box from settings that outlive it. TMessenger holds the text, picture, buttons
 * and optional parts; Execute and Show create the form if there is none, and SetupForm turns the
 * settings into widgets. While a form exists, the sub-objects for the edit box, gauge and tick
 * read the live widgets and write both these and their stored values. A click runs through
 * ButtonClick, which calls the handlers and then closes the form with the button's result. Execute
 * copies the user's input back only after an accepting answer, then deletes the form.
 */
#include "shell/messenger.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <algorithm>

#include "shell/bront_progress.h"
#include "shell/messages.h"

namespace vtq {

// Returns a reference to the one shared function, so assigning to it changes where every messenger
// gets its screen measures. The default asks Qt at each call; without a primary screen the struct
// keeps its initial values.
std::function<TMessengerScreen()>& MessengerScreen() {
  static std::function<TMessengerScreen()> screen = [] {
    TMessengerScreen s;
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
      s.Width = primary->geometry().width();
      s.Height = primary->geometry().height();
      s.PixelsPerInch = static_cast<int>(primary->logicalDotsPerInch());
    }
    return s;
  };
  return screen;
}

// --- Sub-objects ---

void TMessengerButton::Assign(const TMessengerButton& Source) {
  Kind = Source.Kind;
  // These four are copied for a custom button only; for the other kinds this method leaves them
  // alone.
  if (Kind == bkCustom) {
    Cancel = Source.Cancel;
    Default = Source.Default;
    Glyph = Source.Glyph;
    NumGlyphs = Source.NumGlyphs;
  }
  Caption = Source.Caption;
  Enabled = Source.Enabled;
  Hint = Source.Hint;
  ModalResult = Source.ModalResult;
  Visible = Source.Visible;
}

TMessengerFontOwner::TMessengerFontOwner(TMessenger* Messenger) : messenger_(Messenger) {
  font_.setPointSize(10);
}

// Setting a font of its own ends the link to the messenger's font.
void TMessengerFontOwner::SetFont(const QFont& Value) {
  font_ = Value;
  parent_font_ = false;
}

// Turning the link on takes the messenger's font at once; turning it off keeps the current font.
void TMessengerFontOwner::SetParentFont(bool Value) {
  parent_font_ = Value;
  if (Value) font_ = messenger_->Font();
}

// TMessenger::SetFont calls this on its sub-objects; one with its own font ignores it.
void TMessengerFontOwner::ParentFontChanged(const QFont& Value) {
  if (parent_font_) font_ = Value;
}

void TMessengerButtonLayout::Assign(const TMessengerButtonLayout& Source) {
  Cursor = Source.Cursor;
  // The font has to be copied before SetParentFont. If the source follows its parent, that call
  // replaces the copy with the font of this object's own messenger.
  font_ = Source.font_;
  Layout = Source.Layout;
  Margin = Source.Margin;
  SetParentFont(Source.parent_font_);
  Spacing = Source.Spacing;
  Height = Source.Height;
  Width = Source.Width;
}

// While a form exists its box holds the current text, including what the user has typed; the
// stored text may be older.
std::u16string TMessengerEdit::GetText() const {
  if (TMessengerForm* form = messenger_->Form()) return form->Edit->text().toStdU16String();
  return text_;
}

void TMessengerEdit::SetText(const std::u16string& Value) {
  if (TMessengerForm* form = messenger_->Form()) form->Edit->setText(QString::fromStdU16String(Value));
  // Stored even while a form exists, because SetupForm fills the box of a new form from here.
  text_ = Value;
}

void TMessengerEdit::Assign(const TMessengerEdit& Source) {
  CharCase = Source.CharCase;
  font_ = Source.font_;
  Hint = Source.Hint;
  MaxLength = Source.MaxLength;
  PasswordChar = Source.PasswordChar;
  SetParentFont(Source.parent_font_);
  // Reading through GetText also picks up what has been typed into the source's open box.
  SetText(Source.GetText());
  Visible = Source.Visible;
}

// Null while the messenger has no form; the getters and setters below then work on the stored
// values alone.
TBrontProgress* TMessengerGauge::Gauge() const {
  TMessengerForm* form = messenger_->Form();
  return form ? form->Gauge : nullptr;
}

int32_t TMessengerGauge::MaxValue() const { return Gauge() ? Gauge()->MaxValue() : max_; }
int32_t TMessengerGauge::MinValue() const { return Gauge() ? Gauge()->MinValue() : min_; }
int32_t TMessengerGauge::Progress() const { return Gauge() ? Gauge()->Progress() : progress_; }

void TMessengerGauge::SetMaxValue(int32_t Value) {
  max_ = Value;
  if (TBrontProgress* g = Gauge()) g->SetMaxValue(Value);
}

void TMessengerGauge::SetMinValue(int32_t Value) {
  min_ = Value;
  if (TBrontProgress* g = Gauge()) g->SetMinValue(Value);
}

void TMessengerGauge::SetProgress(int32_t Value) {
  progress_ = Value;
  if (TBrontProgress* g = Gauge()) g->SetProgress(Value);
}

void TMessengerGauge::Assign(const TMessengerGauge& Source) {
  BackColor = Source.BackColor;
  ForeColor = Source.ForeColor;
  Height = Source.Height;
  Hint = Source.Hint;
  // The getters give the live values of a gauge on display, so the copy starts from what the
  // source shows now.
  SetMaxValue(Source.MaxValue());
  SetMinValue(Source.MinValue());
  SetProgress(Source.Progress());
  Visible = Source.Visible;
}

bool TMessengerDontShowAgain::Checked() const {
  if (TMessengerForm* form = messenger_->Form()) return form->Check->isChecked();
  return checked_;
}

// Writes the stored state as well, so it survives the form.
void TMessengerDontShowAgain::SetChecked(bool Value) {
  if (TMessengerForm* form = messenger_->Form()) form->Check->setChecked(Value);
  checked_ = Value;
}

void TMessengerDontShowAgain::Assign(const TMessengerDontShowAgain& Source) {
  Caption = Source.Caption;
  SetChecked(Source.Checked());
  Height = Source.Height;
  Hint = Source.Hint;
  Visible = Source.Visible;
}

// --- The form ---

TMessengerForm::TMessengerForm(QWidget* Parent) : QDialog(Parent) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
  Edit = new QLineEdit(this);
  Gauge = new TBrontProgress(this);
  Image = new QLabel(this);
  Label = new QLabel(this);
  Label->setWordWrap(true);
  Label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Check = new QCheckBox(this);
  // The optional widgets exist for the form's whole life and start hidden; SetupForm shows those
  // the settings ask for.
  Edit->hide();
  Gauge->hide();
  Image->hide();
  Check->hide();
  Popup = new QMenu(this);
  CopyAction = Popup->addAction(QString::fromStdU16String(kMessengerCopy));
  CopyAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  CopyAction->setShortcutContext(Qt::WindowShortcut);
  // Adding the action to the form itself lets its shortcut work while the popup menu is closed.
  addAction(CopyAction);
  connect(CopyAction, &QAction::triggered, this, [this] { CopyToClipboard(); });
  // Qt sends this signal only under the CustomContextMenu policy, which SetupForm sets when there
  // is no edit box.
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { Popup->popup(mapToGlobal(pos)); });
}

// Counts down with an unsigned index, testing before the decrement, so an empty list ends at once.
// The result is -1 when no choice is marked.
int32_t TMessengerForm::ChoiceIndex() const {
  for (size_t i = Radios.size(); i-- > 0;)
    if (Radios[i]->isChecked()) return static_cast<int32_t>(i);
  return -1;
}

void TMessengerForm::SetChoiceIndex(int32_t Value) {
  // Without radio buttons every value is out of range and throws.
  if (Value < 0 || static_cast<size_t>(Value) >= Radios.size()) throw EMessenger(kMessengerChoiceIndex);
  Radios[static_cast<size_t>(Value)]->setChecked(true);
}

void TMessengerForm::CopyToClipboard() {
  // With the focus in the edit box its selection is copied; in all other cases the whole message
  // is.
  if (Edit->isVisible() && focusWidget() == Edit) {
    QApplication::clipboard()->setText(Edit->selectedText());
    return;
  }
  QApplication::clipboard()->setText(Label->text());
}

// The base class handles the event before the hook runs. SetupForm hides and reshows a visible
// form, so a new layout triggers the hide and show hooks as well.
void TMessengerForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  if (OnShow) OnShow();
}

void TMessengerForm::hideEvent(QHideEvent* Event) {
  QDialog::hideEvent(Event);
  if (OnHide) OnHide();
}

void TMessengerForm::paintEvent(QPaintEvent* Event) {
  QDialog::paintEvent(Event);
  if (OnPaint) OnPaint();
}

void TMessengerForm::reject() {
  // Escape and the close box answer like the cancel button, if there is one.
  for (auto& [button, source] : Buttons)
    if (source->Cancel) {
      // Clicking takes the usual way through ButtonClick, so the handlers run and the button's own
      // result is used. The first cancel button in the row wins; click() does nothing on a
      // disabled one, and the dialog then stays open.
      button->click();
      return;
    }
  done(mrCancel);
}

// --- The messenger ---

TMessenger::TMessenger(QObject* Owner) : QObject(Owner) {
  font_.setPointSize(10);
  // Every slot gets an object, so the other methods use them without a null check. Visible decides
  // which ones appear.
  for (auto& b : Button) b = std::make_unique<TMessengerButton>();
  Button[0]->Caption = kMessengerOK;
  Button[0]->Visible = true;
}

// The form is created without a parent, so the messenger has to delete it; with no form the
// pointer is null and delete does nothing.
TMessenger::~TMessenger() { delete form_; }

// Keeps BitmapType in step with the picture: a null pixmap means none, anything else a custom one.
void TMessenger::SetBitmap(const QPixmap& Value) {
  if (Value.isNull()) {
    bitmap_ = QPixmap();
    BitmapType = btNone;
  } else {
    bitmap_ = Value;
    BitmapType = btCustom;
  }
}

// Without a form the value is stored unchecked; its range is tested when SetupForm hands it to the
// radio buttons.
void TMessenger::SetChoiceIndex(int32_t Value) {
  choice_index_ = Value;
  if (form_) form_->SetChoiceIndex(Value);
}

void TMessenger::SetFont(const QFont& Value) {
  font_ = Value;
  ButtonLayout.ParentFontChanged(Value);
  Edit.ParentFontChanged(Value);
}

// An open form is not laid out again here. Edit text, gauge values and the tick reach it through
// their setters, while the other settings show at the next SetupForm.
void TMessenger::Assign(const TMessenger& Source) {
  BitmapType = Source.BitmapType;
  bitmap_ = Source.BitmapType == btCustom ? Source.bitmap_ : QPixmap();
  // The values are copied into the existing button objects, because an open form's Buttons list
  // points at them.
  for (size_t i = 0; i < Button.size(); ++i) Button[i]->Assign(*Source.Button[i]);
  // Has to come before the two sub-objects that may follow this font, so that they take over the
  // source's font and not the old one.
  SetFont(Source.font_);
  ButtonLayout.Assign(Source.ButtonLayout);
  Caption = Source.Caption;
  Choices = Source.Choices;
  choice_index_ = Source.choice_index_;
  Color = Source.Color;
  Cursor = Source.Cursor;
  DontShowAgain.Assign(Source.DontShowAgain);
  Edit.Assign(Source.Edit);
  Gauge.Assign(Source.Gauge);
  HelpContext = Source.HelpContext;
  Lines = Source.Lines;
  ShowHint = Source.ShowHint;
  Spacing = Source.Spacing;
  Left = Source.Left;
  Top = Source.Top;
  Tag = Source.Tag;
  OnButtonClick = Source.OnButtonClick;
  OnHide = Source.OnHide;
  OnPaint = Source.OnPaint;
  OnShow = Source.OnShow;
}

std::u16string TMessenger::GetLinesText() const {
  std::u16string text;
  for (size_t i = 0; i < Lines.size(); ++i) {
    if (i) text += u"\r\n";
    text += Lines[i];
  }
  return text;
}

// Splits at CR, LF or the pair CR LF. "a\r\n\r\nb" gives "a", an empty line and "b"; a break at
// the very end adds no empty line.
void TMessenger::SetLinesText(const std::u16string& Value) {
  Lines.clear();
  size_t start = 0;
  while (start < Value.size()) {
    size_t end = Value.find_first_of(u"\r\n", start);
    if (end == std::u16string::npos) end = Value.size();
    Lines.push_back(Value.substr(start, end - start));
    // Steps over the LF of a pair, which would otherwise count as a second line break.
    if (end < Value.size() && Value[end] == u'\r' && end + 1 < Value.size() && Value[end + 1] == u'\n') ++end;
    start = end + 1;
  }
}

// The hooks capture this messenger, which owns the form and deletes it, so they never outlive what
// they use. The messenger's own DoShow and DoHide run before the assigned handlers.
void TMessenger::CreateForm() {
  form_ = new TMessengerForm();
  form_->OnShow = [this] {
    DoShow();
    if (OnShow) OnShow(this, form_);
  };
  form_->OnHide = [this] {
    DoHide();
    if (OnHide) OnHide(this, form_);
  };
  form_->OnPaint = [this] {
    if (OnPaint) OnPaint(this, form_);
  };
}

namespace {

QString Q(const std::u16string& s) { return QString::fromStdU16String(s); }

// Asked for buttons that have a kind but no glyph. Kinds without a counterpart get SP_CustomBase,
// which is not one of Qt's built-in icons.
QStyle::StandardPixmap KindIcon(TBitBtnKind Kind) {
  switch (Kind) {
    case bkOK: return QStyle::SP_DialogOkButton;
    case bkCancel: return QStyle::SP_DialogCancelButton;
    case bkHelp: return QStyle::SP_DialogHelpButton;
    case bkYes: return QStyle::SP_DialogYesButton;
    case bkNo: return QStyle::SP_DialogNoButton;
    case bkClose: return QStyle::SP_DialogCloseButton;
    case bkAbort: return QStyle::SP_DialogAbortButton;
    case bkRetry: return QStyle::SP_DialogRetryButton;
    case bkIgnore: return QStyle::SP_DialogIgnoreButton;
    case bkAll: return QStyle::SP_DialogYesToAllButton;
    default: return QStyle::SP_CustomBase;
  }
}

}  // namespace

// Kept whole: the numbered steps lay the form out from top to bottom on one
// running position and width; each step reads what the steps before placed.
void TMessenger::SetupForm() {
  TMessengerForm& f = *form_;
  const TMessengerScreen screen = MessengerScreen()();
  const bool hiDpi = screen.PixelsPerInch > 96;
  // At 144 dots per inch a length of 8 becomes 12; at 96 or fewer it stays 8.
  auto scaled = [&](int v) { return hiDpi ? v * screen.PixelsPerInch / 96 : v; };
  auto scaledFont = [&](QFont font) {
    // Only fonts sized in pixels are scaled here. For a font sized in points pixelSize() is -1,
    // and Qt applies the resolution itself.
    if (hiDpi && font.pixelSize() > 0) font.setPixelSize(scaled(font.pixelSize()));
    return font;
  };
  // Serves as both the outer margin and the gap between parts.
  const int m = scaled(Spacing);

  // 1. Lay out hidden.
  const bool wasVisible = f.isVisible();
  // Remembered in wasVisible, so that the end of the method can show the form again.
  if (wasVisible) f.hide();

  // 2. The picture.
  int x = m;
  if (BitmapType == btNone) {
    f.Image->hide();
  } else {
    QPixmap picture;
    if (BitmapType == btCustom) {
      picture = bitmap_;
    } else {
      const QStyle::StandardPixmap icon = BitmapType == btConfirmation ? QStyle::SP_MessageBoxQuestion
                                          : BitmapType == btError      ? QStyle::SP_MessageBoxCritical
                                          : BitmapType == btInformation ? QStyle::SP_MessageBoxInformation
                                                                        : QStyle::SP_MessageBoxWarning;
      const int size = f.style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, &f);
      picture = f.style()->standardIcon(icon, nullptr, &f).pixmap(size, size);
    }
    f.Image->setPixmap(picture);
    f.Image->resize(picture.size());
    // Only the horizontal place is known yet; the vertical one follows once the text's height is
    // measured.
    f.Image->move(m, f.Image->y());
    f.Image->show();
    // From here x is the left edge of the text: one margin without a picture, otherwise the
    // picture with a margin on either side.
    x = 2 * m + picture.width();
  }
  const bool picture = BitmapType != btNone;
  const int pictureHeight = picture ? f.Image->height() : 0;

  // 3.-6. Font, text width and the widest the dialog may get.
  const QFont font = scaledFont(font_);
  f.setFont(font);
  const QFontMetrics fm(font);
  int tw = 0;
  for (const auto& line : Lines) tw = std::max(tw, fm.horizontalAdvance(Q(line)));
  // The smaller of 60 % of the screen's width and 80 % of its height: 864 on a 1920 by 1080
  // screen. Longer lines wrap. The limit holds for the text only; the parts below may still widen
  // the dialog.
  const int largest = std::min(6 * screen.Width, 8 * screen.Height) / 10;
  int w = std::min(tw + x + m, largest);

  // 7. The button row.
  int k = 0;
  for (const auto& b : Button) k += b->Visible ? 1 : 0;
  const int bw = scaled(ButtonLayout.Width);
  // Three buttons of width 75 with gaps of 8 need 241. Without buttons the result is negative,
  // hence the test before it is used.
  const int row = k * bw + (k - 1) * m;
  if (k >= 1) w = std::max(w, row + 2 * m);

  // 8. Choices.
  const QFontMetrics radioMetrics(font);
  // Two of the four margins are the dialog's own; the other two leave room for the radio button's
  // mark.
  for (const auto& c : Choices) w = std::max(w, 4 * m + radioMetrics.horizontalAdvance(Q(c)));

  // 9.-10. The text beside the picture.
  int h;
  if (Lines.empty()) {
    f.Label->clear();
    f.Label->hide();
    h = pictureHeight;
  } else {
    f.Label->setFont(font);
    // Blank lines and spaces at both ends are dropped, so they don't add to the height.
    f.Label->setText(Q(GetLinesText()).trimmed());
    const int labelWidth = w - x - m;
    const int labelHeight = f.Label->heightForWidth(labelWidth) > 0 ? f.Label->heightForWidth(labelWidth)
                                                                     : f.Label->sizeHint().height();
    // Until the button row, h is the height of the content without the top margin, which is why
    // the next parts are placed at h + 2 * m.
    h = std::max(labelHeight, pictureHeight);
    // The lower of text and picture is centred on the other. A label of 20 beside a picture of 32
    // with a margin of 8 starts at 14, the picture at 8.
    f.Label->setGeometry(x, (h - labelHeight) / 2 + m, labelWidth, labelHeight);
    f.Label->show();
  }
  if (picture) f.Image->move(m, (h - pictureHeight) / 2 + m);

  // 11. The gauge.
  if (Gauge.Visible) {
    const int gh = scaled(Gauge.Height);
    // Keeps the gauge at least four times as wide as it is high.
    w = std::max(w, 4 * gh + 2 * m);
    f.Gauge->setGeometry(m, h + 2 * m, w - 2 * m, gh);
    f.Gauge->ColorBack = Gauge.BackColor;
    f.Gauge->ColorFront = Gauge.ForeColor;
    f.Gauge->setToolTip(Q(Gauge.Hint));
    // The stored values are needed here: the plain getters would read the form's gauge, which in a
    // new form has not been set yet.
    f.Gauge->SetMaxValue(Gauge.StoredMaxValue());
    f.Gauge->SetMinValue(Gauge.StoredMinValue());
    f.Gauge->SetProgress(Gauge.StoredProgress());
    f.Gauge->show();
    h += m + gh;
  } else {
    f.Gauge->hide();
  }

  // 12. The edit box.
  if (Edit.Visible) {
    QFont editFont = scaledFont(Edit.Font());
    f.Edit->setFont(editFont);
    // Measured after the font is set, since the box's height depends on it.
    const int eh = f.Edit->sizeHint().height();
    f.Edit->setGeometry(m, h + 2 * m, w - 2 * m, eh);
    f.Edit->setToolTip(Q(Edit.Hint));
    // 32767 is QLineEdit's own default, so zero or less means no special limit.
    f.Edit->setMaxLength(Edit.MaxLength > 0 ? Edit.MaxLength : 32767);
    f.Edit->setEchoMode(Edit.PasswordChar ? QLineEdit::Password : QLineEdit::Normal);
    // A form laid out again would otherwise collect one more case handler each time, or keep one
    // that no longer applies.
    QObject::disconnect(f.Edit, &QLineEdit::textEdited, nullptr, nullptr);
    if (Edit.CharCase != ecNormal) {
      const bool upper = Edit.CharCase == ecUpperCase;
      QLineEdit* edit = f.Edit;
      QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, upper](const QString& text) {
        // setText moves the cursor to the end, so its place is saved and put back; without that,
        // typing in the middle of the text would jump. setText does not emit textEdited, so the
        // handler does not call itself.
        const int pos = edit->cursorPosition();
        edit->setText(upper ? text.toUpper() : text.toLower());
        edit->setCursorPosition(pos);
      });
    }
    // A box laid out again keeps what was typed into it.
    if (!wasVisible) f.Edit->setText(Q(Edit.StoredText()));
    f.Edit->show();
    h += m + eh;
    // With an edit box the form shows no copy menu of its own.
    f.setContextMenuPolicy(Qt::NoContextMenu);
  } else {
    f.Edit->hide();
    f.setContextMenuPolicy(Qt::CustomContextMenu);
  }

  // 13. Choices.
  if (!Choices.empty()) {
    for (size_t i = 0; i < Choices.size(); ++i) {
      // Radio buttons from an earlier layout are reused; only missing ones are created, and
      // surplus ones are deleted below.
      if (i == f.Radios.size()) f.Radios.push_back(new QRadioButton(&f));
      QRadioButton* radio = f.Radios[i];
      radio->setText(Q(Choices[i]));
      const int rh = radio->sizeHint().height();
      radio->setGeometry(m, h + 2 * m, w - 2 * m, rh);
      radio->show();
      h += rh;
    }
    h += m;
    while (f.Radios.size() > Choices.size()) {
      delete f.Radios.back();
      f.Radios.pop_back();
    }
    // Comes after the radio buttons exist, as it checks the index against them. With choices
    // present, choice_index_ must name one of them or this throws.
    f.SetChoiceIndex(choice_index_);
  } else {
    for (QRadioButton* radio : f.Radios) delete radio;
    f.Radios.clear();
  }

  // 14.-15. The buttons.
  h += 2 * m;
  // h now includes the top margin and is a real position in the form. The buttons are made anew at
  // each layout, so the old widgets and their pairs go first.
  for (auto& [button, source] : f.Buttons) delete button;
  f.Buttons.clear();
  const QFont buttonFont = scaledFont(ButtonLayout.Font());
  int j = 0;
  for (auto& source : Button) {
    if (!source->Visible) continue;
    auto* b = new QPushButton(&f);
    // Centres the row: with a width of 400, a row of 241, buttons of 75 and gaps of 8, they start
    // at 79, 162 and 245.
    b->setGeometry((w - row) / 2 + j * (bw + m), h, bw, scaled(ButtonLayout.Height));
    b->setText(Q(source->Caption));
    b->setEnabled(source->Enabled);
    b->setToolTip(Q(source->Hint));
    // Inside a QDialog push buttons are auto-default at first, and a focused one would then take
    // Enter from the button marked as default.
    b->setAutoDefault(false);
    b->setDefault(source->Default);
    b->setFont(buttonFont);
    b->setCursor(ButtonLayout.Cursor);
    if (!source->Glyph.isNull()) {
      QPixmap glyph = source->Glyph;
      // A glyph may be a strip of equal pictures side by side; only the leftmost is used, such as
      // the left 16 by 16 of a 32 by 16 strip.
      if (source->NumGlyphs > 1) glyph = glyph.copy(0, 0, glyph.width() / source->NumGlyphs, glyph.height());
      b->setIcon(glyph);
    } else if (source->Kind != bkCustom) {
      b->setIcon(f.style()->standardIcon(KindIcon(source->Kind), nullptr, b));
    }
    b->show();
    QObject::connect(b, &QPushButton::clicked, this, [this, b] { ButtonClick(b); });
    // Pairs the widget with its settings, so that ButtonClick and reject find one from the other.
    // The messenger keeps ownership of the settings.
    f.Buttons.emplace_back(b, source.get());
    ++j;
  }
  if (k >= 1) h += scaled(ButtonLayout.Height) + m;

  // 16. The tick.
  if (DontShowAgain.Visible) {
    f.Check->setGeometry(2, h, w, DontShowAgain.Height);
    f.Check->setText(Q(DontShowAgain.Caption));
    f.Check->setToolTip(Q(DontShowAgain.Hint));
    f.Check->setChecked(DontShowAgain.StoredChecked());
    f.Check->show();
    h += DontShowAgain.Height;
  } else {
    f.Check->hide();
  }

  // 17. Focus.
  if (Edit.Visible) {
    // With everything selected, the first key typed replaces the suggested text.
    f.Edit->setFocus();
    f.Edit->selectAll();
  } else {
    // Searches from the right, so the last enabled default button gets the focus if several are
    // marked.
    for (auto it = f.Buttons.rbegin(); it != f.Buttons.rend(); ++it)
      if (it->second->Default && it->second->Enabled) {
        it->first->setFocus();
        break;
      }
  }

  // 18.-20. Size, place and the rest.
  f.VisibleButtons = k;
  f.setFixedSize(w, h);
  // A negative Left or Top means centred in that direction: a width of 400 on a screen of 1920
  // gives 760.
  f.move(Left < 0 ? (screen.Width - w) / 2 : Left, Top < 0 ? (screen.Height - h) / 2 : Top);
  f.setWindowTitle(Q(Caption));
  // An invalid colour leaves the form's palette as it is.
  if (Color.isValid()) {
    QPalette palette = f.palette();
    palette.setColor(QPalette::Window, Color);
    f.setPalette(palette);
    f.setAutoFillBackground(true);
  }
  f.setCursor(Cursor);
  f.setProperty("HelpContext", HelpContext);
  f.setAttribute(Qt::WA_AlwaysShowToolTips, ShowHint);

  // 21.
  if (wasVisible) {
    // Only a form that was visible before is shown here; for the others Execute or Show does it.
    f.show();
    f.repaint();
  }
}

void TMessenger::ButtonClick(QObject* Sender) {
  if (!form_) throw EMessenger(kMessengerUnknownButton);
  auto it = std::find_if(form_->Buttons.begin(), form_->Buttons.end(),
                         [Sender](const auto& pair) { return pair.first == Sender; });
  // A sender that is not in the current button row is an error, not a click to be ignored.
  if (it == form_->Buttons.end()) throw EMessenger(kMessengerUnknownButton);
  QPushButton* button = it->first;
  TMessengerButton* source = it->second;
  DoButtonClick(button, source);
  if (OnButtonClick) OnButtonClick(this, source);
  // The result is read after the handlers, so they can still change it; mrNone keeps the dialog
  // open. form_ is tested again because a handler may have ended the form, whereas source belongs
  // to the messenger and remains valid.
  if (source->ModalResult != mrNone && form_) form_->done(source->ModalResult);
}

int32_t TMessenger::Execute() {
  if (!form_) CreateForm();
  SetupForm();
  const int32_t result = form_->exec();
  // After any other answer, such as No or Cancel, the typed text, the choice and the tick are
  // dropped and the stored values stay.
  if (result == mrOk || result == mrRetry || result == mrYes || result == mrAll) {
    if (Edit.Visible) Edit.SetText(form_->Edit->text().toStdU16String());
    if (!Choices.empty()) choice_index_ = form_->ChoiceIndex();
    if (DontShowAgain.Visible) DontShowAgain.SetChecked(form_->Check->isChecked());
  }
  TMessengerForm* form = form_;
  // Cleared before the deletion, so code that runs during it finds no form and falls back to the
  // stored values.
  form_ = nullptr;
  delete form;
  return result;
}

int32_t TMessenger::Execute(const std::u16string& Text) {
  // Replaces Lines for good; later calls without a text show this one again.
  SetLinesText(Text);
  return Execute();
}

// Returns at once without waiting for an answer. The form stays in form_ even after it is closed,
// and is reused by the next Show or Execute.
void TMessenger::Show() {
  if (!form_) CreateForm();
  SetupForm();
  form_->show();
  // Paints at once, so the message appears even if the caller goes on working without returning to
  // the event loop.
  form_->repaint();
}

}  // namespace vtq
