/*
 * Checks what groups read from and write to real text: captured strings, single characters,
 * numbers, case conversion and insertion into another buffer. A group must be given its subject
 * through Reset before its captures can yield text, and it keeps referring to that buffer until
 * Detach replaces it with a copy. Offsets are bytes in a UTF-16 store, so unit indexes are doubled
 * throughout. The test of character runs at the end of the first half uses the same kind of
 * offsets for its limits.
 */
#include <gtest/gtest.h>

#include "buffer/unicode_string_data.h"
#include "pattern/pattern_char.h"
#include "pattern/pattern_group.h"

namespace vtq {
namespace {

// UTF-16 store: the unit at index i lies at byte offset 2 * i.
PosKVEdit At(TKVEditorData& d, int32_t unit) { return d.PosAt(unit * 2); }

TEST(PatternGroupTextTest, CapturedTextForwardAndBackward) {
  TKVEditorDataUnicodeString subject(u"hello world");
  TPatternGroup forward(u"", 1), backward(u"", 1);
  forward.Reset(&subject);
  backward.Reset(&subject);
  forward.OpenCapture(At(subject, 6));
  forward.CloseCapture(At(subject, 11), 0, 0);
  // Opened at byte 22 and closed at byte 12, the reverse of the forward group. The text must still
  // come out in reading order.
  backward.OpenCapture(At(subject, 11));
  backward.CloseCapture(At(subject, 6), 0, 0);
  EXPECT_EQ(forward.GetText(), u"world");
  EXPECT_EQ(backward.GetText(), u"world");
  EXPECT_EQ(backward.Length(), forward.Length());
  EXPECT_EQ(forward.FirstChar(), u'w');
  forward.UndoClose();
  EXPECT_EQ(forward.GetText(), u"");
  // The close is undone but the open start remains, at unit 6, which is byte 12.
  EXPECT_EQ(forward.GetOpenStart().Offset, 12);
}

TEST(PatternGroupTextTest, SingleCharacterReaders) {
  TKVEditorDataUnicodeString subject(u"abc");
  TPatternGroup g(u"", 1);
  g.Reset(&subject);
  g.OpenCapture(At(subject, 1));
  g.CloseCapture(At(subject, 2), 0, 0);
  char16_t ch = 0;
  EXPECT_TRUE(g.GetSingleChar(ch));
  EXPECT_EQ(ch, u'b');
  EXPECT_TRUE(g.IsChar(u'b'));
  EXPECT_FALSE(g.IsChar(u'B'));
  g.OpenCapture(At(subject, 0));
  g.CloseCapture(At(subject, 3), 0, 0);
  // A capture of three characters makes GetSingleChar return false, yet ch still receives the
  // first of them. Callers have to look at the result, not at ch.
  EXPECT_FALSE(g.GetSingleChar(ch));
  EXPECT_EQ(ch, u'a');
  EXPECT_FALSE(g.IsChar(u'a'));
}

TEST(PatternGroupTextTest, DetachKeepsTheTextWithoutTheSubject) {
  TPatternGroup g(u"", 1), empty(u"", 2);
  {
    // The subject lives only in this block, so Detach has to run before the closing brace. The
    // reads after it can succeed only from the group's own copy.
    TKVEditorDataUnicodeString subject(u"one two");
    g.Reset(&subject);
    g.OpenCapture(At(subject, 4));
    g.CloseCapture(At(subject, 7), 0, 0);
    empty.Reset(&subject);
    empty.OpenCapture(At(subject, 2));
    empty.CloseCapture(At(subject, 2), 0, 0);
    g.Detach();
    empty.Detach();
  }
  EXPECT_EQ(g.Subject, nullptr);
  ASSERT_NE(g.TextCopy, nullptr);
  EXPECT_EQ(g.GetText(), u"two");
  EXPECT_FALSE(g.IsChar(u't'));
  EXPECT_EQ(g.FirstChar(), u't');
  // An empty capture gets no copy, and GetText still answers with an empty string, so a null
  // TextCopy is a valid state after Detach.
  EXPECT_EQ(empty.TextCopy, nullptr);
  EXPECT_EQ(empty.GetText(), u"");
}

TEST(PatternGroupTextTest, InsertTextIntoAnotherBuffer) {
  TKVEditorDataUnicodeString subject(u"[abc]");
  TPatternGroup g(u"", 1);
  g.Reset(&subject);
  g.OpenCapture(At(subject, 1));
  g.CloseCapture(At(subject, 4), 0, 0);
  TKVEditorDataUnicodeString target(u"<>");
  PosKVEdit cursor = At(target, 1);
  g.InsertTextInto(&target, cursor);
  EXPECT_EQ(target.Text, u"<abc>");
  ASSERT_NE(g.GetTextData(), nullptr);
  EXPECT_EQ(g.GetTextData(), g.TextCopy.get());  // made once, then reused
  // This group has a subject but no capture, so inserting it leaves the target as it was.
  TPatternGroup none(u"", 2);
  none.Reset(&subject);
  PosKVEdit c2 = At(target, 0);
  none.InsertTextInto(&target, c2);
  EXPECT_EQ(target.Text, u"<abc>");
}

TEST(PatternGroupTextTest, RestoreSavedLocatesTheOffsets) {
  TKVEditorDataUnicodeString subject(u"0123456789");
  auto* g0 = new TPatternGroup(u"", 0);
  g0->Append(new TPatternGroup(u"", 1));
  g0->Reset(&subject);
  g0->OpenCapture(At(subject, 2));
  g0->CloseCapture(At(subject, 5), 0, 0);
  TPatternGroupSaved* saved = g0->SaveGroups();
  // The reset drops the live captures, so the text read below can come only from the saved
  // offsets, bytes 4 and 10, located again in the subject.
  g0->Reset(&subject);
  g0->RestoreSaved(&subject, saved);
  EXPECT_EQ(g0->CaptureCount, 1);
  EXPECT_EQ(g0->GetText(), u"234");
  EXPECT_EQ(g0->Next->CaptureCount, 0);  // its saved start was -1
  EXPECT_EQ(g0->Next->Subject, &subject);
  saved->FreeList();
  g0->FreeList();
}

TEST(PatternCharRunTest, ContainsRunReadsUpToTheEnd) {
  TKVEditorDataUnicodeString subject(u"12a45");
  TPatternChar* digits = CharSetDigit();
  // The last argument is the end offset in bytes: 4 covers "12", while 6 takes in the letter. The
  // data ends at byte 10, and a run that asks for more fails even though the characters up to
  // there are digits.
  EXPECT_TRUE(digits->ContainsRun(&subject, At(subject, 0), 4));
  EXPECT_FALSE(digits->ContainsRun(&subject, At(subject, 0), 6));
  EXPECT_TRUE(digits->ContainsRun(&subject, At(subject, 3), 10));
  EXPECT_FALSE(digits->ContainsRun(&subject, At(subject, 3), 12));  // past the end of the data
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// A group whose capture is the whole of the given text.
struct CapturedText {
  // Declared before Group, so it is built first and destroyed last; Group refers to it for its
  // whole life.
  TKVEditorDataUnicodeString Subject;
  TPatternGroup Group{u"", 1};
  explicit CapturedText(const std::u16string& text) : Subject(text) {
    Group.Reset(&Subject);
    Group.OpenCapture(Subject.PosAt(0));
    Group.CloseCapture(Subject.PosAt(int32_t(text.size() * 2)), 0, 0);
  }
};

TEST(PatternGroupTextTest, NumberReaders) {
  struct Case {
    std::u16string text;
    uint32_t cardinal, hex;
    int32_t integer;
    bool okCardinal, okHex, okOctal, okInteger;
    uint32_t tryCardinal, tryHex, tryOctal;
    int32_t tryInteger;
  };
  // The first three numbers are for the plain readers, the last four for the Try variants when
  // they succeed. Values wrap at 32 bits: 4294967297 is 2^32 + 1 and reads as 1, and as hex digits
  // it keeps its low eight, 94967297. "12" is 10 in octal, and "8" is no octal number at all.
  const Case cases[] = {
      {u"12", 12, 0x12, 12, true, true, true, true, 12, 0x12, 10, 12},
      {u"-12", 0, 0, -12, false, false, false, true, 0, 0, 0, -12},
      {u"+7", 0, 0, 7, false, false, false, true, 0, 0, 0, 7},
      {u"-", 0, 0, 0, false, false, false, false, 0, 0, 0, 0},
      {u"1x", 0, 0, 0, false, false, false, false, 0, 0, 0, 0},
      {u"1G", 0, 39, 0, false, false, false, false, 0, 0, 0, 0},
      {u"ff", 0, 255, 0, false, true, false, false, 0, 255, 0, 0},
      {u"8", 8, 8, 8, true, true, false, true, 8, 8, 0, 8},
      {u"4294967297", 1, 0x94967297u, 1, true, true, false, true, 1, 0x94967297u, 0, 1},
  };
  for (const Case& c : cases) {
    CapturedText t(c.text);
    const std::string label(c.text.begin(), c.text.end());
    if (c.okCardinal) {
      EXPECT_EQ(t.Group.AsCardinal(), c.cardinal) << label;
    }
    // A zero in the hex or integer column means that the plain reader isn't checked for this text,
    // not that zero is expected.
    if (c.hex) {
      EXPECT_EQ(t.Group.AsHex(), c.hex) << label;
    }
    if (c.integer) {
      EXPECT_EQ(t.Group.AsInteger(), c.integer) << label;
    }
    // Both start at a value that no case expects, and they are compared only after a successful
    // call; what a failing one leaves in them is not tested.
    uint32_t u = 99;
    int32_t i = 99;
    EXPECT_EQ(t.Group.TryAsCardinal(u), c.okCardinal) << label;
    if (c.okCardinal) {
      EXPECT_EQ(u, c.tryCardinal) << label;
    }
    EXPECT_EQ(t.Group.TryAsHex(u), c.okHex) << label;
    if (c.okHex) {
      EXPECT_EQ(u, c.tryHex) << label;
    }
    EXPECT_EQ(t.Group.TryAsOctal(u), c.okOctal) << label;
    if (c.okOctal) {
      EXPECT_EQ(u, c.tryOctal) << label;
    }
    EXPECT_EQ(t.Group.TryAsInteger(i), c.okInteger) << label;
    if (c.okInteger) {
      EXPECT_EQ(i, c.tryInteger) << label;
    }
  }
  // With neither subject nor capture the Try reader reports failure and the plain one yields 0.
  TPatternGroup none(u"", 3);
  uint32_t u = 5;
  EXPECT_FALSE(none.TryAsCardinal(u));
  EXPECT_EQ(none.AsCardinal(), 0u);
}

TEST(PatternGroupTextTest, CaseOfTheCapture) {
  CapturedText title(u"hello-world foo.bar");
  // Style 3 capitalizes words. The space and the hyphen begin a new word, the dot does not, hence
  // "Foo.bar".
  EXPECT_EQ(title.Group.GetTextConverted(3, 1), u"Hello-World Foo.bar");
  CapturedText upper(u"ABC");
  // Detection and conversion share their numbers: 1 is upper case, 2 lower case, and 0 is returned
  // when there is no capture to judge.
  EXPECT_EQ(upper.Group.DetectCaseStyle(1), 1);
  EXPECT_EQ(upper.Group.GetTextConverted(2, 2), u"abc");
  CapturedText lower(u"abc");
  EXPECT_EQ(lower.Group.DetectCaseStyle(1), 2);
  TKVEditorDataUnicodeString target(u"<>");
  PosKVEdit cursor = target.PosAt(2);
  lower.Group.InsertTextConverted(&target, cursor, 1, 1);
  EXPECT_EQ(target.Text, u"<ABC>");
  TPatternGroup none(u"", 3);
  EXPECT_EQ(none.DetectCaseStyle(1), 0);
  EXPECT_EQ(none.GetTextConverted(1, 1), u"");
}

}  // namespace
}  // namespace vtq
