/*
 * Checks the message boxes from their settings down to their pixels and back. A test fills a
 * TMessenger, then either calls Show and measures the widgets of the resulting TMessengerForm, or
 * calls Execute, which blocks until a click or key queued with Later ends the dialog. Settings
 * travel from messenger to form on showing, and the user's answers travel back for some results
 * only. Expected coordinates rest on the fixture's 1000 x 800 screen at 96 pixels per inch, unless
 * a test installs another. The shared boxes of TDMPlatform are compared with a table of expected
 * settings.
 */
#include "shell/messenger.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "shell/bront_progress.h"
#include "shell/dm_platform.h"
#include "shell/messages.h"
#include "platform/utf.h"
#include "shell_test.h"
#include "support/tsv.h"

namespace vtq {
namespace {

using shell_test::Later;

class MessengerTest : public ::testing::Test {
 protected:
  // Runs before each test, so a test that replaces MessengerScreen() with other metrics does not
  // change the layout of the next one.
  void SetUp() override { shell_test::UseTestScreen(); }
};

// Left edge and right edge of the placed buttons.
std::pair<int, int> ButtonRow(const TMessengerForm& Form) {
  // QRect::right() is x + width - 1, hence the + 1 for the edge just past the last button. The
  // list must not be empty, as front() and back() need an element.
  return {Form.Buttons.front().first->x(), Form.Buttons.back().first->geometry().right() + 1};
}

TEST_F(MessengerTest, LaysOutTheButtonRowAndTheText) {
  struct Case {
    int buttons;
    int row;      // width of the button row
    int minimum;  // least client width
  } cases[] = {{1, 100, 124}, {2, 212, 236}, {3, 324, 348}, {5, 548, 572}};
  // A row of n buttons is n x 100 wide plus n - 1 gaps of 12, and the client area adds a margin of
  // 12 on both sides. Three buttons: 300 + 24 = 324, and 324 + 24 = 348.
  for (const Case& c : cases) {
    TMessenger m;
    m.Lines = {u"Short"};
    for (int i = 0; i < c.buttons; ++i) {
      m.Button[i]->Visible = true;
      m.Button[i]->Caption = u"B";
    }
    m.Show();
    TMessengerForm& f = *m.Form();
    // Stops here on a wrong count, before ButtonRow reads the first and last entries.
    ASSERT_EQ(f.Buttons.size(), static_cast<size_t>(c.buttons));
    EXPECT_EQ(f.VisibleButtons, c.buttons);
    const auto [left, right] = ButtonRow(f);
    EXPECT_EQ(right - left, c.row) << c.buttons;
    EXPECT_GE(f.width(), c.minimum);
    // The row is centred in whatever width the box took. The integer division matters when the
    // remaining space is odd: the left margin is then the smaller one.
    EXPECT_EQ(left, (f.width() - c.row) / 2);
    for (auto& [button, source] : f.Buttons) EXPECT_EQ(button->size(), QSize(100, 28));
  }
}

TEST_F(MessengerTest, LongLinesWrapAtTheWidestDialog) {
  TMessenger m;
  std::u16string line;
  for (int i = 0; i < 60; ++i) line += u"regular expression ";
  m.Lines = {line};
  m.Show();
  TMessengerForm& f = *m.Form();
  EXPECT_EQ(f.width(), 600);  // min(6 x 1000, 8 x 800) / 10
  EXPECT_EQ(f.Label->x(), 12);
  EXPECT_EQ(f.Label->width(), 600 - 24);
  // The text has to cover more than three font lines, which shows that it was wrapped and not cut
  // off at the label's 576 pixels.
  EXPECT_GT(f.Label->height(), 3 * f.Label->fontMetrics().height());
  // 2 x 800 x 8/10 < 6 x 1000 x 1/10: the height decides.
  MessengerScreen() = [] { return TMessengerScreen{2000, 500, 96}; };
  TMessenger wide;
  wide.Lines = {line};
  wide.Show();
  // The same rule with the new metrics: 6 x 2000 / 10 = 1200 and 8 x 500 / 10 = 400, and the
  // smaller one limits the width.
  EXPECT_EQ(wide.Form()->width(), 400);
}

TEST_F(MessengerTest, WithoutButtonsThereIsNoButtonRow) {
  TMessenger m;
  // The first button is visible by default, so a box without buttons has to hide it explicitly.
  m.Button1().Visible = false;
  m.Lines = {u"Working..."};
  m.Show();
  TMessengerForm& f = *m.Form();
  EXPECT_TRUE(f.Buttons.empty());
  const QFontMetrics fm(m.Font());
  // With no row to set a least width, the text alone decides: its advance in the messenger's own
  // font plus 12 on either side. The height likewise has two margins and no space kept for
  // buttons.
  EXPECT_EQ(f.width(), fm.horizontalAdvance("Working...") + 24);
  EXPECT_EQ(f.Label->y(), 12);
  EXPECT_EQ(f.height(), f.Label->height() + 24);
}

TEST_F(MessengerTest, OkCopiesTheAnswersBackAndCancelLeavesThem) {
  struct Case {
    int result;
    bool copied;
  } cases[] = {{mrOk, true}, {mrYes, true}, {mrRetry, true}, {mrAll, true}, {mrCancel, false}, {mrNo, false}};
  for (const Case& c : cases) {
    TMessenger m;
    m.Lines = {u"Name:"};
    m.Edit.Visible = true;
    m.Edit.SetText(u"before");
    m.Choices = {u"one", u"two", u"three"};
    m.SetChoiceIndex(0);
    m.DontShowAgain.Visible = true;
    m.DontShowAgain.Caption = u"Do not ask again";
    m.Button1().ModalResult = c.result;
    // Queued before Execute because Execute does not return until the dialog closes. The form is
    // fetched inside the action, when the dialog exists, and the final click ends the event loop
    // that Execute runs.
    Later([&] {
      TMessengerForm& f = *m.Form();
      EXPECT_EQ(f.Edit->text(), "before");
      // The edit box opens with its whole text selected, so the first key typed replaces it.
      EXPECT_EQ(f.Edit->selectedText(), "before");
      f.Edit->setText("typed");
      f.Radios[2]->setChecked(true);
      f.Check->setChecked(true);
      QTest::mouseClick(f.Buttons[0].first, Qt::LeftButton);
    });
    EXPECT_EQ(m.Execute(), c.result);
    // Execute drops its form before returning, so the answers have to be read from the messenger,
    // as the checks below do.
    EXPECT_EQ(m.Form(), nullptr);
    // Edit text, choice and tick are copied together or not at all. With mrNo, for example, the
    // messenger keeps "before", choice 0 and no tick although the form held "typed", choice 2 and
    // a tick.
    EXPECT_EQ(m.Edit.GetText(), c.copied ? u"typed" : u"before") << c.result;
    EXPECT_EQ(m.ChoiceIndex(), c.copied ? 2 : 0);
    EXPECT_EQ(m.DontShowAgain.Checked(), c.copied);
  }
  // Escape answers like the cancel button.
  TMessenger m;
  m.Edit.Visible = true;
  m.Button2().Visible = true;
  m.Button2().Cancel = true;
  m.Button2().ModalResult = mrAbort;
  Later([&] { QTest::keyClick(m.Form(), Qt::Key_Escape); });
  // The text passed to Execute is split at its line break and replaces Lines. The result is the
  // ModalResult of the button marked Cancel, here mrAbort, and not a fixed mrCancel.
  EXPECT_EQ(m.Execute(u"one\r\ntwo"), mrAbort);
  EXPECT_EQ(m.Lines, (std::vector<std::u16string>{u"one", u"two"}));
}

TEST_F(MessengerTest, CtrlCCopiesTheSelectionOrTheWholeText) {
  TMessenger m;
  m.Lines = {u"  First line", u"second line  "};
  m.Show();
  m.Form()->activateWindow();
  // The shortcut is sent only once the window is active, since key handling depends on activation
  // and focus.
  ASSERT_TRUE(QTest::qWaitForWindowActive(m.Form()));
  QTest::keyClick(m.Form(), Qt::Key_C, Qt::ControlModifier);
  // Lines are joined with \r\n and the blanks at the outer ends of the text are dropped.
  EXPECT_EQ(QApplication::clipboard()->text(), "First line\r\nsecond line");
  EXPECT_EQ(m.Form()->contextMenuPolicy(), Qt::CustomContextMenu);

  TMessenger e;
  e.Lines = {u"Text:"};
  e.Edit.Visible = true;
  e.Edit.SetText(u"abcdef");
  e.Show();
  e.Form()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(e.Form()));
  e.Form()->Edit->setFocus();
  e.Form()->Edit->setSelection(1, 3);
  QTest::keyClick(e.Form()->Edit, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text(), "bcd");
  e.Form()->CopyToClipboard();
  // The direct call also prefers the selection of the edit box. Copying the message would have put
  // "Text:" on the clipboard instead.
  EXPECT_EQ(QApplication::clipboard()->text(), "bcd");
  // A box with an edit field has no context menu of its own, unlike the plain box above.
  EXPECT_EQ(e.Form()->contextMenuPolicy(), Qt::NoContextMenu);
}

TEST_F(MessengerTest, ShowLaysAShownBoxOutAgainInPlace) {
  TMessenger m;
  m.Lines = {u"Searching..."};
  m.Left = 40;
  m.Top = 30;
  m.Show();
  TMessengerForm* form = m.Form();
  const int height = form->height();
  m.Lines.push_back(u"Found 3 files");
  m.Show();
  // A second Show reuses the form, so pointers and references to it stay good, while its size and
  // text follow the changed Lines.
  EXPECT_EQ(m.Form(), form);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->pos(), QPoint(40, 30));
  EXPECT_GT(form->height(), height);
  EXPECT_EQ(form->Label->text(), "Searching...\r\nFound 3 files");
  // Centred when no place is given.
  TMessenger c;
  c.Lines = {u"x"};
  c.Show();
  EXPECT_EQ(c.Form()->x(), (1000 - c.Form()->width()) / 2);
  EXPECT_EQ(c.Form()->y(), (800 - c.Form()->height()) / 2);
}

TEST_F(MessengerTest, ChoiceIndexOutOfRangeRaises) {
  TMessenger m;
  m.Choices = {u"a", u"b"};
  m.SetChoiceIndex(5);  // no dialog yet: only stored
  // An index stored before showing is checked against Choices only when the dialog is built. Index
  // 5 with two choices therefore fails here and not in the setter.
  EXPECT_THROW(m.Show(), EMessenger);
  m.SetChoiceIndex(1);
  m.Show();
  EXPECT_EQ(m.Form()->ChoiceIndex(), 1);
  // With the dialog open, the setter itself checks. For two choices the valid indices are 0 and 1,
  // so these are the values just outside each end.
  for (int bad : {-1, 2}) {
    try {
      m.SetChoiceIndex(bad);
      ADD_FAILURE() << bad;
    } catch (const EMessenger& e) {
      EXPECT_EQ(e.Message(), kMessengerChoiceIndex);
    }
  }
  QPushButton stranger;
  // ButtonClick accepts only buttons that belong to the messenger's form; an unknown sender raises
  // and yields no result.
  EXPECT_THROW(m.ButtonClick(&stranger), EMessenger);
}

TEST_F(MessengerTest, AssignCopiesEverything) {
  TMessenger a;
  a.Caption = u"Title";
  a.Lines = {u"x"};
  a.Spacing = 16;
  a.Tag = 7;
  a.Button2().Visible = true;
  a.Button2().Kind = bkCustom;
  a.Button2().Default = true;
  a.ButtonLayout.Width = 130;
  a.Edit.Visible = true;
  a.Edit.SetText(u"t");
  a.Gauge.SetMaxValue(10);
  a.DontShowAgain.SetChecked(true);
  a.BitmapType = btWarning;
  TMessenger b;
  b.Assign(a);
  EXPECT_EQ(b.Caption, u"Title");
  EXPECT_EQ(b.Spacing, 16);
  EXPECT_EQ(b.Tag, 7);
  EXPECT_TRUE(b.Button2().Default);
  EXPECT_EQ(b.ButtonLayout.Width, 130);
  EXPECT_EQ(b.Edit.GetText(), u"t");
  EXPECT_EQ(b.Gauge.MaxValue(), 10);
  EXPECT_TRUE(b.DontShowAgain.Checked());
  EXPECT_EQ(b.BitmapType, btWarning);
  // A custom picture, and clearing it.
  QPixmap p(8, 8);
  p.fill(Qt::red);
  a.SetBitmap(p);
  EXPECT_EQ(a.BitmapType, btCustom);
  // A null pixmap resets the type to btNone, so the messenger does not stay btCustom without a
  // picture.
  a.SetBitmap(QPixmap());
  EXPECT_EQ(a.BitmapType, btNone);
  // The buttons follow the messenger's font until they get one of their own.
  QFont f("Tahoma");
  f.setPixelSize(20);
  a.SetFont(f);
  EXPECT_EQ(a.ButtonLayout.Font().pixelSize(), 20);
  QFont g = f;
  g.setPixelSize(9);
  // Giving the layout its own font turns ParentFont off. The later SetFont on the messenger then
  // leaves the 9 pixel font alone, whereas it had set 20 before.
  a.ButtonLayout.SetFont(g);
  EXPECT_FALSE(a.ButtonLayout.ParentFont());
  a.SetFont(f);
  EXPECT_EQ(a.ButtonLayout.Font().pixelSize(), 9);
}

// --- The shared message boxes ---

TEST_F(MessengerTest, SharedBoxesCarryTheirSettings) {
  TDMPlatform dm;
  const std::map<std::string, TMessenger*> boxes = {
      {"MsgCreateInsertLiteral", &dm.MsgCreateInsertLiteral}, {"MsgReopen", &dm.MsgReopen},
      {"MsgError", &dm.MsgError}, {"MsgAlert", &dm.MsgAlert}, {"MsgCreateFormat", &dm.MsgCreateFormat},
      {"MsgCanClose", &dm.MsgCanClose}, {"MsgCreateInsertNamed", &dm.MsgCreateInsertNamed},
      {"MsgTestURL", &dm.MsgTestURL}, {"MsgCreateReplaceLiteral", &dm.MsgCreateReplaceLiteral},
      {"MsgCreateInsertComment", &dm.MsgCreateInsertComment}, {"MsgEditNumbered", &dm.MsgEditNumbered},
      {"MsgCreatePrint", &dm.MsgCreatePrint}};
  const std::map<std::string, TMessengerBitmapType> pictures = {
      {"none", btNone}, {"information", btInformation}, {"error", btError}, {"confirmation", btConfirmation}};
  // Columns: box name, caption, picture, buttons, button width, edit box shown or not, lines
  // joined with "|", and help context. A new shared box needs both a row here and an entry in the
  // map above.
  const auto rows = test::ReadTsv("shell/data/platform_boxes.tsv");
  ASSERT_EQ(rows.size(), 12u);
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 8u);
    SCOPED_TRACE(row[0]);
    // Checked first because at() would throw on an unknown name.
    ASSERT_TRUE(boxes.count(row[0]));
    TMessenger& m = *boxes.at(row[0]);
    EXPECT_EQ(Utf16ToUtf8(m.Caption), row[1]);
    EXPECT_EQ(m.BitmapType, pictures.at(row[2]));
    std::string buttons;
    for (auto& b : m.Button) {
      if (!b->Visible) continue;
      if (!buttons.empty()) buttons += ";";
      buttons += Utf16ToUtf8(b->Caption) + ":" + std::to_string(b->ModalResult);
      if (b->Default) buttons += "+default";
      if (b->Cancel) buttons += "+cancel";
      if (b->NumGlyphs == 2) buttons += "+glyph2";
    }
    std::string expected;
    // Turns the cell's "caption:result:flags" items into the form built above.
    // "A:1:glyph2,default" becomes "A:1+default+glyph2", so the flags may stand in any order in
    // the table. An empty cell passes once and leaves expected empty, which matches a box without
    // visible buttons.
    for (size_t start = 0; start <= row[3].size();) {
      size_t end = row[3].find(';', start);
      if (end == std::string::npos) end = row[3].size();
      const std::string item = row[3].substr(start, end - start);
      const size_t c1 = item.find(':'), c2 = item.find(':', c1 + 1);
      // The added commas let each search match a whole flag name, also for the first and last
      // flag.
      const std::string flags = "," + item.substr(c2 + 1) + ",";
      if (!expected.empty()) expected += ";";
      expected += item.substr(0, c2);
      if (flags.find(",default,") != std::string::npos) expected += "+default";
      if (flags.find(",cancel,") != std::string::npos) expected += "+cancel";
      if (flags.find(",glyph2,") != std::string::npos) expected += "+glyph2";
      start = end + 1;
    }
    EXPECT_EQ(buttons, expected);
    EXPECT_EQ(m.ButtonLayout.Width, std::stoi(row[4]));
    EXPECT_EQ(m.Edit.Visible, row[5] == "shown");
    std::string lines;
    for (size_t i = 0; i < m.Lines.size(); ++i) lines += (i ? "|" : "") + Utf16ToUtf8(m.Lines[i]);
    EXPECT_EQ(lines, row[6]);
    EXPECT_EQ(m.HelpContext, row[7].empty() ? 0 : std::stoi(row[7]));
    EXPECT_EQ(m.Font().pixelSize(), 13);
    EXPECT_EQ(m.Font().family(), "Tahoma");
    EXPECT_EQ(m.Spacing, row[0] == "MsgCanClose" ? 16 : 12);
  }
  EXPECT_EQ(dm.MsgCreateFormat.Choices.size(), 5u);
}

TEST_F(MessengerTest, ScalesAboveNinetySixPixelsPerInch) {
  // 144 / 96 = 1.5, so the 100 x 28 button becomes 150 x 42 and the spacing of 12 becomes 18.
  MessengerScreen() = [] { return TMessengerScreen{2000, 1600, 144}; };
  TMessenger m;
  m.Lines = {u"x"};
  m.Button2().Visible = true;
  m.Show();
  TMessengerForm& f = *m.Form();
  ASSERT_EQ(f.Buttons.size(), 2u);
  EXPECT_EQ(f.Buttons[0].first->size(), QSize(150, 42));
  EXPECT_EQ(f.Buttons[1].first->x() - f.Buttons[0].first->geometry().right() - 1, 18);
  EXPECT_EQ(f.Label->x(), 18);
  EXPECT_EQ(f.Buttons[0].first->x(), (f.width() - (2 * 150 + 18)) / 2);
  EXPECT_GE(f.width(), 2 * 150 + 18 + 2 * 18);
}

TEST_F(MessengerTest, EveryPartInItsPlace) {
  TMessenger m;
  m.Caption = u"All parts";
  m.BitmapType = btWarning;
  m.Lines = {u"A box with every part.", u"第二行"};
  m.Gauge.Visible = true;
  m.Gauge.SetProgress(40);
  m.Edit.Visible = true;
  m.Edit.SetText(u"edit");
  m.Choices = {u"first", u"second"};
  m.SetChoiceIndex(1);
  m.DontShowAgain.Visible = true;
  m.DontShowAgain.Caption = u"不再显示";
  m.DontShowAgain.SetChecked(true);
  m.Button2().Visible = true;
  m.Button2().Caption = u"取消";
  m.Show();
  TMessengerForm& f = *m.Form();
  // Top to bottom: text, gauge, edit box, choices, buttons, tick.
  const int m12 = 12;
  // The taller of text and picture sets the start, with one spacing above it and one below.
  EXPECT_EQ(f.Gauge->geometry().top(), std::max(f.Label->height(), f.Image->height()) + 2 * m12);
  EXPECT_EQ(f.Gauge->height(), 25);
  EXPECT_EQ(f.Edit->y(), f.Gauge->geometry().bottom() + 1 + 2 * m12 - m12);
  EXPECT_EQ(f.Radios[0]->y(), f.Edit->geometry().bottom() + 1 + m12);
  EXPECT_EQ(f.Radios[1]->y(), f.Radios[0]->geometry().bottom() + 1);
  EXPECT_EQ(f.Buttons[0].first->y(), f.Radios[1]->geometry().bottom() + 1 + m12);
  EXPECT_EQ(f.Check->y(), f.Buttons[0].first->geometry().bottom() + 1 + m12);
  // The tick ends flush with the form: no bottom margin follows it.
  EXPECT_EQ(f.height(), f.Check->geometry().bottom() + 1);
  EXPECT_EQ(f.ChoiceIndex(), 1);
  EXPECT_EQ(m.Gauge.Progress(), 40);
  EXPECT_TRUE(f.Check->isChecked());
  EXPECT_EQ(f.Edit->text(), "edit");
  m.Gauge.SetProgress(70);
  m.Lines.push_back(u"更多");
  // f is still valid here because showing again keeps the form.
  m.Show();
  EXPECT_EQ(f.Gauge->Progress(), 70);
  shell_test::Grab(f, "messenger_all_parts");
}

TEST_F(MessengerTest, CanCloseBoxPicture) {
  TDMPlatform dm;
  TMessenger& m = dm.MsgCanClose;
  m.Show();
  TMessengerForm& f = *m.Form();
  ASSERT_EQ(f.Buttons.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(f.Buttons[i].first->width(), 130);
  EXPECT_EQ(f.Buttons[1].first->x() - f.Buttons[0].first->geometry().right() - 1, 16);
  EXPECT_EQ(ButtonRow(f).second - ButtonRow(f).first, 3 * 130 + 2 * 16);
  // Row of 3 x 130 + 2 x 16 = 422 plus a margin of 16 on both sides gives 454. Spacing is 16 in
  // this box, not 12.
  EXPECT_GE(f.width(), 3 * 130 + 4 * 16);
  EXPECT_TRUE(f.Image->isVisible());
  EXPECT_EQ(f.Image->x(), 16);
  // Margin, picture, then one more spacing: 16 + width + 16.
  EXPECT_EQ(f.Label->x(), 32 + f.Image->width());
  EXPECT_EQ(f.windowTitle().toStdU16String(), kCapCanClose);
  EXPECT_EQ(f.focusWidget(), f.Buttons[0].first);
  shell_test::Grab(f, "msg_can_close");
  dm.MsgCreateFormat.Show();
  shell_test::Grab(*dm.MsgCreateFormat.Form(), "msg_create_format");
}

}  // namespace
}  // namespace vtq
