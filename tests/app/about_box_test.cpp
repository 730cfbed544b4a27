// The About box: its version line, its glyph outlines, its size by screen
// resolution, and closing by keys and clicks.
#include "app/about_box.h"
#include "app/tech_support_form.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "shell/url_label.h"
#include "tests/app/app_fixture.h"

namespace vtq {
namespace {

class AboutBoxTest : public ::testing::Test, public TQtAppReady {
 protected:
  // Random numbers that repeat: 0.0, 0.1, ... 1.9, 0.0, ...
  static TKavrelineMosaic::TRandom Fixed() {
    // The counter is shared, so copies of the returned function continue one series, while each
    // call of Fixed starts a new one at 0.0.
    auto n = std::make_shared<int>(0);
    return [n] { return static_cast<float>((*n)++ % 20) / 10.0f; };
  }
};

TEST_F(AboutBoxTest, VersionLineAndGlyphOutlines) {
  EXPECT_EQ(AboutVersionText(u"x64", QDate(2026, 12, 5)), u"4.5.0x64 版本 — — 5 December 2026");
  EXPECT_EQ(AboutVersionText(u"aarch64", QDate(2025, 3, 17)), u"4.5.0aarch64 版本 — — 17 March 2025");
  EXPECT_TRUE(ProgramBuildDate().isValid());

  const TGlyphOutline glyph = ReadGlyphOutline("# a comment\n0 1 0\n2.5 3 1\n4 5 129\nbad line\n6 7 1\n");
  // The comment line adds no point, and the valid "6 7 1" after the malformed line is not read,
  // which leaves three.
  ASSERT_EQ(glyph.Points.size(), 3u);  // the malformed line ends the outline
  EXPECT_EQ(glyph.Points[1], QPointF(2.5, 3));
  EXPECT_EQ(glyph.Types, (std::vector<uint8_t>{0, 1, 129}));
  // A type of 300 does not fit the uint8_t it is stored in, so the line yields no point, while 129
  // above is accepted.
  EXPECT_TRUE(ReadGlyphOutline("1 2 300\n").Points.empty());
}

TEST_F(AboutBoxTest, SizeFollowsTheScreenResolution) {
  struct Case {
    int Dpi;
    QSize Size;
  };
  // Both sizes are 50 by 25 cells plus one pixel: cells of 18 pixels at 96 dpi (50 * 18 + 1 = 901)
  // and of 24 at 144. The cells grow by a third while the resolution grows by half.
  for (const Case& c : {Case{96, QSize(901, 451)}, Case{144, QSize(50 * 24 + 1, 25 * 24 + 1)}}) {
    TAboutBox box(nullptr, c.Dpi, Fixed());
    EXPECT_EQ(box.size(), c.Size) << c.Dpi;
    EXPECT_EQ(box.Mosaic.Image().size(), c.Size);
    // The labels scale with the cells and sit on the darkened area.
    EXPECT_EQ(box.LabelVersion->geometry().left(), 17 * box.Mosaic.CellSize());
    // The colour is read from the mosaic's image, not from the label, so the label's text cannot
    // affect it.
    const QPoint inside = box.LabelVersion->geometry().topLeft() + QPoint(2, 2);
    const QColor dark = box.Mosaic.Image().pixelColor(inside);
    EXPECT_LT(dark.red(), 130) << c.Dpi;
  }
}

TEST_F(AboutBoxTest, EscapeEnterAndClicksClose) {
  struct Case {
    int Key;
    bool Closes;
  };
  for (const Case& c : {Case{Qt::Key_A, false}, Case{Qt::Key_Space, false}, Case{Qt::Key_Escape, true},
                        Case{Qt::Key_Return, true}, Case{Qt::Key_Enter, true}}) {
    TAboutBox box(nullptr, 96, Fixed());
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    QTest::keyClick(&box, Qt::Key(c.Key));
    EXPECT_EQ(box.isVisible(), !c.Closes) << c.Key;
    // Grabbed after a key that leaves the box open, and once only.
    if (c.Key == Qt::Key_A) {
      Grab(box, "about_box");
    }
  }
  TAboutBox box(nullptr, 96, Fixed());
  box.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
  QTest::mouseClick(box.LabelClose, Qt::LeftButton);
  EXPECT_FALSE(box.isVisible());
  // Closing only hides the box, so the same one can be shown again to test a click away from the
  // close label.
  box.show();
  QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(100, 100));
  EXPECT_FALSE(box.isVisible());
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

TEST_F(AboutBoxTest, SupportFormQuotesTheVersions) {
  TFormTechSupport form(nullptr, u"Debian GNU/Linux 12 (bookworm) x64");
  EXPECT_EQ(form.Memo->toPlainText().split('\n'),
            (QStringList{"Vantorique 版本︰ 4.5.0", "Windows 版本︰ Debian GNU/Linux 12 (bookworm) x64"}));
  EXPECT_EQ(form.LabelEmail->URL, u"mailto:support@kavrel.example?Subject=Vantorique 4.5.0 Windows");
  EXPECT_TRUE(form.BtnForum->isDefault());
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  Grab(form, "tech_support");
  // Sent to the form, not to a button, so it tests that Return reaches the default one.
  QTest::keyClick(&form, Qt::Key_Return);  // the default button
  EXPECT_EQ(form.result(), QDialog::Accepted);
  form.show();
  QTest::mouseClick(form.BtnClose, Qt::LeftButton);
  EXPECT_EQ(form.result(), QDialog::Rejected);
  form.show();
  QTest::keyClick(&form, Qt::Key_Escape);
  // Visibility is checked here because the result is already Rejected from the click before and
  // would prove nothing.
  EXPECT_FALSE(form.isVisible());
}

}  // namespace
}  // namespace vtq
