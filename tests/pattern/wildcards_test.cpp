/*
 * Tests how a wildcard such as "a?c" becomes a chain of pattern tokens, and how a list of
 * wildcards is matched as one pattern. ParseInto drives a parser over one text, and Tokens renders
 * the chain as short strings, so that a table can state a whole parse in one row. ListMatcher
 * scans several masks into one pattern and hands it to a matcher whose callback tells which mask
 * matched. The parser's fields have to be set before Scan, and in a list EndMask follows the scan
 * of each mask.
 */
#include "pattern/wildcards.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "buffer/unicode_string_data.h"
#include "pattern/messages.h"
#include "platform/utf.h"

namespace vtq {
namespace {

constexpr int32_t kMaxInt = 2147483647;

// Parses one wildcard the way a driver does: start anchor for a scope,
// scan, then the unterminated-class check is left to the caller.
void ParseInto(TWildcardParser& p, TKVEditorDataUnicodeString& data) {
  p.Subject = &data;
  if (!p.Pattern) p.Pattern = std::make_unique<TPattern>();
  if (p.Options->Scope != 0) p.AddStartAnchor();
  p.AtMaskStart = true;
  p.TokenEnd = data.PosAt(0);
  p.Scan(&data, 0, data.Size);
}

// The tokens of a parsed chain, one short description each.
std::vector<std::string> Tokens(const TPattern& pattern) {
  std::vector<std::string> out;
  for (const TPatternToken* t = pattern.Start; t != nullptr; t = t->OwnedNext()) {
    std::string d;
    switch (t->Kind) {
      case tkChar:
        d = std::string(t->Negated ? "!" : "") + "'" + Utf16ToUtf8(std::u16string(1, t->Ch)) + "'";
        break;
      case tkText:
        d = "\"" + Utf16ToUtf8(t->Text) + "\"";
        break;
      case tkAnyChar:
        d = "any";
        break;
      case tkCharClass: {
        d = t->Negated ? "![" : "[";
        // The loop runs in code order and stops at 127, so members come out sorted whatever their
        // order in the wildcard: "[a-]" gives "[-a]" because '-' is 45 and 'a' is 97. Characters
        // from 128 up would not show.
        for (int c = 0; c < 128; ++c) {
          if (!t->CharSet->Contains(static_cast<char16_t>(c))) continue;
          d += c == 0 ? std::string("\\0") : std::string(1, char(c));
        }
        d += "]";
        break;
      }
      case tkCategory:
        d = "cat";
        break;
      case tkSubjectEdge:
        d = t->Backward ? "^" : "$";
        break;
      case tkPlaceholder:
        d = "ph";
        break;
      default:
        d = "kind" + std::to_string(t->Kind);
    }
    // A count of exactly one is left out, and the lazy mark with it: "aa" shows as 'a'{2,2}? but a
    // single 'a' shows without a mark even if it is lazy.
    if (t->MinCount != 1 || t->MaxCount != 1)
      d += "{" + std::to_string(t->MinCount) + "," + (t->MaxCount == kMaxInt ? "inf" : std::to_string(t->MaxCount)) +
           (t->Lazy ? "}?" : "}");
    out.push_back(d);
  }
  return out;
}

std::vector<std::string> TokensOf(const std::u16string& wildcard, TWildcardOptions options = {},
                                  bool placeholders = false) {
  TWildcardParser p(placeholders, false);
  *p.Options = options;
  TKVEditorDataUnicodeString data(wildcard);
  ParseInto(p, data);
  EXPECT_FALSE(p.InBracket);
  return p.Pattern ? Tokens(*p.Pattern) : std::vector<std::string>{};
}

using V = std::vector<std::string>;

TEST(WildcardsTest, TokensBuilt) {
  TWildcardOptions lazyAnywhere;  // Scope 0: "?" and "*" are lazy
  TWildcardOptions caseless;
  caseless.Caseless = 1;
  TWildcardOptions spaces;
  spaces.SpaceMode = 1;
  const struct {
    std::u16string wildcard;
    TWildcardOptions options;
    V tokens;
  } cases[] = {
      {u"a?c", lazyAnywhere, V{"'a'", "any{0,1}?", "'c'"}},
      {u"??", lazyAnywhere, V{"any{0,2}?"}},
      {u"**", lazyAnywhere, V{"any{0,inf}?"}},
      {u"*?", lazyAnywhere, V{"any{0,inf}?"}},
      {u"aa", lazyAnywhere, V{"'a'{2,2}?"}},
      {u"[]a]", lazyAnywhere, V{"[]a]"}},
      {u"[!]]", lazyAnywhere, V{"!']'"}},
      {u"[^x]", lazyAnywhere, V{"!'x'"}},
      {u"[a-]", lazyAnywhere, V{"[-a]"}},
      {u"[-a]", lazyAnywhere, V{"[-a]"}},
      {u"[a]", lazyAnywhere, V{"'a'"}},
      {u"[a-c]x", lazyAnywhere, V{"[abc]", "'x'"}},
      {u"[a-cx-z]", lazyAnywhere, V{"[abcxyz]"}},
      {u"[a-c]", caseless, V{"[ABCabc]"}},
      {u"%name%", lazyAnywhere, V{"'%'", "'n'", "'a'", "'m'", "'e'", "'%'"}},
      {std::u16string(u"a\0b", 3), lazyAnywhere, V{"'a'", "[\\0]", "'b'"}},
      {u"a  b", lazyAnywhere, V{"'a'", "\"  \"", "'b'"}},
      {u"a b", lazyAnywhere, V{"'a'", "' '", "'b'"}},
      {u"  a  b", spaces, V{"'a'", "[\t\n\x0b\x0c\r ]{2,inf}", "'b'"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TokensOf(c.wildcard, c.options), c.tokens) << Utf16ToUtf8(c.wildcard);
  }
  // '%name%' stays literal also when placeholders are read but none is known.
  EXPECT_EQ(TokensOf(u"%name%", lazyAnywhere, true).size(), 6u);
}

// Parses the same "*" under varied options. Scope 0 gives a lazy star, scope 1 a greedy one unless
// LazyStars is set. For scopes 2 to 4 the rows differ in WildcardChars: scope 3, for instance, is
// lazy with 2 and greedy with 1.
TEST(WildcardsTest, Laziness) {
  const struct {
    uint8_t scope, chars;
    bool lazyStars, lazy;
  } cases[] = {
      {0, 0, false, true}, {1, 0, false, false}, {1, 0, true, true},  {2, 0, false, true}, {2, 1, false, false},
      {3, 2, false, true}, {3, 1, false, false}, {4, 2, false, true}, {4, 3, false, false},
  };
  for (const auto& c : cases) {
    TWildcardOptions o;
    o.Scope = c.scope;
    o.WildcardChars = c.chars;
    o.LazyStars = c.lazyStars;
    TWildcardParser p(false, false);
    *p.Options = o;
    TKVEditorDataUnicodeString data(u"*");
    ParseInto(p, data);
    ASSERT_NE(p.LastToken, nullptr);
    EXPECT_EQ(p.LastToken->Lazy, c.lazy) << int(c.scope) << " " << int(c.chars);
    EXPECT_EQ(p.LastToken->MaxCount, kMaxInt);
  }
}

// In x[z-a] the units x, [, z, - and a have indexes 0 to 4; at two bytes each the 'a' starts at 4
// * 2 = 8 and ends at 10.
TEST(WildcardsTest, ReversedRangeRaisesAtItsLastCharacter) {
  TWildcardParser p(false, false);
  TKVEditorDataUnicodeString data(u"x[z-a]");
  try {
    ParseInto(p, data);
    FAIL() << "no error";
  } catch (const EWildcardParser& e) {
    EXPECT_EQ(e.Message(), u"反转的字符类范围不受支持。第一次与最低的 ASCII/Unicode 索引指定的字符。");
    EXPECT_EQ(e.ErrorPos, 8);  // the 'a', in bytes of UTF-16
    EXPECT_EQ(e.ErrorEnd, 10);
  }
  EXPECT_EQ(p.Matcher->Subject, nullptr) << "the grammar keeps no subject after an error";
  // Reset drops the half-built pattern, which makes ParseInto create a new one for the next text.
  p.Reset();
  EXPECT_EQ(p.Pattern, nullptr);
  // The parser is usable again.
  TKVEditorDataUnicodeString again(u"[a-z]");
  ParseInto(p, again);
  EXPECT_EQ(Tokens(*p.Pattern), V{"[abcdefghijklmnopqrstuvwxyz]"});
}

// A missing ']' raises nothing during the scan; InBracket staying true is the sign a driver has to
// check afterwards.
TEST(WildcardsTest, UnterminatedClassLeavesTheScanInBrackets) {
  TWildcardParser p(false, false);
  TKVEditorDataUnicodeString data(u"a[bc");
  ParseInto(p, data);
  EXPECT_TRUE(p.InBracket);
}

// A parser that knows one placeholder.
class KnowsName : public TWildcardParser {
 public:
  using TWildcardParser::TWildcardParser;
  TPatternPlaceholder Name{u"value"};
  // Text arrives with both percent signs. Null leaves the characters literal, as %other% shows;
  // otherwise the result points into this parser and lives as long as it does.
  TPatternPlaceholder* FindPlaceholder(const std::u16string& Text) override {
    return Text == u"%name%" ? &Name : nullptr;
  }
};

TEST(WildcardsTest, KnownPlaceholderBecomesOneToken) {
  KnowsName p(true, false);
  TKVEditorDataUnicodeString data(u"a%name%b%other%");
  ParseInto(p, data);
  EXPECT_EQ(Tokens(*p.Pattern), (V{"'a'", "ph", "'b'", "'%'", "'o'", "'t'", "'h'", "'e'", "'r'", "'%'"}));
}

// A list of wildcards as one pattern, each with its own mask data.
struct MaskTag : TPatternActionData {
  explicit MaskTag(int n) : Number(n) {}
  int Number;
};

// Members are destroyed in reverse order, so M goes before the Tags its tokens point to. The
// callback is bound to this object's address, so the object must stay where it was built.
struct ListMatcher {
  TWildcardParserMulti Parser{false, true};
  std::vector<std::unique_ptr<MaskTag>> Tags;
  std::unique_ptr<TPatternMatcher> M;
  int Seen = 0;

  TPatternTokenVerdict OnMask(TPatternMatcherState* State) {
    Seen = static_cast<MaskTag*>(State->Token->Data)->Number;
    return ptvDefault;
  }

  ListMatcher(std::vector<std::u16string> masks, uint8_t scope) {
    Parser.Options->Scope = scope;
    Parser.Pattern = std::make_unique<TPattern>();
    if (scope != 0) Parser.AddStartAnchor();
    Parser.MaskEvent = TPatternTokenEvent::Bind<&ListMatcher::OnMask>(this);
    for (size_t i = 0; i < masks.size(); ++i) {
      // Numbers start at 1 so that 0 can mean no match. The tag sits behind a unique_ptr, so its
      // address holds when the vector grows.
      Tags.push_back(std::make_unique<MaskTag>(static_cast<int>(i) + 1));
      Parser.MaskData = Tags.back().get();
      TKVEditorDataUnicodeString data(masks[i]);
      Parser.Subject = &data;
      Parser.AtMaskStart = true;
      Parser.TokenEnd = data.PosAt(0);
      Parser.Scan(&data, 0, data.Size);
      Parser.EndMask();
    }
    M = std::make_unique<TPatternMatcher>(Parser.TakePattern());
  }

  // The mask that matched the whole text (0 for none).
  int Match(const std::u16string& text) {
    // Seen is cleared first because the matcher is reused, and it counts only when the search
    // succeeds.
    Seen = 0;
    TKVEditorDataUnicodeString data(text);
    return M->FindInData(&data) ? Seen : 0;
  }
};

// Scope 1 ties a mask to the whole name: "x7" fails [0-9]* because the digit is not first, and
// "abbc" fails a?c because '?' takes at most one character.
TEST(WildcardsTest, ListsMatchWholeNamesByMask) {
  ListMatcher list({u"*.txt", u"a?c", u"[0-9]*"}, 1);
  const struct {
    std::u16string text;
    int mask;
  } cases[] = {
      {u"notes.txt", 1}, {u".txt", 1}, {u"ac", 2},   {u"abc", 2}, {u"abbc", 0},
      {u"7up", 3},       {u"x7", 0},   {u"a.txt", 1}, {u"txt", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(list.Match(c.text), c.mask) << Utf16ToUtf8(c.text);
}

// The empty and the blank mask add no alternative, yet they use up numbers 2 and 3, so "b" reports
// 4.
TEST(WildcardsTest, EmptyWildcardInAListChangesNothing) {
  ListMatcher list({u"a", u"", u"  ", u"b"}, 1);
  EXPECT_EQ(list.Match(u"a"), 1);
  EXPECT_EQ(list.Match(u"b"), 4);
  EXPECT_EQ(list.Match(u""), 0);
}

TEST(WildcardsTest, ListWithoutScope) {
  ListMatcher list({u"*", u"x"}, 0);
  // Scope 0 adds no anchor, so Start is the star itself. The single-wildcard table has a minimum
  // of 0 for "**"; in a list the lone star gets 1 and is greedy, which is why empty text finds
  // nothing.
  ASSERT_NE(list.M->Pattern->Start, nullptr);
  EXPECT_EQ(list.M->Pattern->Start->MinCount, 1) << "a lone star must match at least one character";
  EXPECT_FALSE(list.M->Pattern->Start->Lazy);
  EXPECT_EQ(list.Match(u""), 0);
  EXPECT_EQ(list.Match(u"q"), 1);
}

TEST(WildcardsTest, TrailingSpacesDroppedInLists) {
  TWildcardParserMulti p(false, true);
  p.Options->TrimSpaces = true;
  p.Pattern = std::make_unique<TPattern>();
  TKVEditorDataUnicodeString data(u"  ab  ");
  p.Subject = &data;
  p.AtMaskStart = true;
  p.TokenEnd = data.PosAt(0);
  p.Scan(&data, 0, data.Size);
  p.EndMask();
  // TakePattern joins the leading characters into one text.
  EXPECT_EQ(Tokens(*p.TakePattern()), (V{"\"ab\""}));
}

}  // namespace
}  // namespace vtq
