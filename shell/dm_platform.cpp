/*
 * Sets up the program's shared message boxes in one constructor. Each box gets its font, caption,
 * picture, buttons, text lines and help context from one call of Setup, and a few need an extra
 * step after it. The header's member initialisers have built the boxes before this body runs. The
 * application object must exist by then, since the glyphs come from its style.
 */
#include "shell/dm_platform.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include "shell/messages.h"

namespace vtq {
namespace {

// One button as Setup copies it into a box. The three flags come last, so kOK below is a default
// button and kCancel a cancel button.
struct TButtonSpec {
  const char16_t* Caption;
  TBitBtnKind Kind;
  int32_t ModalResult;
  bool Default;
  bool Cancel;
  bool TwoStateGlyph;
};

// A two-state glyph: the picture and its greyed form side by side.
QPixmap TwoStateGlyph(QStyle::StandardPixmap Icon) {
  const QIcon icon = QApplication::style()->standardIcon(Icon);
  const QPixmap normal = icon.pixmap(16, 16);
  const QPixmap disabled = icon.pixmap(16, 16, QIcon::Disabled);
  // The normal picture fills x 0 to 15 and the greyed one 16 to 31, which is why Setup sets
  // NumGlyphs to 2.
  QPixmap both(32, 16);
  both.fill(Qt::transparent);
  QPainter p(&both);
  p.drawPixmap(0, 0, normal);
  p.drawPixmap(16, 0, disabled);
  return both;
}

void Setup(TMessenger& Box, const char16_t* Caption, TMessengerBitmapType Picture,
           std::initializer_list<TButtonSpec> Buttons, bool EditBox, std::initializer_list<const char16_t*> Lines,
           int32_t HelpContext, int32_t ButtonWidth = 100) {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(13);
  Box.SetFont(font);
  Box.Caption = Caption;
  Box.BitmapType = Picture;
  size_t i = 0;
  // Buttons fill the slots from index 0 in list order, and later slots stay untouched. The index
  // is not checked, so a list must not be longer than Box.Button.
  for (const TButtonSpec& spec : Buttons) {
    TMessengerButton& b = *Box.Button[i++];
    b.Kind = spec.Kind;
    b.Caption = spec.Caption;
    b.ModalResult = spec.ModalResult;
    b.Default = spec.Default;
    b.Cancel = spec.Cancel;
    b.Visible = true;
    if (spec.TwoStateGlyph) {
      // The result code picks the picture: mrRetry gets the reload icon, and another code, such as
      // mrCancel in MsgError, the close icon.
      b.Glyph = TwoStateGlyph(spec.ModalResult == mrRetry ? QStyle::SP_BrowserReload : QStyle::SP_DialogCloseButton);
      b.NumGlyphs = 2;
    }
  }
  Box.ButtonLayout.Width = ButtonWidth;
  Box.Edit.Visible = EditBox;
  // Lines are appended, so a second Setup of the same box would add to its text.
  for (const char16_t* line : Lines) Box.Lines.emplace_back(line);
  Box.HelpContext = HelpContext;
}

const TButtonSpec kOK{kBtnOK, bkOK, mrOk, true, false, false};
const TButtonSpec kCancel{kBtnCancel, bkCancel, mrCancel, false, true, false};
const TButtonSpec kHelp{kBtnHelp, bkHelp, mrNone, false, false, false};

}  // namespace

TDMPlatform::TDMPlatform(QObject* Owner) : QObject(Owner) {
  Setup(MsgCreateInsertLiteral, kCapInsertLiteral, btInformation, {kOK, kCancel, kHelp}, true, {kTxtInsertLiteral},
        1110);
  Setup(MsgReopen, kCapReopen, btError,
        {kCancel, {kBtnRetry, bkCustom, mrRetry, true, false, true}}, false, {}, 0);
  // The only button is both default and cancel, and gives mrCancel.
  Setup(MsgError, kCapOops, btError, {{kBtnDisappointed, bkCustom, mrCancel, true, true, true}}, false, {}, 0);
  Setup(MsgAlert, kCapOops, btInformation, {{kBtnOK, bkOK, mrOk, true, false, false}}, false, {}, 0);
  Setup(MsgCreateFormat, kCapFormatTree, btNone, {kOK, kCancel, kHelp}, true, {kTxtTreeTitle}, 2100);
  // The choices take their positions from this order, so a new one in the middle shifts those
  // after it.
  for (const char16_t* choice : {kFormatPlainText, kFormatMarkdownLinks, kFormatMarkdown, kFormatHtmlLinks, kFormatHtml})
    MsgCreateFormat.Choices.emplace_back(choice);
  // Three different results tell saving, not saving and staying open apart. The buttons are 130
  // wide instead of the default 100.
  Setup(MsgCanClose, kCapCanClose, btConfirmation,
        {{kBtnYesSave, bkCustom, mrYes, true, false, false},
         {kBtnNoDontSave, bkCustom, mrNo, false, false, false},
         kCancel},
        false, {kTxtCanClose1, kTxtCanClose2}, 0, 130);
  MsgCanClose.Spacing = 16;
  Setup(MsgCreateInsertNamed, kCapInsertNamed, btNone, {kOK, kCancel, kHelp}, true, {kTxtInsertNamed}, 1160);
  Setup(MsgTestURL, kCapTestURL, btNone, {kOK, kCancel, {kBtnProxySettings, bkCustom, mrIgnore, false, false, false}},
        true, {kTxtTestURL}, 0, 120);
  Setup(MsgCreateReplaceLiteral, kCapReplaceLiteral, btInformation, {kOK, kCancel, kHelp}, true,
        {kTxtReplaceLiteral}, 1410);
  Setup(MsgCreateInsertComment, kCapInsertComment, btNone, {kOK, kCancel, kHelp}, true, {kTxtInsertComment}, 1170);
  Setup(MsgEditNumbered, kCapEditNumbered, btNone, {kOK, kCancel, kHelp}, true,
        {kTxtEditNumbered1, kTxtEditNumbered2, kTxtEditNumbered3}, 1160);
  Setup(MsgCreatePrint, kCapPrintTree, btNone, {kOK, kCancel, kHelp}, true, {kTxtTreeTitle}, 2100);
}

}  // namespace vtq
