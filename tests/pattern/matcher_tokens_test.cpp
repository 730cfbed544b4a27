// What each token kind matches, how repetitions leave backtracking entries,
// and the first-token scan.
#include <gtest/gtest.h>

#include "buffer/block_store.h"
#include "buffer/contiguous_store.h"

#include <functional>
#include <string>

#include "matcher_builder.h"
#include "pattern/pattern_char.h"
#include "pattern/replacement.h"
#include "text/unicode.h"

namespace vtq {
namespace {

using namespace mtest;

// Puts a matcher in the middle of a run: subject set, token current, TestPos
// at `at` (characters).
struct RunState {
  Engine e;
  // Kept so a test can check that Backtrack made this same token current again.
  TPatternToken* token;
  // Puts by hand what a search would otherwise have set up, because the tests built on this call
  // RepeatToken and Backtrack directly and never go through Find. The whole subject is both the
  // subject range and the search range.
  RunState(TPatternToken* t, const std::u16string& subject, int at = 0) : token(t) {
    e.Use(t);
    e.Data = std::make_unique<TKVEditorDataUnicodeString>(subject);
    TPatternMatcher& m = e.M;
    m.Subject = e.Data.get();
    m.SubjectStart = 0;
    // Size is in bytes, like the Offset fields here, so "aaab" ends at 8 and not at 4.
    m.SubjectEnd = e.Data->Size;
    m.SearchStart = PosKVEdit{};
    m.SearchEnd = PosKVEdit{};
    m.SearchEnd.Offset = e.Data->Size;
    m.MatchStart = PosKVEdit{};
    // RepeatToken takes no token argument, so the token to repeat has to be made current before
    // the call.
    m.Token = t;
    TPatternMatcherProbe(m).TestPos() = PosKVEdit{};
    // Two bytes per UTF-16 unit: at = 2 puts the run at offset 4, between "ab" and "cd" of "abcd".
    TPatternMatcherProbe(m).TestPos().Offset = at * 2;
    m.Position = TPatternMatcherProbe(m).TestPos();
    m.Repeat = 0;
    // The stack starts empty, so a StackTop read after RepeatToken is exactly the number of
    // entries that call pushed.
    TPatternMatcherProbe(m).StackTop() = 0;
    TPatternMatcherProbe(m).BacktrackCount() = 0;
    TPatternMatcherProbe(m).BacktrackLimit() = kBacktrackBaseLimit;
    TPatternMatcherProbe(m).SearchBacktrackLimit() = kSearchStepBase;
  }
};

// a* takes the three letters and stops at 'b'. A single-character repetition has a fixed step, so
// one entry with a count is enough to undo it: each Backtrack lowers the count and moves the
// position back by one character.
TEST(MatcherTokens, GreedyCharRepetitionIsOneEntryGivingBackOneAtATime) {
  RunState r(Rep(Ch(u'a'), 0, kInf), u"aaab");
  TPatternMatcher& m = r.e.M;
  ASSERT_TRUE(TPatternMatcherProbe(m).RepeatToken(kInf, true, false));
  EXPECT_EQ(m.Repeat, 3);
  // Three characters of two bytes each; the 'b' at offset 6 is not taken.
  EXPECT_EQ(TPatternMatcherProbe(m).TestPos().Offset, 6);
  EXPECT_EQ(TPatternMatcherProbe(m).StackTop(), 1);
  // The single entry serves all three steps: the counts 2, 1, 0 go with the offsets 4, 2, 0. Zero
  // is included because the minimum is 0, so giving back every 'a' is still a valid state to
  // resume from.
  for (int expected : {2, 1, 0}) {
    TPatternMatcherProbe(m).Backtrack();
    // Asserted, not just expected: a null token means the entries ran out, and the checks after it
    // would then describe no resumed state.
    ASSERT_EQ(m.Token, r.token);
    EXPECT_EQ(m.State, msResumeRepeat);
    EXPECT_EQ(m.Repeat, expected);
    EXPECT_EQ(m.Position.Offset, expected * 2);
  }
  // The repetition was already down to zero, so the entry is used up and nothing is left on the
  // stack. The matcher reports that by making the current token null.
  TPatternMatcherProbe(m).Backtrack();
  EXPECT_EQ(m.Token, nullptr);
}

// Unlike a single character, a text repetition saves a state for each round. The entry on top was
// saved before the third "ab": two rounds done, at offset 2 rounds * 2 characters * 2 bytes = 8.
TEST(MatcherTokens, GreedyTextRepetitionPushesOneEntryPerRepetition) {
  RunState r(Rep(Text(u"ab"), 0, kInf), u"ababab!");
  TPatternMatcher& m = r.e.M;
  ASSERT_TRUE(TPatternMatcherProbe(m).RepeatToken(kInf, true, false));
  EXPECT_EQ(m.Repeat, 3);
  EXPECT_EQ(TPatternMatcherProbe(m).StackTop(), 3);
  EXPECT_EQ(TPatternMatcherProbe(m).Entry(2).Count, 2);
  EXPECT_EQ(TPatternMatcherProbe(m).Entry(2).Position.Offset, 8);
}

// One pattern, one subject and its first match. The span counts characters, not bytes, and is read
// only when found is true, so the failing cases leave it as {}.
struct SpanCase {
  const char* name;
  // A function and not a finished token, because the parameter table is built before the tests
  // run, while the token tree should come into being only when its own case does.
  std::function<TPatternToken*()> build;
  std::u16string subject;
  bool found;
  std::pair<int, int> span;
};

class MatcherTokenKinds : public ::testing::TestWithParam<SpanCase> {};

// The result is asserted before the span is looked at, so a search that wrongly fails does not go
// on to compare the span of a match that was not made.
TEST_P(MatcherTokenKinds, FirstMatch) {
  const SpanCase& c = GetParam();
  Engine e;
  e.Use(c.build());
  ASSERT_EQ(e.Find(c.subject), c.found);
  if (c.found) {
    EXPECT_EQ(e.Span(), c.span);
  }
}

TPatternToken* Anchor(uint8_t kind) { return TPatternToken::CreateAnchor(kind); }

// The byte set starts empty and gets the one given byte; characters beyond it are left to wide,
// which may be null. With wide holding U+0100 the class matches that character although the set
// has only 'a'. With a null wide and negated set, U+0100 matches too, since nothing lists it.
TPatternToken* ByteClass(uint8_t byte, TPatternChar* wide, bool negated) {
  TPatternByteSet bytes{};
  ByteSetInclude(bytes, byte);
  return TPatternToken::CreateByteClass(bytes, wide, negated);
}

// The token is built on a raw pointer, so the text object must outlive this call, hence the
// static. The next call deletes it, which means a token tree can hold only one token made here and
// must not be used after another call. Mode 1 ignores case, mode 0 does not.
TPatternToken* PlaceholderToken(const std::u16string& text, uint8_t mode) {
  static TPatternPlaceholder* holder = nullptr;  // one placeholder object per case run
  delete holder;
  holder = new TPatternPlaceholder(text);
  return TPatternToken::CreatePlaceholder(holder, mode);
}
// As the cases show, kind 3 matches where a word starts, kind 4 where it ends, and kind 2 where
// there is no boundary, such as between the letters of "ab".
TPatternToken* Word(uint8_t kind) { return TPatternToken::CreateWordBoundary(kind, nullptr); }

// Many cases turn on \r\n being one break. "\r\n\r\n" is two breaks, but "\r\nx" cannot be split
// to give two. Anchor 1 after "ab\r\n" matches at 4, not at 3 inside the pair. Anchor 7 takes the
// place before a final break, so "ab\r\n" gives 2, while in "ab\r\ncd" the break is not final and
// the match is at 6. Anchors 3 and 6 accept only the full pair and pass over a lone \n or \r.
INSTANTIATE_TEST_SUITE_P(
    Kinds, MatcherTokenKinds,
    ::testing::Values(
        SpanCase{"LineBreakPairsTwice", [] { return Rep(TPatternToken::CreateLineBreak(lbkCRLF), 2, 2); },
                 u"\r\n\r\n", true, {0, 4}},
        SpanCase{"LineBreakPairThenText",
                 [] { return Seq({TPatternToken::CreateSubjectEdge(true),
                                  Rep(TPatternToken::CreateLineBreak(lbkCRLF), 2, 2)}); },
                 u"\r\nx", false, {}},
        SpanCase{"LineBreakKind2", [] { return TPatternToken::CreateLineBreak(lbkUnicode); }, u"ab\u2028",
                 true, {2, 3}},
        SpanCase{"NegatedByteWide", [] { return TPatternToken::CreateByte('a', false, true); },
                 u"a\u0100", true, {1, 2}},
        SpanCase{"CaselessByteLower", [] { return TPatternToken::CreateByte('A', true, false); },
                 u"xa", true, {1, 2}},
        SpanCase{"CaselessByteNotAccented", [] { return TPatternToken::CreateByte('A', true, false); },
                 u"\u00e1", false, {}},
        SpanCase{"CaselessChar", [] { return Ch(u'A', 1); }, u"xa", true, {1, 2}},
        SpanCase{"CaselessText", [] { return Text(u"ABC", 1); }, u"xaBc", true, {1, 4}},
        SpanCase{"Category", [] { return TPatternToken::CreateCategory(1u << 0); }, u"abC", true,
                 {2, 3}},
        SpanCase{"BlockLatin1", [] { return TPatternToken::CreateBlock(2, false); }, u"a\u00e9", true,
                 {1, 2}},
        SpanCase{"GraphemeTakesMarks", [] { return TPatternToken::CreateGrapheme(); },
                 u"e\u0301\u0302x", true, {0, 3}},
        SpanCase{"GraphemeSkipsLeadingMark", [] { return TPatternToken::CreateGrapheme(); },
                 u"\u0301e\u0302", true, {1, 3}},
        SpanCase{"AnyCharFixedWidth", [] { return Rep(Any(), 3, 3); }, u"abcd", true, {0, 3}},
        SpanCase{"Anchor1AfterCrLf", [] { return Seq({Anchor(1), Ch(u'c')}); }, u"ab\r\ncd", true,
                 {4, 5}},
        SpanCase{"Anchor1ScanSkipsInsidePair", [] { return Seq({Ch(u'x'), Anchor(1)}); },
                 u"ab\r\ncd", false, {}},
        SpanCase{"Anchor1AfterLoneCr", [] { return Seq({Anchor(1), Ch(u'b')}); }, u"a\rb", true,
                 {2, 3}},
        SpanCase{"Anchor7BeforeFinalCrLf", [] { return Anchor(7); }, u"ab\r\n", true, {2, 2}},
        SpanCase{"Anchor7BeforeFinalLf", [] { return Anchor(7); }, u"ab\n", true, {2, 2}},
        SpanCase{"Anchor7NotBeforeInnerCrLf", [] { return Anchor(7); }, u"ab\r\ncd", true, {6, 6}},
        SpanCase{"Anchor7NotAfterCr", [] { return Seq({Ch(u'\r'), Anchor(7)}); }, u"a\r\n", false,
                 {}},
        SpanCase{"Anchor5NoBreakAtEnd", [] { return Anchor(5); }, u"abc", true, {3, 3}},
        SpanCase{"Anchor4BeforeCr", [] { return Anchor(4); }, u"ab\r\n", true, {2, 2}},
        SpanCase{"Anchor3AfterCrLf", [] { return Seq({Anchor(3), Ch(u'c')}); }, u"xc\nc\r\nc", true,
                 {6, 7}},
        SpanCase{"Anchor6BeforeCrLf", [] { return Anchor(6); }, u"a\rb\r\n", true, {3, 3}},
        SpanCase{"Anchor9", [] { return Anchor(9); }, u"a\r\nb\r\n", true, {4, 4}},
        SpanCase{"WordStart", [] { return Word(3); }, u"  ab", true, {2, 2}},
        SpanCase{"WordEnd", [] { return Word(4); }, u"  ab", true, {4, 4}},
        SpanCase{"WordNotBoundary", [] { return Word(2); }, u"ab", true, {1, 1}},
        SpanCase{"UnicodeBoundaryStart", [] { return TPatternToken::CreateUnicodeBoundary(3); },
                 u"  \u00e9", true, {2, 2}},
        SpanCase{"UnicodeBoundaryEnd", [] { return TPatternToken::CreateUnicodeBoundary(4); },
                 u"a. ", true, {2, 2}},
        SpanCase{"UnicodeBoundaryGraph", [] { return TPatternToken::CreateUnicodeBoundary(5); },
                 u" a", true, {1, 1}},
        SpanCase{"Script", [] { return TPatternToken::CreateScript(UnicodeScriptTable()[u'\u03b1'], false); },
                 u"a\u03b2", true, {1, 2}},
        SpanCase{"ScriptNegated",
                 [] { return TPatternToken::CreateScript(UnicodeScriptTable()[u'\u03b1'], true); },
                 u"\u03b2a", true, {1, 2}},
        SpanCase{"ByteClassByte", [] { return ByteClass('a', nullptr, false); }, u"ba", true, {1, 2}},
        SpanCase{"ByteClassWideFromSet",
                 [] { return ByteClass('a', TPatternChar::CreateChar(u'\u0100'), false); },
                 u"b\u0100", true, {1, 2}},
        SpanCase{"ByteClassNegatedWide", [] { return ByteClass('a', nullptr, true); }, u"a\u0100",
                 true, {1, 2}},
        SpanCase{"PlaceholderCaseless", [] { return PlaceholderToken(u"Name", 1); }, u"xNAME", true,
                 {1, 5}},
        SpanCase{"PlaceholderEmptyMatchesAtOnce",
                 [] { return Seq({PlaceholderToken(u"", 0), Ch(u'b')}); }, u"ab", true, {1, 2}},
        SpanCase{"TextAtEnd", [] { return Text(u"needle"); },
                 std::u16string(5000, u'h') + u"needle", true, {5000, 5006}}),
    [](const auto& info) { return std::string(info.param.name); });

// Over a byte store a placeholder compares its bytes, not its text; caseless
// folds ASCII letters of both.
TEST(MatcherTokens, PlaceholderComparesBytesOnAByteStore) {
  // Each character of these subjects is one byte, so the spans are compared with the raw offsets
  // without halving. In "xxA" the first byte of "AB" matches but the subject ends before the
  // second, which has to fail and not read on.
  struct Case {
    const char* subject;
    const char* bytes;
    uint8_t mode;
    bool afterX;  // "x" before the placeholder: compared in place, not searched
    bool found;
    std::pair<int, int> span;
  } cases[] = {
      {"xx\xC1\xC2y", "\xC1\xC2", 0, false, true, {2, 4}},
      {"xxABy", "ab", 1, false, true, {2, 4}},
      {"xxABy", "ab", 0, false, false, {0, 0}},
      {"xxA", "AB", 0, false, false, {0, 0}},
      {"axABab", "ab", 1, true, true, {1, 4}},
      {"axABab", "ab", 0, true, false, {0, 0}},
      {"unused text", "zz", 0, false, false, {0, 0}},
  };
  for (const auto& c : cases) {
    auto holder = std::make_unique<TPatternPlaceholder>(u"unused text");
    // The bytes differ from the text given to the constructor on purpose. The last case has that
    // very text as its subject and must not match, which shows that the text plays no part here.
    holder->Bytes = c.bytes;
    TPatternMatcher m;
    m.Pattern = std::make_unique<TPattern>();
    TPatternToken* ph = TPatternToken::CreatePlaceholder(holder.get(), c.mode);
    // After "x" the placeholder may match only at the current position. In "axABab" ignoring case
    // gives 1 to 4; with exact case it fails, although "ab" does occur later, at 4.
    m.Pattern->Start = c.afterX ? Seq({Ch(u'x'), ph}) : ph;
    const std::string s = c.subject;
    auto data = TKVEditorDataBigBuffer::Create(TBytes(s.begin(), s.end()), 0);
    EXPECT_EQ(m.FindInData(data.get()), c.found) << c.subject;
    if (c.found) {
      EXPECT_EQ(m.MatchStart.Offset, c.span.first) << c.subject;
      EXPECT_EQ(m.MatchEnd.Offset, c.span.second) << c.subject;
    }
    // Frees the token while the placeholder it was built on still exists.
    m.Pattern.reset();
  }
}

// A supplementary character is two units to the matcher in every store and
// encoding: `.{2}a` spans it and the 'a' after it alike in UTF-16 and UTF-32.
TEST(MatcherTokens, AnyCharCountsSupplementaryCharactersAlikeInEveryEncoding) {
  // Three UTF-16 units: a surrogate pair and 'a'. If the dot took the pair as one character, .{2}
  // would use up the 'a' as well and the pattern could not match.
  const std::u16string text = u"\U0001F600a";
  for (EncodingId e : {EncodingId(6), EncodingId(7), EncodingId(4), EncodingId(5), EncodingId(1)}) {
    TPatternMatcher m;
    m.Pattern = std::make_unique<TPattern>();
    m.Pattern->Start = Seq({Rep(TPatternToken::CreateAnyChar(), 2, 2), Ch(u'a')});
    auto data = TKVEditorDataBuffered::CreateFromString(text, e);
    EXPECT_TRUE(m.FindInData(data.get())) << int(e);
    EXPECT_EQ(m.MatchStart.Offset, 0) << int(e);
    // Compared with the store's size because byte offsets depend on the encoding: the same text
    // takes 6 bytes in UTF-16 and 8 in UTF-32.
    EXPECT_EQ(m.MatchEnd.Offset, data->Size) << int(e);
    PosKVEdit p = data->PosAt(0);
    // The store's own stepping has to count as the matcher does, so skipping two must land exactly
    // on the 'a'.
    data->SkipChars(p, 2);
    EXPECT_EQ(data->NextChar(p), u'a') << int(e);
    EXPECT_EQ(data->GetAllText(), text) << int(e);
  }
}

// With no character on either side there is no word to start or end, so of the kinds tried only 2
// and 6 match.
TEST(MatcherTokens, EmptySubjectBoundaries) {
  for (uint8_t kind = 1; kind <= 8; ++kind) {
    Engine e;
    e.Use(Word(kind));
    // The cast makes the message show a number; a uint8_t would be streamed as a character.
    EXPECT_EQ(e.Find(u""), kind == 2 || kind == 6) << int(kind);
  }
  for (uint8_t kind = 1; kind <= 7; ++kind) {
    Engine e;
    e.Use(TPatternToken::CreateUnicodeBoundary(kind));
    EXPECT_EQ(e.Find(u""), kind == 2 || kind == 6) << int(kind);
  }
}

// The search starts at 'b' in "abc". Normally the 'a' before it is still seen, so there is no
// boundary; with the start as an edge the 'a' is ignored and 'b' begins a word.
TEST(MatcherTokens, WordBoundaryAtSearchStartThatIsAnEdge) {
  for (bool edge : {false, true}) {
    Engine e;
    e.P().SearchStartIsEdge = edge;
    e.Use(Seq({Word(1), Ch(u'b')}));
    e.Data = std::make_unique<TKVEditorDataUnicodeString>(u"abc");
    EXPECT_EQ(e.Ready().FindFrom(1 * 2, 3 * 2, e.Data.get(), false), edge) << edge;
  }
}

// With the search start as an edge, the subject end is an edge on both sides
// only when the search starts there; otherwise the last character decides.
TEST(MatcherTokens, WordEndAtTheSubjectEndWithTheSearchStartAsAnEdge) {
  // From 0 or 1 the 'b' lies inside the search and ends a word at 2. From 2 the edge hides it,
  // leaving nothing on either side, so no word end is found.
  for (int from : {0, 1, 2}) {
    Engine e;
    e.P().SearchStartIsEdge = true;
    e.Use(Word(4));
    e.Data = std::make_unique<TKVEditorDataUnicodeString>(u"ab");
    EXPECT_EQ(e.Ready().FindFrom(from * 2, 2 * 2, e.Data.get(), false), from < 2) << from;
  }
  // The same end of subject, but reached after an optional 'x' that takes nothing, so the boundary
  // is no longer the first token of the pattern. The answer must not depend on that.
  for (int from : {0, 1}) {
    Engine e;
    e.P().SearchStartIsEdge = true;
    e.Use(Seq({Rep(Ch(u'x'), 0, 1), Word(4)}));
    e.Data = std::make_unique<TKVEditorDataUnicodeString>(u"ab");
    EXPECT_TRUE(e.Ready().FindFrom(from * 2, 2 * 2, e.Data.get(), false)) << from;
  }
}

TEST(MatcherTokens, BackreferencesCaselessEmptyAndUnset) {
  {
    Engine e;
    TPatternGroup* g1 = e.NewGroup(1);
    e.Use(Seq({Cap(g1, Text(u"abc")), TPatternToken::CreateBackref(g1, 1)}));
    ASSERT_TRUE(e.Find(u"xabcABC"));
    EXPECT_EQ(e.Span(), std::make_pair(1, 7));
  }
  for (bool unsetEmpty : {false, true}) {
    // (x)?y\1 over "yz": the group did not take part
    Engine e;
    TPatternGroup* g1 = e.NewGroup(1);
    e.P().BackrefUnsetMatchesEmpty = unsetEmpty;
    e.Use(Seq({Rep(Cap(g1, Ch(u'x')), 0, 1), Ch(u'y'), TPatternToken::CreateBackref(g1, 0)}));
    ASSERT_EQ(e.Find(u"yz"), unsetEmpty);
    if (unsetEmpty) {
      // Only the 'y' is covered, since the backreference added nothing.
      EXPECT_EQ(e.Span(), std::make_pair(0, 1));
    }
  }
  {
    // ()a\1{3}: an empty capture matches at once
    Engine e;
    TPatternGroup* g1 = e.NewGroup(1);
    e.Use(Seq({Cap(g1, TPatternToken::CreateEmpty()), Ch(u'a'),
               Rep(TPatternToken::CreateBackref(g1, 0), 3, 3)}));
    ASSERT_TRUE(e.Find(u"ba"));
    EXPECT_EQ(e.Span(), std::make_pair(1, 2));
  }
}

// Where the level leads to a depth without a capture, the group counts as unset and
// BackrefUnsetMatchesEmpty decides. So level -1 fails by default, but with the option on, the
// attempt at 1 matches 'a', an empty reference and 'b'.
TEST(MatcherTokens, BackreferenceByRecursionLevel) {
  struct Case {
    int32_t level;
    bool unsetEmpty;
    bool found;
  };
  // (a)\k<1 level>b over "aab" outside any call: captures are made at depth
  // 0, so only a level reaching depth 0 finds one.
  for (const Case& c : {Case{kNoBackrefLevel, false, true}, Case{0, false, true},
                        Case{-1, false, false}, Case{-1, true, true}, Case{1, false, false}}) {
    Engine e;
    TPatternGroup* g1 = e.NewGroup(1);
    e.P().BackrefUnsetMatchesEmpty = c.unsetEmpty;
    TPatternToken* ref = TPatternToken::CreateBackref(g1, 0);
    ref->BackrefLevel = c.level;
    e.Use(Seq({Cap(g1, Ch(u'a')), ref, Ch(u'b')}));
    EXPECT_EQ(e.Find(u"aab"), c.found) << c.level << " " << c.unsetEmpty;
  }
}

// No token here captures group 1, so it is unset throughout. When it matches empty, the attempt at
// 0 fails on 'a' and the scan must still try position 1, where 'b' follows.
TEST(MatcherTokens, BackreferenceAsFirstTokenOfAnAttempt) {
  for (bool unsetEmpty : {false, true}) {
    Engine e;
    TPatternGroup* g1 = e.NewGroup(1);
    e.P().BackrefUnsetMatchesEmpty = unsetEmpty;
    e.Use(Seq({TPatternToken::CreateBackref(g1, 0), Ch(u'b')}));
    ASSERT_EQ(e.Find(u"ab"), unsetEmpty);
    if (unsetEmpty) {
      EXPECT_EQ(e.Span(), std::make_pair(1, 2));
    }
  }
}

TEST(MatcherTokens, AnyCharOverUtf16MovesAllRepetitionsAtOnce) {
  RunState r(Rep(Any(), 3, 3), u"abcd");
  TPatternMatcher& m = r.e.M;
  ASSERT_TRUE(TPatternMatcherProbe(m).RepeatToken(3, false, true));
  EXPECT_EQ(TPatternMatcherProbe(m).TestPos().Offset, 6);
  EXPECT_EQ(m.Repeat, 3);
  // Not enough room left: all required fails after taking what there was.
  RunState s(Rep(Any(), 3, 3), u"abcd", 2);
  // From character 2 just "cd" is left, so Repeat ends at 2 and the call fails, even though
  // progress was made.
  EXPECT_FALSE(TPatternMatcherProbe(s.e.M).RepeatToken(3, false, true));
  EXPECT_EQ(s.e.M.Repeat, 2);
}

TEST(MatcherTokens, BackwardTokensInsideLookbehind) {
  // (?<=ab)c with backward tokens instead of stepping
  Engine e;
  TPatternToken* b = Ch(u'b');
  b->Backward = true;
  TPatternToken* a = Ch(u'a');
  a->Backward = true;
  // Backward tokens move left, so they are listed in reverse: from position 3 of "cabcbc", 'b' is
  // checked at 2 and then 'a' at 1. At position 5 the 'b' fits, but 'c' stands where 'a' is
  // needed.
  e.Use(Seq({Ahead(Seq({b, a})), Ch(u'c')}));
  EXPECT_EQ(e.All(u"cabcbc"), (Spans{{3, 4}}));
}

TEST(MatcherScan, TextScanRespectsTheSearchEnd) {
  Engine e;
  e.Use(Text(u"needle"));
  e.Data = std::make_unique<TKVEditorDataUnicodeString>(u"hay needle hay");
  // The search end falls inside the word, which runs from 4 to 10: a match may not reach past the
  // limit even though the subject goes on.
  EXPECT_FALSE(e.Ready().FindFrom(0, 7 * 2, e.Data.get(), false));
  EXPECT_EQ(e.M.Status, pmsNone);
  ASSERT_TRUE(e.Ready().FindFrom(0, 14 * 2, e.Data.get(), false));
  EXPECT_EQ(e.Span(), std::make_pair(4, 10));
}

// The end meant by the anchor is that of the subject, not of the search range, so a search
// stopping at character 2 of 4 finds nothing.
TEST(MatcherScan, EndAnchorNeedsTheSearchToReachTheEnd) {
  Engine e;
  e.Use(Anchor(5));
  e.Data = std::make_unique<TKVEditorDataUnicodeString>(u"abcd");
  EXPECT_FALSE(e.Ready().FindFrom(0, 2 * 2, e.Data.get(), false));
  ASSERT_TRUE(e.Ready().FindFrom(0, 4 * 2, e.Data.get(), false));
  EXPECT_EQ(e.Span(), std::make_pair(4, 4));
}

TEST(MatcherScan, LineStartsFoundInOrder) {
  Engine e;
  e.Use(Anchor(1));
  // No start is reported at 3, between \r and \n, and the empty matches do not hold the search in
  // place.
  EXPECT_EQ(e.All(u"ab\r\ncd\ne"), (Spans{{0, 0}, {4, 4}, {7, 7}}));
}

// FirstChars describes what a match can begin with and may only affect how the scan gets there, so
// both rounds must give the same spans.
TEST(MatcherScan, ClassScanAndFirstChars) {
  for (bool firstChars : {false, true}) {
    Engine e;
    TPatternChar* digits = TPatternChar::CreateRange(u'0', u'9');
    e.Use(Rep(TPatternToken::CreateCharClass(digits, false), 1, kInf));
    if (firstChars) {
      e.P().FirstChars = TPatternChar::CreateRange(u'0', u'9');
      e.P().FirstCharsSkip = false;
    }
    EXPECT_EQ(e.All(u"ab12c345"), (Spans{{2, 4}, {5, 8}})) << firstChars;
  }
}

// 'z' does not occur in the subject, so a false result alone would prove nothing. The status is
// the real check: it shows that a request made before Find is not cleared when the search starts.
TEST(MatcherScan, AbortBeforeTheScanEndsItAtOnce) {
  Engine e;
  e.Use(Ch(u'z'));
  e.M.Abort();
  EXPECT_FALSE(e.Find(std::u16string(1000000, u'a')));
  EXPECT_EQ(e.M.Status, pmsAborted);
}

}  // namespace
}  // namespace vtq
