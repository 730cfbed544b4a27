// The literal a regex term requires of every match, and searches that skip
// ranges without it finding what a search of every start finds.
#include <gtest/gtest.h>

#include <string>

#include "buffer/contiguous_store.h"
#include "filesearch/engine/brontavel_matcher.h"
#include "platform/utf.h"
#include "text/encoding_id.h"

namespace vtq {
namespace {

std::unique_ptr<TBrontavelMatcher> CompiledRegex(const std::u16string& Regex, bool CaseSensitive = true) {
  TBrontavelActionPartStorage p;
  p.SearchType = TSearchType::Regex;
  p.SearchText = Regex;
  p.CaseSensitive = CaseSensitive;
  auto m = std::make_unique<TBrontavelMatcher>(bmkSearch, p);
  TMatcherCompileOptions o;
  o.RegexFlavor = rfPerl522;
  m->Compile(o);
  return m;
}

TEST(RequiredLiteral, TakenFromWhatEveryMatchConsumesInARow) {
  const struct {
    std::u16string Regex;
    bool CaseSensitive;
    std::u16string Required;
  } cases[] = {
      {u"[A-Z][a-z]+ing", true, u"ing"},
      {u"foo\\d+barbaz", true, u"barbaz"},  // the rarer run
      {u"ab+c", true, u"ab"},               // a repetition ends the run after its first turn
      {u"x*yz", true, u"yz"},               // an optional character is no part of it
      {u"(ab){2}c", true, u"ababc"},        // a repeated group: every required turn
      {u"(?:ab)cd\\d", true, u"abcd"},      // a plain group continues it
      {u"ab(?:c|d)ef", true, u"ab"},        // the walk stops where the chain branches
      {u"abc\\b\\s", true, u"abc"},         // assertions consume nothing
      {u"\\d\\bq9\\b", true, u"q9"},
      {u"(?=abc)\\w+", true, u"abc"},       // what a lookahead needs lies in the range too
      {u"(?<=abc)\\d", true, u""},          // a lookbehind's text may lie before the range
      {u"a|bcd", true, u""},
      {u"\u00e9+xyz\u00e9", true, u"xyz"},  // ASCII only
      {u"tab\\tq\\w", true, u"tab"},       // control characters end it
      {u"(?i)WAL\\w+", true, u"wal"},       // caseless: folded
      {u"(?i)walk\\w", true, u"wal"},       // k, s and i fold beyond ASCII
      {u"[0-9]+ BAD\\d", false, u" BAD"},  // the part's case does not reach a regex
      {u"(?i)[0-9]+ BAD\\d", true, u" bad"},
      {u"\\w+", true, u""},
      // The flattened pattern repeats a group's required turns.
      {u"(?:ab){2}\\d", true, u"abab"},
      {u"(?i)(?:wOr){2}\\w", true, u"worwor"},
      {u"(q)\\1zz", true, u"zz"},  // a back-reference: only the walk's runs
      {u"(ab|cd)\\1", true, u""},
      // What follows a list of alternatives (linked to from each of them).
      {u"(?:foo|bar)quux", true, u"quux"},
      {u"\\b(?:Jan|Feb)uary\\b", true, u"uary"},
      // A lookbehind after the start may reach back before it.
      {u"[^a ]+(?<=xyz)", true, u""},
  };
  for (const auto& c : cases) {
    auto m = CompiledRegex(c.Regex, c.CaseSensitive);
    ASSERT_EQ(m->Part.SearchType, TSearchType::Regex) << Utf16ToUtf8(c.Regex);
    EXPECT_EQ(Utf16ToUtf8(m->Regexes[0]->RequiredText), Utf16ToUtf8(c.Required)) << Utf16ToUtf8(c.Regex);
  }
}

// Every match of a term over texts with and without its literal, in UTF-8,
// Windows-1252 and UTF-16: the same as the same regex without the literal
// check finds.
TEST(RequiredLiteral, SearchesFindWhatEveryStartFinds) {
  const struct {
    std::u16string Regex;
    bool CaseSensitive;
    std::u16string Text;
  } cases[] = {
      {u"[A-Z][a-z]+ing", true, u"Walking and Testing, not running or Sing\nRing"},
      {u"[A-Z][a-z]+ing", true, u"no such words here at all"},
      {u"(?i)w[a-z]+ING\\b", true, u"WALKING walking Wing wings\nwING"},
      {u"\\d+ BAD\\d", false, u"12 bad3 4 BAD 5 Bad6 78 bAD9"},
      {u"caf\u00e9 ab+c", true, u"caf\u00e9 abbbc caf\u00e9 ac caf\u00e9 abc"},
      {u"(?<=x)yz\\d", true, u"yz1 xyz2 xyz xyz3"},
      {u"(?=abc)\\w+", true, u"xabcd ab abc\nabc"},
      {u"(?:ab){2}\\d+x", true, u"abab12x ab12x abababab3x abab x"},
      {u"(?i)(?:w\u00e9r){2}\\w", true, u"W\u00c9RW\u00e9rs w\u00e9r w\u00e9rw\u00e9r"},
      {u"(?:foo|b\u00e4r)quux\\d", true, u"fooquux1 b\u00e4rquux2 quux3 barquux4\nfoquux5"},
  };
  for (const auto& c : cases) {
    for (EncodingId encoding : {encUtf8, encWin1252, encUtf16le}) {
      std::unique_ptr<TKVEditorDataBigBuffer> data;
      if (encoding == encUtf16le) {
        data = TKVEditorDataBigBuffer::CreateFromString(c.Text);
      } else {
        std::string bytes;
        if (encoding == encUtf8)
          bytes = Utf16ToUtf8(c.Text);
        else
          for (char16_t ch : c.Text) bytes.push_back(char(ch));
        data = TKVEditorDataBigBuffer::Create(TBytes(bytes.begin(), bytes.end()), encoding);
      }
      auto with = CompiledRegex(c.Regex, c.CaseSensitive);
      auto without = CompiledRegex(c.Regex, c.CaseSensitive);
      ASSERT_FALSE(with->Regexes[0]->RequiredText.empty()) << Utf16ToUtf8(c.Regex);
      without->Regexes[0]->RequiredText.clear();
      std::vector<std::pair<int32_t, int32_t>> found, expected;
      for (auto* m : {with.get(), without.get()}) {
        auto& out = m == with.get() ? found : expected;
        int32_t from = 0;
        while (from < data->Size && m->MatchTerm(data.get(), data.get(), 0, data->Size, from, 0)) {
          out.emplace_back(m->MatchStart.Offset, m->MatchEnd.Offset);
          from = std::max(m->MatchEnd.Offset, m->MatchStart.Offset + 1);
        }
      }
      EXPECT_EQ(found, expected) << Utf16ToUtf8(c.Regex) << " in " << int(encoding);
      EXPECT_EQ(with->Status.load(), 0);
    }
  }
  // A range shorter than the literal, and one that ends inside it.
  auto m = CompiledRegex(u"[a-z]+ing");
  auto data = TKVEditorDataBigBuffer::Create(TBytes{'s', 'i', 'n', 'g'}, encUtf8);
  EXPECT_FALSE(m->MatchTerm(data.get(), data.get(), 0, 3, 0, 0));
  EXPECT_FALSE(m->MatchTerm(data.get(), data.get(), 0, 4, 2, 0));
  EXPECT_TRUE(m->MatchTerm(data.get(), data.get(), 0, 4, 0, 0));
  // A range without the literal is not searched, even by a regex that would
  // run into the step limit there; with it the limit stops the search.
  for (const bool withLiteral : {false, true}) {
    auto hostile = CompiledRegex(u"()(a*)*\\1b");
    const std::string text = std::string(30, 'a') + (withLiteral ? " xb" : " xc");
    auto d = TKVEditorDataBigBuffer::Create(TBytes(text.begin(), text.end()), encUtf8);
    EXPECT_FALSE(hostile->MatchTerm(d.get(), d.get(), 0, d->Size, 0, 0));
    EXPECT_EQ(hostile->Status.load() > 1, withLiteral) << withLiteral;
  }
}

}  // namespace
}  // namespace vtq
