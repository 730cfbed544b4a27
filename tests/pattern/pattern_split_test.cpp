/*
 * Tests splitting text at pattern matches under the rules of many regex flavors. TinyRegex turns a
 * regex string into tokens, Splitter puts them into a splitter with the flavor's split flags, and
 * SplitText runs it over a string buffer and collects the pieces. Fixed tables and single tests
 * check limits, captured groups, empty pieces, refused zero-length matches and aborted runs. The
 * last test replays recorded results of real languages, and there the pattern's matching switches
 * are set from a data file as well.
 */
#include "pattern/pattern_split.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "buffer/unicode_string_data.h"
#include "matcher_builder.h"
#include "platform/utf.h"
#include "support/tsv.h"

namespace vtq {
namespace {

using namespace mtest;

// Looks the id up in the flavor table one by one. An unknown id records a test failure and returns
// -1, so a caller must check the result before using it as an index.
int FlavorIndex(const std::string& id) {
  for (int i = 0; i < kRegexSplitFlavorCount; ++i)
    if (id == RegexSplitFlavorIDsUTF8[i]) return i;
  ADD_FAILURE() << "no split flavor " << id;
  return -1;
}

// Builds a pattern from the small regex syntax of the fixtures: literal
// characters, [..] classes with ranges, (..) groups, (?:..), |, ?, *, + and
// \b. Groups are numbered by their opening parenthesis.
class TinyRegex {
 public:
  TinyRegex(TPattern& pattern, const std::u16string& text) : p_(pattern), s_(text) {}
  // Descends from alternation to sequence, quantified atom and atom; a parenthesis in Atom leads
  // back to Alternation. A ")" without an opening one ends the descent early, and the check on the
  // position then reports it.
  TPatternToken* Parse() {
    TPatternToken* t = Alternation();
    EXPECT_EQ(i_, s_.size()) << "unparsed fixture pattern " << Utf16ToUtf8(s_);
    return t;
  }

 private:
  TPatternToken* Alternation() {
    std::vector<TPatternToken*> heads{Sequence()};
    while (i_ < s_.size() && s_[i_] == u'|') {
      ++i_;
      heads.push_back(Sequence());
    }
    return test::Alternatives(heads);
  }
  TPatternToken* Sequence() {
    std::vector<TPatternToken*> tokens;
    while (i_ < s_.size() && s_[i_] != u'|' && s_[i_] != u')') tokens.push_back(Quantified());
    // Chain gives null for no tokens, so an empty branch, such as the one after the bar in "a|",
    // gets an empty token to serve as its head.
    return tokens.empty() ? TPatternToken::CreateEmpty() : test::Chain(tokens);
  }
  TPatternToken* Quantified() {
    TPatternToken* t = Atom();
    if (i_ < s_.size()) {
      const char16_t q = s_[i_];
      if (q == u'?') t->SetRepeat(0, 1, false, false);
      if (q == u'*') t->SetRepeat(0, kInf, false, false);
      if (q == u'+') t->SetRepeat(1, kInf, false, false);
      if (q == u'?' || q == u'*' || q == u'+') ++i_;
    }
    return t;
  }
  TPatternToken* Atom() {
    // Sequence descends to this point only with a character left, so this read is in range.
    const char16_t c = s_[i_++];
    if (c == u'\\') {
      // A character other than "b" after the backslash stands for itself: "\." is a dot, but "\d"
      // is a plain "d" and not a digit class.
      const char16_t e = s_[i_++];
      if (e == u'b') return TPatternToken::CreateWordBoundary(1, nullptr);
      return Ch(e);
    }
    if (c == u'[') {
      TPatternChar* set = TPatternChar::CreateEmpty();
      while (s_[i_] != u']') {
        const char16_t a = s_[i_++];
        // A "-" makes a range only when something other than "]" follows: "[0-9]" is a range,
        // while "[a-]" holds "a" and "-". A leading "^" has no special meaning and becomes a
        // member of the set.
        if (s_[i_] == u'-' && s_[i_ + 1] != u']') {
          set->IncludeRange(a, s_[i_ + 1]);
          i_ += 2;
        } else {
          set->Include(a);
        }
      }
      ++i_;
      return TPatternToken::CreateCharClass(set, false);
    }
    if (c == u'(') {
      bool capture = true;
      if (s_.compare(i_, 2, u"?:") == 0) {
        capture = false;
        i_ += 2;
      }
      TPatternGroup* g = nullptr;
      if (capture) {
        // The number has to be taken before the contents are parsed. Only in this order does
        // "(a(b))" give 1 to the outer group and 2 to the inner one.
        g = new TPatternGroup(u"", ++groups_);
        p_.AddGroup(g);
      }
      TPatternToken* sub = Alternation();
      EXPECT_EQ(s_[i_], u')');
      ++i_;
      return capture ? Cap(g, sub) : Group(sub);
    }
    return Ch(c);
  }

  // Capture groups are added to this pattern while parsing. It is held by reference, so it must
  // outlive the parser.
  TPattern& p_;
  std::u16string s_;
  size_t i_ = 0;
  int32_t groups_ = 0;
};

// Sets a pattern's matching switches as the regex flavor `id` has them, from
// the flavor catalogue's data file.
void ApplyRegexFlavorSwitches(TPattern& p, const std::string& id) {
  // Read once and kept, because the recorded-languages test comes here for each row and flavor it
  // checks.
  static const auto rows = test::ReadTsv("flavors/data/pattern_switches.tsv");
  for (const auto& r : rows) {
    // The first column can list several ids separated by blanks. The blanks added on both sides
    // allow whole ids only, so "java" does not hit a row that lists just "java8". Shorter rows are
    // passed over because column 13 is read below; the first row that fits is used.
    if (r.size() < 14 || (" " + r[0] + " ").find(" " + id + " ") == std::string::npos) continue;
    auto on = [&](size_t i) { return r[i] == "1"; };
    p.CheckEmptyMatch = on(1);
    p.AllowEmptyAfterMatch = on(2);
    p.NoEmptyAfterMatchAtEnd = on(3);
    p.AdvanceAfterEmpty = on(4);
    p.NoEmptyAtEndAfterEmpty = on(5);
    p.ResetInnerCaptures = on(6);
    p.FailEmptyIteration = on(7);
    p.AtomicCompactsStack = on(8);
    p.LookaroundCompactsStack = on(9);
    p.NegativeUndoAtOnce = on(10);
    p.PossessiveCompactsStack = on(11);
    p.BackrefUnsetMatchesEmpty = on(12);
    p.SearchStartIsEdge = on(13);
    return;
  }
  ADD_FAILURE() << "no regex flavor " << id;
}

// The parser is a temporary and goes away once Start is set, while its tokens stay with the
// pattern. For an unknown flavor the flags are 0, and FlavorIndex has already failed the test.
std::unique_ptr<TPatternMatcherSplitter> Splitter(const std::u16string& regex, const std::string& flavor) {
  auto s = std::make_unique<TPatternMatcherSplitter>(std::make_unique<TPattern>());
  s->Pattern->Start = TinyRegex(*s->Pattern, regex).Parse();
  const int f = FlavorIndex(flavor);
  s->SplitFlags = f >= 0 ? RegexSplitFlavorFlags[f] : 0;
  return s;
}

// The count of items, then the items joined by "|".
std::string Joined(const std::vector<std::u16string>& items) {
  // The count tells an empty list, "0[]", from a list with one empty piece, "1[]".
  std::string out = std::to_string(items.size()) + "[";
  for (size_t i = 0; i < items.size(); ++i) out += (i ? "|" : "") + Utf16ToUtf8(items[i]);
  return out + "]";
}

// Splits the whole buffer, from 0 to its size. The buffer ends with this call, so the pieces come
// back as strings; the reason for an early stop stays in the Status of `s`.
TSplitItems SplitText(TPatternMatcherSplitter& s, const std::u16string& text, int32_t limit, bool groups = true,
                bool empty = true) {
  TKVEditorDataUnicodeString data(text);
  return SplitToStrings(s, &data, 0, data.Size, limit, groups, empty);
}

TEST(PatternSplitTest, FlavorRules) {
  const struct {
    const char* flavor;
    std::u16string regex;
    std::u16string text;
    // What a limit counts depends on the flavor. In python 1 is the number of cuts and gives two
    // pieces, while in java 2 is the number of pieces. Over "a1b2c" a limit of 2 gives msie three
    // items, as the group is not counted, but javascript stops at two items, group included.
    int32_t limit;
    // Written the way Joined does. For "a,b,,c,," java drops the empty pieces at the end when
    // there is no limit, which leaves 4, and keeps them with -1, which gives 6.
    std::string items;
  } cases[] = {
      {"java", u",", u"a,b,,c,,", kSplitNoLimit, "4[a|b||c]"},
      {"java", u",", u"a,b,,c,,", -1, "6[a|b||c||]"},
      {"java", u",", u"a,b,,c,,", 2, "2[a|b,,c,,]"},
      {"python", u",", u"a,b,c", 1, "2[a|b,c]"},
      {"python", u",", u"a,b,c", 0, "3[a|b|c]"},
      {"python", u",", u"a,b,c", -1, "1[a,b,c]"},
      {"python", u",", u"a,b,c", -5, "1[a,b,c]"},
      {"javascript", u",", u"a,b,c", 2, "2[a|b]"},
      {"javascript", u",", u"a,b,c", 0, "0[]"},
      {"perl", u"([0-9])", u"a1b", kSplitNoLimit, "3[a|1|b]"},
      {"perl", u",", u"a,b,,", -5, "4[a|b||]"},
      {"java", u"([0-9])", u"a1b", kSplitNoLimit, "2[a|b]"},
      {"dotnet11", u"(x)?(,)", u"a,b", kSplitNoLimit, "2[a|b]"},
      {"dotnet", u"(x)?(,)", u"a,b", kSplitNoLimit, "3[a|,|b]"},
      {"python", u"x*", u"ab", kSplitNoLimit, "1[ab]"},
      {"java", u",", u"", kSplitNoLimit, "0[]"},
      {"java", u";", u"a,b", kSplitNoLimit, "1[a,b]"},
      // Flavors without a language installed here, by their switches.
      {"quirks", u",", u"a,,b,", kSplitNoLimit, "2[a|b]"},
      {"msie", u"([0-9])", u"a1b2c", 2, "3[a|1|b]"},
      {"javascript", u"([0-9])", u"a1b2c", 2, "2[a|1]"},
      {"ruby", u"(x)?(,)", u"a,b", kSplitNoLimit, "3[a|,|b]"},
      {"delphi", u"(,)(;)?", u"a,b", kSplitNoLimit, "3[a|,|b]"},
      {"delphi", u"(,)(;)?", u"a,;b", kSplitNoLimit, "3[a|;|b]"},
      {"xpath", u",", u"a,b,", kSplitNoLimit, "3[a|b|]"},
      {"postgres", u"x*", u"ab", kSplitNoLimit, "2[a|b]"},
      {"r", u",", u",a,,b,", kSplitNoLimit, "4[|a||b]"},
  };
  for (const auto& c : cases) {
    auto s = Splitter(c.regex, c.flavor);
    ASSERT_TRUE(s->IsValidLimit(c.limit)) << c.flavor << " " << c.limit;
    const TSplitItems r = SplitText(*s, c.text, c.limit);
    EXPECT_EQ(Joined(r.Items), c.items) << c.flavor << " " << Utf16ToUtf8(c.regex) << " over "
                                        << Utf16ToUtf8(c.text) << " limit " << c.limit;
    EXPECT_TRUE(r.Complete);
    EXPECT_EQ(s->Status, pmsNone);
  }
}

TEST(PatternSplitTest, ZeroLengthMatchStopsWithStatus) {
  for (const char* flavor : {"python35", "phpereg", "xpath"}) {
    auto s = Splitter(u"x*", flavor);
    const TSplitItems r = SplitText(*s, u"ab", kSplitNoLimit);
    EXPECT_FALSE(r.Complete) << flavor;
    EXPECT_EQ(s->Status, pmsZeroLengthMatch) << flavor;
    // The first match is the empty one at offset 0, so the run ends before any piece has been
    // handed out.
    EXPECT_TRUE(r.Items.empty()) << flavor;
  }
}

TEST(PatternSplitTest, ValidLimits) {
  const struct {
    const char* flavor;
    int32_t limit;
    bool valid;
  } cases[] = {
      {"dotnet", -5, false}, {"perl", -5, true},      {"python", -5, true},
      {"r", 2, false},       {"r", kSplitNoLimit, true}, {"javascript", 0, true},
      {"java", -1, true},    {"phpereg", -1, true},    {"dotnet", -2147483647 - 1, false},
  };
  for (const auto& c : cases) {
    auto s = Splitter(u",", c.flavor);
    EXPECT_EQ(s->IsValidLimit(c.limit), c.valid) << c.flavor << " " << c.limit;
  }
  // Splitting refuses a bad limit by itself too, with a status of its own, even if the caller
  // never asked IsValidLimit.
  auto s = Splitter(u",", "r");
  const TSplitItems r = SplitText(*s, u"a,b", 2);
  EXPECT_FALSE(r.Complete);
  EXPECT_EQ(s->Status, pmsInvalidSplitLimit);
}

// The most negative limit is counted by its absolute value without overflow,
// and a huge limit allocates nothing in advance.
TEST(PatternSplitTest, ExtremeLimitsAreSafe) {
  auto s = Splitter(u",", "perl");
  s->SplitFlags |= TSplitFlavorFlags{1} << 8;
  s->SplitFlags &= ~(TSplitFlavorFlags{1} << 7);
  // The absolute value, 2147483648, is one more than an int32 can hold. "a,b" needs a single cut,
  // so a limit that large must still give both pieces.
  EXPECT_EQ(Joined(SplitText(*s, u"a,b", -2147483647 - 1).Items), "2[a|b]");
  auto t = Splitter(u",", "java");
  EXPECT_EQ(Joined(SplitText(*t, u"a,b,c", 2147483647).Items), "3[a|b|c]");
}

// A search cut short does not hand out the rest of the range as a piece.
TEST(PatternSplitTest, AbortedSearchReportsStatus) {
  auto s = Splitter(u",", "java");
  // Called before the split starts, so the request has to survive the start of the run.
  s->Abort();
  const TSplitItems r = SplitText(*s, u"a,b,c", kSplitNoLimit);
  EXPECT_FALSE(r.Complete);
  EXPECT_EQ(s->Status, pmsAborted);
  // The unsplit text as a piece would look like a subject without a comma.
  for (const auto& item : r.Items) EXPECT_NE(item, u"a,b,c");
}

// Aborted after the first piece: the rest of the range is not handed out.
TEST(PatternSplitTest, AbortMidwayKeepsTheRestBack) {
  auto s = Splitter(u",", "java");
  TKVEditorDataUnicodeString data(u"a,b,c");
  // Split is called directly here, so the buffer has to be assigned first; the other tests pass it
  // to SplitToStrings.
  s->SplitData = &data;
  std::vector<std::u16string> pieces;
  auto piece = [&](const PosKVEdit& from, int32_t to) {
    pieces.push_back(data.ReadText(from, to));
    // Called from inside the callback for "a", so the run must notice the request before it hands
    // out "b" or the remaining "b,c".
    s->Abort();
  };
  EXPECT_FALSE(s->Split(piece, piece, [] {}, 0, data.Size, kSplitNoLimit, true, true));
  EXPECT_EQ(s->Status, pmsAborted);
  EXPECT_EQ(pieces, std::vector<std::u16string>{u"a"});
}

TEST(PatternSplitTest, CallerChoosesGroupsAndEmpties) {
  // "a,,b" has the pieces "a", "" and "b" with a captured comma at each of the two cuts, five
  // items in all. Without groups three remain, and without empty pieces two.
  auto s = Splitter(u"(,)", "phppreg");
  EXPECT_EQ(Joined(SplitText(*s, u"a,,b", kSplitNoLimit, true, true).Items), "5[a|,||,|b]");
  EXPECT_EQ(Joined(SplitText(*s, u"a,,b", kSplitNoLimit, false, true).Items), "3[a||b]");
  EXPECT_EQ(Joined(SplitText(*s, u"a,,b", kSplitNoLimit, false, false).Items), "2[a|b]");
}

TEST(PatternSplitTest, ReplacerSplitterOwnsItsReplacement) {
  TPatternMatcherReplacerSplitter s(std::make_unique<TPattern>());
  s.Pattern->Start = Ch(u',');
  s.Replacement = std::make_unique<TPatternReplacement>();
  s.Replacement->Add(TReplaceToken::CreateText(u";"));
  TKVEditorDataUnicodeString data(u"a,b");
  // A match must be found first, since the preview and the insertion below both work on the
  // current match.
  ASSERT_TRUE(s.FindInData(&data));
  EXPECT_EQ(s.ReplacementText(), u";");
  TKVEditorDataUnicodeString out;
  PosKVEdit c = out.PosAt(0);
  s.InsertReplacement(&out, c);
  EXPECT_EQ(out.Text, u";");
}

// Every flavor with a language installed here, against what the language
// does: the recorded fixtures.
TEST(PatternSplitTest, AgreesWithRecordedLanguages) {
  const auto rows = test::ReadTsv("tests/pattern/data/split_fixtures.tsv");
  // The floor on rows here, and the one on checks at the end, keep an unread or shortened data
  // file from passing with little or nothing compared.
  ASSERT_GT(rows.size(), 3000u);
  struct Use {
    std::string splitFlavor;
    std::string regexFlavor;  // whose matching switches the pattern takes
    bool withEmptyMatches;    // also checked where a zero-length match occurs
  };
  // One recorded language can be checked under two flavors. Rows with a zero-length match are
  // skipped for a flavor marked false, so such java rows test java8 but not java, and such python
  // rows are not compared at all.
  const std::map<std::string, std::vector<Use>> flavors = {
      {"python", {{"python", "python", false}, {"python35", "python35", false}}},
      {"perl", {{"perl", "perl", true}}},
      {"node", {{"javascript", "chrome", true}}},
      {"java", {{"java8", "java8", true}, {"java", "java", false}}},
  };
  int checked = 0;
  for (const auto& row : rows) {
    // The columns are language, regex, text, limit or "none", "1" for a zero-length match, item
    // count and joined items. The last two are put together below in the form Joined writes.
    ASSERT_EQ(row.size(), 7u);
    const auto it = flavors.find(row[0]);
    ASSERT_NE(it, flavors.end()) << row[0];
    const bool empty = row[4] == "1";
    const int32_t limit = row[3] == "none" ? kSplitNoLimit : std::stoi(row[3]);
    const std::string expected = row[5] + "[" + row[6] + "]";
    for (const auto& [flavor, regexFlavor, withEmptyMatches] : it->second) {
      if (empty && !withEmptyMatches) continue;
      auto s = Splitter(Utf8ToUtf16(row[1]), flavor);
      ApplyRegexFlavorSwitches(*s->Pattern, regexFlavor);
      if (!s->IsValidLimit(limit)) {
        ADD_FAILURE() << flavor << " refuses limit " << limit;
        continue;
      }
      const TSplitItems r = SplitText(*s, Utf8ToUtf16(row[2]), limit);
      EXPECT_EQ(Joined(r.Items), expected) << flavor << " /" << row[1] << "/ over '" << row[2] << "' limit "
                                           << row[3];
      ++checked;
    }
  }
  EXPECT_GT(checked, 2500);
}

}  // namespace
}  // namespace vtq
