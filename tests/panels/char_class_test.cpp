// The character-class dialog: the class it writes from its parts in a
// flavor's syntax, reading a class of a regex back into its parts, and its
// window driven by keyboard and mouse.
#include "panels/char_class.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "buffer/unicode_string_data.h"
#include "convert/regex_generator.h"
#include "flavors/flavor_capability_names.h"
#include "flavors/flavored_parser_test_util.h"
#include "panels/char_class_form_qt.h"
#include "panels/char_maps_qt.h"
#include "panels/draw_grid_qt.h"
#include "platform/utf.h"
#include "support/qt_application.h"

namespace vtq {
namespace {

// Tests both directions of the character-class dialog: WriteCharClass turns a TCharClassParts into
// regex text, and LoadCharClass takes a parsed class token apart into the same parts. Writer
// supplies a generator for one flavor together with the buffer it fills, and ParsedClass supplies
// a token along with the parse it belongs to. The window tests run the form through Execute, which
// reads an existing class back when given a token and writes the result on acceptance. Execute
// blocks in a modal loop, so a test queues its input with WhenShown first.
struct Writer {
  TKVEditorDataUnicodeString Out;
  TRegexGenerator G;
  explicit Writer(int Flavor) {
    G.Flavor = TRegexFlavor(Flavor);
    // The generator keeps the address of this object's own buffer, so a copied Writer would go on
    // writing into the original's text.
    G.Output = &Out;
    G.Clear();
  }
  std::string Text() const { return Utf16ToUtf8(Out.Text); }
};

// Passes no operator token, so the result is a whole class with its brackets. A new Writer for
// each call keeps earlier output out of the text.
std::string Written(const TCharClassParts& Parts, int Flavor = rfJava8) {
  Writer w(Flavor);
  WriteCharClass(Parts, w.G, nullptr, true);
  return w.Text();
}

// The first class token of a regex parsed in a flavor.
struct ParsedClass {
  // Owns the tree that Class points into, so the token is valid only as long as this object lives.
  testing::FlavoredParse Parse;
  TRegexTreeToken* Class = nullptr;
  ParsedClass(int Flavor, const std::u16string& Regex) : Parse(testing::ParseFlavored(Flavor, Regex)) {
    // Stays null if the regex has no such token; the tests assert on it before using it.
    Class = Parse.Find(4, 0);
  }
};

TEST(CharClass, EachPartWritesItsMembers) {
  // Rules behind the expected texts: codes are read two digits at a time and a leftover digit is
  // dropped, so "414" gives only \x41. A reversed range is turned round, a range of one character
  // is written as that character, and one without an end is left out. \w makes \d superfluous, and
  // \s does the same for tab, CR and LF. A range end that is already an escape is kept, while a
  // bare ] is escaped. An operand without brackets gets them.
  const struct {
    const char* What;
    std::function<void(TCharClassParts&)> Set;
    const char* Expected;
  } cases[] = {
      {"nothing", [](TCharClassParts&) {}, "[]"},
      {"nothing, negated", [](TCharClassParts& p) { p.Negated = true; }, "[^]"},
      {"characters", [](TCharClassParts& p) { p.Chars = u"ab"; }, "[ab]"},
      {"8-bit codes with spaces", [](TCharClassParts& p) { p.ASCII = u"41 42"; }, "[\\x41\\x42]"},
      {"8-bit codes run together", [](TCharClassParts& p) { p.ASCII = u"4142"; }, "[\\x41\\x42]"},
      {"8-bit codes with a comma", [](TCharClassParts& p) { p.ASCII = u"41,42"; }, "[\\x41\\x42]"},
      {"an incomplete 8-bit code", [](TCharClassParts& p) { p.ASCII = u"414"; }, "[\\x41]"},
      {"Unicode codes", [](TCharClassParts& p) { p.Unicode = u"00E9 20ac"; }, "[\\u00E9\\u20AC]"},
      {"a range", [](TCharClassParts& p) { p.RangeFrom[0] = u"a", p.RangeTo[0] = u"z"; }, "[a-z]"},
      {"a reversed range", [](TCharClassParts& p) { p.RangeFrom[1] = u"z", p.RangeTo[1] = u"a"; }, "[a-z]"},
      {"a range of one", [](TCharClassParts& p) { p.RangeFrom[2] = u"a", p.RangeTo[2] = u"a"; }, "[a]"},
      {"a range without its end", [](TCharClassParts& p) { p.RangeFrom[3] = u"a"; }, "[]"},
      {"a range with a longer end",
       [](TCharClassParts& p) { p.RangeFrom[0] = u"\\x41", p.RangeTo[0] = u"]"; }, "[\\x41-\\]]"},
      {"word and digit", [](TCharClassParts& p) { p.Word = p.Digit = true; }, "[\\w]"},
      {"digit", [](TCharClassParts& p) { p.Digit = true; }, "[\\d]"},
      {"whitespace and tab", [](TCharClassParts& p) { p.Whitespace = p.Tab = p.CR = p.LF = true; }, "[\\s]"},
      {"tab, CR and LF", [](TCharClassParts& p) { p.Tab = p.CR = p.LF = true; }, "[\\t\\r\\n]"},
      {"typed items, trimmed",
       [](TCharClassParts& p) { p.UnicodeCategory = u" \\p{Lu} ", p.POSIX = u"\\p{Alpha}", p.Other = u"\\Q] \\E"; },
       "[\\p{Lu}\\p{Alpha}\\Q] \\E]"},
      {"an operand with brackets and a caret",
       [](TCharClassParts& p) { p.RangeFrom[0] = u"a", p.RangeTo[0] = u"z", p.Intersect = true, p.Operand = u"[^aeiou]"; },
       "[a-z&&[^aeiou]]"},
      {"the same operand without them",
       [](TCharClassParts& p) { p.RangeFrom[0] = u"a", p.RangeTo[0] = u"z", p.Intersect = true, p.Operand = u"aeiou"; },
       "[a-z&&[aeiou]]"},
  };
  for (const auto& c : cases) {
    // Starts from empty parts each time, because a case sets only the fields it is about.
    TCharClassParts parts;
    c.Set(parts);
    EXPECT_EQ(Written(parts), c.Expected) << c.What;
  }
}

TEST(CharClass, CharactersThatCannotStandAnywhereGoWhereTheyCan) {
  TCharClassParts parts;
  parts.Chars = u"^a-]";
  const std::string text = Written(parts);
  // Whatever the escapes, the class matches exactly those four characters.
  testing::FlavoredParse parse = testing::ParseFlavored(rfJava8, Utf8ToUtf16(text));
  ASSERT_NE(parse.Find(4, 0), nullptr) << text;
  // EndPos counts bytes of UTF-16 text, hence two for each character; the text is plain ASCII, so
  // its UTF-8 size equals its number of characters. If an unescaped ] closed the class early, the
  // end would come before the end of the text.
  EXPECT_EQ(parse.Find(4, 0)->EndPos, static_cast<int32_t>(text.size() * 2)) << text;
  EXPECT_NE(text.rfind("]"), std::string::npos);
}

TEST(CharClass, ReadingBackFillsTheParts) {
  ParsedClass c(rfJava8, u"[^ab\\.\\x41\\u00E9\\w\\d\\s\\t\\r\\n\\p{Lu}\\W]");
  ASSERT_NE(c.Class, nullptr);
  Writer w(rfJava8);
  TCharClassParts parts;
  TRegexTreeToken* op = nullptr;
  // The writer tells the flavor and serves as scratch space during loading, which is why the test
  // ends by checking that it is empty.
  LoadCharClass(*c.Class, w.G, *c.Parse.Source, parts, op);
  EXPECT_TRUE(parts.Negated);
  // The escape \. is read as the plain character it stands for, so it joins a and b.
  EXPECT_EQ(Utf16ToUtf8(parts.Chars), "ab.");
  EXPECT_EQ(Utf16ToUtf8(parts.ASCII), "41");
  EXPECT_EQ(Utf16ToUtf8(parts.Unicode), "00E9");
  EXPECT_TRUE(parts.Word && parts.Digit && parts.Whitespace);
  EXPECT_TRUE(parts.Tab && parts.CR && parts.LF);
  EXPECT_EQ(Utf16ToUtf8(parts.UnicodeCategory), "\\p{Lu}");
  // A negated shorthand is another item.
  EXPECT_EQ(Utf16ToUtf8(parts.Other), "\\W");
  EXPECT_EQ(op, nullptr);
  EXPECT_EQ(w.Text(), "") << "the writer is left empty";
}

TEST(CharClass, AFifthRangeAndLaterOnesAreOtherItems) {
  ParsedClass c(rfJava8, u"[a-bc-de-fg-hi-jk-l]");
  ASSERT_NE(c.Class, nullptr);
  Writer w(rfJava8);
  TCharClassParts parts;
  TRegexTreeToken* op = nullptr;
  LoadCharClass(*c.Class, w.G, *c.Parse.Source, parts, op);
  EXPECT_EQ(Utf16ToUtf8(parts.RangeFrom[0] + parts.RangeTo[0]), "ab");
  EXPECT_EQ(Utf16ToUtf8(parts.RangeFrom[3] + parts.RangeTo[3]), "gh");
  // The parts hold four ranges, at index 0 to 3. The fifth and sixth are kept as regex text in
  // Other, one after the other, so writing the parts gives the same class again.
  EXPECT_EQ(Utf16ToUtf8(parts.Other), "i-jk-l");
  EXPECT_EQ(Written(parts), "[a-bc-de-fg-hi-jk-l]");
}

TEST(CharClass, ReadingBackStopsAtAClassOperator) {
  ParsedClass c(rfJava8, u"[a&&[bc]d]");
  ASSERT_NE(c.Class, nullptr);
  Writer w(rfJava8);
  TCharClassParts parts;
  TRegexTreeToken* op = nullptr;
  LoadCharClass(*c.Class, w.G, *c.Parse.Source, parts, op);
  EXPECT_EQ(Utf16ToUtf8(parts.Chars), "a") << "nothing after the operator is read";
  // The operator's token is handed back to the caller, while its operand is also stored as text in
  // the parts. Without an operator the pointer stays null.
  ASSERT_NE(op, nullptr);
  EXPECT_TRUE(parts.Intersect);
  EXPECT_FALSE(parts.Subtract);
  EXPECT_EQ(Utf16ToUtf8(parts.Operand), "[bc]");
}

TEST(CharClass, EditingASubtractionWritesOnlyTheOperatorAndItsClass) {
  ParsedClass c(rfDotNET20, u"[a-z-[aeiou]]");
  ASSERT_NE(c.Class, nullptr);
  Writer w(rfDotNET20);
  TCharClassParts parts;
  TRegexTreeToken* op = nullptr;
  LoadCharClass(*c.Class, w.G, *c.Parse.Source, parts, op);
  ASSERT_NE(op, nullptr);
  EXPECT_TRUE(parts.Subtract);
  EXPECT_EQ(Utf16ToUtf8(parts.Operand), "[aeiou]");
  // The operand is stored with its own brackets, so writing it back does not add a second pair.
  EXPECT_EQ(Written(parts, rfDotNET20), "[a-z-[aeiou]]");
  // The subtraction item itself, edited with its operator kept.
  TCharClassParts inner;
  TRegexTreeToken* none = nullptr;
  // The subtraction token can itself be loaded like a class: its members are the characters inside
  // the inner brackets.
  LoadCharClass(*op, w.G, *c.Parse.Source, inner, none);
  EXPECT_EQ(Utf16ToUtf8(inner.Chars), "aeiou");
  inner.Chars = u"xy";
  Writer out(rfDotNET20);
  // With the token and true, the operator is written in front of the class, giving "-[xy]", the
  // text that can replace the subtraction inside the outer class.
  WriteCharClass(inner, out.G, op, true);
  EXPECT_EQ(out.Text(), "-[xy]");
  // Without keeping the operator (the operand dialog): a whole class.
  Writer whole(rfDotNET20);
  WriteCharClass(inner, whole.G, op, false);
  EXPECT_EQ(whole.Text(), "[xy]");
}

TEST(CharClass, WhatTheFlavorCannotWriteIsDropped) {
  // The first flavor without Unicode categories and without class operators.
  int flavor = -1;
  // The flavor is searched for by its abilities instead of being named, so the test does not
  // depend on one flavor's syntax. If none qualifies, flavor stays -1 and the assertion below
  // stops the test.
  for (int f = 0; f < kRegexFlavorCount && flavor < 0; ++f) {
    Writer w(f);
    const TCharClassAbilities a = CharClassAbilities(w.G);
    // Word must be missing too, because the test also expects that flag to be dropped.
    if (!a.UnicodeCategory && !a.Operator && !a.Word) flavor = f;
  }
  ASSERT_GE(flavor, 0);
  Writer w(flavor);
  TCharClassParts parts;
  parts.UnicodeCategory = u"\\p{L}";
  parts.Operand = u"[a]";
  parts.Word = true;
  parts.Chars = u"x";
  DropUnwritableParts(parts, CharClassAbilities(w.G));
  EXPECT_EQ(parts.UnicodeCategory, u"");
  EXPECT_EQ(parts.Operand, u"");
  EXPECT_FALSE(parts.Word);
  EXPECT_EQ(parts.Chars, u"x");
  // Clear keeps the POSIX classes, the negation and the operator choice.
  parts.POSIX = u"[:alpha:]";
  // Set only after the dropping step, so what is left of these parts at the end is the work of
  // Clear alone.
  parts.Negated = parts.Subtract = true;
  parts.Clear();
  EXPECT_EQ(parts.Chars, u"");
  EXPECT_EQ(parts.POSIX, u"[:alpha:]");
  EXPECT_TRUE(parts.Negated && parts.Subtract);
}

// --- The window ---

class CharClassFormTest : public test::QtApplicationTest {
 protected:
  // Must be called before Execute: the zero timer fires once the modal loop runs, and Act then
  // plays the user. If Act fails to close the form, the second timer rejects it after 10 seconds,
  // so a failed test does not hang. Both timers are bound to the form and do not fire once it is
  // destroyed.
  void WhenShown(QDialog& Form, std::function<void()> Act) {
    QTimer::singleShot(10000, &Form, &QDialog::reject);
    QTimer::singleShot(0, &Form, [&Form, Act] {
      if (Form.isVisible()) Act();
    });
  }
  // Saves a picture only if the environment variable VTQ_UI_GRABS names a folder; otherwise it
  // does nothing.
  void Grab(QWidget& W, const char* Name) {
    if (const char* folder = getenv("VTQ_UI_GRABS")) W.grab().save(QString("%1/%2.png").arg(folder, Name));
  }
  // A click on a check box's box.
  static void Tick(QCheckBox* Box) { QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(6, Box->height() / 2)); }
  // The empty source text for calls of Execute that have no class to read back.
  TKVEditorDataUnicodeString regex;
};

TEST_F(CharClassFormTest, TypedPartsAndTheCheckBoxesMakeTheClassAndEnterConfirms) {
  TFormCharClass form;
  Writer w(rfJava8);
  WhenShown(form, [&] {
    EXPECT_EQ(form.focusWidget(), form.RadioMatch);
    QTest::keyClick(form.focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(form.focusWidget(), form.EditChars);
    QTest::keyClicks(form.EditChars, "xy");
    QTest::keyClick(form.EditChars, Qt::Key_Tab);
    ASSERT_EQ(form.focusWidget(), form.EditRangeFrom[0]);
    QTest::keyClicks(form.EditRangeFrom[0], "0");
    QTest::keyClick(form.EditRangeFrom[0], Qt::Key_Tab);
    // Typed into whatever has the focus, so the 0-9 in the result also proves that Tab leads from
    // the start of the range to its end.
    QTest::keyClicks(form.focusWidget(), "9");
    // Word checks digit; unchecking digit unchecks word again.
    Tick(form.CheckWord);
    EXPECT_TRUE(form.CheckDigit->isChecked());
    Tick(form.CheckDigit);
    EXPECT_FALSE(form.CheckWord->isChecked());
    // Whitespace checks tab, CR and LF; unchecking CR unchecks whitespace.
    Tick(form.CheckWhitespace);
    EXPECT_TRUE(form.CheckTab->isChecked() && form.CheckCR->isChecked() && form.CheckLF->isChecked());
    Tick(form.CheckCR);
    EXPECT_FALSE(form.CheckWhitespace->isChecked());
    EXPECT_TRUE(form.CheckTab->isChecked());
    Grab(form, "form_char_class");
    QTest::keyClick(form.EditChars, Qt::Key_Return);
  });
  ASSERT_TRUE(form.Execute(nullptr, nullptr, w.G, regex, true));
  // Unchecking CR removed the whitespace item but left tab and LF checked, so these two are
  // written singly. Word and digit are both off again. The ranges come after the characters and
  // escapes, although they were typed earlier than the boxes were ticked.
  EXPECT_EQ(w.Text(), "[xy\\t\\n0-9]");
  // The parts stay for the next use; Escape writes nothing.
  Writer again(rfJava8);
  WhenShown(form, [&] { QTest::keyClick(form.focusWidget(), Qt::Key_Escape); });
  // The same form is run again without a token, so it opens with the earlier parts and cancelling
  // leaves them untouched.
  EXPECT_FALSE(form.Execute(nullptr, nullptr, again.G, regex, true));
  EXPECT_EQ(again.Text(), "");
  EXPECT_EQ(form.EditChars->text(), "xy");
  // Clear empties the parts but the POSIX classes.
  form.EditPOSIX->setText("\\p{Alpha}");
  QTest::mouseClick(form.BtnClear, Qt::LeftButton);
  EXPECT_EQ(form.EditChars->text(), "");
  EXPECT_FALSE(form.CheckTab->isChecked());
  EXPECT_EQ(form.EditPOSIX->text(), "\\p{Alpha}");
}

TEST_F(CharClassFormTest, TheMapButtonsEditTheCodeLists) {
  TFormCharClass form;
  Writer w(rfJava8);
  form.EditASCII->setText("41");
  WhenShown(form, [&] {
    // Queued before the button is clicked, because that click does not return until the map's own
    // modal loop has ended.
    QTimer::singleShot(0, &form, [&] {
      auto* map = form.findChild<TFormASCII*>();
      ASSERT_NE(map, nullptr);
      // The field takes a list of codes, so the map must allow more than one.
      EXPECT_FALSE(map->Model.SingleOnly);
      TDrawGrid* grid = map->GridCharmap;
      // The grid has a header row and a header column: 0x42 has the digits 4 and 2, which puts it
      // in row 4 + 1 and column 2 + 1.
      QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->CellRect(3, 5).center());  // 0x42
      map->accept();
    });
    QTest::mouseClick(form.BtnASCII, Qt::LeftButton);
    // The code already in the field was selected in the map beforehand, so the click added 42 to
    // it instead of replacing it.
    EXPECT_EQ(form.EditASCII->text(), "41 42");
    form.accept();
  });
  ASSERT_TRUE(form.Execute(nullptr, nullptr, w.G, regex, true));
  EXPECT_EQ(w.Text(), "[\\x41\\x42]");
}

TEST_F(CharClassFormTest, EditingAClassReadsItBackAndDisablesWhatTheFlavorLacks) {
  ParsedClass c(rfJava8, u"[a-z\\p{Lu}&&[^q]]");
  ASSERT_NE(c.Class, nullptr);
  TFormCharClass form;
  Writer w(rfJava8);
  // Text from an earlier use; loading a class has to empty the parts that the class does not have.
  form.EditOther->setText("left over");
  WhenShown(form, [&] {
    EXPECT_EQ(form.EditRangeFrom[0]->text(), "a");
    EXPECT_EQ(form.EditOther->text(), "");
    EXPECT_TRUE(form.RadioIntersect->isChecked());
    EXPECT_EQ(form.EditSubtract->text(), "[^q]");
    EXPECT_TRUE(form.EditUnicodeCategory->isEnabled());
    EXPECT_FALSE(form.BtnUnicodeCategory->isEnabled()) << "no category dialog given";
    form.EditChars->setText("_");
    form.accept();
  });
  ASSERT_TRUE(form.Execute(c.Parse.Tree.get(), c.Class, w.G, *c.Parse.Source, true));
  // The added underscore comes before the range, since characters are written first whatever their
  // order of entry.
  EXPECT_EQ(w.Text(), "[_a-z\\p{Lu}&&[^q]]");
  // A flavor without categories and class operators: emptied and disabled.
  int flavor = -1;
  for (int f = 0; f < kRegexFlavorCount && flavor < 0; ++f) {
    Writer probe(f);
    const TCharClassAbilities a = CharClassAbilities(probe.G);
    if (!a.UnicodeCategory && !a.Operator) flavor = f;
  }
  ASSERT_GE(flavor, 0);
  Writer plain(flavor);
  // The form still holds the category and operand of the Java class. Opening it for a flavor that
  // cannot write them has to empty the fields as well as disable them, or they could end up in the
  // result.
  WhenShown(form, [&] {
    EXPECT_EQ(form.EditUnicodeCategory->text(), "");
    EXPECT_FALSE(form.EditUnicodeCategory->isEnabled());
    EXPECT_FALSE(form.BtnSubtract->isEnabled());
    EXPECT_EQ(form.EditSubtract->text(), "");
    form.reject();
  });
  EXPECT_FALSE(form.Execute(nullptr, nullptr, plain.G, regex, true));
}

TEST_F(CharClassFormTest, TheOperandIsEditedInASecondDialog) {
  TFormCharClass form;
  Writer w(rfJava8);
  WhenShown(form, [&] {
    form.EditChars->setText("abc");
    // The operand dialog is modal as well, so its input is queued before the click that opens it.
    QTimer::singleShot(0, &form, [&] {
      // The operand is edited in a second form of the same type, placed 32 pixels right of and
      // below the first so that it does not cover it completely.
      TFormCharClass* operand = form.OperandForm();
      ASSERT_NE(operand, nullptr);
      EXPECT_EQ(operand->pos(), form.pos() + QPoint(32, 32));
      operand->EditChars->setText("b");
      operand->RadioNegated->setChecked(true);
      operand->accept();
    });
    QTest::mouseClick(form.BtnSubtract, Qt::LeftButton);
    // The second dialog returns a complete class with brackets but no operator; the first form
    // adds && when it writes.
    EXPECT_EQ(form.EditSubtract->text(), "[^b]");
    // Java has intersection with a nested class.
    EXPECT_TRUE(form.RadioIntersect->isChecked());
    form.accept();
  });
  ASSERT_TRUE(form.Execute(nullptr, nullptr, w.G, regex, true));
  EXPECT_EQ(w.Text(), "[abc&&[^b]]");
}

}  // namespace
}  // namespace vtq
