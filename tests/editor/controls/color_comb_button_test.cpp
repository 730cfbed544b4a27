// The colour button and its popup.
#include <QApplication>
#include <QColorDialog>
#include <QScreen>
#include <QTimer>
#include <QLineEdit>
#include <QTest>

#include "controls_fixture.h"
#include "editor/controls/color_comb_button_qt.h"
#include "support/tsv.h"

namespace vtq {
namespace {

// Gives each test a new, visible button with its own popup and change counter. A popup is opened
// by clicking the button, so what the tests see went through the same path as a user's click.
class ColorButtonTest : public test::QtApplicationTest {
 protected:
  void SetUp() override {
    button = std::make_unique<TColorCombButton>();
    button->resize(80, 24);
    button->show();
    button->OnChange = [this] { ++changes; };
  }
  // The colour is set before the click because the popup picks its selected cell from it on
  // opening. A test may open again only after hiding the popup and waiting: a click on an open
  // popup closes it, and a click too soon after closing is ignored. The same popup object comes
  // back, so a reference from the first call stays good.
  TColorCombButtonForm& Open(TColor C) {
    button->SetSelectedColor(C);
    button->Click();
    EXPECT_NE(button->Popup(), nullptr);
    EXPECT_TRUE(button->Popup()->isVisible());
    return *button->Popup();
  }
  std::unique_ptr<TColorCombButton> button;
  // Counts choices made through the popup or the dialog. SetSelectedColor in code leaves it alone,
  // which is why tests that open with a colour still expect exactly 1 after one choice.
  int changes = 0;
};

TEST_F(ColorButtonTest, PaletteMatchesTheDataFile) {
  const auto rows = test::ReadTsv("editor/controls/data/palette.tsv", true);
  ASSERT_EQ(rows.size(), 40u);
  for (size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(TColorCombButtonForm::PaletteColor(static_cast<int>(i)), std::stoul(rows[i][1], nullptr, 16)) << i;
  // Colours hold red in the lowest byte, so 0x00FFFF is red 255, green 255, blue 0.
  EXPECT_EQ(TColorCombButtonForm::PaletteColor(26), 0x00FFFFu);  // yellow
  EXPECT_EQ(TColorCombButtonForm::PaletteColor(39), 0xFFFFFFu);
}

TEST_F(ColorButtonTest, OpeningSelectsThePaletteCell) {
  TColorCombButtonForm& f = Open(0x00FFFF);
  EXPECT_EQ(f.ItemIndex, 26);
  EXPECT_FALSE(f.Expanded);
  EXPECT_EQ(f.height(), f.CollapsedHeight);
  EXPECT_EQ(f.RGBEdits[0]->text(), "255");
  EXPECT_EQ(f.RGBEdits[2]->text(), "0");
  f.hide();
  // The button ignores a click within kReopenDelay of the popup's closing; the extra 50 ms keep a
  // slow timer from making the next Open fail.
  QTest::qWait(TColorCombButton::kReopenDelay + 50);
  Open(0xFFFFFF);
  EXPECT_EQ(f.ItemIndex, 39);
  EXPECT_FALSE(f.Expanded);
  test::SaveGrab(f.grab().toImage(), "color_popup_collapsed");
  // Magenta is a corner of the honeycomb and a palette cell: the palette wins.
  f.hide();
  QTest::qWait(TColorCombButton::kReopenDelay + 50);
  Open(0xFF00FF);
  EXPECT_EQ(f.ItemIndex, 24);
  EXPECT_FALSE(f.Expanded);
}

TEST_F(ColorButtonTest, HoneycombAndGreyCells) {
  TColorCombButtonForm& f = Open(0x000000);
  // Black is a palette cell, so the popup opens collapsed; building the comb directly makes the
  // cells available without expanding it.
  f.BuildComb();
  // One centre cell and six sides whose rings 1 to 7 hold 1 to 7 cells: 1 + 6 * 28 = 169.
  ASSERT_EQ(f.CombCells.size(), 169u);
  ASSERT_EQ(f.GreyCells.size(), 19u);
  // Nineteen greys span 0 to 255 in 18 equal steps, so the middle one is 9 * 255 / 18 = 127.5 and
  // shows how halves are rounded.
  EXPECT_EQ(f.GreyCells[9].Color, RGBColor(128, 128, 128));  // 127.5 to even
  EXPECT_EQ(f.GreyCells[0].Color, 0x000000u);
  EXPECT_EQ(f.GreyCells[18].Color, 0xFFFFFFu);
  EXPECT_EQ(f.CombCells[0].Color, 0xFFFFFFu);
  EXPECT_EQ(f.CombRadius, 74);  // 73.5 to even
  EXPECT_EQ(f.HexSize, 11);
  // The outer ring holds the six corner colours at the corners of its sides.
  const int firstOfOuter = 1 + (1 + 2 + 3 + 4 + 5 + 6);  // ring 7 of side 0
  // A side's cells are stored ring by ring after the centre at index 0. Rings 1 to 6 of side 0
  // take 21 cells, so its ring 7 starts at index 22.
  EXPECT_EQ(f.CombCells[static_cast<size_t>(firstOfOuter)].Color, 0xFF00FFu);  // magenta
}

TEST_F(ColorButtonTest, FirstRingColourExpandsAndOutlinesItsCell) {
  // Ring 1 of side 0: white moved a seventh towards magenta.
  const TColor ring = RGBColor(255, 219, 255);
  // 255 - 255 / 7 is 218.6, rounded to 219. The palette lacks this colour, so the search goes on
  // to the honeycomb and the popup has to open expanded to show the match.
  TColorCombButtonForm& f = Open(ring);
  EXPECT_EQ(f.ItemIndex, TColorCombButtonForm::kItemMore);
  EXPECT_TRUE(f.Expanded);
  EXPECT_EQ(f.height(), f.ExpandedHeight);
  // The selection is the cell's index plus one, leaving 0 for no cell; 2 therefore means
  // CombCells[1], the cell examined below.
  EXPECT_EQ(f.CombSelection, 2);
  const QImage picture = f.grab().toImage();
  test::SaveGrab(picture, "color_popup_expanded");
  // The cell is outlined in XOR white: its magenta-tinted fill turns green at the outline.
  const QPoint centre = f.CombRect.topLeft() + QPoint(f.CombRadius, f.CombRadius) +
                        QPoint(f.CombCells[1].X, f.CombCells[1].Y);
  // The masks drop the alpha byte, which a grabbed image may fill differently from qRgb.
  EXPECT_EQ(picture.pixel(centre) & 0xFFFFFF, qRgb(255, 219, 255) & 0xFFFFFF);
  // XOR with white turns (255, 219, 255) into (0, 36, 0). The search covers a square of HexSize
  // around the centre and stops at the first such pixel, so the exact shape of the outline is not
  // tested.
  bool outlined = false;
  for (int dy = -f.HexSize; dy <= f.HexSize && !outlined; ++dy)
    for (int dx = -f.HexSize; dx <= f.HexSize && !outlined; ++dx)
      outlined = (picture.pixel(centre + QPoint(dx, dy)) & 0xFFFFFF) == (qRgb(0, 36, 0) & 0xFFFFFF);
  EXPECT_TRUE(outlined);

  // A colour found only at a lower brightness moves the slider.
  f.hide();
  QTest::qWait(TColorCombButton::kReopenDelay + 50);
  Open(RGBColor(146, 109, 146));  // ring 1 towards magenta at brightness 8/16
  EXPECT_EQ(f.ItemIndex, TColorCombButtonForm::kItemMore);
  EXPECT_LT(f.Brightness, 1.0);
  TColor found = 0;
  // The cell's colour is taken at the current brightness, so getting the requested colour back
  // proves that slider and cell were chosen together.
  ASSERT_TRUE(f.SelectedCellColor(found));
  EXPECT_EQ(found, RGBColor(146, 109, 146));
  const double brightness = f.Brightness;
  // A colour in no cell: nothing selected, the brightness kept.
  f.hide();
  QTest::qWait(TColorCombButton::kReopenDelay + 50);
  Open(RGBColor(1, 2, 3));
  EXPECT_EQ(f.CombSelection, 0);
  EXPECT_DOUBLE_EQ(f.Brightness, brightness);
}

// Selecting everything first makes the keys replace the old number instead of adding to it. The
// keys arrive one at a time, so the box passes through values such as 2 and 25 on the way to 255.
void Type(QLineEdit* Edit, const QString& Text) {
  Edit->selectAll();
  QTest::keyClicks(Edit, Text);
}

TEST_F(ColorButtonTest, TypedComponentsChooseTheColour) {
  TColorCombButtonForm& f = Open(0x000000);
  f.SetExpanded(true);
  Type(f.RGBEdits[0], "255");
  Type(f.RGBEdits[1], "0");
  Type(f.RGBEdits[2], "0");
  EXPECT_EQ(button->SelectedColor(), 0x0000FFu);
  // Intermediate numbers can report changes too, so no exact count is expected here.
  EXPECT_GT(changes, 0);
  EXPECT_EQ(f.ItemIndex, 16);  // the palette's red
  const int before = changes;
  // Neither 256, just past the byte range, nor a letter may reach the button: the last valid
  // colour stays and no change is reported. setText is used because it bypasses any validator that
  // would stop such keys.
  f.RGBEdits[1]->setText("256");
  EXPECT_EQ(changes, before);
  EXPECT_EQ(button->SelectedColor(), 0x0000FFu);
  f.RGBEdits[1]->setText("x");
  EXPECT_EQ(changes, before);
}

TEST_F(ColorButtonTest, ReopeningWaitsAfterClosing) {
  TColorCombButtonForm& f = Open(0x000000);
  f.hide();  // lost the focus
  // This click falls within the delay and is dropped. Without that rule, a click on the button
  // that takes the focus from the open popup would close it and immediately open it again.
  button->Click();
  EXPECT_FALSE(f.isVisible());
  QTest::qWait(TColorCombButton::kReopenDelay + 50);
  button->Click();
  EXPECT_TRUE(f.isVisible());
  button->Click();  // a click while it is open closes it
  EXPECT_FALSE(f.isVisible());
}

TEST_F(ColorButtonTest, KeyboardWithoutDefault) {
  TColorCombButtonForm& f = Open(0x000000);
  ASSERT_EQ(f.ItemIndex, 0);
  // Nothing is hot yet, so the first key moves from the selected item. The items form a ring of
  // cells 0 to 39 followed by the more-colours entry, hence Left from 0 lands on that entry.
  QTest::keyClick(&f, Qt::Key_Left);
  EXPECT_EQ(f.HotIndex, TColorCombButtonForm::kItemMore);
  QTest::keyClick(&f, Qt::Key_Right);
  EXPECT_EQ(f.HotIndex, 0);
  QTest::keyClick(&f, Qt::Key_Up);
  EXPECT_EQ(f.HotIndex, TColorCombButtonForm::kItemMore);
  QTest::keyClick(&f, Qt::Key_Up);
  EXPECT_EQ(f.HotIndex, 39);
  QTest::keyClick(&f, Qt::Key_Right);
  EXPECT_EQ(f.HotIndex, TColorCombButtonForm::kItemMore);
  QTest::keyClick(&f, Qt::Key_Down);
  EXPECT_EQ(f.HotIndex, 0);
  // Rows hold eight cells: Right goes from 0 to 1 and Down adds 8, giving 9. Two steps Left then
  // pass 8, the start of the second row, and reach 7.
  QTest::keyClick(&f, Qt::Key_Right);
  QTest::keyClick(&f, Qt::Key_Down);
  EXPECT_EQ(f.HotIndex, 9);
  QTest::keyClick(&f, Qt::Key_Left);
  QTest::keyClick(&f, Qt::Key_Left);
  EXPECT_EQ(f.HotIndex, 7);  // wrapped to the row above
  QTest::keyClick(&f, Qt::Key_Return);
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(button->SelectedColor(), TColorCombButtonForm::PaletteColor(7));
  // Moving the hot item reports nothing; only Return counted.
  EXPECT_EQ(changes, 1);
}

TEST_F(ColorButtonTest, KeyboardWithDefault) {
  button->SetDefaultColor(clRed);
  // A default colour adds an entry ahead of cell 0, so the ring becomes default, cells 0 to 39,
  // more colours. Up from the default wraps to the end and Right from there comes back.
  TColorCombButtonForm& f = Open(clDefault);
  EXPECT_EQ(f.ItemIndex, TColorCombButtonForm::kItemDefault);
  EXPECT_EQ(f.RGBEdits[0]->text(), "255");  // the default colour's components
  QTest::keyClick(&f, Qt::Key_Up);
  EXPECT_EQ(f.HotIndex, TColorCombButtonForm::kItemMore);
  QTest::keyClick(&f, Qt::Key_Right);
  EXPECT_EQ(f.HotIndex, TColorCombButtonForm::kItemDefault);
  QTest::keyClick(&f, Qt::Key_Right);
  EXPECT_EQ(f.HotIndex, 0);
  QTest::keyClick(&f, Qt::Key_Left);
  EXPECT_EQ(f.HotIndex, TColorCombButtonForm::kItemDefault);
  QTest::keyClick(&f, Qt::Key_Escape);
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(changes, 0);
}

TEST_F(ColorButtonTest, EnterWithNothingHotAcceptsTheSelection) {
  TColorCombButtonForm& f = Open(0x00FFFF);
  // Opening marks cell 26 as selected but not as hot, so Enter has to fall back on the selection.
  // Accepting the colour the button already has still reports one change.
  ASSERT_EQ(f.HotIndex, TColorCombButtonForm::kItemNone);
  QTest::keyClick(&f, Qt::Key_Enter);
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(button->SelectedColor(), 0x00FFFFu);
  EXPECT_EQ(changes, 1);
}

TEST_F(ColorButtonTest, MouseOnPaletteMoreAndHoneycomb) {
  TColorCombButtonForm& f = Open(0x000000);
  // A release on the more-colours entry expands without closing.
  QTest::mouseClick(&f, Qt::LeftButton, {}, f.MoreRect.center());
  EXPECT_TRUE(f.isVisible());
  EXPECT_TRUE(f.Expanded);
  // A drag on the slider leaves the popup open.
  QTest::mousePress(&f, Qt::LeftButton, {}, f.SliderRect.center());
  // The slider's middle lies below full brightness. The release ends the drag without choosing a
  // colour, so the popup stays open and nothing is reported.
  QTest::mouseRelease(&f, Qt::LeftButton, {}, f.SliderRect.center());
  EXPECT_TRUE(f.isVisible());
  EXPECT_LT(f.Brightness, 1.0);
  EXPECT_EQ(changes, 0);
  // Back to full brightness at the slider's top, then a drag in the honeycomb chooses its cell.
  QTest::mousePress(&f, Qt::LeftButton, {}, QPoint(f.SliderRect.center().x(), f.SliderRect.top() + 1));
  QTest::mouseRelease(&f, Qt::LeftButton, {}, QPoint(f.SliderRect.center().x(), f.SliderRect.top() + 1));
  // Full brightness has to be restored first: the centre cell is white only there and would give a
  // darker colour at the slider's middle.
  EXPECT_DOUBLE_EQ(f.Brightness, 1.0);
  const QPoint centre = f.CombRect.topLeft() + QPoint(f.CombRadius, f.CombRadius);
  QTest::mousePress(&f, Qt::LeftButton, {}, centre);
  QTest::mouseRelease(&f, Qt::LeftButton, {}, centre);
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(button->SelectedColor(), 0xFFFFFFu);
  EXPECT_EQ(changes, 1);
}

TEST_F(ColorButtonTest, ButtonSwatch) {
  button->SetSelectedColor(0x0000FF);
  const QImage picture = button->grab().toImage();
  test::SaveGrab(picture, "color_button");
  // The same red is 0x0000FF as a TColor and 0xFF0000 as an image pixel, because the byte orders
  // are opposite. One matching pixel anywhere is enough, so the swatch may move without breaking
  // the test.
  bool red = false;
  for (int y = 0; y < picture.height() && !red; ++y)
    for (int x = 0; x < picture.width() && !red; ++x) red = (picture.pixel(x, y) & 0xFFFFFF) == 0xFF0000;
  EXPECT_TRUE(red);
}

TEST_F(ColorButtonTest, RightClickRunsTheColourDialog) {
  button->SetSelectedColor(0x00FF00);
  // The click below does not return until the modal dialog closes. The timer is therefore queued
  // beforehand and fires inside the dialog's own event loop, where it can fill in and accept it.
  QTimer::singleShot(0, button.get(), [this] {
    QColorDialog* d = button->ColorDialog();
    EXPECT_EQ(d->currentColor(), QColor(0, 255, 0));
    d->setCurrentColor(QColor(10, 20, 30));
    d->accept();
  });
  QTest::mouseClick(button.get(), Qt::RightButton);
  EXPECT_EQ(button->SelectedColor(), RGBColor(10, 20, 30));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(button->Popup(), nullptr);  // no popup for the right button
  // The second round rejects the dialog: the colour accepted earlier stays and the count remains
  // 1.
  QTimer::singleShot(0, button.get(), [this] { button->ColorDialog()->reject(); });
  QTest::mouseClick(button.get(), Qt::RightButton);
  EXPECT_EQ(button->SelectedColor(), RGBColor(10, 20, 30));
  EXPECT_EQ(changes, 1);
}

TEST_F(ColorButtonTest, PopupSitsBelowOrAboveTheButton) {
  const QRect screen = button->screen()->availableGeometry();
  button->move(screen.left() + 10, screen.top() + 10);
  TColorCombButtonForm& f = Open(0x000000);
  // With room on the screen, the popup's top left corner meets the button's bottom left corner.
  EXPECT_EQ(f.pos(), button->mapToGlobal(QPoint(0, button->height())));
  f.hide();
  QTest::qWait(TColorCombButton::kReopenDelay + 50);
  // Near the bottom right corner it opens above and right-aligned.
  button->move(screen.right() - button->width() - 2, screen.bottom() - button->height() - 2);
  Open(0x000000);
  const QPoint bottomLeft = button->mapToGlobal(QPoint(0, button->height()));
  // The right edges line up: the button's left plus its width, less the popup's width. Vertically
  // the popup ends where the button's top begins, so it does not cover the button.
  EXPECT_EQ(f.x(), bottomLeft.x() + button->width() - f.width());
  EXPECT_EQ(f.y(), bottomLeft.y() - button->height() - f.height());
}

TEST_F(ColorButtonTest, BoxesFollowThePointer) {
  TColorCombButtonForm& f = Open(0x000000);
  f.SetExpanded(true);
  // A hot palette cell shows its colour: cell 16 is red.
  const QPoint cell16(f.Margin + f.CellSize / 2 + 1, 5 * f.Edge / 2 + 2 * f.CellSize + f.CellSize / 2);
  // With eight cells to a row, 16 is row 2, column 0. The assertion checks the computed point
  // first, so a layout change fails here and not as a puzzling wrong colour below.
  ASSERT_EQ(f.ItemAtPoint(cell16), 16);
  QTest::mouseMove(&f, cell16);
  EXPECT_EQ(f.HotIndex, 16);
  EXPECT_EQ(f.RGBEdits[0]->text(), "255");
  EXPECT_EQ(f.RGBEdits[1]->text(), "0");
  // Over a grey cell the boxes show its level; elsewhere the current colour.
  const QPoint grey = f.GreyRect.topLeft() + QPoint(f.GreyCells[9].X, f.GreyCells[9].Y);
  // Grey cells are not items, so the hot index goes back to none while the boxes still follow the
  // pointer.
  QTest::mouseMove(&f, grey);
  EXPECT_EQ(f.HotIndex, TColorCombButtonForm::kItemNone);
  EXPECT_EQ(f.RGBEdits[0]->text(), "128");
  // The bottom right corner lies over no cell, and the boxes return to the button's black.
  QTest::mouseMove(&f, QPoint(f.width() - 2, f.height() - 2));
  EXPECT_EQ(f.RGBEdits[0]->text(), "0");
}

TEST_F(ColorButtonTest, PressOutsideClosesWithoutChoosing) {
  TColorCombButtonForm& f = Open(0x000000);
  // The press alone closes the popup; no release is sent.
  QTest::mousePress(&f, Qt::LeftButton, {}, QPoint(-5, -5));
  EXPECT_FALSE(f.isVisible());
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(button->SelectedColor(), 0x000000u);
}

TEST_F(ColorButtonTest, PaletteClickAndDefaultEntry) {
  button->SetDefaultColor(0x123456);
  TColorCombButtonForm& f = Open(0x00FFFF);
  EXPECT_EQ(f.ItemIndex, 26);
  QTest::mouseClick(&f, Qt::LeftButton, {}, f.DefaultRect.center());
  EXPECT_FALSE(f.isVisible());
  // The button keeps the marker clDefault and not 0x123456, so choosing the default entry stays
  // distinct from choosing that colour itself.
  EXPECT_EQ(button->SelectedColor(), clDefault);
  EXPECT_EQ(changes, 1);
  QTest::qWait(TColorCombButton::kReopenDelay + 50);
  Open(clDefault);
  EXPECT_EQ(f.ItemIndex, TColorCombButtonForm::kItemDefault);
  EXPECT_EQ(f.RGBEdits[0]->text(), "86");  // the default's components: 0x56
  // A palette cell under the pointer is chosen on release (cell 9, row 1 column 1).
  const QPoint cell(f.Margin + f.CellSize + f.CellSize / 2,
                    f.ItemHeight + 5 * f.Edge / 2 + f.CellSize + f.CellSize / 2);
  // The default entry sits above the palette, so the cells lie ItemHeight lower than in a popup
  // without a default.
  ASSERT_EQ(f.ItemAtPoint(cell), 9);
  QTest::mouseClick(&f, Qt::LeftButton, {}, cell);
  EXPECT_EQ(button->SelectedColor(), TColorCombButtonForm::PaletteColor(9));
  EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace vtq
