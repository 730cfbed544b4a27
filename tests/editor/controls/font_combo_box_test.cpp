// The font combo box: its list of faces by type, the kept faces at the top,
// choosing by name, and OnChange while the list is open and when it closes.
#include "editor/controls/font_combo_box_qt.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QFontDatabase>
#include <QTest>

#include "controls_fixture.h"
#include "support/qt_application.h"

namespace vtq {
namespace {

// Each test builds its own TscFontComboBox, makes choices and compares the rows that Entries reads
// back, each written as face=type, with the order expected. Kept faces are extra rows above the
// full list, so Entries can start further down and skip them. The list tests call the control
// directly. The last one puts it on a visible form and sends keys to the open popup, because
// OnChange depends on opening, highlighting and closing.
class FontComboBoxTest : public test::QtApplicationTest {
 protected:
  static std::vector<std::u16string> Entries(const TscFontComboBox& Box, int From = 0) {
    std::vector<std::u16string> out;
    for (int i = From; i < Box.count(); ++i) out.push_back(Box.Entry(i));
    return out;
  }
};

TEST_F(FontComboBoxTest, ListsFacesByTheirTypes) {
  // Symbol and raster rows must have been asked for; TrueType text rows need no such check, since
  // all three sets hold ftTrueTypeAnsi.
  for (const TscFontTypes& types : {TscFontTypes{ftTrueTypeAnsi}, TscFontTypes{ftTrueTypeAnsi, ftTrueTypeSymbol},
                                    TscFontTypes{ftTrueTypeAnsi, ftTrueTypeSymbol, ftRaster}}) {
    TscFontComboBox box;
    box.FontTypes = types;
    box.FillFontList();
    // On a nearly empty list the loop below would pass with hardly anything checked.
    ASSERT_GT(box.count(), 2);
    std::vector<std::u16string> sorted = Entries(box);
    for (int i = 0; i < box.count(); ++i) {
      const QString face = box.itemText(i);
      const std::u16string entry = box.Entry(i);
      EXPECT_FALSE(face.startsWith('@'));
      // Takes what follows the last '=', so "DejaVu Sans=TA" gives "TA".
      const QString type = QString::fromStdU16String(entry).section('=', -1);
      const bool scalable = QFontDatabase::isScalable(face);
      const bool symbol = QFontDatabase::writingSystems(face).contains(QFontDatabase::Symbol);
      // Scalability decides first: a bitmap face with symbols is still "R", not "TS".
      EXPECT_EQ(type, !scalable ? "R" : symbol ? "TS" : "TA") << face.toStdString();
      if (type == "TS") {
        EXPECT_TRUE(types.Contains(ftTrueTypeSymbol));
      }
      if (type == "R") {
        EXPECT_TRUE(types.Contains(ftRaster));
      }
      if (i > 0) {
        // Whole rows are compared, type included, so "DejaVu Sans Mono=TA" comes before "DejaVu
        // Sans=TA": a space sorts below '='.
        EXPECT_LE(QString::compare(QString::fromStdU16String(sorted[size_t(i) - 1]), QString::fromStdU16String(entry),
                                   Qt::CaseInsensitive),
                  0);
      }
    }
  }
}

TEST_F(FontComboBoxTest, ChosenFacesAreKeptAtTheTop) {
  TscFontComboBox box;
  // Read before any choice, this is the list without kept rows; later checks use it to show that
  // keeping a face adds a copy and leaves the original in place.
  const std::vector<std::u16string> full = Entries(box);
  // SetFontName ignores unknown faces, so a missing font would otherwise show up only as wrong
  // rows.
  ASSERT_NE(box.findText("DejaVu Sans"), -1);
  ASSERT_NE(box.findText("DejaVu Serif"), -1);
  box.SetFontName(u"DejaVu Sans");
  box.SetFontName(u"DejaVu Serif");
  EXPECT_EQ(box.UsedCount(), 2);
  EXPECT_EQ(box.Entry(0), u"DejaVu Serif=TA");
  EXPECT_EQ(box.Entry(1), u"DejaVu Sans=TA");
  EXPECT_EQ(Entries(box, 2), full);
  box.SetFontName(u"dejavu sans");  // any case; the kept copy moves up
  EXPECT_EQ(box.FontName(), u"DejaVu Sans");
  EXPECT_EQ(box.Entry(0), u"DejaVu Sans=TA");
  EXPECT_EQ(box.Entry(1), u"DejaVu Serif=TA");
  // Three choices but two kept rows: the repeated face moved its copy instead of adding another.
  EXPECT_EQ(box.count(), static_cast<int>(full.size()) + 2);
  // The top entry chosen again changes nothing.
  box.SetFontName(u"DejaVu Sans");
  EXPECT_EQ(box.Entry(0), u"DejaVu Sans=TA");
  EXPECT_EQ(box.UsedCount(), 2);
  // An unknown face leaves the choice.
  box.SetFontName(u"No Such Face 123");
  EXPECT_EQ(box.FontName(), u"DejaVu Sans");
  EXPECT_EQ(box.currentIndex(), 0);
  // Refilling forgets the kept faces.
  box.FillFontList();
  EXPECT_EQ(box.UsedCount(), 0);
  EXPECT_EQ(Entries(box), full);
}

TEST_F(FontComboBoxTest, MaxUsedDropsTheOldest) {
  TscFontComboBox box;
  box.MaxUsed = 2;
  const int full = box.count();
  // The kept rows go from Sans to Serif, Sans and then to Sans Mono, Serif, as the third choice
  // pushes Sans out.
  for (const char16_t* face : {u"DejaVu Sans", u"DejaVu Serif", u"DejaVu Sans Mono"}) box.SetFontName(face);
  EXPECT_EQ(box.UsedCount(), 2);
  EXPECT_EQ(box.Entry(0), u"DejaVu Sans Mono=TA");
  EXPECT_EQ(box.Entry(1), u"DejaVu Serif=TA");
  EXPECT_EQ(box.count(), full + 2);
  // Without MoveUsedToTop nothing moves.
  TscFontComboBox plain;
  plain.MoveUsedToTop = false;
  plain.SetFontName(u"DejaVu Serif");
  EXPECT_EQ(plain.UsedCount(), 0);
  EXPECT_EQ(plain.currentText(), "DejaVu Serif");
}

TEST_F(FontComboBoxTest, BrowsingFiresNothingAndClosingFiresOnce) {
  QWidget form;
  auto* box = new TscFontComboBox(&form);
  box->setGeometry(10, 10, 220, 24);
  form.resize(400, 300);
  form.show();
  int changes = 0;
  box->OnChange = [&] { ++changes; };
  box->SetFontName(u"DejaVu Sans");
  // Only calls caused by the popup and the keys are to be counted, not one from the choice above.
  changes = 0;
  box->showPopup();
  ASSERT_TRUE(box->DroppedDown());
  QAbstractItemView* list = box->view();
  for (int i = 0; i < 3; ++i) QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(changes, 0);
  // The face is remembered by name, because after closing it is found in row 0.
  const QString highlighted = list->currentIndex().data().toString();
  EXPECT_NE(highlighted, "DejaVu Sans");
  // The preview shows the highlighted face.
  list->viewport()->repaint();
  EXPECT_EQ(box->PreviewForm()->PanelFontName->text(), highlighted);
  EXPECT_TRUE(box->PreviewForm()->isVisible());
  test::SaveGrab(list->grab().toImage(), "font_combo_list");
  QTest::keyClick(list, Qt::Key_Return);
  // Runs events queued by the closing, so a late second OnChange would be counted too.
  QCoreApplication::processEvents();
  EXPECT_EQ(changes, 1);
  EXPECT_FALSE(box->DroppedDown());
  EXPECT_FALSE(box->PreviewForm()->isVisible());
  EXPECT_EQ(box->FontName(), highlighted.toStdU16String());
  EXPECT_EQ(box->currentIndex(), 0);  // kept at the top
  // With the list closed, a key that moves the choice fires at once.
  QTest::keyClick(box, Qt::Key_Down);
  EXPECT_EQ(changes, 2);
  test::SaveGrab(form.grab().toImage(), "font_combo_closed");
}

}  // namespace
}  // namespace vtq
