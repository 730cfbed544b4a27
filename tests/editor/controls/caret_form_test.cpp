// The text-cursor dialog: editing on clones, the list buttons, the sample.
#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "controls_fixture.h"
#include "editor/controls/caret_form_qt.h"
#include "editor/controls/color_comb_button_qt.h"

namespace vtq {
namespace {

// Tests either call Fill and then the button handlers directly, or let Execute run the dialog. The
// form edits copies, so the fixture's list can serve as the original to compare with.
class CaretFormTest : public test::QtApplicationTest {
 protected:
  void SetUp() override {
    list.AddDefaults();
    // Deleted from the end downwards, so the index of the second call still means the same entry.
    // Defaults 0 to 2 remain.
    list.Delete(4);
    list.Delete(3);  // three entries
  }
  TCaretConfigList list;
  TFormCaret form;
};

TEST_F(CaretFormTest, DeletingSelectsTheNeighbour) {
  form.Fill(list, 2);
  ASSERT_EQ(form.Selected(), 2);
  form.BtnDeleteClick();
  EXPECT_EQ(form.Entries().Count(), 2);
  // Index 2 no longer exists after the last of three entries is deleted, so the selection moves
  // back to 1.
  EXPECT_EQ(form.Selected(), 1);  // the new last
  form.Select(0);
  form.BtnDeleteClick();
  // Deleting the first entry keeps index 0, which now holds the former entry 1. The name is
  // compared with the untouched list.
  EXPECT_EQ(form.Selected(), 0);
  EXPECT_EQ(form.Entries().Names(0), list.Names(1));
  EXPECT_FALSE(form.BtnDelete->isEnabled());  // one entry left
  // Called directly, the handler runs although its button is disabled, so it has to refuse to
  // delete the last entry by itself.
  form.BtnDeleteClick();
  EXPECT_EQ(form.Entries().Count(), 1);
  int32_t index = 0;
  form.Finish(false, list, index);
  EXPECT_EQ(list.Count(), 3);  // cancelled: the list is untouched
}

TEST_F(CaretFormTest, UpDownAndNew) {
  form.Fill(list, 0);
  EXPECT_FALSE(form.BtnUp->isEnabled());
  EXPECT_TRUE(form.BtnDown->isEnabled());
  form.BtnDownClick();
  EXPECT_EQ(form.Selected(), 1);
  // The selection travels with the moved entry: the former entry 0 is now at index 1, and that is
  // also the selected index.
  EXPECT_EQ(form.Entries().Names(1), list.Names(0));
  EXPECT_TRUE(form.BtnUp->isEnabled());
  form.Select(2);
  EXPECT_FALSE(form.BtnDown->isEnabled());

  // New copies all eight values of the selection.
  TCaretConfig* c = form.Current();
  ASSERT_NE(c, nullptr);
  // The values are set on the configuration and not typed into the controls, so New has to copy
  // from the configuration. They differ from one another to expose swapped fields.
  c->Blinking = 2;
  c->Width = 7;
  c->Height = 8;
  c->FlagSize = 9;
  c->Color = 0x112233;
  c->ColorAlternate = 0x445566;
  c->ColorGhost = 0x778899;
  form.BtnNewClick();
  ASSERT_EQ(form.Entries().Count(), 4);
  EXPECT_EQ(form.Selected(), 3);
  EXPECT_EQ(form.Entries().Names(3), u"新光标配置");
  const TCaretConfig* n = form.Entries().GetCarets(3);
  // c is read again after New has added an entry, so the existing configurations must keep their
  // addresses when the list grows.
  EXPECT_NE(n, c);
  EXPECT_EQ(n->Shape, c->Shape);
  EXPECT_EQ(n->Blinking, 2);
  EXPECT_EQ(n->Width, 7);
  EXPECT_EQ(n->Height, 8);
  EXPECT_EQ(n->FlagSize, 9);
  EXPECT_EQ(n->Color, 0x112233u);
  EXPECT_EQ(n->ColorAlternate, 0x445566u);
  EXPECT_EQ(n->ColorGhost, 0x778899u);
}

TEST_F(CaretFormTest, OkHandsOverTheClonesAndCancelDiscardsThem) {
  // Kept to compare addresses: after Cancel the list must hold the same object, not an equal copy.
  const TCaretConfig* original = list.GetCarets(1);
  int32_t index = 1;
  // Execute does not return until the dialog closes, so the user's actions are queued first and
  // run once its event loop starts.
  QTimer::singleShot(0, &form, [this] {
    form.EditName->setText("Renamed");
    form.EditWidth->setText("12");
    form.EditHeight->setText("abc");  // not a number: unchanged
    // The button ids of the group are the Shape numbers, so this picks shape 6.
    form.ShapeGroup->button(6)->click();
    form.Buttons->button(QDialogButtonBox::Cancel)->click();
  });
  EXPECT_FALSE(form.Execute(list, index));
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.GetCarets(1), original);
  EXPECT_EQ(list.GetCarets(1)->Width, 2);
  EXPECT_NE(list.Names(1), u"Renamed");
  // Once the dialog is closed it holds no entries, and Current() must not return a configuration
  // that is gone.
  EXPECT_EQ(form.ListCarets->count(), 0);
  EXPECT_EQ(form.Current(), nullptr);

  QTimer::singleShot(0, &form, [this] {
    form.EditName->setText("Renamed");
    form.EditWidth->setText("120");  // typed values are not limited
    form.EditHeight->setText("abc");
    form.ShapeGroup->button(6)->click();
    // Moves the selection before OK. The edits of entry 1 must survive that, and index must come
    // back as 2.
    form.Select(2);
    form.Buttons->button(QDialogButtonBox::Ok)->click();
  });
  // The same form runs a second time. The edits land in entry 1, so the cancelled run must have
  // left index at 1.
  EXPECT_TRUE(form.Execute(list, index));
  EXPECT_EQ(index, 2);
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Names(1), u"Renamed");
  EXPECT_EQ(list.GetCarets(1)->Width, 120);
  EXPECT_EQ(list.GetCarets(1)->Height, 2);
  EXPECT_EQ(list.GetCarets(1)->Shape, 6);
  EXPECT_EQ(form.Entries().Count(), 0);
}

TEST_F(CaretFormTest, ControlsFollowTheShape) {
  form.Fill(list, 0);
  form.ShapeGroup->button(0)->click();
  // The Windows caret takes a width but no blinking and no colour of its own. Its ghost is a
  // painted bar, so the ghost colour stays available.
  EXPECT_FALSE(form.RadioBlinking->isEnabled());
  EXPECT_FALSE(form.BtnColor->isEnabled());
  EXPECT_TRUE(form.EditWidth->isEnabled());
  EXPECT_TRUE(form.BtnColorGhost->isEnabled());
  form.ShapeGroup->button(4)->click();
  EXPECT_FALSE(form.EditWidth->isEnabled());
  EXPECT_TRUE(form.EditHeight->isEnabled());
  EXPECT_FALSE(form.EditFlagSize->isEnabled());
  // The caret is fetched from the sample after each change, because another shape or blinking mode
  // puts an object of another class in its place.
  EXPECT_EQ(form.EditSample->Caret()->ClassName(), u"TKVCaretBlinkingBottom");
  form.ShapeGroup->button(3)->click();
  EXPECT_TRUE(form.EditFlagSize->isEnabled());
  EXPECT_FALSE(form.BtnColorAlternate->isEnabled());
  form.BlinkingGroup->button(2)->click();
  EXPECT_TRUE(form.BtnColorAlternate->isEnabled());
  EXPECT_EQ(form.EditSample->Caret()->ClassName(), u"TKVCaretAlternatingFlag");
  // The up-downs keep to 1..99.
  form.EditFlagSize->setText("99");
  // Button 0 counts up and button 1 down. At 99 the first click has no effect and the second gives
  // 98.
  form.UpDownFlagSize[0]->click();
  EXPECT_EQ(form.Current()->FlagSize, 99);
  form.UpDownFlagSize[1]->click();
  EXPECT_EQ(form.Current()->FlagSize, 98);
  EXPECT_EQ(form.EditFlagSize->text(), "98");
  // A colour chosen on a button reaches the configuration.
  form.BtnColorGhost->SetSelectedColor(0x00FF00);
  form.BtnColorGhost->OnChange();
  EXPECT_EQ(form.Current()->ColorGhost, 0x00FF00u);
}

TEST_F(CaretFormTest, SampleShowsEachShape) {
  form.Fill(list, 0);
  form.show();
  QApplication::setActiveWindow(&form);
  form.EditSample->setFocus();
  form.Current()->Width = 4;
  form.Current()->Color = RGBColor(200, 0, 0);
  // Without blinking the picture does not depend on the moment at which it is taken.
  form.Current()->Blinking = 0;
  const int32_t shapes[] = {0, 1, 2, 3, 4, 5, 6};
  QImage previous;
  for (int32_t shape : shapes) {
    form.ShapeGroup->button(shape)->click();
    // Puts the new caret in its visible state; the repaint that follows draws it at once instead
    // of waiting for the event loop.
    form.EditSample->Caret()->SetVisible(true);
    form.EditSample->viewport()->repaint();
    const QImage picture = form.EditSample->grab().toImage();
    test::SaveGrab(picture, ("caret_sample_shape" + std::to_string(shape)).c_str());
    // Shape 3 is not compared with shape 2: both are flags and may look the same. The first
    // picture has no predecessor.
    if (!previous.isNull() && shape != 3) {
      EXPECT_NE(picture, previous) << shape;
    }
    previous = picture;
  }
}

}  // namespace
}  // namespace vtq
