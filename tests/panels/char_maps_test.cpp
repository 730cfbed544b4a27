// The character maps: what they select from a list of codes, what they write
// in a flavor's syntax, their views of the Unicode categories, and their
// windows driven by keyboard and mouse.
#include "panels/char_maps.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include "buffer/encoding_helpers.h"
#include "buffer/unicode_string_data.h"
#include "convert/regex_generator.h"
#include "convert/regex_replace_generator.h"
#include "panels/char_maps_qt.h"
#include "panels/draw_grid_qt.h"
#include "panels/posix_dialog_qt.h"
#include "platform/utf.h"
#include "support/qt_application.h"
#include "text/encodings.h"

namespace vtq {
namespace {

struct Writer {
  TKVEditorDataUnicodeString Out;
  TRegexGenerator G;
  explicit Writer(TRegexFlavor Flavor) {
    G.Flavor = Flavor;
    G.Output = &Out;
    G.Clear();
  }
  std::string Text() const { return Utf16ToUtf8(Out.Text); }
};

TEST(CharMaps, HexCodeListsSkipOtherCharactersAndDropAnIncompleteLastCode) {
  const struct {
    const char16_t* Text;
    int Digits;
    std::vector<uint32_t> Codes;
  } cases[] = {
      {u"41 42", 2, {0x41, 0x42}}, {u"4142", 2, {0x41, 0x42}}, {u"41,42", 2, {0x41, 0x42}},
      {u"414", 2, {0x41}},         {u"4 1", 2, {0x41}},        {u"zz", 2, {}},
      {u"00e9 20AC", 4, {0xE9, 0x20AC}}, {u"0041 004", 4, {0x41}},
  };
  for (const auto& c : cases) EXPECT_EQ(HexCodes(c.Text, c.Digits), c.Codes) << Utf16ToUtf8(c.Text);
}

TEST(CharMaps, TheEightBitMapWritesOneEscapeOrAClassOfThem) {
  TAsciiMapModel map;
  map.SetSelectionText(u"41");
  EXPECT_FALSE(map.Single) << "one code keeps list mode";
  {
    Writer w(rfJava8);
    EXPECT_TRUE(map.WriteRegex(w.G, false));
    EXPECT_EQ(w.Text(), "\\x41");
  }
  map.SetSelectionText(u"42 41");
  {
    Writer w(rfJava8);
    EXPECT_TRUE(map.WriteRegex(w.G, false));
    EXPECT_EQ(w.Text(), "[\\x41\\x42]");
  }
  {
    Writer w(rfJava8);
    EXPECT_TRUE(map.WriteRegex(w.G, true));
    EXPECT_EQ(w.Text(), "\\x41\\x42") << "inside a class no class of its own";
  }
  EXPECT_EQ(Utf16ToUtf8(map.GetSelectionText()), "41 42");
  // The byte value is written, whatever the code page shows for it.
  map.SetEncoding(enc8859_5);
  map.SetSelectionText(u"C0");
  {
    Writer w(rfJava8);
    EXPECT_TRUE(map.WriteRegex(w.G, false));
    EXPECT_EQ(w.Text(), "\\xC0");
  }
  // Nothing selected: nothing written.
  map.Selected.fill(false);
  Writer w(rfJava8);
  EXPECT_FALSE(map.WriteRegex(w.G, false));
  EXPECT_EQ(w.Text(), "");
  TRegexReplaceGenerator r;
  EXPECT_FALSE(map.WriteReplacement(r));
}

TEST(CharMaps, TheEightBitSelectionTextSetsTheMode) {
  TAsciiMapModel map;
  map.SelectChar(0x20);
  EXPECT_TRUE(map.Single);
  // "4 1" is one code: the mode stays single.
  map.SetSelectionText(u"4 1");
  EXPECT_TRUE(map.Single);
  EXPECT_EQ(Utf16ToUtf8(map.GetSelectionText()), "41");
  // Several codes switch to list mode.
  map.SetSelectionText(u"0a0d");
  EXPECT_FALSE(map.Single);
  EXPECT_EQ(Utf16ToUtf8(map.GetSelectionText()), "0A 0D");
  // No code selects the current cell's byte.
  map.CurrentByte = 0x7E;
  map.SetSelectionText(u"");
  EXPECT_EQ(Utf16ToUtf8(map.GetSelectionText()), "7E");
  // In single mode a click selects only the clicked byte; in list mode it toggles.
  map.SelectChar(1);
  map.ClickByte(2);
  EXPECT_EQ(Utf16ToUtf8(map.GetSelectionText()), "02");
  map.SwitchToList();
  map.ClickByte(3);
  map.ClickByte(2);
  EXPECT_EQ(Utf16ToUtf8(map.GetSelectionText()), "03");
  // Single-only mode forces single mode.
  map.SetSingleOnly(true);
  EXPECT_TRUE(map.Single);
}

TEST(CharMaps, TheEightBitMapShowsControlPicturesAndCrossesUnmappedBytes) {
  TAsciiMapModel map;
  map.SetEncoding(encWin1252);
  EXPECT_EQ(map.CharOfByte(0), u' ');
  EXPECT_EQ(map.CharOfByte(1), 0x263A);
  EXPECT_EQ(map.CharOfByte(31), 0x25BC);
  EXPECT_EQ(map.CharOfByte(127), 0x2302);
  EXPECT_EQ(map.CharOfByte('A'), u'A');
  EXPECT_EQ(map.CharOfByte(0x80), 0x20AC);
  EXPECT_TRUE(map.IsControlCell(9));
  EXPECT_FALSE(map.IsControlCell(0x80));
  // An EBCDIC code page is not ASCII below 128: its own characters.
  map.SetEncoding(EncodingId(50));
  ASSERT_FALSE(AsciiControlEncodings().Contains(EncodingId(50)));
  EXPECT_EQ(map.CharOfByte(0xC1), u'A');
  EXPECT_FALSE(map.IsControlCell(1));
  // Every byte either converts both ways or shows nothing.
  for (EncodingId e : SingleByteEncodingList()) {
    map.SetEncoding(e);
    for (int b = 128; b < 256; ++b) {
      const char16_t ch = map.CharOfByte(uint8_t(b));
      if (ch) {
        EXPECT_EQ(UnicodeToByte(ch, e), b) << int(e) << " " << b;
      }
    }
  }
}

// The code-page-437 pictures of the control codes, one table for the 8-bit map
// and the POSIX class dialog's previews: 1-31 and 127 have one, no other code.
TEST(CharMaps, TheControlPicturesAreTheCodePage437Ones) {
  const char16_t pictures[32] = {0,      0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                 0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                 0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
  for (uint32_t code = 0; code < 0x10000; ++code) {
    const char16_t expected = code < 32 ? pictures[code] : code == 127 ? char16_t(0x2302) : char16_t(0);
    ASSERT_EQ(ControlPicture(code), expected) << code;
    // The POSIX previews draw the picture, or else the code's own character.
    ASSERT_EQ(TFormPOSIX::CellChar(char16_t(code)), expected ? expected : char16_t(code)) << code;
  }
}

TEST(CharMaps, TheUnicodeSelectionTextEndsACodeAtANonDigit) {
  TUnicodeMapModel map;
  map.SetSelectionText(u"4 1");
  EXPECT_FALSE(map.Single);
  EXPECT_EQ(Utf16ToUtf8(map.GetSelectionText()), "0004 ");
  map.SetSelectionText(u"");
  EXPECT_TRUE(map.Single) << "no code: single mode";
  map.SelectChar(0x263A);
  EXPECT_EQ(Utf16ToUtf8(map.GetSelectionText()), "263A");
  // A code that the view lacks shows every code point and is selected there.
  map.SwitchToList();
  map.SetView(6);  // Lu
  ASSERT_TRUE(map.Filtered());
  map.SetSelectionText(u"0041 0061");
  EXPECT_FALSE(map.Filtered());
  EXPECT_EQ(Utf16ToUtf8(map.GetSelectionText()), "0041 0061 ");
}

TEST(CharMaps, AnotherUnicodeViewKeepsTheSelectedCharactersItHolds) {
  TUnicodeMapModel map;
  map.SetSelectionText(u"0041 0061 0031");
  map.SetView(2);  // letters
  EXPECT_EQ(Utf16ToUtf8(map.GetSelectionText()), "0041 0061 ");
  map.SetView(14);  // Nd: the letters go
  EXPECT_EQ(Utf16ToUtf8(map.GetSelectionText()), "");
  map.SetView(2);
  map.ClickCell(map.CellOf(u'B'));
  map.SetView(0);
  EXPECT_EQ(Utf16ToUtf8(map.GetSelectionText()), "0042 ");
  // A view lists exactly the code points of its categories, ascending.
  map.SetView(31);  // Zs
  ASSERT_GT(map.CellCount(), 0);
  EXPECT_EQ(map.CellChar(0), u' ');
  for (int32_t i = 1; i < map.CellCount(); ++i) EXPECT_LT(map.CellChar(i - 1), map.CellChar(i));
  // Single mode: switching the view keeps the current character.
  map.SelectChar(0x3000);
  map.SetView(0);
  map.SwitchToList();
  EXPECT_EQ(Utf16ToUtf8(map.GetSelectionText()), "3000 ");
  EXPECT_EQ(TUnicodeMapModel::ViewCount(), 34);
  EXPECT_EQ(TUnicodeMapModel::ViewMask(1), UnicodeGroupAll & ~UnicodeGroupOther);
  EXPECT_EQ(TUnicodeMapModel::ViewMask(17), UnicodeGroupPunctuation);
}

TEST(CharMaps, TheUnicodeMapWritesTheCurrentCharacterOrAClass) {
  TUnicodeMapModel map;
  map.SelectChar(0xE9);
  {
    Writer w(rfJava8);
    EXPECT_TRUE(map.WriteRegex(w.G, false));
    EXPECT_EQ(w.Text(), "\\u00E9") << "single mode: the four-digit form";
  }
  map.SetSelectionText(u"00E9 0041");
  {
    Writer w(rfJava8);
    EXPECT_TRUE(map.WriteRegex(w.G, false));
    EXPECT_EQ(w.Text(), "[\\x41\\xE9]");
  }
  map.Selected.assign(map.Selected.size(), false);
  Writer w(rfJava8);
  EXPECT_FALSE(map.WriteRegex(w.G, false));
  map.SetSingleOnly(true);
  EXPECT_TRUE(map.Single);
  TRegexReplaceGenerator r;
  r.ReplaceFlavor = TRegexReplaceFlavor(0);
  r.Clear();
  EXPECT_TRUE(map.WriteReplacement(r));
  EXPECT_FALSE(r.GetText().empty());
}

// --- The windows ---

class CharMapFormTest : public test::QtApplicationTest {
 protected:
  // Acts on the dialog once its modal loop runs.
  template <class TForm>
  void WhenShown(TForm& Form, std::function<void()> Act) {
    QTimer::singleShot(10000, &Form, &QDialog::reject);  // never hang on a failure
    QTimer::singleShot(0, &Form, [&Form, Act] {
      if (!Form.isVisible()) return;
      Act();
    });
  }
  void Grab(QWidget& W, const char* Name) {
    if (const char* folder = getenv("VTQ_UI_GRABS")) W.grab().save(QString("%1/%2.png").arg(folder, Name));
  }
};

TEST_F(CharMapFormTest, TheEightBitMapSelectsByMouseAndKeyboardAndConfirmsWithEnter) {
  TFormASCII form;
  form.SetEncoding(encWin1252);
  form.SetSingleOnly(false);
  form.SetSelectionText(u"");
  bool done = false;
  WhenShown(form, [&] {
    TDrawGrid* grid = form.GridCharmap;
    EXPECT_EQ(form.focusWidget(), grid);
    // Click on "A" (0x41: column 2, row 5) and on "B".
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(2, 5).center());
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(3, 5).center());
    // The arrow keys move the current cell, Space toggles it.
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Space);
    Grab(form, "form_ascii");
    done = true;
    QTest::keyClick(grid, Qt::Key_Return);
  });
  ASSERT_TRUE(form.Execute());
  ASSERT_TRUE(done);
  // An empty selection text had selected the current cell's byte.
  EXPECT_EQ(Utf16ToUtf8(form.GetSelectionText()), "00 41 42 43");
  // Escape cancels.
  WhenShown(form, [&] { QTest::keyClick(form.GridCharmap, Qt::Key_Escape); });
  EXPECT_FALSE(form.Execute());
  // In single mode a double click confirms with the clicked byte.
  form.SetSingleOnly(true);
  EXPECT_FALSE(form.RadioMulti->isEnabled());
  WhenShown(form, [&] {
    TDrawGrid* grid = form.GridCharmap;
    const QPoint at = grid->CellRect(1, 4).center();  // 0x30 "0"
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
  });
  ASSERT_TRUE(form.Execute());
  EXPECT_EQ(Utf16ToUtf8(form.GetSelectionText()), "30");
  // The code-page list: the 81 one-byte code pages, the current one chosen.
  EXPECT_EQ(form.ComboDataFormat->count(), 81);
  EXPECT_EQ(form.ComboDataFormat->currentData().toInt(), int(encWin1252));
  form.ComboDataFormat->setCurrentIndex(0);
  EXPECT_EQ(form.Model.Encoding, encAscii);
}

TEST_F(CharMapFormTest, TheTabKeyWalksTheEightBitMapInOrder) {
  TFormASCII form;
  WhenShown(form, [&] {
    std::vector<std::string> names;
    for (int i = 0; i < 7; ++i) {
      QWidget* focus = form.focusWidget();
      ASSERT_NE(focus, nullptr);
      names.push_back(focus->objectName().toStdString());
      QTest::keyClick(focus, Qt::Key_Tab);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"GridCharmap", "RadioSingle", "RadioMulti", "BtnOk", "BtnCancel",
                                               "BtnHelp", "ComboDataFormat"}));
    form.reject();
  });
  form.Execute();
}

TEST_F(CharMapFormTest, TheUnicodeMapShowsEveryRowAndAFilteredView) {
  TFormUnicode form;
  form.resize(520, 520);
  form.SetSingleOnly(false);
  WhenShown(form, [&] {
    TDrawGrid* grid = form.GridCharmap;
    EXPECT_EQ(grid->RowCount(), 4097);
    EXPECT_EQ(form.GridCell(16, 4096), 0xFFFF) << "the last row ends at U+FFFF";
    // Down to the last row with the keyboard.
    QTest::keyClick(grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(grid->Row(), 4096);
    EXPECT_EQ(grid->verticalScrollBar()->value(), grid->verticalScrollBar()->maximum());
    QTest::keyClick(grid, Qt::Key_Space);
    // A hint names the code point under the mouse.
    QTest::mouseMove(grid->viewport(), grid->CellRect(16, 4096).center());
    EXPECT_EQ(Utf16ToUtf8(form.HintText), "\\uFFFF (65535)");
    // The letters view: 16 columns, no header.
    form.ComboMap->setCurrentIndex(3);
    EXPECT_EQ(grid->ColCount(), 16);
    EXPECT_EQ(grid->FixedRows(), 0);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(0, 0).center());
    Grab(form, "form_unicode");
    QTest::keyClick(grid, Qt::Key_Enter);
  });
  ASSERT_TRUE(form.Execute());
  // U+FFFF is not a letter; the first cased letter "A" was clicked.
  EXPECT_EQ(Utf16ToUtf8(form.GetSelectionText()), "0041 ");
  form.ComboMap->setCurrentIndex(0);
  EXPECT_EQ(Utf16ToUtf8(form.GetSelectionText()), "0041 ");
  // A selection text outside the view switches the combo to every code point.
  form.ComboMap->setCurrentIndex(14);
  form.SetSelectionText(u"0041");
  EXPECT_EQ(form.ComboMap->currentIndex(), 0);
  EXPECT_EQ(form.GridCharmap->RowCount(), 4097);
}

}  // namespace
}  // namespace vtq
