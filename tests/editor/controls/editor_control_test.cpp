// The editor components: construction, settings forwarding, the hex switch,
// keys, offsets and the placeholder.
#include <QApplication>
#include <QBoxLayout>
#include <QSignalSpy>
#include <QTest>
#include <fstream>

#include "controls_fixture.h"
#include "editor/hexide/edit_hex_syntax.h"
#include "syntax/syntax_parser.h"
#include "text/encodings.h"

namespace vtq {
namespace {

class EditorControlTest : public test::QtApplicationTest {};

TEST_F(EditorControlTest, NewStringControlDefaults) {
  TKVStringEditorControl c;
  EXPECT_EQ(c.TabSize(), 8);
  EXPECT_EQ(c.TextEditor()->TabSize, 8);
  const TKVEditorOptions options{editUseTabChars, editCopyActiveLine, editCtrlScroll};
  EXPECT_EQ(c.Options(), options);
  // The component stores its settings and passes them on to the editor object, so both copies are
  // compared here and in the lines around.
  EXPECT_EQ(c.Editor->Options, options);
  EXPECT_EQ(c.WordWrap(), 0);
  EXPECT_EQ(c.TextEditor()->WordWrap, 0);
  EXPECT_TRUE(c.AllowTypeOver());
  EXPECT_TRUE(c.AllowPageBreak());
  EXPECT_TRUE(c.WantTabs);
  EXPECT_TRUE(c.WantReturns);
  EXPECT_EQ(c.NumberLinesOffset(), 1);
  EXPECT_EQ(c.Color(), clWindow);
  EXPECT_EQ(c.width(), 100);
  EXPECT_EQ(c.DirectionToggle, 1);
  // The declared default of Options for form storage is the empty set.
  EXPECT_NE(c.Options(), TKVEditorOptions{});
  c.SetText(u"abc");
  EXPECT_EQ(c.GetText(), u"abc");
  // Three characters take six bytes, since Size counts bytes. Setting the text counts as loading
  // and leaves Modified false.
  EXPECT_EQ(c.StringData()->Size, 6);
  EXPECT_FALSE(c.StringData()->Modified);
}

TEST_F(EditorControlTest, SettersForwardToTheTextEditorOnly) {
  TKVFileEditorControl c;
  // This pointer holds until the hex switch replaces the editor object, so it is fetched again
  // after the return to text mode.
  TKVEditorText* text = c.TextEditor();
  c.SetTabSize(4);
  c.SetNumberLines(numLines);
  c.SetNumberLinesOffset(0);
  c.SetShowSpaces(true);
  c.SetAllowPageBreak(false);
  c.SetWordWrapIndent(3);  // stored only while there is no wrapping
  EXPECT_EQ(text->TabSize, 4);
  EXPECT_EQ(text->NumberLines, numLines);
  EXPECT_EQ(text->NumberLinesOffset, 0);
  EXPECT_TRUE(text->ShowSpaces);
  EXPECT_FALSE(text->AllowPageBreak);
  EXPECT_EQ(text->WordWrapIndent, 0);
  // Turning wrapping on also hands over the indent that was waiting in the component: the editor's
  // value goes from 0 to 3.
  c.SetWordWrap(-1);
  EXPECT_EQ(text->WordWrap, -1);
  EXPECT_EQ(text->WordWrapIndent, 3);

  // An equal value does nothing: the editor's own change stays.
  text->TabSize = 6;
  c.SetTabSize(4);
  EXPECT_EQ(text->TabSize, 6);

  // While hex is active the values are only stored.
  c.SetHexEditor(true);
  ASSERT_TRUE(c.GetHexEditor());
  c.SetTabSize(2);
  c.SetShowSpaces(false);
  c.SetLineBreakDisplay(lbdPilcrow);
  c.SetShowLineBreaks(lbsAlways);
  c.SetTextLayout(tlLTRMono);
  c.SetOptions(TKVEditorOptions{editAutoIndent});
  // The hex editor object keeps the default options, while the new set waits in the component for
  // the next text editor.
  EXPECT_EQ(c.Editor->Options, (TKVEditorOptions{editUseTabChars, editCopyActiveLine, editCtrlScroll}));
  // The new text editor receives values stored during hex mode, such as tab size 2 and the mono
  // layout, as well as those set before it, such as line numbers and the wrap indent of 3.
  c.SetHexEditor(false);
  text = c.TextEditor();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->TabSize, 2);
  EXPECT_EQ(text->TextLayout, tlLTRMono);
  EXPECT_EQ(text->Options, TKVEditorOptions{editAutoIndent});
  EXPECT_EQ(text->NumberLines, numLines);
  EXPECT_EQ(text->NumberLinesOffset, 0);
  EXPECT_FALSE(text->AllowPageBreak);
  EXPECT_EQ(text->WordWrap, -1);
  EXPECT_EQ(text->WordWrapIndent, 3);
  EXPECT_EQ(text->ShowLineBreaks, lbsAlways);
  // ShowSpaces and LineBreakDisplay are not applied again.
  EXPECT_FALSE(text->ShowSpaces);
  // The pilcrow setting was stored in hex mode, yet the new object shows its own lbdStyle.
  EXPECT_EQ(text->LineBreakDisplay, lbdStyle);
}

// Writes the bytes unchanged, in binary mode so that line breaks are not translated. The name is
// fixed, so a later call overwrites the earlier file. The result is widened byte by byte, which is
// right for ASCII paths.
std::u16string WriteTempFile(const std::string& Bytes) {
  const std::string name = ::testing::TempDir() + "vtq_controls_hex.txt";
  std::ofstream(name, std::ios::binary) << Bytes;
  return std::u16string(name.begin(), name.end());
}

TEST_F(EditorControlTest, HexSwitchShowsAndRemovesTheByteOrderMark) {
  TUndoBase undo;  // outlives the control that refers to it
  TKVFileEditorControl c;
  c.SetUndo(&undo);
  // The literal is split in two because the letters a and b are hex digits and would otherwise be
  // read as part of the \xBF escape.
  c.LoadFromFile(WriteTempFile("\xEF\xBB\xBF" "ab\r\ncd"));
  TKVEditorFile& f = *c.File();
  ASSERT_EQ(f.Encoding, 1);
  ASSERT_TRUE(f.HasBOM);
  // The three bytes of the mark are not counted: ab, CR, LF and cd make 6.
  ASSERT_EQ(f.Size, 6);
  undo.AddUndoItem(std::make_unique<TUndoItem>());  // a step that the switch clears
  c.SetCaretOffset(5);                               // before d
  ASSERT_GT(undo.UndoCount(), 0);
  c.SetHexEditor(true);
  ASSERT_TRUE(c.GetHexEditor());
  EXPECT_EQ(undo.UndoCount(), 0);
  EXPECT_EQ(undo.RedoCount(), 0);
  EXPECT_EQ(c.Editor->Undo, &undo);
  // In hex mode the file runs under encoding 0, and the former value 1 waits in SavedEncoding for
  // the switch back.
  EXPECT_EQ(f.Encoding, 0);
  EXPECT_FALSE(f.HasBOM);
  EXPECT_EQ(f.GetBytes(0, 3), (TBytes{0xEF, 0xBB, 0xBF}));
  // The mark is now ordinary data in front of the text, so the caret moves from 5 to 5 + 3 = 8 and
  // still stands before d. The size grows from 6 to 9 for the same reason.
  EXPECT_EQ(c.GetCaretOffset(), 8);
  EXPECT_EQ(c.SavedEncoding, 1);
  EXPECT_EQ(f.Size, 9);
  EXPECT_EQ(c.DirectionToggle, 0);

  c.SetHexEditor(false);
  ASSERT_NE(c.TextEditor(), nullptr);
  EXPECT_EQ(f.Encoding, 1);
  EXPECT_TRUE(f.HasBOM);
  EXPECT_EQ(f.GetText(0, f.Size), u"ab\r\ncd");
  // On the way back the mark leaves the data again, and the caret returns from 8 to 5.
  EXPECT_EQ(c.GetCaretOffset(), 5);
}

TEST_F(EditorControlTest, TextModeWithoutSavedEncodingDetects) {
  TKVFileEditorControl c;
  c.SetHexEditor(true);
  // With 0 saved there is no encoding to go back to, so leaving hex mode has to judge by the
  // bytes. Letters alternating with zero bytes are recognised as encoding 6, while the plain abc
  // further below gets the default ANSI encoding.
  c.SavedEncoding = 0;  // as after a file loaded as bytes
  TKVEditorFile& f = *c.File();
  // UTF-16LE bytes without a mark, typed in hex mode.
  const std::u16string s = u"Hello, world";
  TBytes bytes;
  for (char16_t ch : s) {
    // The low byte comes first and the high byte is zero, which is correct here because the sample
    // is plain ASCII.
    bytes.push_back(static_cast<uint8_t>(ch));
    bytes.push_back(0);
  }
  f.InsertBytes(0, bytes);
  c.SetHexEditor(false);
  EXPECT_EQ(f.Encoding, 6);
  EXPECT_EQ(f.GetText(0, f.Size), s);

  TKVFileEditorControl d;
  d.SetHexEditor(true);
  d.SavedEncoding = 0;
  d.File()->InsertBytes(0, TBytes{'a', 'b', 'c'});
  d.SetHexEditor(false);
  EXPECT_EQ(d.File()->Encoding, DefaultAnsiEncoding());
}

TEST_F(EditorControlTest, UseSyntaxHexKeepsCaretAndSelection) {
  TKVFileEditorControl c;
  c.LoadFromFile(WriteTempFile("0123456789abcdef"));
  c.SetHexEditor(true);
  c.SelectOffsets(3, 9, false);
  ASSERT_EQ(c.GetSelectionFrom(), 3);
  ASSERT_EQ(c.GetSelectionTo(), 9);
  c.SetCaretOffset(7);
  c.SelectOffsets(3, 9, false);
  // Read back and not assumed to be 7, because the selection call comes after the one that placed
  // the caret.
  const int32_t caret = c.GetCaretOffset();
  // This swaps the editor object for one of another class, as the cast shows, so caret and
  // selection have to be carried over. Switching off swaps it again.
  c.SetUseSyntaxHex(true);
  EXPECT_NE(dynamic_cast<TKVEditorHexSyntax*>(c.Editor), nullptr);
  EXPECT_EQ(c.GetSelectionFrom(), 3);
  EXPECT_EQ(c.GetSelectionTo(), 9);
  EXPECT_EQ(c.GetCaretOffset(), caret);
  c.SetUseSyntaxHex(false);
  EXPECT_EQ(dynamic_cast<TKVEditorHexSyntax*>(c.Editor), nullptr);
  EXPECT_EQ(c.GetCaretOffset(), caret);
}

// A parser with one colour whose runs nobody writes.
class TOneColorParser : public TSyntaxParserStatic {
 public:
  TSyntaxColor Plain;
  int32_t GetColorCount() override { return 1; }
  // The index can be ignored: with a count of 1 the valid index is 0.
  TSyntaxColor* GetSyntaxColors(int32_t) override { return &Plain; }
  std::u16string GetSyntaxColorNames(int32_t) override { return u"x"; }
  void ApplyColors(const TSyntaxColors&) override {}
};

TEST_F(EditorControlTest, SyntaxParserFollowsTheEditorObject) {
  // Declared before the component, so it outlives the component's plain pointer to it.
  TOneColorParser parser;
  TKVFileEditorControl c;
  c.SetUseSyntaxHex(true);  // text mode: only stored
  c.SetSyntaxParser(&parser);
  c.SetHexEditor(true);
  auto* hex = dynamic_cast<TKVEditorHexSyntax*>(c.Editor);
  ASSERT_NE(hex, nullptr);
  EXPECT_EQ(hex->SyntaxParser, &parser);
  EXPECT_EQ(c.GetSyntaxParser(), &parser);
  c.RestartSyntax(0);
  c.SetSyntaxParser(nullptr);
  EXPECT_EQ(hex->SyntaxParser, nullptr);
  // The plain hex editor has no colouring: the parser is only kept.
  c.SetSyntaxParser(&parser);
  c.SetUseSyntaxHex(false);
  EXPECT_EQ(dynamic_cast<TKVEditorHexSyntax*>(c.Editor), nullptr);
  // The getter gives null while the plain hex editor is active, though the component still keeps
  // the parser: it shows up again once syntax hex is switched on below.
  EXPECT_EQ(c.GetSyntaxParser(), nullptr);
  EXPECT_EQ(c.GetSyntaxData(), nullptr);
  // With no colouring present this has nothing to restart; the test needs it to return quietly.
  c.RestartSyntax(0);
  c.SetUseSyntaxHex(true);
  EXPECT_EQ(c.GetSyntaxParser(), &parser);
  c.SetHexEditor(true);
  // The parser is being freed: the control and its editor object let go of it.
  c.Notification(&parser);
  EXPECT_EQ(c.GetSyntaxParser(), nullptr);
  TUndoBase undo;
  // This undo object is declared after the component and is destroyed first, so both the component
  // and its editor object have to drop their pointers before the test ends.
  c.SetUndo(&undo);
  c.Notification(&undo);
  EXPECT_EQ(c.Undo(), nullptr);
  EXPECT_EQ(c.Editor->Undo, nullptr);
}

TEST_F(EditorControlTest, OffsetsSnapOutOfLineBreaks) {
  TKVStringEditorControl c;
  c.SetText(u"abcd\r\nef");  // CR at 8, LF at 10
  // Offset 10 lies between CR and LF. A selection end there moves forward to 12, past the whole
  // break, whichever end of the selection it is.
  c.SelectOffsets(10, 4, false);
  EXPECT_EQ(c.GetSelectionFrom(), 12);
  EXPECT_EQ(c.GetSelectionTo(), 4);
  c.SelectOffsets(4, 10, false);
  EXPECT_EQ(c.GetSelectionFrom(), 4);
  EXPECT_EQ(c.GetSelectionTo(), 12);
  // A caret at the same place goes the other way, back to 8 in front of the break.
  c.SetCaretOffset(10);
  EXPECT_EQ(c.GetCaretOffset(), 8);
  // An odd offset would split a two-byte character, so 3 is rounded down to 2, and a negative
  // offset ends at 0.
  c.SetCaretOffset(3);  // inside a character
  EXPECT_EQ(c.GetCaretOffset(), 2);
  c.SetCaretOffset(-5);
  EXPECT_EQ(c.GetCaretOffset(), 0);
}

TEST_F(EditorControlTest, EnterWithoutWantReturns) {
  test::TLoggingStringControl c;
  c.WantReturns = false;
  std::vector<int> keys;
  c.OnKeyDown = [&](TKVCustomEditorControl*, int& Key, Qt::KeyboardModifiers) {
    // QTest sends separate key events for held modifiers, so those are filtered out to leave the
    // main keys.
    if (Key != Qt::Key_Shift && Key != Qt::Key_Control) keys.push_back(Key);
  };
  QTest::keyClick(&c, Qt::Key_Return);
  // A plain Return is reported to the handler but types nothing, which leaves it free for the
  // surrounding form.
  EXPECT_TRUE(c.Log.empty());
  EXPECT_EQ(keys, std::vector<int>{Qt::Key_Return});
  QTest::keyClick(&c, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClick(&c, Qt::Key_Enter, Qt::ControlModifier);
  QTest::keyClick(&c, Qt::Key_Return, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(c.Log, (std::vector<std::u16string>{u"NewLine", u"NewLine", u"InsertPageBreak"}));
  // The three keys with modifiers went to the view without a report to the handler, so the count
  // is still 1.
  EXPECT_EQ(keys.size(), 1u);
  c.WantReturns = true;
  QTest::keyClick(&c, Qt::Key_Return);
  EXPECT_EQ(c.Log.back(), u"NewLine");
  EXPECT_EQ(keys.size(), 2u);
  // A handler that clears the key keeps it from the view.
  c.OnKeyDown = [&](TKVCustomEditorControl*, int& Key, Qt::KeyboardModifiers) { Key = 0; };
  QTest::keyClick(&c, Qt::Key_Return);
  // The key is passed by reference, so the handler's zero stops it. The log still holds the four
  // earlier entries.
  EXPECT_EQ(c.Log.size(), 4u);
}

TEST_F(EditorControlTest, InsertHonoursAllowTypeOver) {
  TKVStringEditorControl c;
  int modes = 0;
  c.OnModeChanged = [&] { ++modes; };
  QTest::keyClick(&c, Qt::Key_Insert);
  EXPECT_TRUE(c.Editor->Overwrite);
  EXPECT_EQ(modes, 1);
  QTest::keyClick(&c, Qt::Key_Insert);
  EXPECT_FALSE(c.Editor->Overwrite);
  EXPECT_EQ(modes, 2);
  QTest::keyClick(&c, Qt::Key_Insert);
  ASSERT_TRUE(c.Editor->Overwrite);
  // Turning the property off ends overwrite mode and says so.
  c.SetAllowTypeOver(false);
  EXPECT_FALSE(c.Editor->Overwrite);
  // The count was 2 before the third key press, which made it 3; ending overwrite mode through the
  // property is the fourth change. Setting the same value again adds nothing.
  EXPECT_EQ(modes, 4);
  c.SetAllowTypeOver(false);
  EXPECT_EQ(modes, 4);
  // Insert is consumed and leaves overwrite mode off.
  QTest::keyClick(&c, Qt::Key_Insert);
  EXPECT_FALSE(c.Editor->Overwrite);
  EXPECT_EQ(modes, 4);
  c.SetAllowTypeOver(true);
  EXPECT_EQ(modes, 4);
}

TEST_F(EditorControlTest, CtrlTabMovesTheFocus) {
  QWidget form;
  auto* layout = new QVBoxLayout(&form);
  auto* a = new test::TLoggingStringControl;
  auto* b = new test::TLoggingStringControl;
  auto* c = new test::TLoggingStringControl;
  // Adding the widgets makes form their parent, which frees them later and gives the focus order
  // a, b, c.
  for (auto* w : {a, b, c}) layout->addWidget(w);
  form.show();
  // A widget has the focus only inside the active window, so the window is activated before the
  // checks.
  QApplication::setActiveWindow(&form);
  b->setFocus();
  ASSERT_TRUE(b->hasFocus());
  QTest::keyClick(b, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_TRUE(c->hasFocus());
  // Qt delivers Shift+Tab as Key_Backtab, hence the different key for going backwards.
  QTest::keyClick(c, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_TRUE(b->hasFocus());
  EXPECT_TRUE(b->Log.empty());
  // Tab alone is typed.
  QTest::keyClick(b, Qt::Key_Tab);
  EXPECT_EQ(b->Log, std::vector<std::u16string>{u"Tab"});
  EXPECT_TRUE(b->hasFocus());
  // Without WantTabs, Ctrl+Tab is Tab for the view and Tab moves the focus.
  b->WantTabs = false;
  QTest::keyClick(b, Qt::Key_Tab, Qt::ControlModifier);
  // The second log entry shows that Ctrl+Tab now reaches the view, while the focus stays where it
  // is.
  EXPECT_EQ(b->Log.size(), 2u);
  EXPECT_TRUE(b->hasFocus());
  QTest::keyClick(b, Qt::Key_Tab);
  EXPECT_TRUE(c->hasFocus());
  // The caption's & letter takes the focus with Alt.
  a->SetCaption(u"&Regex");
  QTest::keyClick(&form, Qt::Key_R, Qt::AltModifier);
  EXPECT_TRUE(a->hasFocus());
}

QImage GrabViewport(TKVCustomEditorControl& C) {
  C.viewport()->repaint();
  return C.viewport()->grab().toImage();
}

// Whether a picture holds a pixel of a colour (RGB).
bool HasColor(const QImage& Image, QRgb Rgb) {
  // The mask removes the alpha byte, so the comparison is exact in red, green and blue.
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x)
      if ((Image.pixel(x, y) & 0xFFFFFF) == (Rgb & 0xFFFFFF)) return true;
  return false;
}

// Pixels that are neither the background nor white.
int InkPixels(const QImage& Image, QRgb Background) {
  int n = 0;
  for (int y = 0; y < Image.height(); ++y)
    for (int x = 0; x < Image.width(); ++x)
      if ((Image.pixel(x, y) & 0xFFFFFF) != (Background & 0xFFFFFF)) ++n;
  return n;
}

TEST_F(EditorControlTest, PlaceholderInEmptyBox) {
  QWidget form;
  auto* layout = new QVBoxLayout(&form);
  auto* box = new TKVStringEditorControl;
  // The second box is there to hold the focus, since an editable box hides its placeholder while
  // it is focused.
  auto* other = new TKVStringEditorControl;
  // White and black are set explicitly so that the mixed placeholder colour is known: halfway
  // between 255 and 0 is 127 in each channel.
  box->ViewColor = RGBColor(255, 255, 255);
  box->FontColor = RGBColor(0, 0, 0);
  box->SetCaption(u"Regular expression");
  QFont f = box->ViewFont();
  // A fixed pixel size keeps the ink count below from depending on the system's default font size.
  f.setPixelSize(16);
  box->SetViewFont(f);
  layout->addWidget(box);
  layout->addWidget(other);
  form.resize(300, 200);
  form.show();
  QApplication::setActiveWindow(&form);
  other->setFocus();

  ASSERT_TRUE(box->ShowsPlaceholder());
  QImage shown = GrabViewport(*box);
  test::SaveGrab(shown, "placeholder_unfocused");
  EXPECT_GT(InkPixels(shown, qRgb(255, 255, 255)), 20);
  // The text is drawn in the mix of the background and the font colour (antialiased edges aside).
  EXPECT_TRUE(HasColor(shown, qRgb(127, 127, 127)));

  box->setFocus();
  EXPECT_FALSE(box->ShowsPlaceholder());
  EXPECT_FALSE(HasColor(GrabViewport(*box), qRgb(127, 127, 127)));

  // The box still has the focus here; being read-only is enough to bring the placeholder back.
  box->SetReadOnly(true);
  EXPECT_TRUE(box->ShowsPlaceholder());
  EXPECT_TRUE(HasColor(GrabViewport(*box), qRgb(127, 127, 127)));
  box->SetReadOnly(false);
  other->setFocus();
  // Any text hides the placeholder, even when the box is not focused.
  box->SetText(u"x");
  EXPECT_FALSE(box->ShowsPlaceholder());
}

}  // namespace
}  // namespace vtq
