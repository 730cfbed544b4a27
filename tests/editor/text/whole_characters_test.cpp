// Every command that removes, replaces or places a caret takes a character
// outside the Basic Multilingual Plane whole, in every encoding that holds it:
// no command leaves half of a surrogate pair (or of a four-byte UTF-8 sequence)
// behind, and undo gives back the bytes that were there.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>

#include <string>
#include <vector>

#include "tests/editor/text/keyboard_fixture.h"
#include "tests/support/fake_editor_clipboard.h"
#include "tests/support/iconv.h"

namespace vtq::test {
namespace {

using testing_support::TIconv;

struct TEncodingCase {
  EncodingId id;
  const char* iconvName;
};

const TEncodingCase kEncodings[] = {
    {encUtf16le, "UTF-16LE"}, {encUtf16be, "UTF-16BE"}, {encUtf8, "UTF-8"},
    {encUtf32le, "UTF-32LE"}, {encUtf32be, "UTF-32BE"},
};

// The characters: three outside the BMP (an emoji, an emoji with its skin-tone
// modifier, a mathematical letter) and a letter with a combining mark.
struct TCharCase {
  const char* name;
  const char16_t* text;  // one character (with its modifier or mark)
  bool pair;             // its first character is a surrogate pair
};

const TCharCase kChars[] = {
    {"grinning face", u"\U0001F600", true},
    {"thumbs up, medium skin", u"\U0001F44D\U0001F3FD", true},
    {"script A", u"\U0001D49C", true},
    {"e with acute", u"e\u0301", false},
};

enum TCommand : uint8_t { kDelete, kBackspace, kTypeOver, kCut, kDragMove, kRectangularDelete, kUpperCase };

const char* Name(TCommand C) {
  switch (C) {
    case kDelete: return "Delete";
    case kBackspace: return "Backspace";
    case kTypeOver: return "type-over";
    case kCut: return "cut";
    case kDragMove: return "drag-move";
    case kRectangularDelete: return "rectangular delete";
    case kUpperCase: return "upper-case";
  }
  return "";
}

class WholeCharactersTest : public KeyboardTest {
 protected:
  TFakeEditorClipboard clip_;
  TEditorClipboardScope scope_{&clip_};

  // The offset after the first Units 16-bit units of the text, as the buffer
  // steps them: between the halves of a pair it rests inside the character.
  int32_t UnitOffset(int32_t Units) {
    PosKVEdit p = data_->PosAt(0);
    for (int32_t i = 0; i < Units; ++i) data_->NextChar(p);
    return p.Offset;
  }
  std::string Bytes() {
    const TBytes b = data_->ReadBytes(data_->PosAt(0), data_->Size);
    return std::string(b.begin(), b.end());
  }
  // The text as UTF-8 through glibc; "<ill-formed>" when glibc refuses the bytes.
  std::string Decoded(const char* IconvName) {
    std::string out;
    TIconv cv("UTF-8", IconvName);
    return cv.Convert(Bytes(), out) ? out : "<ill-formed>";
  }
  void TypeKeyEvent(const QString& Text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, Text);
    QCoreApplication::sendEvent(view_.get(), &press);
  }

  // Runs command C on "a" X "b\nc" X "d" with the caret or selection placed
  // as the command is used on X (mid-pair where a caller might put it).
  void Perform(TCommand C, int32_t XUnits) {
    const int32_t xStart = 1, xEnd = 1 + XUnits;
    const int32_t line2X = xEnd + 3;  // after "b\nc"
    switch (C) {
      case kDelete:
        ed_->SetCaretOffset(UnitOffset(xStart));
        ed_->DeleteChar();
        break;
      case kBackspace:
        ed_->SetCaretOffset(UnitOffset(xEnd));
        ed_->Backspace();
        break;
      case kTypeOver:
        ed_->Overwrite = true;
        ed_->SetCaretOffset(UnitOffset(xStart));
        ed_->InsertTypedCharWide(u'Z');
        break;
      case kCut:  // from inside the first unit pair of X to its end
        ed_->SelectOffsets(UnitOffset(xStart + 1), UnitOffset(xEnd), false);
        ed_->CutToClipboard(false);
        break;
      case kDragMove: {
        ed_->SelectOffsets(UnitOffset(xStart + 1), UnitOffset(xEnd), false);
        TTextCaretPos target(data_->Size);
        ed_->MoveSelection(&target);
        break;
      }
      case kRectangularDelete:
        ed_->Monospaced = true;
        ed_->SelectOffsets(UnitOffset(xStart), UnitOffset(line2X + XUnits), true);
        ed_->DeleteSelection();
        break;
      case kUpperCase:
        ed_->SelectAll();
        ed_->ConvertUppercase();
        break;
    }
  }
};

// What each command leaves of "a" X "b\nc" X "d". A pair is one character;
// a combining mark stays a character of its own where the command steps by
// character (Backspace, type-over, a selection starting after the letter).
std::u16string Expected(TCommand C, const TCharCase& X) {
  const std::u16string x = X.text;
  const std::u16string tail = u"b\nc" + x + u"d";
  if (X.pair) {
    const std::u16string first = x.substr(0, 2), rest = x.substr(2);  // the modifier is a pair of its own
    switch (C) {
      case kDelete: return u"a" + rest + tail;
      case kBackspace: return u"a" + x.substr(0, x.size() - 2) + tail;  // the caret after X: its last pair goes
      case kTypeOver: return u"aZ" + rest + tail;
      case kCut: return u"a" + tail;
      case kDragMove: return u"a" + tail + x;
      case kRectangularDelete: return u"ab\ncd";
      case kUpperCase: return u"A" + x + u"B\nC" + x + u"D";
    }
  }
  switch (C) {
    case kDelete: return u"a" + tail;
    case kBackspace: return u"ae" + tail;
    case kTypeOver: return u"aZ\u0301" + tail;
    case kCut: return u"ae" + tail;
    case kDragMove: return u"ae" + tail + u"\u0301";
    case kRectangularDelete: return u"ab\ncd";
    case kUpperCase: return u"AE\u0301B\nCE\u0301D";
  }
  return {};
}

TEST_F(WholeCharactersTest, EveryCommandKeepsTheTextWellFormedAndUndoRestoresItsBytes) {
  const TCommand commands[] = {kDelete, kBackspace, kTypeOver, kCut, kDragMove, kRectangularDelete, kUpperCase};
  for (const auto& enc : kEncodings) {
    for (const auto& x : kChars) {
      for (TCommand c : commands) {
        const std::string label = std::string(enc.iconvName) + " / " + x.name + " / " + Name(c);
        const std::u16string text = u"a" + std::u16string(x.text) + u"b\nc" + x.text + u"d";
        Open(text, enc.id);
        const std::string before = Bytes();
        Perform(c, static_cast<int32_t>(std::u16string(x.text).size()));
        EXPECT_EQ(Decoded(enc.iconvName), Utf16ToUtf8(Expected(c, x))) << label;
        ASSERT_GE(EditSteps(), 1) << label;
        while (EditSteps() > 0) UndoEdit();
        EXPECT_EQ(Bytes(), before) << label;
      }
    }
  }
}

TEST_F(WholeCharactersTest, CaretAndSelectionSettersSnapToTheStartOfAPair) {
  for (const auto& enc : kEncodings) {
    Open(u"a\U0001F600b", enc.id);
    const int32_t pairStart = UnitOffset(1), inside = UnitOffset(2), after = UnitOffset(3);
    ASSERT_LT(pairStart, inside) << enc.iconvName;
    ed_->SetCaretOffset(inside);
    EXPECT_EQ(Caret().Offset, pairStart) << enc.iconvName;
    ed_->SelectOffsets(inside, after, false);
    EXPECT_EQ(ed_->Selections[avMain]->From->Offset, pairStart) << enc.iconvName;
    EXPECT_EQ(ed_->Selections[avMain]->To->Offset, after) << enc.iconvName;
  }
}

TEST_F(WholeCharactersTest, ACharacterTypedAsOneKeyEventIsStoredWhole) {
  struct Case {
    EncodingId encoding;
    const char* iconvName;
    const char* expected;
    int lost;  // lost-characters notifications
  } cases[] = {
      {encUtf8, "UTF-8", "x\xF0\x9F\x98\x80y", 0},
      {encUtf16le, "UTF-16LE", "x\xF0\x9F\x98\x80y", 0},
      {encUtf32be, "UTF-32BE", "x\xF0\x9F\x98\x80y", 0},
      // Windows-1252 cannot hold it: the lost-characters rule, one character lost.
      {encWin1252, "CP1252", "x?y", 1},
  };
  for (const auto& c : cases) {
    Open(u"xy", c.encoding);
    Put(1);
    TypeKeyEvent(QString::fromUtf8("\xF0\x9F\x98\x80"));
    EXPECT_EQ(Decoded(c.iconvName), c.expected) << c.iconvName;
    EXPECT_EQ(View().Lost, c.lost) << c.iconvName;
    EXPECT_EQ(At() * U(), data_->Size - U()) << c.iconvName;  // the caret after what was typed
  }
}

TEST_F(WholeCharactersTest, TypeOverReplacesOneCharacterPerTypedCharacter) {
  struct Case {
    const char* name;
    const char16_t* text;
    std::vector<QString> keys;
    const char* expected;
  } cases[] = {
      {"a pair over a letter, then a letter", u"line2", {QString::fromUtf8("\xF0\x9F\x98\x80"), "Z"},
       "\xF0\x9F\x98\x80Zne2"},
      {"a letter over a pair", u"\U0001F600x", {"Z"}, "Zx"},
      {"a pair over a pair", u"\U0001D49C\U0001F600", {QString::fromUtf8("\xF0\x9F\x91\x8D")},
       "\xF0\x9F\x91\x8D\xF0\x9F\x98\x80"},
  };
  for (const auto& enc : {kEncodings[0], kEncodings[2]}) {
    for (const auto& c : cases) {
      Open(c.text, enc.id);
      ed_->Overwrite = true;
      Put(0);
      for (const QString& key : c.keys) TypeKeyEvent(key);
      EXPECT_EQ(Decoded(enc.iconvName), c.expected) << enc.iconvName << " / " << c.name;
    }
  }
}

// A half without its partner is no character: typed alone it is dropped.
TEST_F(WholeCharactersTest, ALoneTypedHalfIsDropped) {
  Open(u"ab", encUtf8);
  Put(1);
  ed_->InsertTypedCharWide(0xDE00);     // a low half with no high one before it
  ed_->InsertTypedCharWide(0xD83D);     // a high half ...
  ed_->InsertTypedCharWide(u'x');       // ... followed by no low one
  EXPECT_EQ(Decoded("UTF-8"), "axb");
}

}  // namespace
}  // namespace vtq::test
