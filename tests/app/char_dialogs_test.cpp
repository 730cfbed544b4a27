// The Create panel's commands that go through the character maps and the
// character-class dialog: the insert actions of the regex and the
// replacement, and editing a character or a class from the explanation tree,
// each one undo step named after its token.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "app/dm_create.h"
#include "app/dm_vanto.h"
#include "app/program.h"
#include "buffer/file_store.h"
#include "convert/regex_generator.h"
#include "convert/regex_replace_generator.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/core/undo_base.h"
#include "flavors/flavor_capabilities.h"
#include "panels/char_class_form_qt.h"
#include "panels/char_maps_qt.h"
#include "panels/draw_grid_qt.h"
#include "platform/utf.h"
#include "text/encodings.h"
#include "tests/app/main_window_fixture.h"

namespace vtq {
namespace {

// Drives the dialogs as a user would: arrange with WhenShown() what to do in a dialog, then start
// it with Run() or EditNode(), which return once the dialog has closed. The editors report to the
// fixture's own undo list, so that steps can be counted and named.
class CharDialogsTest : public TMainWindowTest {
 protected:
  void TearDown() override {
    // The undo list is a member of the fixture, so both editors must let go of it before it is
    // destroyed.
    form().EditRegex()->SetUndo(nullptr);
    form().EditReplace()->SetUndo(nullptr);
  }
  TDMCreate& create() { return form().DMCreateModule(); }
  void SetRegex(const std::u16string& Regex) {
    // On the first call in a test the text is set before the undo list is attached, so it leaves
    // no step and counting starts at zero.
    form().EditRegex()->SetText(Regex);
    create().UpdateTrees(true);
    form().EditRegex()->SetUndo(&undo);
  }
  std::string Regex() { return Utf16ToUtf8(form().EditRegex()->GetText()); }
  // From and To count characters, whereas the tree stores byte offsets into UTF-16 text, two per
  // character: the range 1 to 5 is looked up as 2 to 10. The first match in tree order wins.
  QTreeWidgetItem* Node(QTreeWidget* Tree, int From, int To) {
    for (QTreeWidgetItemIterator it(Tree); *it; ++it)
      if (TDMCreate::ItemStart(*it) == 2 * From && TDMCreate::ItemEnd(*it) == 2 * To) return *it;
    ADD_FAILURE() << "no node " << From << "-" << To;
    return nullptr;
  }
  // Double-clicks the regex tree's node of [From, To); the first click's
  // selection of the node's text is an undo step of its own.
  void EditNode(int From, int To) {
    QTreeWidgetItem* item = Node(form().TreeCreate(), From, To);
    ASSERT_NE(item, nullptr);
    // A real double click begins with a single one, so that is played first. The steps are counted
    // between the two, which leaves only the edit to be measured.
    form().TreeCreate()->setCurrentItem(item);
    form().TreeCreateClick();
    steps_before_edit = undo.UndoCount();
    form().TreeCreateDblClick();
  }
  int32_t steps_before_edit = 0;
  void Run(const char* Name) {
    QAction* action = create().FindAction(Name);
    ASSERT_NE(action, nullptr) << Name;
    // The tests move the insert position directly, so the enabled state is brought up to date
    // first; trigger() does nothing on a disabled action.
    create().UpdateActions();
    ASSERT_TRUE(action->isEnabled()) << Name;
    action->trigger();
  }
  // Acts on the dialog once its modal loop runs (rejected after ten seconds
  // so that a failure does not hang).
  void WhenShown(QDialog& Dialog, std::function<void()> Act) {
    QTimer::singleShot(10000, &Dialog, &QDialog::reject);
    // A zero timer fires only when an event loop runs next, which is the dialog's own modal loop.
    // WhenShown() must therefore come before the command that opens the dialog. If the dialog is
    // not open by then, Act is skipped and `shown` is false.
    QTimer::singleShot(0, &Dialog, [this, &Dialog, Act] {
      shown = Dialog.isVisible();
      if (shown) Act();
    });
  }
  // Clicks go to the viewport, since that is the widget of a scrolling view that receives them.
  static void Click(TDrawGrid* Grid, int Col, int Row) {
    QTest::mouseClick(Grid->viewport(), Qt::LeftButton, {}, Grid->CellRect(Col, Row).center());
  }
  // What the regex writer of the current flavor writes.
  std::string Writes(const std::function<void(TRegexGenerator&)>& Write) {
    // This is the action's own generator, so it is cleared after reading; text left in it would
    // turn up in the next use. Expected texts made this way hold for whichever flavor is current.
    TRegexGenerator& g = vanto().CurrentAction().RegexGenerator(nullptr, nullptr);
    Write(g);
    const std::string text = Utf16ToUtf8(g.Output->GetAllText());
    g.Clear();
    return text;
  }
  // The action's replacement flavor becomes the first that writes a
  // character as an escape; false when none does.
  bool UseReplaceFlavorWithEscapes() {
    // Tries each flavor on the euro sign. A flavor without such escapes writes at most the
    // character itself, one UTF-16 unit, so a longer text means an escape.
    for (int f = 0; f < kRegexReplaceFlavorCount; ++f) {
      TRegexReplaceGenerator probe;
      probe.ReplaceFlavor = TRegexReplaceFlavor(f);
      probe.Clear();
      probe.WriteCodePointEscape(0x20AC, false);
      if (probe.GetText().size() <= 1) continue;
      vanto().CurrentActionRef().Flavor.HasReplace = true;
      vanto().CurrentActionRef().Flavor.ReplaceFlavor = TRegexReplaceFlavor(f);
      return true;
    }
    return false;
  }
  std::string ReplaceEscape(char16_t Ch) {
    TRegexReplaceGenerator& writer = vanto().CurrentAction().ReplaceGenerator();
    writer.WriteCodePointEscape(Ch, false);
    const std::string text = Utf16ToUtf8(writer.GetText());
    writer.Clear();
    return text;
  }
  // Needs at least one step in the list.
  std::u16string LastCaption() { return undo.UndoItems(undo.UndoCount() - 1)->GetCaption(); }
  TUndoBase undo;
  bool shown = false;
};

TEST_F(CharDialogsTest, TheEightBitMapInsertsTheClickedBytesAsOneStep) {
  SetRegex(u"ab");
  // The position is in bytes: 4 is behind the two characters of "ab".
  create().SetRegexInsertContext(nullptr, 4, 0);
  TFormASCII& map = create().FormASCII();
  WhenShown(map, [&] {
    EXPECT_FALSE(map.Model.SingleOnly);
    EXPECT_TRUE(map.RadioMulti->isChecked());
    // Row 0 and column 0 are headings and a row holds 16 characters: (5 - 1) * 16 + (2 - 1) = 65,
    // which is 0x41.
    Click(map.GridCharmap, 2, 5);  // 0x41
    Click(map.GridCharmap, 3, 5);  // 0x42
    QTest::keyClick(map.GridCharmap, Qt::Key_Return);
  });
  Run("ActionInsertASCII");
  ASSERT_TRUE(shown);
  // Two characters outside a class have to be wrapped in one to match either, so both are written
  // in their in-class form and put in brackets.
  const std::string escapes = Writes([](TRegexGenerator& g) {
    g.WriteCodePointEscape(0x41, true, true);
    g.WriteCodePointEscape(0x42, true, true);
  });
  EXPECT_EQ(Regex(), "ab[" + escapes + "]");
  ASSERT_EQ(undo.UndoCount(), 1);
  EXPECT_EQ(LastCaption(), u"请插入 ASCII 字符");
  EXPECT_EQ(undo.UndoItems(0)->ClassName(), u"TUndoInsertRegexToken");
  // Escape inserts nothing and records nothing.
  WhenShown(map, [&] { QTest::keyClick(map.GridCharmap, Qt::Key_Escape); });
  // The map keeps its selection even when it is left with Escape; the last part of the test relies
  // on that.
  Run("ActionInsertASCII");
  EXPECT_EQ(undo.UndoCount(), 1);
  EXPECT_EQ(Regex(), "ab[" + escapes + "]");
  // Inside a class the same two bytes need no class of their own.
  SetRegex(u"[xy]");
  // Byte 4 lies between x and y, inside the class.
  create().SetRegexInsertContext(nullptr, 4, 0);
  ASSERT_TRUE(create().InsertInClass);
  // Nothing is clicked: the two bytes chosen the first time are still selected.
  WhenShown(map, [&] { map.accept(); });
  Run("ActionInsertASCII");
  EXPECT_EQ(Regex(), "[x" + escapes + "y]");
}

TEST_F(CharDialogsTest, TheEightBitMapShowsTheSubjectsOneByteCodePage) {
  SetRegex(u"a");
  create().SetRegexInsertContext(nullptr, 2, 0);
  TFormASCII& map = create().FormASCII();
  const EncodingId first = map.Model.Encoding;
  // A UTF-16 subject leaves the map's code page alone.
  ASSERT_FALSE(ByteCharEncodings().Contains(form().TestSubjectData().Encoding));
  // Rejecting is enough, because the code page is chosen when the map opens and not when it is
  // accepted.
  WhenShown(map, [&] { map.reject(); });
  Run("ActionInsertASCII");
  EXPECT_EQ(map.Model.Encoding, first);
  // A subject in ISO-8859-5: the map shows that code page.
  form().TestSubjectData().SetEncoding(enc8859_5);
  // The box is checked as well as the model, so that the two cannot drift apart.
  WhenShown(map, [&] {
    EXPECT_EQ(map.ComboDataFormat->currentData().toInt(), int(enc8859_5));
    map.reject();
  });
  Run("ActionInsertASCII");
  EXPECT_EQ(map.Model.Encoding, enc8859_5);
}

TEST_F(CharDialogsTest, TheUnicodeMapIsUsedByKeyboard) {
  SetRegex(u"a");
  create().SetRegexInsertContext(nullptr, 2, 0);
  TFormUnicode& map = create().FormUnicode();
  WhenShown(map, [&] {
    // Single mode, then down four rows and right one: U+0041.
    QTest::mouseClick(map.RadioSingle, Qt::LeftButton, {}, QPoint(6, map.RadioSingle->height() / 2));
    // The click above aims at the round button near the left edge, as the middle of a wide radio
    // button may lie beside its label.
    ASSERT_TRUE(map.Model.Single);
    // The keys move the current cell. Four rows of 16 and one column lead from 0 to 0x41; Space
    // then picks the cell and Enter accepts.
    map.GridCharmap->setFocus();
    for (int i = 0; i < 4; ++i) QTest::keyClick(map.GridCharmap, Qt::Key_Down);
    QTest::keyClick(map.GridCharmap, Qt::Key_Right);
    QTest::keyClick(map.GridCharmap, Qt::Key_Space);
    QTest::keyClick(map.GridCharmap, Qt::Key_Enter);
  });
  Run("ActionInsertUnicode");
  ASSERT_TRUE(shown);
  // A single character needs no class, so the plain form of the escape follows the "a".
  EXPECT_EQ(Regex(), "a" + Writes([](TRegexGenerator& g) { g.WriteCodePointEscape(0x41, false, false); }));
  EXPECT_EQ(LastCaption(), u"请插入 Unicode 字符");
}

TEST_F(CharDialogsTest, TheClassDialogInsertsANewClassAndEditsAnExistingOne) {
  SetRegex(u"a");
  create().SetRegexInsertContext(nullptr, 2, 0);
  TFormCharClass& dialog = create().FormCharClass();
  WhenShown(dialog, [&] {
    QTest::keyClicks(dialog.EditChars, "xy");
    QTest::keyClick(dialog.EditChars, Qt::Key_Return);
  });
  Run("ActionInsertCharClass");
  ASSERT_TRUE(shown);
  EXPECT_EQ(Regex(), "a[xy]");
  EXPECT_EQ(LastCaption(), u"请插入 字符类");
  // A double click on the class reads it back into the dialog; the new
  // class replaces it and is selected.
  create().UpdateTrees(true);
  // Cleared because the first dialog left it true; otherwise the check below would pass without a
  // second dialog.
  shown = false;
  WhenShown(dialog, [&] {
    EXPECT_EQ(dialog.EditChars->text(), "xy");
    dialog.EditChars->setText("xyz");
    dialog.RadioNegated->setChecked(true);
    QTest::keyClick(dialog.EditChars, Qt::Key_Enter);
  });
  // In "a[xy]" the class covers the characters 1 to 5.
  EditNode(1, 5);
  ASSERT_TRUE(shown);
  EXPECT_EQ(Regex(), "a[^xyz]");
  ASSERT_EQ(undo.UndoCount(), steps_before_edit + 1);
  EXPECT_EQ(LastCaption(), u"编辑 字符类");
  // The new class [^xyz] has six characters starting at character 1, so in bytes the selection
  // runs from 2 to 14.
  EXPECT_EQ(form().EditRegex()->GetSelectionFrom(), 2);
  EXPECT_EQ(form().EditRegex()->GetSelectionTo(), 14);
  // One undo brings the old class back, which confirms that the edit was a single step.
  undo.Undo();
  EXPECT_EQ(Regex(), "a[xy]");
  // Cancelled: nothing changes.
  create().UpdateTrees(true);
  WhenShown(dialog, [&] { dialog.reject(); });
  EditNode(1, 5);
  EXPECT_EQ(Regex(), "a[xy]");
  // A class of several items has a node of its own.
  SetRegex(u"a[x-z\\d]");
  shown = false;
  WhenShown(dialog, [&] {
    // The range and the shorthand are read into separate fields. Clearing only the digit box must
    // leave the range as it was.
    EXPECT_EQ(dialog.EditRangeFrom[0]->text(), "x");
    EXPECT_TRUE(dialog.CheckDigit->isChecked());
    dialog.CheckDigit->setChecked(false);
    dialog.accept();
  });
  EditNode(1, 8);
  ASSERT_TRUE(shown);
  EXPECT_EQ(Regex(), "a[x-z]");
}

TEST_F(CharDialogsTest, DoubleClickingAnEscapeOpensItsMapPresetToTheCharacter) {
  const std::string a_escape = Writes([](TRegexGenerator& g) { g.WriteCodePointEscape(0x41, false, true); });
  ASSERT_FALSE(a_escape.empty());
  SetRegex(u"x" + Utf8ToUtf16(a_escape));
  // The escape is plain ASCII, so its length in UTF-8 is also its number of characters in the
  // editor.
  const int length = static_cast<int>(a_escape.size());
  TFormASCII& ascii = create().FormASCII();
  TFormUnicode& unicode = create().FormUnicode();
  // Which map opens depends on how the flavor writes the escape, so both are prepared. `shown` is
  // of no use here, as the map that stays closed sets it to false; this pointer tells which one
  // really opened.
  QDialog* opened = nullptr;
  WhenShown(ascii, [&] {
    opened = &ascii;
    EXPECT_EQ(Utf16ToUtf8(ascii.GetSelectionText()), "41");
    Click(ascii.GridCharmap, 3, 5);  // 0x42 instead
    ascii.accept();
  });
  WhenShown(unicode, [&] {
    opened = &unicode;
    EXPECT_EQ(Utf16ToUtf8(unicode.GetSelectionText()), "0041");
    // Chosen directly, without the grid, because what counts is the replaced character and not the
    // way to it.
    unicode.SelectChar(0x42);
    unicode.accept();
  });
  EditNode(1, 1 + length);
  ASSERT_NE(opened, nullptr) << "a character map opened";
  const bool two_digits = opened == &ascii;
  // The new character is written with as many digits as the map that opened stands for.
  EXPECT_EQ(Regex(), "x" + Writes([two_digits](TRegexGenerator& g) { g.WriteCodePointEscape(0x42, false, two_digits); }));
  EXPECT_EQ(LastCaption(), opened == &ascii ? u"编辑 ASCII 字符" : u"编辑 Unicode 字符");
}

TEST_F(CharDialogsTest, TheReplacementMapsInsertOneCharacter) {
  form().BtnRegexPurposeClick(rpReplace);
  // Must come before the text is set, since not each flavor can write a character as an escape.
  ASSERT_TRUE(UseReplaceFlavorWithEscapes());
  SetRegex(u"a");
  form().EditReplace()->SetText(u"x");
  form().EditReplace()->SetUndo(&undo);
  create().UpdateTrees(true);
  // Puts the caret behind the "x"; the tree is then brought to the same place, so that the
  // insertion lands there.
  TDMCreate::CaretTo(form().EditReplace(), 2);
  create().SyncReplaceTreeToCaret();
  ASSERT_NE(create().ReplaceGenerator(), nullptr);
  TFormUnicode& map = create().FormUnicode();
  WhenShown(map, [&] {
    // A replacement writes text, where a choice between characters has no meaning, so the map
    // allows just one.
    EXPECT_TRUE(map.Model.SingleOnly);
    EXPECT_FALSE(map.RadioMulti->isEnabled());
    map.SelectChar(0xE9);
    QTest::keyClick(map.GridCharmap, Qt::Key_Return);
  });
  Run("ActionReplaceUnicode");
  ASSERT_TRUE(shown);
  EXPECT_EQ(Utf16ToUtf8(form().EditReplace()->GetText()), "x" + ReplaceEscape(0xE9));
  EXPECT_EQ(LastCaption(), u"请插入 Unicode 字符");
  // Cancelled: nothing.
  const int32_t steps = undo.UndoCount();
  WhenShown(map, [&] { map.reject(); });
  Run("ActionReplaceUnicode");
  EXPECT_EQ(undo.UndoCount(), steps);
}

TEST_F(CharDialogsTest, DoubleClickingAReplacementEscapeOpensItsMapInSingleMode) {
  form().BtnRegexPurposeClick(rpReplace);
  ASSERT_TRUE(UseReplaceFlavorWithEscapes());
  SetRegex(u"a");
  // The same writer serves the whole action, so it is cleared as soon as its text has been copied.
  TRegexReplaceGenerator& writer = vanto().CurrentAction().ReplaceGenerator();
  writer.WriteCodePointEscape(0x20AC, false);
  const std::u16string escape = writer.GetText();
  writer.Clear();
  ASSERT_GT(escape.size(), 1u);
  form().EditReplace()->SetText(u"x" + escape);
  form().EditReplace()->SetUndo(&undo);
  create().UpdateTrees(true);
  QTreeWidgetItem* item = Node(form().TreeCreateReplace(), 1, 1 + static_cast<int>(escape.size()));
  ASSERT_NE(item, nullptr);
  form().TreeCreateReplace()->setCurrentItem(item);
  // The single click comes first and the steps are counted after it, so that only the edit is
  // measured.
  form().TreeCreateReplaceClick();
  const int32_t steps = undo.UndoCount();
  TFormASCII& ascii = create().FormASCII();
  TFormUnicode& unicode = create().FormUnicode();
  bool opened = false;
  // Both maps are prepared, so that opening the wrong one gives a failure message instead of a
  // dialog left waiting.
  for (TCharMapForm* map : {static_cast<TCharMapForm*>(&ascii), static_cast<TCharMapForm*>(&unicode)})
    WhenShown(*map, [&, map] {
      opened = true;
      EXPECT_FALSE(map->RadioMulti->isEnabled()) << "single mode only";
      if (map == &unicode) {
        EXPECT_EQ(Utf16ToUtf8(unicode.GetSelectionText()), "20AC");
        unicode.SelectChar(0x20AD);
      } else {
        ADD_FAILURE() << "a Unicode escape opens the Unicode map";
      }
      // Accepts in either case, as the modal loop has to end for the test to go on.
      map->accept();
    });
  form().TreeCreateReplaceDblClick();
  ASSERT_TRUE(opened);
  writer.WriteCodePointEscape(0x20AD, false);
  const std::u16string b_escape = writer.GetText();
  writer.Clear();
  EXPECT_EQ(Utf16ToUtf8(form().EditReplace()->GetText()), "x" + Utf16ToUtf8(b_escape));
  ASSERT_EQ(undo.UndoCount(), steps + 1);
  // Steps are numbered from zero, so the old count is the index of the new one.
  EXPECT_EQ(undo.UndoItems(steps)->ClassName(), u"TUndoEditReplaceToken");
}

}  // namespace
}  // namespace vtq
