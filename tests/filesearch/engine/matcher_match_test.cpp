// Searching with a compiled matcher: plain-literal regexes, byte and text
// searches by the file's encoding, whole words and whole sections, abort, and
// clones used on two threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "buffer/block_store.h"
#include "buffer/contiguous_store.h"
#include "filesearch/engine/brontavel_matcher.h"
#include "pattern/pattern_matcher.h"
#include "pattern/pattern_replace.h"
#include "pattern/replacement.h"
#include "platform/utf.h"
#include "text/encoding_id.h"
#include "text/string_tools.h"

namespace vtq {
namespace {

TMatcherCompileOptions Perl() {
  TMatcherCompileOptions o;
  o.RegexFlavor = rfPerl522;
  o.ReplaceFlavor = rrfJava4;
  return o;
}

std::unique_ptr<TBrontavelMatcher> Compiled(TSearchType Type, const std::u16string& Text, bool CaseSensitive = true,
                                            bool WholeWords = false) {
  TBrontavelActionPartStorage p;
  p.SearchType = Type;
  p.SearchText = Text;
  p.CaseSensitive = CaseSensitive;
  p.WholeWords = WholeWords;
  auto m = std::make_unique<TBrontavelMatcher>(bmkSearch, p);
  m->Compile(Perl());
  return m;
}

std::unique_ptr<TKVEditorDataBigBuffer> Data(const std::u16string& Text, EncodingId Encoding) {
  if (Encoding == encUtf16le) return TKVEditorDataBigBuffer::CreateFromString(Text);
  std::string bytes = Encoding == encUtf8 ? Utf16ToUtf8(Text) : std::string();
  if (Encoding != encUtf8)
    for (char16_t c : Text) bytes.push_back(char(c));  // Latin-1 range in Windows-1252
  return TKVEditorDataBigBuffer::Create(TBytes(bytes.begin(), bytes.end()), Encoding);
}

// The first match of term 0 in the whole data as (start, end) in characters
// of the text; (-1, -1) when none.
std::pair<int32_t, int32_t> First(TBrontavelMatcher& M, TKVEditorDataBigBuffer& D) {
  if (!M.MatchTerm(&D, &D, 0, D.Size, 0, 0)) return {-1, -1};
  const int32_t unit = D.Encoding == encUtf16le ? 2 : 1;
  return {M.MatchStart.Offset / unit, M.MatchEnd.Offset / unit};
}

TEST(MatcherMatch, PlainLiteralRegexesAreSearchedAsLiterals) {
  struct TCase {
    std::u16string Regex;
    bool CaseSensitive;
    bool Literal;
    std::u16string Text;
    bool PartCaseSensitive;
  } cases[] = {
      {u"abc", true, true, u"abc", true},
      {u"a{3}", true, true, u"aaa", true},
      {u"(?i)AbC", true, true, u"abc", false},
      {u"ab+", true, false, u"", true},
      {u"a|b", true, false, u"", true},
      {u"(a)b", true, true, u"ab", true},  // an unused group does not stop it
  };
  for (const TCase& c : cases) {
    auto m = Compiled(TSearchType::Regex, c.Regex, c.CaseSensitive);
    EXPECT_EQ(m->Part.SearchType == TSearchType::Literal, c.Literal) << Utf16ToUtf8(c.Regex);
    if (!c.Literal) continue;
    EXPECT_EQ(m->Texts, std::vector<std::u16string>{c.Text});
    EXPECT_EQ(m->Part.CaseSensitive, c.PartCaseSensitive);
  }
  auto folded = Compiled(TSearchType::Regex, u"(?i)AbC");
  auto data = Data(u"xx ABC", encUtf8);
  EXPECT_EQ(First(*folded, *data), std::make_pair(3, 6));
}

TEST(MatcherMatch, AsciiTermsSearchBytesWhereTheEncodingAllows) {
  struct TCase {
    std::u16string Term;
    EncodingId Encoding;
    bool Bytes;
    int32_t End;  // in the data's units: é takes two bytes in UTF-8
  } cases[] = {
      {u"abc", encWin1252, true, 6}, {u"abc", encUtf8, true, 6},  {u"abc", encUtf16le, false, 6},
      {u"abé", encWin1252, false, 6}, {u"abé", encUtf8, false, 7}, {u"abc", encWin932, false, 0},
  };
  for (const TCase& c : cases) {
    auto m = Compiled(TSearchType::Literal, c.Term);
    auto data = Data(u"zz " + c.Term + u" zz", c.Encoding);
    EXPECT_EQ(m->SearchesBytes(data.get()), c.Bytes) << Utf16ToUtf8(c.Term) << " " << int(c.Encoding);
    if (c.Encoding == encWin932) continue;
    EXPECT_EQ(First(*m, *data), std::make_pair(3, c.End)) << Utf16ToUtf8(c.Term) << " " << int(c.Encoding);
  }
  // Without case, both ways.
  auto m = Compiled(TSearchType::Literal, u"AbC", false);
  for (EncodingId e : {encWin1252, encUtf16le}) {
    auto data = Data(u"..abc", e);
    EXPECT_EQ(First(*m, *data), std::make_pair(2, 5)) << int(e);
  }
}

TEST(MatcherMatch, WholeWords) {
  struct TCase {
    std::u16string Text;
    int32_t Start;  // -1: none
  } cases[] = {
      {u"foo, x", 0},   {u"x foo y", 2},  {u"xfoo foo", 5}, {u"foobar", -1},
      {u"barfoo", -1},  {u"foo_x", -1},   {u"foo", 0},      {u"éfoo foo", 5},
  };
  for (EncodingId e : {encUtf16le, encWin1252}) {
    auto m = Compiled(TSearchType::Literal, u"foo", true, true);
    for (const TCase& c : cases) {
      auto data = Data(c.Text, e);
      EXPECT_EQ(First(*m, *data).first, c.Start) << Utf16ToUtf8(c.Text) << " " << int(e);
    }
    // A range that starts inside a word takes its start as a word start.
    auto data = Data(u"xfoo", e);
    const int32_t unit = e == encUtf16le ? 2 : 1;
    EXPECT_TRUE(m->MatchTerm(data.get(), data.get(), 0, data->Size, unit, 0)) << int(e);
  }
}

TEST(MatcherMatch, WholeSectionsNeedTheWholeRange) {
  TBrontavelActionPartStorage p;
  p.SearchType = TSearchType::Literal;
  p.SearchText = u"abc";
  p.CaseSensitive = true;
  TBrontavelMatcher m(bmkSearch, p);
  m.WholeSections = true;
  m.Compile(Perl());
  auto data = Data(u"abc abcd", encUtf16le);
  EXPECT_TRUE(m.MatchTerm(data.get(), data.get(), 0, 6, 0, 0));
  EXPECT_FALSE(m.MatchTerm(data.get(), data.get(), 0, 16, 8, 0));
  EXPECT_FALSE(m.MatchTerm(data.get(), data.get(), 0, 8, 0, 0));
}

TEST(MatcherMatch, ConcurrentListsAndRegexes) {
  TBrontavelActionPartStorage p;
  p.SearchType = TSearchType::LiteralList;
  p.SearchTexts = {u"two", u"one"};
  p.Concurrent = true;
  p.CaseSensitive = true;
  TBrontavelMatcher m(bmkSearch, p);
  m.Compile(Perl());
  auto data = Data(u"a one two", encWin1252);
  ASSERT_TRUE(m.MatchTerm(data.get(), data.get(), 0, data->Size, 0, 0));
  EXPECT_EQ(m.TermIndex, 1);
  EXPECT_EQ(m.MatchStart.Offset, 2);

  auto r = Compiled(TSearchType::Regex, u"[0-9]+");
  auto digits = Data(u"ab 123 4", encUtf16le);
  ASSERT_TRUE(r->MatchTerm(digits.get(), digits.get(), 0, digits->Size, 0, 0));
  EXPECT_EQ(r->MatchStart.Offset, 6);
  EXPECT_EQ(r->MatchEnd.Offset, 12);
  EXPECT_EQ(r->ReplaceRegex, r->CurrentRegex);
  EXPECT_FALSE(r->MatchTerm(digits.get(), digits.get(), 0, 14, 12, 0));
}

TEST(MatcherMatch, AbortStopsEveryLaterSearch) {
  for (TSearchType type : {TSearchType::Literal, TSearchType::Regex}) {
    auto m = Compiled(type, type == TSearchType::Regex ? u"b+c" : u"bc");
    auto data = Data(u"abc", encUtf8);
    EXPECT_TRUE(m->MatchTerm(data.get(), data.get(), 0, data->Size, 0, 0));
    m->Abort();
    EXPECT_FALSE(m->MatchTerm(data.get(), data.get(), 0, data->Size, 0, 0));
    EXPECT_EQ(m->Status.load(), 1);
  }
}

TEST(MatcherMatch, ClonesOnTwoThreadsKeepTheirOwnMatches) {
  TBrontavelActionPartStorage p;
  p.SearchType = TSearchType::Regex;
  p.SearchText = u"(x+)y";
  p.ReplacementText = u"$1";
  p.CaseSensitive = true;
  p.SetUseReplace(true);
  p.SetCommonReplace(true);
  TBrontavelMatcher source(bmkSearch, p);
  source.Compile(Perl());
  ASSERT_TRUE(source.CommonReplaceRegex);
  auto a = source.Clone();
  auto b = source.Clone();
  ASSERT_TRUE(a->CommonReplaceRegex && b->CommonReplaceRegex);
  EXPECT_NE(a->CommonReplaceRegex->Matcher.get(), source.CommonReplaceRegex->Matcher.get());
  EXPECT_NE(a->Regexes[0]->Matcher.get(), b->Regexes[0]->Matcher.get());
  auto da = Data(std::u16string(2000, u'.') + u"xxy", encUtf16le);
  auto db = Data(u"xy" + std::u16string(3000, u'.'), encUtf16le);
  std::vector<int32_t> startsA, startsB;
  auto run = [](TBrontavelMatcher& m, TKVEditorDataBigBuffer& d, std::vector<int32_t>& starts) {
    for (int i = 0; i < 200; ++i) {
      if (m.MatchTerm(&d, &d, 0, d.Size, 0, 0)) starts.push_back(m.MatchStart.Offset);
    }
  };
  std::thread ta(run, std::ref(*a), std::ref(*da), std::ref(startsA));
  std::thread tb(run, std::ref(*b), std::ref(*db), std::ref(startsB));
  ta.join();
  tb.join();
  EXPECT_EQ(startsA, std::vector<int32_t>(200, 4000));
  EXPECT_EQ(startsB, std::vector<int32_t>(200, 0));
}

// A group the section regex names is the same group in the search's
// replacement; each worker's clones share their own copy of the groups.
TEST(MatcherMatch, NamedGroupsAreSharedWithinAWorkerOnly) {
  TMatcherCompileOptions o = Perl();
  o.ReplaceFlavor = rrfDotNET11;
  TBrontavelActionPartStorage section;
  section.SearchType = TSearchType::Regex;
  section.SearchText = u"(?<key>[a-z]+)=\\w+";
  TBrontavelActionPartStorage search;
  search.SearchType = TSearchType::Regex;
  search.SearchText = u"\\d+";
  search.ReplacementText = u"<${key}>";
  search.SetUseReplace(true);
  TMatcherSharedGroups shared;
  TBrontavelMatcher s(bmkSection, section), m(bmkSearch, search);
  s.Compile(o, &shared);
  m.Compile(o, &shared);
  ASSERT_NE(shared.Chain, nullptr);
  s.Optimize();
  m.Optimize();
  struct TWorker {
    std::unique_ptr<TMatcherSharedGroups> Shared;
    std::unique_ptr<TBrontavelMatcher> Section, Search;
  };
  auto worker = [&] {
    TWorker w;
    w.Shared = shared.Copy();
    w.Section = s.Clone(&shared, w.Shared.get());
    w.Search = m.Clone(&shared, w.Shared.get());
    return w;
  };
  TWorker a = worker(), b = worker();
  // The section regex's group 1 is named, so shared: the worker reads its own.
  EXPECT_EQ(s.Regexes[0]->Group1, shared.Chain);
  EXPECT_EQ(a.Section->Regexes[0]->Group1, a.Shared->Chain);
  auto replaced = [](TWorker& W, TKVEditorDataBigBuffer& D) {
    EXPECT_TRUE(W.Section->MatchTerm(&D, &D, 0, D.Size, 0, 0));
    W.Section->CurrentRegex->Matcher->DetachSharedGroups();
    EXPECT_TRUE(W.Search->MatchTerm(&D, &D, 0, D.Size, 0, 0));
    return ReplacementText(*W.Search->CurrentRegex->Matcher, W.Search->ReplaceRegex->Replacement.get());
  };
  auto da = Data(u"ab=12", encUtf16le), db = Data(u"cd=3", encUtf16le);
  EXPECT_EQ(replaced(a, *da), u"<ab>");
  EXPECT_EQ(replaced(b, *db), u"<cd>");
  // The first worker's capture is its own.
  EXPECT_EQ(ReplacementText(*a.Search->CurrentRegex->Matcher, a.Search->ReplaceRegex->Replacement.get()), u"<ab>");
}

// Shared, a named group keeps the number its regex gives it: references by
// number in the regex and in its replacement still reach it.
TEST(MatcherMatch, SharedNamedGroupsKeepTheirNumbers) {
  TMatcherCompileOptions o = Perl();
  o.ReplaceFlavor = rrfDotNET11;
  const struct {
    std::u16string Regex, Replacement, Data, Replaced;
  } cases[] = {
      {u"(?<w>[a-z])\\1", u"[$1]", u"ab cdd", u"[d]"},
      {u"(\\d)-(?<w>[a-z]+)-\\2", u"$2:$1", u"1-ab-cd 2-ef-ef", u"ef:2"},
      {u"(?<a>q)(?<b>r)\\2\\1", u"${2}${1}", u"qrqr qrrq", u"rq"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.Regex));
    TBrontavelActionPartStorage p;
    p.SearchType = TSearchType::Regex;
    p.SearchText = c.Regex;
    p.ReplacementText = c.Replacement;
    p.SetUseReplace(true);
    TMatcherSharedGroups shared;
    TBrontavelMatcher m(bmkSearch, p);
    m.Compile(o, &shared);
    m.Optimize();
    ASSERT_NE(shared.Chain, nullptr);
    EXPECT_NE(m.Regexes[0]->Group1, nullptr);
    auto d = Data(c.Data, encUtf16le);
    ASSERT_TRUE(m.MatchTerm(d.get(), d.get(), 0, d->Size, 0, 0));
    EXPECT_EQ(Utf16ToUtf8(ReplacementText(*m.CurrentRegex->Matcher, m.ReplaceRegex->Replacement.get())),
              Utf16ToUtf8(c.Replaced));
  }
}

// The replacement of a match as each kind of term makes it, as it is and in
// the case style of the matched text.
TEST(MatcherMatch, ReplacementsAreAppendedAsTheirTermsMakeThem) {
  struct TCase {
    const char* Name;
    TSearchType Type;
    std::u16string Search, Replacement;
    bool Common;
    std::u16string Data;
    std::string Plain, Cased;
  } cases[] = {
      {"a literal's own", TSearchType::Literal, u"abc", u"xyz", false, u"ABC", "xyz", "XYZ"},
      {"a literal's common", TSearchType::Literal, u"abc", u"xyz", true, u"-Abc", "xyz", "Xyz"},
      {"a regex's, its groups filled in", TSearchType::Regex, u"(?i)(a)(b+)", u"$2$1", false, u"Abb", "bbA", "Bba"},
      {"a regex's common", TSearchType::Regex, u"(?i)(a)(b+)", u"<$0>", true, u"ABB", "<ABB>", "<ABB>"},
      {"a hex term's bytes", TSearchType::Hex, u"", u"", false, u"AB", "xy", "XY"},
      {"none", TSearchType::Literal, u"abc", u"", false, u"abc", "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBrontavelActionPartStorage p;
    p.SearchType = c.Type;
    p.SearchText = c.Search;
    p.ReplacementText = c.Replacement;
    p.SearchBytes = "ab";
    p.ReplaceBytes = "xy";
    p.CaseSensitive = false;
    p.SetUseReplace(true);
    p.SetCommonReplace(c.Common);
    TBrontavelMatcher m(bmkSearch, p);
    m.Compile(Perl());
    const bool hex = c.Type == TSearchType::Hex;
    auto d = Data(c.Data, hex ? EncodingId(1252) : encUtf16le);
    ASSERT_TRUE(m.MatchTerm(d.get(), d.get(), 0, d->Size, 0, 0));
    for (bool cased : {false, true}) {
      auto out = hex ? TKVEditorDataBuffered::CreateFromBytes(TBytes{}, 0, 0, 0)
                     : TKVEditorDataBuffered::CreateFromString(u"", encUtf16le);
      if (cased)
        m.AppendCasedReplacement(*d, *out);
      else
        m.AppendReplacement(*out);
      const TBytes bytes = out->GetBytes(0, out->Size);
      const std::string got = hex ? std::string(bytes.begin(), bytes.end()) : Utf16ToUtf8(out->GetText(0, out->Size));
      EXPECT_EQ(got, cased ? c.Cased : c.Plain) << cased;
    }
  }
}

// A literal beyond ASCII in text whose ASCII bytes are those characters is
// looked for by the bytes of its ASCII prefix, each place then compared
// whole: every match, from the start and from random places (inside
// characters too), is the one the search of the characters finds (the same
// data given without its bytes). Needles with and without case, prefixes
// whose letters other characters fold to (the Kelvin sign), texts of both
// cases, cut and lone bytes, in UTF-8 and Windows-1252.
TEST(MatcherMatch, LiteralsBeyondAsciiFindWhatTheirCharactersFind) {
  const struct {
    std::u16string Needle;
    bool CaseSensitive;
    const char* Lead;  // the bytes looked for first
    TSearchType Type = TSearchType::Literal;
  } needles[] = {
      {u"CAF\u00C9", false, "CAF"}, {u"caf\u00E9", true, "caf"},     {u"k\u00F6", false, ""},
      {u"a-\u00E9", false, "A-"},   {u"Ab\u00E9", true, "Ab"},       {u"caf\u00E9 n", false, "CAF"},
      {u"\u00E9t\u00E9", false, ""}, {u"walking", false, ""},
      // Leads cut where they have a border ("AA" lies at two places of "AAA").
      {u"aa\u00E9", false, "A"},   {u"abab\u00E9", true, "ab"},    {u"ab-ab\u00E9", false, "AB-"},
      // Three- and four-byte characters after the lead.
      {u"a-\u20AC", true, "a-"},   {u"Ab\U0001F600", false, "AB"},
      // A match may hold a place of the lead where another would begin.
      {u"ab\u00E9ab\u00E9", false, "AB"},
      // Regexes that are plain literals, in the case mode they set (their own,
      // not the part's).
      {u"caf\u00E9", false, "caf", TSearchType::Regex}, {u"(?i)CAF\u00C9", true, "CAF", TSearchType::Regex},
      {u"ab\u00E9ab\u00E9", true, "ab", TSearchType::Regex},
  };
  const std::vector<std::string> utf8 = {
      "caf\xC3\xA9", "CAF\xC3\x89", "cAf\xC3\xA9", "caf", "caf\xC3", "caf\xE9", "\xE2\x84\xAA\xC3\xB6", "k\xC3\xB6",
      "K\xC3\x96", "a-\xC3\xA9", "A-\xC3\x89", "Ab\xC3\xA9", "AB\xC3\xA9", " ", "\n", "x", "caf\xC3\xA9 n",
      "CAF\xC3\x89 N", "\xC3\xA9t\xC3\xA9", "walking", "a", "A", "ab", "aa\xC3\xA9", "abab\xC3\xA9", "ab-",
      "\xC3\xA9", "a-\xE2\x82\xAC", "a-\xE2\x82", "ab\xF0\x9F\x98\x80", "AB\xF0\x9F\x98", "caf\xC0\xA9",
      "caf\xED\xA0\x80", "a-\xE0\x82\xAC", "caf\xC3\xA9\xCC\x81", "caf\xE0\x83\xA9", "Ab\xC3\xA9" "Ab\xC3\xA9"};
  const std::vector<std::string> latin = {"caf\xE9", "CAF\xC9", "caf", "k\xF6", "K\xD6", "a-\xE9", "Ab\xE9",
                                          " ", "\n", "\x85", "caf\xE9 n", "\xE9t\xE9", "a", "A", "ab",
                                          "aa\xE9", "abab\xE9", "ab-", "\xE9"};
  // Whole texts at the edges: a match holding a place of the lead where
  // another would begin, characters cut by the data's end.
  const std::vector<std::string> edges = {"Ab\xC3\xA9" "Ab\xC3\xA9" "Ab\xC3\xA9", "Ab\xE9" "Ab\xE9" "Ab\xE9", "x caf\xC3",
                                          "x a-\xE2\x82", "AB\xF0\x9F\x98", "caf"};
  std::mt19937 rng(95);
  for (const auto& n : needles) {
    auto m = Compiled(n.Type, n.Needle, n.CaseSensitive);
    EXPECT_EQ(m->LeadBytes, n.Lead) << Utf16ToUtf8(n.Needle);
    ASSERT_EQ(m->Part.SearchType, TSearchType::Literal) << Utf16ToUtf8(n.Needle);
    for (EncodingId e : {encUtf8, encWin1252})
      for (int round = 0; round < 12 + int(edges.size()); ++round) {
        const std::vector<std::string>& pieces = e == encUtf8 ? utf8 : latin;
        std::string bytes;
        if (round >= 12)
          bytes = edges[size_t(round - 12)];
        else
          for (int k = 0; k < 120; ++k) bytes += pieces[rng() % pieces.size()];
        auto d = TKVEditorDataBigBuffer::Create(TBytes(bytes.begin(), bytes.end()), e);
        // By bytes first (the data as its own bytes), then by characters.
        auto all = [&](bool ByBytes, int32_t From) {
          std::vector<std::pair<int32_t, int32_t>> out;
          while (From < d->Size && m->MatchTerm(d.get(), ByBytes ? d.get() : nullptr, 0, d->Size, From, 0)) {
            out.push_back({m->MatchStart.Offset, m->MatchEnd.Offset});
            From = std::max(m->MatchEnd.Offset, m->MatchStart.Offset + 1);
          }
          return out;
        };
        // A stretch at a time, Max matches a call at most.
        auto runs = [&](int32_t From, int32_t Max) {
          std::vector<std::pair<int32_t, int32_t>> out;
          int32_t starts[8], ends[8];
          while (From < d->Size) {
            const int32_t found = m->MatchLiteralRun(*d, From, d->Size, 0, starts, ends, Max);
            if (found < 0) return std::vector<std::pair<int32_t, int32_t>>{{-1, -1}};
            for (int32_t i = 0; i < found; ++i) out.push_back({starts[i], ends[i]});
          }
          return out;
        };
        // Only a literal of ASCII, or one with a lead, is taken a stretch at a time.
        for (int32_t from : {0, int32_t(rng() % uint32_t(d->Size)), int32_t(rng() % uint32_t(d->Size))}) {
          const auto want = all(false, from);
          ASSERT_EQ(all(true, from), want)
              << Utf16ToUtf8(n.Needle) << ", encoding " << int(e) << ", round " << round << ", from " << from;
          for (int32_t max : {1, 3, 8}) {
            const auto got = runs(from, max);
            if (*n.Lead == 0 && !IsAsciiText(m->Texts[0]))
              EXPECT_EQ(got, (std::vector<std::pair<int32_t, int32_t>>{{-1, -1}})) << Utf16ToUtf8(n.Needle);
            else
              ASSERT_EQ(got, want) << Utf16ToUtf8(n.Needle) << ", encoding " << int(e) << ", round " << round
                                   << ", from " << from << ", max " << max;
          }
        }
      }
  }
}

// A regex's matches a stretch at a time end as one search after another
// finds them (from the end of each non-empty match, one character on from an
// empty one): empty matches, lookarounds, anchors, characters beyond ASCII,
// over UTF-8, a code page and UTF-16, with 1, 3 and 256 matches a call; the
// last match found is the current one. Literals are not taken this way, and
// an aborted matcher ends the run at once.
TEST(MatcherMatch, RegexRunsFindWhatOneSearchAfterAnotherFinds) {
  const char16_t* regexes[] = {u"[a-z]+", u"e*",        u"x?",      u"(?=e)|ng", u"\\b",          u"$",
                               u"(?m)^", u"(?i)caf[eé]", u"é+",      u"e|",       u"\\w+ing\\b", u"(?s).",
                               u"[^\\x00-\\x7F]+", u"\\r?\\n"};
  const char16_t* words[] = {u"walking", u"café", u"CAFÉ", u"e", u"ee", u"x", u"\r\n", u"\n", u" ", u"éé", u"ng"};
  std::mt19937 rng(2020);
  for (EncodingId e : {encUtf8, encWin1252, encUtf16le})
    for (int round = 0; round < 3; ++round) {
      std::u16string text;
      while (text.size() < 600) text += words[rng() % std::size(words)];
      auto d = Data(text, e);
      for (const char16_t* regex : regexes) {
        auto m = Compiled(TSearchType::Regex, regex);
        std::vector<int32_t> want;
        std::pair<int32_t, int32_t> lastFound{-1, -1};
        for (int32_t from = 0; from < d->Size && m->MatchTerm(d.get(), d.get(), 0, d->Size, from, 0);) {
          const int32_t start = m->MatchStart.Offset, end = m->MatchEnd.Offset;
          lastFound = {start, end};
          if (start == end) {
            PosKVEdit next = d->PosAt(start);
            d->NextChar(next);
            from = std::max(next.Offset, start + 1);
            continue;
          }
          want.push_back(start);
          from = end;
        }
        for (int32_t max : {1, 3, 256}) {
          std::vector<int32_t> got;
          int32_t starts[256];
          int32_t from = 0;
          bool ended = false;
          while (from < d->Size && !ended) {
            const int32_t found = m->MatchRegexRun(*d, from, 0, starts, max, ended);
            ASSERT_GE(found, 0);
            ASSERT_LE(found, max);
            got.insert(got.end(), starts, starts + found);
          }
          ASSERT_EQ(got, want) << Utf16ToUtf8(regex) << ", encoding " << int(e) << ", round " << round << ", max "
                               << max;
          // The current match is the last the searches found (an empty one too).
          if (lastFound.first >= 0) {
            EXPECT_EQ(std::make_pair(m->MatchStart.Offset, m->MatchEnd.Offset), lastFound) << Utf16ToUtf8(regex);
          }
          EXPECT_EQ(m->Status.load(), 0);
        }
      }
    }
  auto d = Data(u"abc abc", encUtf8);
  int32_t starts[4], from = 0;
  bool ended = false;
  EXPECT_EQ(Compiled(TSearchType::Literal, u"abc")->MatchRegexRun(*d, from, 0, starts, 4, ended), -1);
  EXPECT_EQ(from, 0);
  auto m = Compiled(TSearchType::Regex, u"b+c");
  m->Abort();
  EXPECT_EQ(m->MatchRegexRun(*d, from, 0, starts, 4, ended), 0);
  EXPECT_TRUE(ended);
  EXPECT_EQ(m->Status.load(), 1);
}

}  // namespace
}  // namespace vtq
