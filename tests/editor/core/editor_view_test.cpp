// The editor view controls under the offscreen platform: painting through
// the back buffer, scroll bars, zoom, colours, posted events, keys and typing.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>

#include "buffer/unicode_string_data.h"
#include "editor/core/editor_shortcuts.h"
#include "editor/core/undo_action_qt.h"
#include "support/picture_compare.h"
#include "support/qt_application.h"
#include "support/tsv.h"
#include "view_test_editor.h"

namespace vtq {
namespace {

using testing_support::TViewTestEditor;

// Builds a message view with its test editor for each test and attaches an undo stack. The editor
// is a plain pointer that MakeTestView sets through its last argument. TearDown hides the view and
// takes the buffer and the undo stack away from the editor before the view is destroyed, so
// nothing refers to them during destruction.
class EditorViewTest : public test::QtApplicationTest {
 protected:
  void SetUp() override {
    view = testing_support::MakeTestView<TKVEditorMsgView>(data, 360, 150, editor);
    editor->Undo = &undo;
  }
  void TearDown() override {
    view->hide();
    editor->SetData(nullptr);
    editor->Undo = nullptr;
    view.reset();
  }
  // Changes the buffer and then hands it to the editor again, so that the editor starts afresh on
  // the new text. It can be called several times in a test.
  void SetText(const std::u16string& s) {
    data.SetText(s);
    editor->SetData(&data);
  }
  TUndoBase undo;
  TKVEditorDataUnicodeString data;
  std::unique_ptr<TKVEditorMsgView> view;
  TViewTestEditor* editor = nullptr;
};

TEST_F(EditorViewTest, ClientAreaIsInsetAndAtLeastFiftyByFive) {
  view->resize(200, 100);
  // Lets Qt deliver what the resize queued before the rectangles are read.
  QApplication::processEvents();
  const TRect c = view->GetClientRect();
  // The margin takes 4 pixels on the left, 2 at the top and 3 each at the right and bottom.
  // Without it the client area is the whole client rectangle.
  EXPECT_EQ(view->ClientArea, (TRect{4, 2, c.Right - 3, c.Bottom - 3}));
  view->SetTextBoundsMargin(false);
  EXPECT_EQ(view->ClientArea, c);
  view->SetTextBoundsMargin(true);
  view->resize(30, 30);
  QApplication::processEvents();
  // The widget is only 30 pixels wide, so the width of 50 comes from the lower limit and not from
  // the widget.
  EXPECT_EQ(view->ClientArea.Width(), 50);
  EXPECT_GE(view->ClientArea.Height(), 5);
}

TEST_F(EditorViewTest, TextColorsFollowTheActiveLineRule) {
  TColor text, back;
  // The first check needs a view without focus, since alhFocus highlights the active line only
  // while the view has it.
  view->clearFocus();
  ASSERT_FALSE(view->HasFocus());
  view->ActiveLineHighlight = alhFocus;
  view->GetTextColors(false, false, true, text, back);
  EXPECT_EQ(text, view->FontColor) << "without the focus the plain colours";
  EXPECT_EQ(back, view->ViewColor);
  view->ActiveLineHighlight = alhAlways;
  view->GetTextColors(false, false, true, text, back);
  EXPECT_EQ(back, view->ActiveLineColor);
  EXPECT_EQ(text, view->FontColor) << "the default colour is the font colour";
  // All three flags are set and the selection colour wins; without the first flag the mark colour
  // wins over the active line. The order is selection, mark, active line, plain.
  view->GetTextColors(true, true, true, text, back);
  EXPECT_EQ(back, view->SelectionBackColor);
  view->GetTextColors(false, true, true, text, back);
  EXPECT_EQ(back, view->MarkBackColor);
}

TEST_F(EditorViewTest, PaintRequestWhileAPaintRectPairIsOpenIsIgnored) {
  SetText(u"abc");
  const int before = view->BufferCopies();
  // Opens a paint pair that stays open until AfterPaint.
  view->PaintRect({0, 0, 40, 20});
  editor->Calls.clear();
  // repaint() works synchronously, so the paint event has come and gone before the call log is
  // checked.
  view->viewport()->repaint();
  EXPECT_TRUE(editor->Calls.empty()) << "the editor was not asked to paint";
  view->AfterPaint();
  // Exactly one copy: AfterPaint made it, and the ignored request added none.
  EXPECT_EQ(view->BufferCopies(), before + 1);
}

TEST_F(EditorViewTest, ControlCharOutsideThePaintAreaDrawsNothing) {
  view->BackBuffer();
  // Drawing is limited to this 20 by 20 area, and the control character at (100, 50) lies well
  // outside it.
  view->PaintRect({0, 0, 20, 20});
  view->FillRect({0, 0, 400, 400}, clWhite);
  // A deep copy, so that later drawing in the back buffer cannot change the picture it is compared
  // with.
  const QImage before = view->BackBuffer().copy();
  view->DrawControlChar({100, 50}, {16, 12}, lbLF, clBlack, clBlack);
  view->AfterPaint();
  EXPECT_EQ(view->BackBuffer(), before);
}

TEST_F(EditorViewTest, ScrollBarUpdates) {
  SetText(u"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15");
  QEvent update(static_cast<QEvent::Type>(kUpdateScrollBarsEvent));
  // sendEvent delivers at once, so the scroll bars can be checked on the next line without running
  // the event loop.
  QCoreApplication::sendEvent(view.get(), &update);
  EXPECT_EQ(view->verticalScrollBar()->maximum(), 15 - editor->VisibleLines());
  EXPECT_TRUE(view->verticalScrollBar()->isEnabled());
  SetText(u"short");
  view->UpdateScrollBars();
  EXPECT_FALSE(view->verticalScrollBar()->isEnabled()) << "shown disabled while HideScrollBars is false";
  EXPECT_EQ(view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  view->SetScrollBars(ssNone);
  // The counter is read after SetScrollBars, so an update made by that call itself does not
  // disturb the comparison.
  const int updates = view->ScrollBarUpdates;
  view->UpdateScrollBars();
  EXPECT_EQ(view->ScrollBarUpdates, updates) << "no update with ssNone";
}

TEST_F(EditorViewTest, HorizontalEdgeRequestsScrollToTheEdge) {
  // 200 characters make the line wider than the view, otherwise there would be nowhere to scroll.
  SetText(std::u16string(200, u'x'));
  // The first argument false means the horizontal direction, where srBottom stands for the right
  // edge and srTop for the left.
  view->ScrollRequest(false, TKVEditorView::srBottom);
  EXPECT_GT(editor->LeftPixel, 0);
  // The scroll started at 0, so the logged distance equals the new left position.
  EXPECT_EQ(editor->Calls.back(), "Scroll 0 " + std::to_string(editor->LeftPixel));
  view->ScrollRequest(false, TKVEditorView::srTop);
  EXPECT_EQ(editor->LeftPixel, 0);
}

TEST_F(EditorViewTest, ZoomGrowsByATenth) {
  struct Case {
    // 10 and 30 grow by exactly a tenth. A tenth of 5 is only half a point, and the size must
    // still move on, to 6.
    int size, expected;
  } cases[] = {{10, 11}, {30, 33}, {5, 6}};
  for (const auto& c : cases) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSize(c.size);
    view->SetViewFont(f);
    view->FontSizeChanged(+1);
    EXPECT_EQ(view->ViewFont().pointSize(), c.expected) << c.size;
  }
  // A font set in pixels has no point size (Qt reports -1), so the zoom has to work on the pixel
  // size instead: 20 less a tenth is 18.
  QFont px(QStringLiteral("DejaVu Sans"));
  px.setPixelSize(20);
  view->SetViewFont(px);
  view->FontSizeChanged(-1);
  EXPECT_EQ(view->ViewFont().pixelSize(), 18);
}

TEST_F(EditorViewTest, ZoomingASplitEditorGivesBothViewsOneFont) {
  TKVEditorView alternate;
  alternate.Editor = editor;
  alternate.AV = avAlternate;
  // The views are linked in both directions: the alternate knows the editor, and the editor finds
  // it in its Views array.
  editor->Views[avAlternate] = &alternate;
  QFont mainFont(QStringLiteral("DejaVu Sans")), altFont(QStringLiteral("DejaVu Sans"));
  mainFont.setPointSize(10);
  altFont.setPointSize(20);
  view->SetViewFont(mainFont);
  alternate.SetViewFont(altFont);
  // Zooming the main view starts from the alternate's font: 20 becomes 22, and the main view takes
  // that over. Its own 10 does not become 11.
  view->FontSizeChanged(+1);
  EXPECT_EQ(alternate.ViewFont().pointSize(), 22) << "the alternate view's font is zoomed";
  EXPECT_EQ(view->ViewFont().pointSize(), 22) << "and given to the main view";
  // The alternate view is a local, destroyed before the editor, so both links are cut first.
  editor->Views[avAlternate] = nullptr;
  alternate.Editor = nullptr;
}

TEST_F(EditorViewTest, PostedEvents) {
  SetText(u"a\nb\nc");
  int counted = 0;
  view->OnLinesCounted = [&] { ++counted; };
  // Taken before anything is posted, so an update can be told apart from those made while the text
  // was set.
  const int updates = view->ScrollBarUpdates;
  view->PostUpdate();
  QCoreApplication::postEvent(view.get(), new QEvent(static_cast<QEvent::Type>(kPlaceCaretEvent)));
  QCoreApplication::postEvent(view.get(), new QEvent(static_cast<QEvent::Type>(kLinesCountedEvent)));
  // Cleared between posting and delivery: whatever the log holds afterwards was caused by the
  // events themselves.
  editor->Calls.clear();
  // Delivers only the events queued for this view, without running an event loop.
  QCoreApplication::sendPostedEvents(view.get());
  EXPECT_GT(view->ScrollBarUpdates, updates);
  EXPECT_EQ(std::count(editor->Calls.begin(), editor->Calls.end(), "UpdateCaret"), 1);
  EXPECT_EQ(counted, 1);
}

TEST_F(EditorViewTest, OptimalHeightIsCapped) {
  SetText(u"a\nb");
  // Two lines of text plus the margins: ClientArea.Top above and the widget height less
  // ClientArea.Bottom below.
  EXPECT_EQ(view->GetOptimalHeight(), 2 * editor->LineH() + view->ClientArea.Top + view->height() -
                                          view->ClientArea.Bottom);
  // 1000 line feeds make 1001 lines, far more than fit into 2880, so the cap decides the result.
  SetText(std::u16string(1000, u'\n'));
  EXPECT_EQ(view->GetOptimalHeight(), 2880);
}

TEST_F(EditorViewTest, EditControlMethods) {
  SetText(u"hello world");
  // Offset 3 lies inside the second character and moves down to 2; 9 lies inside the fifth and
  // moves up to 10. Bytes 2 to 10 are "ello".
  view->SetSel(3, 9);  // byte offsets, aligned to characters outwards
  EXPECT_EQ(editor->GetSelectionFrom(), 2);
  EXPECT_EQ(editor->GetSelectionTo(), 10);
  view->Copy();
  EXPECT_EQ(editor->Clipboard, u"ello");
  view->Clear();
  EXPECT_EQ(editor->Text(), u"h world");
  EXPECT_TRUE(view->CanUndo());
  view->UndoLast();
  EXPECT_EQ(editor->Text(), u"hello world");
  // A start of -1 removes the selection, as in a Windows edit control.
  view->SetSel(-1, 0);
  EXPECT_FALSE(editor->HasSelection());
}

TEST_F(EditorViewTest, MeasuringThroughTheSharedTables) {
  const int32_t m = view->MeasureChar(0, u'M');
  EXPECT_GT(m, 0);
  // Measuring a character stores its width in the table that the views share, so the table now
  // gives the same number.
  EXPECT_EQ(view->GetCharWidths(false, false)->Get(u'M'), m);
  EXPECT_EQ(view->MeasureChar(0, 0x0E33), view->MeasureChar(0, 0x0E32)) << "Thai sara am takes sara aa's width";
  EXPECT_EQ(view->GetCharWidths(false, false)->Get(0x0E33), view->GetCharWidths(false, false)->Get(0x0E32));
  // The width of 'M' can stand for any letter here because the view's font has a fixed pitch.
  EXPECT_EQ(view->TextWidth(u"abc", 0), 3 * m) << "a fixed pitch";
  // Starts at an impossible value, so the check below proves that the call has written a result.
  int32_t overhang = -1;
  EXPECT_EQ(view->TextWidthOverhang(u"ab", 0, overhang), 2 * m);
  EXPECT_GE(overhang, 0);
  EXPECT_NE(view->GetCharOverhangs(true, true), nullptr) << "DejaVu Sans Mono is scalable";
  // In units of an 8 pixel cell: the letter takes one cell, the combining accent none, the Han
  // character and the fullwidth letter two each. With the last argument false, as below, the Han
  // character takes a single cell.
  EXPECT_EQ(TKVEditorBaseView::CellWidths(u"a\u0301\u4e2d\uff21", 8, true), (std::vector<int32_t>{8, 0, 16, 16}));
  EXPECT_EQ(TKVEditorBaseView::CellWidths(u"a\u4e2d", 8, false), (std::vector<int32_t>{8, 8}));
}

TEST_F(EditorViewTest, ProgressEventsAndTheirDefaults) {
  EXPECT_FALSE(view->ProgressStart(1, 100, false, true)) << "not showing without a handler";
  EXPECT_TRUE(view->ProgressUpdate(5)) << "continuing without a handler";
  int last = 0;
  view->OnProgressStart = [](TKVEditorBaseView*, int32_t, int32_t, bool, bool, bool& showing) { showing = true; };
  view->OnProgressUpdate = [&](TKVEditorBaseView*, int32_t p, bool& go) {
    last = p;
    // Clearing the flag asks the running work to stop: 10 lets it continue, 60 ends it.
    go = p < 50;
  };
  EXPECT_TRUE(view->ProgressStart(1, 100, false, true));
  EXPECT_TRUE(view->ProgressUpdate(10));
  EXPECT_FALSE(view->ProgressUpdate(60));
  // The handler ran for the refused call as well.
  EXPECT_EQ(last, 60);
}

TEST_F(EditorViewTest, UndoActionsOfAForm) {
  QAction undoAction, redoAction;
  // The adapters keep pointers to the Qt actions and therefore have to be declared after them.
  TUndoQAction u(&undoAction), r(&redoAction);
  undo.UpdateUndoAction(u);
  // With an empty stack the action is disabled, but its three texts are still filled in.
  EXPECT_FALSE(undoAction.isEnabled());
  EXPECT_EQ(undoAction.text(), QStringLiteral("撤消 < 无 >"));
  EXPECT_EQ(undoAction.toolTip(), QStringLiteral("撤消 < 无 >"));
  EXPECT_EQ(undoAction.statusTip(), QStringLiteral("目前，还有什么可撤消"));
  // An insertion followed by an undo leaves one item to redo. The action's text is built from the
  // item's caption, the status tip from its description.
  SetText(u"");
  editor->InsertString(u"ab");
  undo.Undo();
  undo.UpdateRedoAction(r);
  EXPECT_TRUE(redoAction.isEnabled());
  EXPECT_EQ(redoAction.text(), QStringLiteral("打字 的重做"));
  EXPECT_EQ(redoAction.statusTip(), QStringLiteral("键入\"ab\" 的重做"));
}

// --- Keys and typing ---

TEST(ComposeTable, EveryEntryComposes) {
  const auto rows = test::ReadTsv("editor/core/data/compose.tsv");
  // Guards the loop: a short or empty file would otherwise pass without testing the missing
  // entries.
  ASSERT_EQ(rows.size(), 191u);
  for (const auto& r : rows) {
    const std::u16string prefix = Utf8ToUtf16(r[0]), c = Utf8ToUtf16(r[1]), result = Utf8ToUtf16(r[2]);
    // Only the first UTF-16 unit of each column is used, so every entry must fit into one unit.
    EXPECT_EQ(ComposeChar(prefix[0], c[0]), result[0]) << r[0] << r[1];
  }
  // Values the table states.
  struct Case {
    // The last two cases are the fallback: with no combination for the pair ('x'), or no prefix at
    // all (0), the character comes back unchanged.
    char16_t prefix, c, result;
  } cases[] = {{u'\'', u'e', u'é'}, {u'\'', u'D', u'Ð'}, {u'\'', u'd', u'ð'}, {u':', u't', 0x1E97},
               {u'@', u'c', 0x00A9}, {u'/', u'3', u'¾'}, {u'&', u's', u'ß'},  {u'&', u'S', u'§'},
               {u'/', u'b', 0x0180}, {u'\'', u'x', u'x'}, {0, u'e', u'e'}};
  for (const auto& c : cases) EXPECT_EQ(ComposeChar(c.prefix, c.c), c.result) << static_cast<int>(c.c);
  // The order of the prefixes is part of the check.
  EXPECT_EQ(ComposePrefixes(), u"'`:^~,@/&");
}

TEST_F(EditorViewTest, AccentPrefixesCombineWithTheNextCharacter) {
  struct Case {
    Qt::Key prefixKey;
    Qt::KeyboardModifiers mods;
    char typed;
    const char16_t* expected;
  } cases[] = {
      {Qt::Key_Apostrophe, Qt::ControlModifier, 'e', u"é"},
      {Qt::Key_Apostrophe, Qt::ControlModifier, 'x', u"x"},
      {Qt::Key_Slash, Qt::ControlModifier, '3', u"¾"},
      {Qt::Key_Colon, Qt::ControlModifier | Qt::ShiftModifier, 'u', u"ü"},
  };
  for (const auto& c : cases) {
    SetText(u"");
    QTest::keyClick(view.get(), c.prefixKey, c.mods);
    // The prefix key types nothing yet; it only leaves its character in ComposePrefix.
    EXPECT_NE(view->ComposePrefix, 0);
    QTest::keyClick(view.get(), c.typed);
    EXPECT_EQ(editor->Text(), c.expected);
    // One character uses up the prefix, whether it combined or not. After Ctrl+' the 'x' comes out
    // plain, and no accent is left waiting for the next key.
    EXPECT_EQ(view->ComposePrefix, 0);
  }
}

TEST_F(EditorViewTest, CtrlAltTypesInvertedMarksOnAClassZeroLayout) {
  SetText(u"");
  // Shift is pressed as well because ? and ! are the shifted characters of their keys. Ctrl+Alt
  // may serve for this only where AltGr types no characters of its own.
  QTest::keyClick(view.get(), Qt::Key_Question, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  QTest::keyClick(view.get(), Qt::Key_Exclam, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  EXPECT_EQ(editor->Text(), u"¿¡");
}

TEST_F(EditorViewTest, AltLetterIsLeftToTheMenus) {
  SetText(u"");
  // False tells the caller that the key was not used, so Qt can pass it on to the menus.
  EXPECT_FALSE(view->HandleKey(Qt::Key_F, Qt::AltModifier));
  QTest::keyClick(view.get(), Qt::Key_F, Qt::AltModifier);
  EXPECT_EQ(editor->Text(), u"");
}

TEST_F(EditorViewTest, ScrollLockTurnsUpIntoScrolling) {
  std::u16string text;
  for (int i = 0; i < 30; ++i) text += u"line\n";
  SetText(text);
  editor->TopLine = 5;
  editor->SetCaretOffset(2 * 5 * 10);  // line 10
  // Two conditions have to hold: the option is on and the Scroll Lock key is lit. The second comes
  // from a callback, so the test does not depend on a real keyboard.
  editor->Options.Include(editScrollLock);
  view->ScrollLockOn = [] { return true; };
  editor->Calls.clear();
  EXPECT_TRUE(view->HandleKey(Qt::Key_Up, Qt::NoModifier));
  // One line up, from 5 to 4.
  EXPECT_EQ(editor->TopLine, 4) << "Up scrolls a line";
  // Read after the plain Up, so that the comparison covers Ctrl+Up alone.
  const int32_t caret = editor->GetCaretOffset();
  EXPECT_TRUE(view->HandleKey(Qt::Key_Up, Qt::ControlModifier));
  EXPECT_EQ(editor->TopLine, 4);
  EXPECT_NE(editor->GetCaretOffset(), caret) << "Ctrl+Up moves the caret";
}

TEST_F(EditorViewTest, KeysRunEditorCommands) {
  SetText(u"abc");
  editor->SetCaretOffset(6);
  ASSERT_EQ(editor->GetCaretOffset(), 6);
  // HandleKey is called directly here to see its result; the key clicks further down go through
  // Qt's event delivery.
  EXPECT_TRUE(view->HandleKey(Qt::Key_Backspace, Qt::NoModifier));
  EXPECT_EQ(editor->Text(), u"ab");
  // From here on the stack matters: this insertion and the next Backspace are two steps.
  // Alt+Backspace takes back the deletion, Ctrl+Z the insertion, and Ctrl+Y repeats the insertion.
  editor->InsertString(u"c");
  QTest::keyClick(view.get(), Qt::Key_Backspace);
  EXPECT_EQ(editor->Text(), u"ab");
  QTest::keyClick(view.get(), Qt::Key_Backspace, Qt::AltModifier);
  EXPECT_EQ(editor->Text(), u"abc") << "Alt+Backspace undoes";
  QTest::keyClick(view.get(), Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(editor->Text(), u"ab") << "Ctrl+Z undoes the typing";
  QTest::keyClick(view.get(), Qt::Key_Y, Qt::ControlModifier);
  EXPECT_EQ(editor->Text(), u"abc");
  QTest::keyClick(view.get(), Qt::Key_Insert);
  // Insert switches from insert to overwrite mode.
  EXPECT_TRUE(editor->Overwrite);
}

TEST_F(EditorViewTest, ApplicationKeysAndInputMethodText) {
  // Sends only the key press, without modifiers or text, as a keyboard's own Copy or Undo key
  // would. sendEvent is synchronous and does not take ownership, so the event may live on the
  // stack.
  auto AppKey = [this](Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(view.get(), &press);
  };
  SetText(u"copy me");
  // Bytes 0 to 8 select "copy".
  editor->SelectOffsets(0, 8, false);
  AppKey(Qt::Key_Copy);
  EXPECT_EQ(editor->Clipboard, u"copy");
  AppKey(Qt::Key_Cut);
  EXPECT_EQ(editor->Text(), u" me");
  AppKey(Qt::Key_Undo);
  EXPECT_EQ(editor->Text(), u"copy me");
  AppKey(Qt::Key_Redo);
  EXPECT_EQ(editor->Text(), u" me");
  AppKey(Qt::Key_Paste);
  // The caret is still at the place of the cut after undo and redo, so the paste puts the word
  // back there.
  EXPECT_EQ(editor->Text(), u"copy me");

  // An input method delivers finished text in an event instead of key presses. It goes in at the
  // caret, behind "copy".
  QInputMethodEvent composed(QString(), {});
  composed.setCommitString(QStringLiteral("日本"));
  QApplication::sendEvent(view.get(), &composed);
  EXPECT_EQ(editor->Text(), u"copy日本 me");
  // The input method's window goes to the caret: the painted bar keeps the
  // system caret's rectangle in step.
  TKVCaretBar caret;
  view->SetCaret(&caret);
  editor->UpdateCaret(avMain, true);
  caret.SetVisible(true);
  // Asks through the QWidget interface, which is what the input method framework uses to place its
  // window.
  const QRect cursor = static_cast<QWidget*>(view.get())->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  EXPECT_EQ(cursor.top(), caret.CaretRect.Top);
  EXPECT_EQ(cursor.left(), caret.CaretRect.Left);
  EXPECT_EQ(cursor.height(), caret.CaretRect.Height());
  // The caret bar is a local object, so the view must drop it before the scope ends.
  view->SetCaret(nullptr);
}

// --- The picture ---

TEST_F(EditorViewTest, Screenshot) {
  SetText(u"first line of text\nsecond line, partly selected\nthird line\nfourth");
  // The first line takes 19 characters with its line feed, so characters 26 to 33 lie in the
  // second line and cover "line, p". The factor 2 turns characters into bytes.
  editor->SelectOffsets(2 * 26, 2 * 33, false);
  editor->SetCaretOffset(2 * 33);
  view->ActiveLineHighlight = alhAlways;
  // All colours that show up are fixed here, so the picture does not depend on defaults or on the
  // desktop's palette.
  view->FontColor = clBlack;
  view->ViewColor = clWhite;
  view->SelectionBackColor = RGBColor(51, 102, 204);
  view->SelectionTextColor = clWhite;
  view->PageBreakColor = RGBColor(0, 128, 0);
  view->ColumnGuideColor = RGBColor(200, 0, 0);
  editor->PageBreakAfterLine = 2;
  editor->ColumnGuide = 36;
  TKVCaretFlag caret;
  caret.SetColor(RGBColor(0, 0, 160));
  caret.SetKeyboardRightToLeft(true);
  view->SetCaret(&caret);
  editor->UpdateCaret(avMain, true);
  caret.SetVisible(true);
  view->UpdateScrollBars();
  QApplication::processEvents();
  // One fixed pixel format, so that the comparison sees the same layout whatever grab() returns.
  const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  // The flag points left (the keyboard is right-to-left) from the bar at the caret's x.
  const QPoint origin = view->viewport()->mapTo(view.get(), QPoint(0, 0));
  const TRect cell = caret.CaretRect;
  const QColor caretColor(0, 0, 160);
  // The grab shows the whole view, while the caret's rectangle counts from the viewport, so
  // `origin` is added to each point. Five pixels below the top only the bar itself has the caret's
  // colour at this x.
  EXPECT_EQ(shot.pixelColor(origin + QPoint(cell.Left, cell.Top + 5)), caretColor);
  // Together with the next line this pins the direction of the flag: the top row is coloured left
  // of the bar, but not 2 pixels to its right.
  EXPECT_EQ(shot.pixelColor(origin + QPoint(cell.Left - 1 - 4, cell.Top)), caretColor);
  EXPECT_NE(shot.pixelColor(origin + QPoint(cell.Left + 2, cell.Top)), caretColor);
  // The view must not keep a pointer to the local caret.
  view->SetCaret(nullptr);
  test::ExpectPictureLike(shot, QStringLiteral(VTQ_SOURCE_DIR "/tests/editor/core/data/view_screenshot.png"),
                          QStringLiteral("/tmp/view_screenshot.png"));
}

// Texts drawn from their kept glyphs give the pixels of texts laid out as
// they are drawn: fonts with and without kerning; plain, bold, italic and
// decorated styles; characters that fall back to other fonts, right-to-left
// words, marks, clusters and surrogate pairs; boxes that cut glyphs; all
// three text primitives.
TEST_F(EditorViewTest, KeptGlyphsDrawTheSamePixelsAsTextsLaidOutWhenDrawn) {
  // Large enough for the whole 760 by 260 area that every pass paints.
  view->resize(760, 260);
  QApplication::processEvents();
  const std::u16string texts[] = {
      u"AVAWAY To Wo ff fi Ty.",     u"gr\u00FC\u00DF e\u0301 n\u0303\u0323 \u00BB\u00B7\u00B7",
      u"\u05E9\u05DC\u05D5\u05DD abc", u"\u0633\u0644\u0627\u0645 \u0639\u0644\u064A\u0643\u0645",
      u"\u6F22\u5B57 a\u6F22b \uFF21",  u"\U0001D400\U0001D41B \U00010348 x",
      u"\u0E01\u0E34\u0E19 \u0915\u094D\u0937 \u1100\u1161",
  };
  // A font and the styles drawn in it (each new pair loads fonts: a few).
  struct TFontCase {
    const char* Family;
    int Pixels;
    std::vector<TTextStyle> Styles;
  };
  const TFontCase fonts[] = {{"DejaVu Sans", 13, {0, 3, 4}}, {"DejaVu Sans Mono", 15, {2, 8}}, {"Lato", 14, {0}}};
  const TColor text = RGBColor(20, 30, 120), back = RGBColor(250, 240, 200);
  for (const TFontCase& font : fonts) {
    QFont f(QString::fromLatin1(font.Family));
    f.setPixelSize(font.Pixels);
    view->SetViewFont(f);
    const int32_t h = QFontMetrics(f).height();
    for (TTextStyle style : font.Styles) {
      // Draws one complete page in the current font and style and returns a copy of it. It fills
      // the area with white first, so no pixel of an earlier pass can hide a difference.
      auto paint = [&] {
        view->PaintRect({0, 0, 760, 260});
        view->FillRect({0, 0, 760, 260}, clWhite);
        int32_t y = 0;
        for (const std::u16string& s : texts) {
          const int32_t w = view->TextWidth(s, style);
          // The box has exactly the measured width and no background, so glyph parts reaching over
          // its edge are handled under the strictest bounds.
          view->DrawText({2, y}, {w, h}, s, text, clNone, style);
          view->DrawText({w + 12, y}, {17, h}, s, text, back, style);  // cut inside a glyph
          view->DrawTextWidths({300, y}, {static_cast<int32_t>(s.size()) * 9, h}, s, text, back, style, 9);
          // Sixteen pixels per UTF-16 unit leave room for characters that take two cells of 8.
          view->DrawTextWidthsOffset({520, y}, {static_cast<int32_t>(s.size()) * 16, h}, s, text, clNone, style, 8,
                                     true);
          y += h + 2;
        }
        view->AfterPaint();
        return view->BackBuffer().copy();
      };
      view->KeepGlyphs = false;
      // The reference: with KeepGlyphs off, every text is laid out as it is drawn.
      const QImage laidOut = paint();
      view->KeepGlyphs = true;
      // The result is thrown away on purpose. This pass only makes the texts known, so that the
      // next one can draw from kept glyphs.
      paint();  // the texts seen once
      const QImage kept = paint();
      // Counting the differences, instead of comparing the images, shows in the failure message
      // how far they are apart.
      int differing = 0;
      for (int y = 0; y < kept.height(); ++y)
        for (int x = 0; x < kept.width(); ++x) differing += kept.pixel(x, y) != laidOut.pixel(x, y);
      EXPECT_EQ(differing, 0) << font.Family << " style " << int(style);
      // Proves that glyphs were really kept; without it the pictures would also be equal if every
      // pass laid out its texts anew. Styles 4 and 8 are checked for equal pixels only.
      if (style < 4) {
        EXPECT_GT(view->KeptGlyphTexts(), 40) << font.Family << " style " << int(style);
      }
    }
  }
}

}  // namespace
}  // namespace vtq
