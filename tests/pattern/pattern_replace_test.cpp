/*
 * Tests replacing matches by lists of replacement tokens, and checks that three routes give the
 * same text: editing the subject in place, copying into a second buffer, and building a preview
 * string. A recipe fills a new Fixture with pattern and replacement tokens, so each route runs on
 * its own matcher and groups and nothing a search leaves behind reaches the next one. The table
 * tests go through InPlace, Into and Previews; the later tests call the matcher directly, where a
 * match must be found before a replacement can be made from it. Those cover moved match bounds,
 * block storage, case conversion and byte pieces read by code page.
 */
#include "pattern/pattern_replace.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "buffer/block_store.h"
#include "buffer/unicode_string_data.h"
#include "matcher_builder.h"
#include "platform/utf.h"

namespace vtq {
namespace {

using namespace mtest;

// A pattern, built by a recipe, with its replacement, so that the same
// replacement can run in place, into a second buffer and as a preview.
struct Fixture {
  // Declared before R, so it is destroyed after it: the tokens in R hold pointers to groups of the
  // pattern in E.
  Engine E;
  TPatternReplacement R;
  // The group list starts with group 0, the whole match, so its head serves for references to the
  // matched text.
  TPatternGroup* G0() { return E.P().Groups; }
};

using Recipe = std::function<void(Fixture&)>;

// Runs the replacement on the very buffer being searched and returns what that buffer then holds.
// The text comes back even when a match was refused, so a caller that expects a refusal passes
// `status` to learn why the run ended.
std::u16string InPlace(const Recipe& recipe, const std::u16string& text, TPatternMatcherStatus* status = nullptr) {
  Fixture f;
  recipe(f);
  TKVEditorDataUnicodeString data(text);
  ReplaceAll(f.E.M, &f.R, &data);
  if (status) *status = f.E.M.Status;
  return data.Text;
}

std::u16string Into(const Recipe& recipe, const std::u16string& text, TPatternMatcherStatus* status = nullptr) {
  Fixture f;
  recipe(f);
  TKVEditorDataUnicodeString source(text);
  // The target already holds one character, so the run has to add its output after existing text.
  // The return cuts that character off again, and output placed ahead of it would lose its own
  // first character and fail the comparison.
  TKVEditorDataUnicodeString target(u">");
  ReplaceAllInto(f.E.M, &f.R, &source, &target);
  if (status) *status = f.E.M.Status;
  EXPECT_EQ(source.Text, text) << "the source is not changed";
  return target.Text.substr(1);
}

// The preview of every match, joined by "|".
std::u16string Previews(const Recipe& recipe, const std::u16string& text) {
  Fixture f;
  recipe(f);
  std::u16string out;
  bool first = true;
  // `first` is cleared in the step, so the separator goes before each preview except the first.
  // Empty previews still count: three of them give "||".
  for (bool ok = f.E.Find(text); ok; ok = f.E.M.FindNext(), first = false) {
    if (!first) out += u"|";
    out += ReplacementText(f.E.M, &f.R);
  }
  return out;
}

// Pattern: one character. Replacement: the pieces made by `pieces`.
Recipe CharWith(char16_t c, std::function<void(Fixture&)> pieces) {
  // Both values are captured by copy, because the recipe is kept in a case table and run several
  // times after this call has returned.
  return [c, pieces](Fixture& f) {
    f.E.Use(Ch(c));
    pieces(f);
  };
}

// Each recipe runs three times, each time on a new Fixture, so its tokens are never shared between
// routes. `expected` is the whole resulting text, while `previews` holds the replacement texts
// alone, without what stands between the matches.
TEST(PatternReplaceTest, InPlaceIntoAndPreviewAgree) {
  const struct {
    const char* name;
    Recipe recipe;
    std::u16string text;
    std::u16string expected;
    std::u16string previews;
  } cases[] = {
      {"brackets around group 0",
       CharWith(u'a',
                [](Fixture& f) {
                  f.R.Add(TReplaceToken::CreateText(u"["));
                  f.R.Add(TReplaceToken::CreateGroupRef(f.G0()));
                  f.R.Add(TReplaceToken::CreateText(u"]"));
                }),
       u"banana", u"b[a]n[a]n[a]", u"[a]|[a]|[a]"},
      {"empty-only pattern",
       [](Fixture& f) {
         // The pattern matches at offsets 0, 1 and 2 of "ab", the end included, so three marks go
         // in.
         f.E.Use(TPatternToken::CreateEmpty());
         f.R.Add(TReplaceToken::CreateText(u"-"));
       },
       u"ab", u"-a-b-", u"-|-|-"},
      {"empty replacement", CharWith(u'a', [](Fixture&) {}), u"banana", u"bnn", u"||"},
      {"a run or nothing, by a mark",
       [](Fixture& f) {
         // In "baab" this matches nothing at 0, "aa" from 1 to 3, and nothing at 4. No empty match
         // is taken at 3, directly after "aa"; it would turn the result into "-b--b-".
         f.E.Use(Rep(Ch(u'a'), 0, kInf));
         f.R.Add(TReplaceToken::CreateText(u"-"));
       },
       u"baab", u"-b-b-", u"-|-|-"},
      {"a run or nothing, by nothing",
       [](Fixture& f) { f.E.Use(Rep(Ch(u'a'), 0, kInf)); }, u"baab", u"bb", u"||"},
      {"text before the match reads the original subject",
       CharWith(u'a', [](Fixture& f) { f.R.Add(TReplaceToken::CreateSpecial(rsBeforeMatch, 0, false, 0)); }),
       u"aXa", u"XaX", u"|aX"},
      {"text after the match",
       CharWith(u'a', [](Fixture& f) { f.R.Add(TReplaceToken::CreateSpecial(rsAfterMatch, 0, false, 0)); }),
       u"xaY", u"xYY", u"Y"},
      {"group 0 then the text after it",
       CharWith(u'a',
                [](Fixture& f) {
                  // In "xaY" the match is "a" and the text after it is "Y". The pieces give "aY",
                  // then the subject's own "Y" follows, hence "xaYY".
                  f.R.Add(TReplaceToken::CreateGroupRef(f.G0()));
                  f.R.Add(TReplaceToken::CreateSpecial(rsAfterMatch, 0, false, 0));
                }),
       u"xaY", u"xaYY", u"aY"},
      {"the text after it then group 0",
       CharWith(u'a',
                [](Fixture& f) {
                  // Here the inserted text comes ahead of group 0, so the group must still yield
                  // "a" after an insertion next to it: "Ya", then the subject's "Y".
                  f.R.Add(TReplaceToken::CreateSpecial(rsAfterMatch, 0, false, 0));
                  f.R.Add(TReplaceToken::CreateGroupRef(f.G0()));
                }),
       u"xaY", u"xYaY", u"Ya"},
      {"whole subject",
       CharWith(u'a', [](Fixture& f) { f.R.Add(TReplaceToken::CreateSpecial(rsSubject, 0, false, 0)); }),
       u"aXa", u"aXaXaXa", u"aXa|aXa"},
      {"group 0 twice: the second is a copy",
       CharWith(u'a',
                [](Fixture& f) {
                  f.R.Add(TReplaceToken::CreateGroupRef(f.G0()));
                  f.R.Add(TReplaceToken::CreateGroupRef(f.G0()));
                }),
       u"bab", u"baab", u"aa"},
      {"upper-case conversion of group 0",
       CharWith(u'a', [](Fixture& f) { f.R.Add(TReplaceToken::CreateGroup(f.G0(), ccUpper, false, cmUnicode)); }),
       u"bab", u"bAb", u"A"},
      {"last participating group",
       [](Fixture& f) {
         TPatternGroup* g1 = f.E.NewGroup(1);
         TPatternGroup* g2 = f.E.NewGroup(2);
         // One group takes part in each match, g1 for "a" and g2 for "b", so the same replacement
         // token has to pick its group anew every time.
         f.E.Use(Alt({Cap(g1, Ch(u'a')), Cap(g2, Ch(u'b'))}));
         f.R.Add(TReplaceToken::CreateText(u"<"));
         f.R.Add(TReplaceToken::CreateSpecial(rsLastGroup, 0, false, 0));
         f.R.Add(TReplaceToken::CreateText(u">"));
       },
       u"xaby", u"x<a><b>y", u"<a>|<b>"},
      {"literal adapts to a capital word",
       [](Fixture& f) {
         TPatternGroup* g1 = f.E.NewGroup(1);
         f.E.Use(Cap(g1, Rep(TPatternToken::CreateCharClass(CharSetAlpha(), false), 1, kInf)));
         TReplaceToken* t = TReplaceToken::CreateText(u"world");
         // The literal takes its case from the text g1 captured: "HELLO" gives "WORLD", "there"
         // gives "world" and "Hi" gives "World".
         t->AdaptCase = true;
         t->Group = g1;
         t->CaseFlags = cmUnicode;
         f.R.Add(t);
       },
       u"HELLO there Hi", u"WORLD world World", u"WORLD|world|World"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf16ToUtf8(InPlace(c.recipe, c.text)), Utf16ToUtf8(c.expected));
    EXPECT_EQ(Utf16ToUtf8(Into(c.recipe, c.text)), Utf16ToUtf8(c.expected));
    EXPECT_EQ(Utf16ToUtf8(Previews(c.recipe, c.text)), Utf16ToUtf8(c.previews));
  }
}

// A literal adapting to a single capital: the preview and every insert read
// the group's case style the same way.
TEST(PatternReplaceTest, AdaptCasePreviewEqualsInsert) {
  for (const std::u16string word : {u"H", u"Hi", u"HI", u"h", u"hI", u"1"}) {
    Fixture f;
    TPatternGroup* g1 = f.E.NewGroup(1);
    f.E.Use(Cap(g1, Rep(TPatternToken::CreateCharClass(CharSetAlnum(), false), 1, kInf)));
    TReplaceToken* t = TReplaceToken::CreateText(u"abc def");
    t->AdaptCase = true;
    t->Group = g1;
    t->CaseFlags = cmUnicode;
    f.R.Add(t);
    ASSERT_TRUE(f.E.Find(word));
    // The preview is the yardstick here. No expected text is written down, so the test demands
    // only that both ways of inserting agree with it, whatever case a word like "H" or "1" leads
    // to.
    const std::u16string preview = ReplacementText(f.E.M, &f.R);
    TKVEditorDataUnicodeString target;
    AppendReplacement(f.E.M, &f.R, &target);
    EXPECT_EQ(Utf16ToUtf8(target.Text), Utf16ToUtf8(preview)) << Utf16ToUtf8(word);
    // The recipe runs on a Fixture of its own, so it has to build its own group; a token pointing
    // at g1 would refer to a group of the other pattern. The run covers the whole word, so the
    // resulting text is the replacement alone and can be compared with the preview.
    EXPECT_EQ(Utf16ToUtf8(InPlace([&](Fixture& g) {
                TPatternGroup* h1 = g.E.NewGroup(1);
                g.E.Use(Cap(h1, Rep(TPatternToken::CreateCharClass(CharSetAlnum(), false), 1, kInf)));
                TReplaceToken* u = TReplaceToken::CreateText(u"abc def");
                u->AdaptCase = true;
                u->Group = h1;
                u->CaseFlags = cmUnicode;
                g.R.Add(u);
              }, word)),
              Utf16ToUtf8(preview))
        << Utf16ToUtf8(word);
  }
}

// A refused match ends the run and is not skipped: replacements already made stay, the text from
// the refused match onwards is kept, and the status gives the reason.
TEST(PatternReplaceTest, RefusalsSetStatusAndKeepText) {
  // (x)?a with a reference to group 1: refused where x is missing.
  auto optionalGroup = [](bool allowUnset) {
    return [allowUnset](Fixture& f) {
      TPatternGroup* g1 = f.E.NewGroup(1);
      // In "zxaya" the first match is "xa" and becomes "<x>". The second is the last "a" without
      // an "x": it is left alone when unset groups are refused, and becomes "<>" when they are
      // allowed.
      f.E.Use(Seq({Rep(Cap(g1, Ch(u'x')), 0, 1), Ch(u'a')}));
      f.R.AllowUnsetGroups = allowUnset;
      f.R.Add(TReplaceToken::CreateText(u"<"));
      f.R.Add(TReplaceToken::CreateGroupRef(g1));
      f.R.Add(TReplaceToken::CreateText(u">"));
    };
  };
  auto noZeroLength = [](Fixture& f) {
    f.E.Use(Rep(Ch(u'a'), 0, kInf));
    // In "baa" the first match is the empty one before "b", so nothing changes. In "aab" the run
    // "aa" is replaced by "-" first, and only the later empty match is refused, which leaves "-b".
    f.R.NoZeroLength = true;
    f.R.Add(TReplaceToken::CreateText(u"-"));
  };
  const struct {
    const char* name;
    Recipe recipe;
    std::u16string text;
    std::u16string inPlace, into;
    TPatternMatcherStatus status;
  } cases[] = {
      {"unset group refused", optionalGroup(false), u"zxaya", u"z<x>ya", u"z<x>ya", pmsNonParticipatingGroup},
      {"unset group allowed", optionalGroup(true), u"zxaya", u"z<x>y<>", u"z<x>y<>", pmsNone},
      {"zero-length match refused", noZeroLength, u"baa", u"baa", u"baa", pmsZeroLengthMatch},
      {"non-empty first, then an empty one", noZeroLength, u"aab", u"-b", u"-b", pmsZeroLengthMatch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TPatternMatcherStatus s1 = pmsNone, s2 = pmsNone;
    EXPECT_EQ(Utf16ToUtf8(InPlace(c.recipe, c.text, &s1)), Utf16ToUtf8(c.inPlace));
    EXPECT_EQ(Utf16ToUtf8(Into(c.recipe, c.text, &s2)), Utf16ToUtf8(c.into));
    EXPECT_EQ(s1, c.status);
    EXPECT_EQ(s2, c.status);
  }
}

TEST(PatternReplaceTest, ReplaceMatchMovesTheBounds) {
  Fixture f;
  f.E.Use(Ch(u'a'));
  TKVEditorDataUnicodeString data(u"bab");
  ASSERT_TRUE(f.E.M.FindInData(&data));
  ReplaceMatch(f.E.M, &f.R);  // empty replacement of a non-empty match
  EXPECT_EQ(data.Text, u"bb");
  EXPECT_EQ(f.E.M.MatchStart.Offset, -1) << "a match replaced by nothing does not look empty";
  // Offsets count bytes, two for each UTF-16 unit. The "a" stood at 2 to 4, so the match end falls
  // back to 2, and the ends of subject and search shrink from 6 to 4.
  EXPECT_EQ(f.E.M.MatchEnd.Offset, 2);
  EXPECT_EQ(f.E.M.SubjectEnd, 4);
  EXPECT_EQ(f.E.M.SearchEnd.Offset, 4);
  EXPECT_FALSE(f.E.M.FindNext());

  // A status already set: nothing is replaced.
  Fixture g;
  g.E.Use(Ch(u'a'));
  g.R.Add(TReplaceToken::CreateText(u"X"));
  TKVEditorDataUnicodeString other(u"a");
  ASSERT_TRUE(g.E.M.FindInData(&other));
  // The match found above is valid, so the status alone can be what keeps the text unchanged.
  g.E.M.Status = pmsAborted;
  ReplaceMatch(g.E.M, &g.R);
  EXPECT_EQ(other.Text, u"a");
}

// In the block store a deletion can free the block the write cursor stood
// in; replacing must not step from that block afterwards.
TEST(PatternReplaceTest, ReplacingInTheBlockStoreDeletesWholeBlocks) {
  // The first and last texts are deleted completely, which leaves the store without text; the
  // middle one keeps an "X" between two deleted runs.
  for (const std::u16string& text : {std::u16string(u"aaa"), std::u16string(u"aXaa"), std::u16string(u"a")}) {
    Fixture f;
    f.E.Use(Rep(Ch(u'a'), 1, kInf));
    auto data = TKVEditorDataBuffered::CreateFromString(text, 6);
    ReplaceAll(f.E.M, &f.R, data.get());
    EXPECT_EQ(f.E.M.Status, pmsNone);
    // The replacement is empty, so the result must be the input without its "a" characters: "X"
    // for "aXaa".
    std::u16string expected = text;
    std::erase(expected, u'a');
    EXPECT_EQ(data->GetAllText(), expected) << Utf16ToUtf8(text);
  }
}

TEST(PatternReplaceTest, InsertCasedAndBytes) {
  Fixture f;
  f.E.Use(Ch(u'b'));
  f.R.Add(TReplaceToken::CreateText(u"x"));
  f.R.Add(TReplaceToken::CreateGroupRef(f.G0()));
  f.R.Add(TReplaceToken::CreateBytes(std::string("\x80\xE9", 2)));
  ASSERT_TRUE(f.E.Find(u"abc"));
  // Tests run with the Windows-1252 ANSI code page; a UTF-16 buffer reads
  // byte pieces in it.
  EXPECT_EQ(Utf16ToUtf8(ReplacementText(f.E.M, &f.R)), "xb\u20AC\u00E9");
  TKVEditorDataUnicodeString target(u"[]");
  // Byte offset 2 lies between the brackets. The inserted text has four characters, eight bytes,
  // so the cursor ends at 10.
  PosKVEdit c = target.PosAt(2);
  // The conversion applies to the literal, the group and the byte piece alike; the euro sign has
  // no upper case and stays as it is.
  InsertReplacementCased(f.E.M, &f.R, &target, c, ccUpper);
  EXPECT_EQ(Utf16ToUtf8(target.Text), "[XB\u20AC\u00C9]");
  EXPECT_EQ(c.Offset, 10) << "the cursor ends after the inserted text";
  AppendReplacementCased(f.E.M, &f.R, &target, ccNone);
  EXPECT_EQ(Utf16ToUtf8(target.Text), "[XB\u20AC\u00C9]xb\u20AC\u00E9");
}

TEST(PatternReplaceTest, LastParticipatingGroupIsTheHighestNumber) {
  Engine e;
  TPatternGroup* g1 = e.NewGroup(1);
  TPatternGroup* g2 = e.NewGroup(2);
  TPatternGroup* g3 = e.NewGroup(3);
  // "ab" sets groups 1 and 2, and "ac" sets groups 1 and 3. The second case shows that a group
  // left out in between does not end the lookup.
  e.Use(Seq({Cap(g1, Ch(u'a')), Rep(Cap(g2, Ch(u'b')), 0, 1), Rep(Cap(g3, Ch(u'c')), 0, 1)}));
  ASSERT_TRUE(e.Find(u"ab"));
  EXPECT_EQ(LastParticipatingGroup(e.M), g2);
  ASSERT_TRUE(e.Find(u"ac"));
  EXPECT_EQ(LastParticipatingGroup(e.M), g3);
  Engine none;
  none.Use(Ch(u'a'));
  ASSERT_TRUE(none.Find(u"a"));
  // The whole match took part, yet the answer is null: group 0 does not count here.
  EXPECT_EQ(LastParticipatingGroup(none.M), nullptr);
  EXPECT_EQ(CheckReplacement(none.M, nullptr), nullptr);
}

// Byte pieces are read in the code page of the buffer they go to, and in the
// system code page (Windows-1252 in the tests) for Unicode buffers.
TEST(PatternReplaceTest, BytePiecesFollowTheBufferEncoding) {
  constexpr EncodingId kUtf8 = 1, kWindows1251 = 9;
  // Byte C0 is U+0410 in Windows-1251 and U+00C0 in Windows-1252. The third case tells the two
  // buffers apart: the preview and the in-place edit follow the subject and give U+0410, while the
  // append goes to a UTF-8 target, reads the system code page and gives U+00C0.
  const struct {
    EncodingId subject;
    EncodingId target;
    std::string preview;  // UTF-8
    std::string inPlace;
    std::string into;
  } cases[] = {
      {kWindows1251, kWindows1251, "\u0410", "a\u0410c", "\u0410"},
      {kUtf8, kUtf8, "\u00C0", "a\u00C0c", "\u00C0"},
      {kWindows1251, kUtf8, "\u0410", "a\u0410c", "\u00C0"},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.E.Use(Ch(u'b'));
    f.R.Add(TReplaceToken::CreateBytes("\xC0"));
    auto subject = TKVEditorDataBuffered::CreateFromString(u"abc", c.subject);
    ASSERT_TRUE(f.E.M.FindInData(subject.get()));
    EXPECT_EQ(Utf16ToUtf8(ReplacementText(f.E.M, &f.R)), c.preview);
    auto target = TKVEditorDataBuffered::CreateFromString(u"", c.target);
    AppendReplacement(f.E.M, &f.R, target.get());
    EXPECT_EQ(Utf16ToUtf8(target->GetAllText()), c.into);
    // This comes last because it edits the subject and moves the match bounds, which the preview
    // and the append both read.
    ReplaceMatch(f.E.M, &f.R);
    EXPECT_EQ(Utf16ToUtf8(subject->GetAllText()), c.inPlace);
  }
}

// In place over a multi-byte encoding, with characters of several lengths.
TEST(PatternReplaceTest, InPlaceOverUtf8Blocks) {
  Fixture f;
  f.E.Use(Ch(u'\u00E4'));
  f.R.Add(TReplaceToken::CreateText(u"[\u20AC"));
  f.R.Add(TReplaceToken::CreateGroupRef(f.G0()));
  f.R.Add(TReplaceToken::CreateSpecial(rsAfterMatch, 0, false, 0));
  f.R.Add(TReplaceToken::CreateText(u"]"));
  auto data = TKVEditorDataBuffered::CreateFromString(u"b\u00E4n\u00E4", 1);
  ReplaceAll(f.E.M, &f.R, data.get());
  EXPECT_EQ(Utf16ToUtf8(data->GetAllText()), "b[\u20AC\u00E4n\u00E4]n[\u20AC\u00E4]");
  EXPECT_EQ(f.E.M.Status, pmsNone);
}

}  // namespace
}  // namespace vtq
