// Mouse input of the editor view: clicks and their counting, dragging,
// persistent selections, middle-button scrolling, the wheel, drops, macro
// recording and the direction switch.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>

#include "buffer/unicode_string_data.h"
#include "support/qt_application.h"
#include "view_test_editor.h"

namespace vtq {
namespace {

using testing_support::TViewTestEditor;

class ViewMouseTest : public test::QtApplicationTest {
 protected:
  void SetUp() override {
    data.SetText(u"alpha beta gamma\nsecond line here\nthird");
    view = testing_support::MakeTestView<TKVEditorView>(data, 360, 200, editor);
    // The view asks this function for the time, so a test moves click timing forward by adding
    // milliseconds to now instead of sleeping.
    view->Clock = [this] { return now; };
    view->DragStarter = [this](TKVEditorView*) { ++drags; };
  }
  // The data is detached while the editor still exists: resetting the view destroys the editor it
  // owns and leaves the raw editor pointer dangling.
  void TearDown() override {
    view->hide();
    editor->SetData(nullptr);
    view.reset();
  }
  // The middle of a character cell, in viewport coordinates.
  QPoint Cell(int col, int line) {
    return {view->ClientArea.Left + col * editor->CharW() + 1,
            view->ClientArea.Top + line * editor->LineH() + editor->LineH() / 2};
  }
  // A press and release at the same point. The flag dbl marks the press as the second of a double
  // click; the time stays the same unless the test changes now.
  void Click(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier, bool dbl = false) {
    view->MouseDown(Qt::LeftButton, mods, p.x(), p.y(), dbl);
    view->MouseUp(Qt::LeftButton, mods, p.x(), p.y());
  }
  std::u16string Selected() {
    return data.GetText(editor->GetSelectionFrom(), editor->GetSelectionTo());
  }
  int64_t now = 100000;
  int drags = 0;
  TKVEditorDataUnicodeString data;
  std::unique_ptr<TKVEditorView> view;
  // Not owned: the view holds the editor. A test that gives the view another editor must update
  // this pointer, since TearDown uses it.
  TViewTestEditor* editor = nullptr;
};

TEST_F(ViewMouseTest, DoubleAndTripleClicks) {
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, Cell(7, 0));
  EXPECT_EQ(Selected(), u"beta");
  // 499 ms is the last value that still counts as a third click; the 500 ms step further down is
  // the first that does not.
  now += 499;
  Click(Cell(7, 0) + QPoint(4, 4));
  EXPECT_EQ(Selected(), u"alpha beta gamma") << "a third click within 499 ms and 4 pixels";
  EXPECT_TRUE(view->ParaSelecting);

  now += 1000;
  Click(Cell(7, 0));  // the first click of a double click collapses the paragraph
  Click(Cell(7, 0), Qt::NoModifier, true);
  EXPECT_EQ(Selected(), u"beta");
  now += 500;
  Click(Cell(7, 0));
  EXPECT_FALSE(editor->HasSelection()) << "500 ms later a new single click";
  EXPECT_EQ(editor->GetCaretOffset(), 14);
}

TEST_F(ViewMouseTest, ClickInsideTheSelectionCollapsesOrDrags) {
  editor->SelectOffsets(0, 20, false);
  // A press inside the selection cannot collapse it at once, because a drag may follow. The
  // release without movement decides it: column 4 gives offset 8.
  Click(Cell(4, 0));
  EXPECT_FALSE(editor->HasSelection());
  EXPECT_EQ(editor->GetCaretOffset(), 8) << "collapsed at the release point";
  EXPECT_EQ(drags, 0);

  editor->SelectOffsets(0, 20, false);
  const QPoint p = Cell(4, 0);
  view->MouseDown(Qt::LeftButton, Qt::NoModifier, p.x(), p.y(), false);
  EXPECT_TRUE(view->DragPending);
  // One pixel more than Qt's drag distance, so the move passes the threshold whatever the
  // platform's setting is.
  const int far = QApplication::startDragDistance() + 1;
  view->MouseMove(Qt::NoModifier, p.x() + far, p.y());
  EXPECT_EQ(drags, 1) << "moved beyond the threshold";
  view->MouseUp(Qt::LeftButton, Qt::NoModifier, p.x() + far, p.y());
  EXPECT_TRUE(editor->HasSelection()) << "the drag keeps the selection";
}

TEST_F(ViewMouseTest, ShiftClickExtendsFromTheFromEnd) {
  // The selection runs backwards, from 12 to 4. The Shift click keeps 12 and moves only the other
  // end, to column 14 * 2 = 28.
  editor->SelectOffsets(12, 4, false);
  Click(Cell(14, 0), Qt::ShiftModifier);
  EXPECT_EQ(editor->GetSelectionFrom(), 12);
  EXPECT_EQ(editor->GetSelectionTo(), 28);
}

TEST_F(ViewMouseTest, PersistentSelectionIsKeptAndDraggingStartsANewOne) {
  editor->Options.Include(editPersistentSelection);
  view->DragDropEnabled = true;
  editor->SelectOffsets(0, 10, false);
  Click(Cell(3, 1));
  EXPECT_EQ(editor->GetSelectionFrom(), 0);
  EXPECT_EQ(editor->GetSelectionTo(), 10) << "a click outside keeps it";
  // Both points lie outside the kept selection [0, 10), at offsets 34 + 4 = 38 and 34 + 12 = 46,
  // so the press starts selecting and not a text drag, although drag and drop is enabled.
  const QPoint a = Cell(2, 1), b = Cell(6, 1);
  view->MouseDown(Qt::LeftButton, Qt::NoModifier, a.x(), a.y(), false);
  view->MouseMove(Qt::NoModifier, b.x(), b.y());
  view->MouseUp(Qt::LeftButton, Qt::NoModifier, b.x(), b.y());
  EXPECT_EQ(Selected(), u"cond") << "dragging from the click starts a new selection";
}

TEST_F(ViewMouseTest, MiddleButtonScrollingRates) {
  const TRect tb = view->TextBounds;
  // Positions are relative to the text bounds. The sign of step gives the direction and its size
  // stays 1; speed comes from the timer interval alone, 300 just outside the still band and 10 far
  // away or when the press was close to the edge.
  struct Case {
    const char* name;
    int pressY, moveY;
    int32_t interval, step;
  } cases[] = {
      {"17 pixels below", tb.Top + 60, tb.Top + 77, 300, 1},
      {"far below", tb.Top + 20, tb.Bottom - 1, 10, 1},
      {"far above", tb.Bottom - 20, tb.Top, 10, -1},
      {"pressed at the top edge (no room)", tb.Top + 16, tb.Top - 40, 10, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view->MouseDown(Qt::MiddleButton, Qt::NoModifier, 50, c.pressY, false);
    ASSERT_TRUE(view->WheelScrolling);
    view->MouseMove(Qt::NoModifier, 50, c.moveY);
    EXPECT_EQ(view->WheelInterval, c.interval);
    EXPECT_EQ(view->WheelStep, c.step);
    EXPECT_TRUE(view->WheelTimer.isActive());
    view->MouseMove(Qt::NoModifier, 50, c.pressY + 3);
    EXPECT_FALSE(view->WheelTimer.isActive()) << "inside the band it stops";
    // Besides checking the end of scrolling, this press resets the state, so that the next case's
    // middle press starts scrolling again.
    view->MouseDown(Qt::LeftButton, Qt::NoModifier, 50, c.pressY, false);
    EXPECT_FALSE(view->WheelScrolling) << "any press ends it";
  }
}

TEST_F(ViewMouseTest, Wheel) {
  std::u16string text;
  for (int i = 0; i < 60; ++i) text += u"line\n";
  data.SetText(text);
  // The text was replaced after the fixture attached it, so the data is set again before scrolling
  // is measured.
  editor->SetData(&data);
  const int n = QApplication::wheelScrollLines();
  // An angle delta of 120 is one wheel notch, and the negative sign turns it towards the user,
  // which scrolls down.
  QWheelEvent down(QPointF(Cell(1, 1)), QPointF(view->viewport()->mapToGlobal(Cell(1, 1))), QPoint(),
                   QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  editor->TopLine = 0;
  QApplication::sendEvent(view->viewport(), &down);
  EXPECT_EQ(editor->TopLine, n) << "the system's line count";
  QWheelEvent ctrlDown(QPointF(Cell(1, 1)), QPointF(), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ControlModifier,
                       Qt::NoScrollPhase, false);
  editor->TopLine = 0;
  QApplication::sendEvent(view->viewport(), &ctrlDown);
  EXPECT_EQ(editor->TopLine, editor->VisibleLines()) << "with Ctrl a page";
  QWheelEvent shiftDown(QPointF(Cell(1, 1)), QPointF(), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::ShiftModifier,
                        Qt::NoScrollPhase, false);
  // One notch moves the caret one line down: "line" and its break are 5 units, so the offset goes
  // from 0 to 10.
  editor->SetCaretOffset(0);
  QApplication::sendEvent(view->viewport(), &shiftDown);
  EXPECT_EQ(editor->GetCaretOffset(), 10) << "with Shift the caret moves";

  view->Wheel = wheelZoom;
  QFont small(QStringLiteral("DejaVu Sans Mono"));
  small.setPixelSize(6);
  view->SetViewFont(small);
  QApplication::sendEvent(view->viewport(), &ctrlDown);
  EXPECT_EQ(view->ViewFont().pixelSize(), 5) << "zooms out while the height is above 5";
  QApplication::sendEvent(view->viewport(), &ctrlDown);
  EXPECT_EQ(view->ViewFont().pixelSize(), 5);
  QFont big = small;
  // The limit is tested before the step and the result is not clamped: 99 is below 100, so it
  // grows to 108, and from there the next notch does nothing.
  big.setPixelSize(99);
  view->SetViewFont(big);
  QWheelEvent ctrlUp(QPointF(Cell(1, 1)), QPointF(), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::ControlModifier,
                     Qt::NoScrollPhase, false);
  QApplication::sendEvent(view->viewport(), &ctrlUp);
  EXPECT_EQ(view->ViewFont().pixelSize(), 108) << "zooms in while below 100";
  QApplication::sendEvent(view->viewport(), &ctrlUp);
  EXPECT_EQ(view->ViewFont().pixelSize(), 108);
}

TEST_F(ViewMouseTest, DropsOntoItself) {
  editor->SelectOffsets(0, 10, false);
  // The log is emptied after selecting, so the comparisons below see only what the drops cause.
  editor->Calls.clear();
  const QPoint inside = Cell(2, 0), outside = Cell(3, 1);
  EXPECT_FALSE(view->DragOver(view.get(), inside.x(), inside.y(), false));
  view->DragDrop(view.get(), inside.x(), inside.y(), false);
  EXPECT_TRUE(editor->Calls.empty()) << "a selection dropped onto itself without Ctrl does nothing";
  view->DragDrop(view.get(), outside.x(), outside.y(), false);
  view->DragDrop(view.get(), inside.x(), inside.y(), true);  // strictly inside: nothing
  const QPoint edge = Cell(0, 0);
  view->DragDrop(view.get(), edge.x(), edge.y(), true);
  EXPECT_EQ(editor->Calls, (std::vector<std::string>{"MoveSelection 40", "DuplicateSelection 0"}));

  TKVEditorView other;
  auto e = std::make_unique<TViewTestEditor>();
  e->Host = &other;
  TViewTestEditor* otherEditor = e.get();
  other.SetEditor(std::move(e));
  TKVEditorDataUnicodeString otherData(u"other");
  otherEditor->SetData(&otherData);
  editor->Calls.clear();
  // With another view as the source, the drop is accepted and finishes through FinishDragMove
  // instead of MoveSelection.
  EXPECT_TRUE(view->DragOver(&other, outside.x(), outside.y(), false));
  view->DragDrop(&other, outside.x(), outside.y(), false);
  EXPECT_EQ(editor->Calls, (std::vector<std::string>{"FinishDragMove move 40"}));
  // otherData is declared after the other view and so is destroyed first; its editor must let go
  // of it before that.
  otherEditor->SetData(nullptr);
}

TEST_F(ViewMouseTest, ContextMenus) {
  QMenu popup, selectionPopup, gutterPopup;
  view->PopupMenu = &popup;
  EXPECT_EQ(view->ContextPopup(false, Cell(3, 1).x(), Cell(3, 1).y()), &popup);
  popup.close();
  view->SelectionPopupMenu = &selectionPopup;
  view->GutterPopupMenu = &gutterPopup;
  editor->SelectOffsets(0, 10, false);
  // The selection is [0, 10) with the caret at 10. The end is exclusive, so the keyboard case
  // falls outside it and gets the general menu; the margin case shows that the gutter menu wins on
  // a line that holds selected text.
  struct Case {
    const char* name;
    bool keyboard;
    QPoint at;
    QMenu* expected;
  } cases[] = {
      {"inside the selection", false, Cell(2, 0), &selectionPopup},
      {"outside it", false, Cell(3, 1), &popup},
      {"in the margin", false, QPoint(1, Cell(0, 0).y()), &gutterPopup},
      {"keyboard, caret at the selection's end", true, QPoint(-1, -1), &popup},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QMenu* opened = view->ContextPopup(c.keyboard, c.at.x(), c.at.y());
    EXPECT_EQ(opened, c.expected);
    if (opened) opened->close();
  }
  editor->SelectOffsets(10, 0, false);  // the caret at the start, inside [0, 10)
  QMenu* opened = view->ContextPopup(true, -1, -1);
  EXPECT_EQ(opened, &selectionPopup);
  if (opened) opened->close();
  // The menus are locals that die with this test body, while the view lives until TearDown.
  view->PopupMenu = view->SelectionPopupMenu = view->GutterPopupMenu = nullptr;
}

TEST_F(ViewMouseTest, MiddleScrollingShowsTheAnchorAndItsCursors) {
  const QPoint p = Cell(10, 1);
  view->MouseDown(Qt::MiddleButton, Qt::NoModifier, p.x(), p.y(), false);
  EXPECT_EQ(view->CurrentCursor(), Qt::BitmapCursor);
  // Grabbing paints the viewport into an image, so the anchor is checked as drawn. The point
  // serves directly as an image pixel, which fits a device pixel ratio of 1.
  const QImage shot = view->viewport()->grab().toImage();
  EXPECT_EQ(shot.pixelColor(p), QColor(Qt::black)) << "the anchor's centre dot";
  view->MouseDown(Qt::LeftButton, Qt::NoModifier, p.x(), p.y(), false);
  EXPECT_EQ(view->CurrentCursor(), view->TextCursor);
}

TEST_F(ViewMouseTest, WhileAMacroIsRecordedTheMouseOnlyShowsTheCursor) {
  TMacro macro;
  TMacroRecordingState state{&macro, 0};
  TMacroRecorder recorder(&state);
  view->Recorder = &recorder;
  const int32_t caret = editor->GetCaretOffset();
  Click(Cell(5, 1));
  EXPECT_EQ(editor->GetCaretOffset(), caret);
  EXPECT_EQ(view->CurrentCursor(), view->RecordingCursor);
  EXPECT_FALSE(view->DragOver(view.get(), 10, 10, false));
  // The recorder is a local, and the view outlives it until TearDown, so the pointer is cleared
  // here.
  view->Recorder = nullptr;
}

TEST_F(ViewMouseTest, CtrlWithLeftShiftAsksForLeftToRight) {
  // With bidi 2 an assigned callback replaces the direct request: it runs once and the editor is
  // not asked. With bidi 1 neither happens. A direction of 0 means that SetTextDirection was not
  // called.
  struct Case {
    uint8_t bidi;
    bool assigned;
    int toggles;
    uint8_t direction;
  } cases[] = {{2, false, 0, 1}, {2, true, 1, 0}, {1, false, 0, 0}};
  for (const auto& c : cases) {
    struct Directions : TViewTestEditor {
      uint8_t asked = 0;
      void SetTextDirection(uint8_t D) override { asked = D; }
    };
    auto e = std::make_unique<Directions>();
    Directions* d = e.get();
    d->Host = view.get();
    // The old editor releases the data before SetEditor replaces it, and the fixture's pointer
    // then follows the new one so that TearDown detaches the right editor.
    editor->SetData(nullptr);
    view->SetEditor(std::move(e));
    editor = d;
    d->SetData(&data);
    d->BidiLayout = c.bidi;
    int toggles = 0;
    // The callback refers to this iteration's counter. Each case assigns it anew before sending
    // keys, and the last one leaves it empty, so no reference outlives its counter.
    view->OnToggleRTL = c.assigned ? std::function<void()>([&] { ++toggles; }) : nullptr;
    view->DirectionToggle = 1;
    // The order matters: Ctrl goes down first, Shift joins it, and Shift is released while Ctrl is
    // still held.
    view->DirectionKeyDown(Qt::Key_Control, Qt::ControlModifier, false, false);
    view->DirectionKeyDown(Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier, true, false);
    view->KeyUp(Qt::Key_Shift, Qt::ControlModifier, false, false);
    EXPECT_EQ(d->asked, c.direction);
    EXPECT_EQ(toggles, c.toggles);
    EXPECT_EQ(view->DirectionToggle, 1);
  }
}

}  // namespace
}  // namespace vtq
