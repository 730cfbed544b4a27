/*
 * Tests the parts of a replacement text: parsing of placeholder options, the token list,
 * placeholder values and the decoding of byte texts. A TPatternReplacement is a linked list of
 * tokens that Prepare shortens by merging neighbours and Clone copies while redirecting group
 * pointers to a cloned group list. Tokens point to groups and placeholders they do not own, so the
 * tests create and free those themselves. Placeholders keep their value unchanged and supply
 * case-folded copies for comparison.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "pattern/pattern_group.h"
#include "pattern/replacement.h"
#include "pattern/text_services.h"

namespace vtq {
namespace {

TEST(PlaceholderOptionsTest, SplitAndParse) {
  // One arithmetic step: the operators + - * / are numbered 0 to 3, so "+1*2" becomes {0, 1} and
  // {2, 2}.
  struct Step {
    uint8_t op;
    int32_t value;
  };
  struct Case {
    std::u16string text;
    bool ok;
    std::u16string name;
    int32_t width;
    uint8_t alignment;
    uint8_t caseConversion;
    int32_t optionA;
    std::vector<Step> math;
  };
  // Options follow the name, separated by colons. A number before a letter is a width with an
  // alignment: "12r" gives width 12 and alignment 2. The letter A without a number before it is a
  // separate option whose own number follows, 0 if absent, while -1 means not given. A width
  // without a letter, a step without a number and a value above 2147483647 are refused. An empty
  // option is accepted at the end but not in the middle.
  const Case cases[] = {
      {u"%file%", true, u"%file%", 0, 0, 0, -1, {}},
      {u"%file:U%", true, u"%file%", 0, 0, 1, -1, {}},
      {u"%file:l%", true, u"%file%", 0, 0, 2, -1, {}},
      {u"%file:I:F%", true, u"%file%", 0, 0, 4, -1, {}},
      {u"%n:5Z%", true, u"%n%", 5, 4, 0, -1, {}},
      {u"%n:12r%", true, u"%n%", 12, 2, 0, -1, {}},
      {u"%n:3A%", true, u"%n%", 3, 5, 0, -1, {}},
      {u"%n:3a%", true, u"%n%", 3, 6, 0, -1, {}},
      {u"%n:+1*2%", true, u"%n%", 0, 0, 0, -1, {{0, 1}, {2, 2}}},
      {u"%n:-7/3:U%", true, u"%n%", 0, 0, 1, -1, {{1, 7}, {3, 3}}},
      {u"%n:A%", true, u"%n%", 0, 0, 0, 0, {}},
      {u"%n:a12%", true, u"%n%", 0, 0, 0, 12, {}},
      {u"%n:U:%", true, u"%n%", 0, 0, 1, -1, {}},
      {u"%n:%", true, u"%n%", 0, 0, 0, -1, {}},
      {u"%n:5%", false, u"", 0, 0, 0, -1, {}},
      {u"%n:Q%", false, u"", 0, 0, 0, -1, {}},
      {u"%n:5Q%", false, u"", 0, 0, 0, -1, {}},
      {u"%n:+%", false, u"", 0, 0, 0, -1, {}},
      {u"%n:+2147483648%", false, u"", 0, 0, 0, -1, {}},
      {u"%n:+2147483647%", true, u"%n%", 0, 0, 0, -1, {{0, 2147483647}}},
      {u"%n:UX%", false, u"", 0, 0, 0, -1, {}},
      {u"%n::U%", false, u"", 0, 0, 0, -1, {}},
  };
  for (const Case& c : cases) {
    TPlaceholderOptions o;
    // Starts with a value no case expects, so the failing rows prove that the name is cleared and
    // not just left alone.
    std::u16string name = u"unchanged";
    const std::string label(c.text.begin(), c.text.end());
    EXPECT_EQ(SplitPlaceholderOptions(o, c.text, name), c.ok) << label;
    EXPECT_EQ(name, c.name) << label;
    if (!c.ok) continue;
    EXPECT_EQ(o.Width, c.width) << label;
    EXPECT_EQ(o.Alignment, c.alignment) << label;
    EXPECT_EQ(o.CaseConversion, c.caseConversion) << label;
    EXPECT_EQ(o.OptionA, c.optionA) << label;
    // Fatal, because the loop below indexes both lists by the expected size.
    ASSERT_EQ(o.Math.size(), c.math.size()) << label;
    for (size_t i = 0; i < c.math.size(); ++i) {
      EXPECT_EQ(o.Math[i].Op, c.math[i].op) << label;
      EXPECT_EQ(o.Math[i].Value, c.math[i].value) << label;
    }
  }
}

TEST(PlaceholderOptionsTest, IsEmpty) {
  TPlaceholderOptions o;
  o.Init();
  EXPECT_TRUE(o.IsEmpty());
  o.Width = 5;  // a width without an alignment letter does nothing
  EXPECT_TRUE(o.IsEmpty());
  o.Alignment = 1;
  EXPECT_FALSE(o.IsEmpty());
  // Init also serves as a reset: it must undo the width and alignment set above, or the next
  // checks would prove nothing.
  o.Init();
  // Zero is a real value for this option, so it makes the options non-empty.
  o.OptionA = 0;
  EXPECT_FALSE(o.IsEmpty());
  o.Init();
  o.Math.push_back({});
  EXPECT_FALSE(o.IsEmpty());
}

// Adjacent plain texts join into one token, and a group reference ends a run. Five tokens become
// three: "ab", the group, "cd". Last has to follow the merge, since the final token was absorbed
// into the one before it.
TEST(PatternReplacementTest, PrepareMergesRuns) {
  TPatternGroup g(u"", 1);
  TPatternReplacement r;
  r.Add(TReplaceToken::CreateText(u"a"));
  r.Add(TReplaceToken::CreateText(u"b"));
  r.Add(TReplaceToken::CreateGroupRef(&g));
  r.Add(TReplaceToken::CreateText(u"c"));
  r.Add(TReplaceToken::CreateText(u"d"));
  r.Prepare();
  ASSERT_EQ(r.Count(), 3);
  EXPECT_EQ(r.First->Text, u"ab");
  EXPECT_EQ(r.First->Next->Group, &g);
  EXPECT_EQ(r.Last->Text, u"cd");
  EXPECT_EQ(r.First->Next->Next, r.Last);
  EXPECT_TRUE(g.Referenced);

  TPatternReplacement adapt;
  adapt.Add(TReplaceToken::CreateText(u"a"));
  TReplaceToken* t = TReplaceToken::CreateText(u"b");
  // A text that adapts its case to a group must stay a token of its own, or its neighbours would
  // be adapted as well.
  t->AdaptCase = true;
  t->Group = &g;
  adapt.Add(t);
  adapt.Add(TReplaceToken::CreateText(u"c"));
  adapt.Add(TReplaceToken::CreateBytes("x"));
  adapt.Add(TReplaceToken::CreateBytes("y"));
  adapt.Add(TReplaceToken::CreateText(u""));
  adapt.Prepare();
  // Six tokens become five: "a", "b", "c", the bytes "xy" and the empty text. Text and bytes are
  // not joined with each other, and the empty text is not removed.
  ASSERT_EQ(adapt.Count(), 5);
  EXPECT_EQ(adapt.First->Next->Next->Next->Bytes, "xy");
}

TEST(PatternReplacementTest, IsLiteral) {
  TPatternGroup g(u"", 1);
  TPatternReplacement r;
  r.Add(TReplaceToken::CreateText(u"ab"));
  // The tilde, 0x7E, is the last byte that still counts as literal; 0x7F, added below, is not
  // accepted.
  r.Add(TReplaceToken::CreateBytes("~cd"));
  EXPECT_TRUE(r.IsLiteral());
  EXPECT_EQ(r.LiteralText(), u"ab~cd");
  // This flag alone rules out the literal form, even though the tokens have not changed.
  r.NoZeroLength = true;
  EXPECT_FALSE(r.IsLiteral());
  r.NoZeroLength = false;
  r.Add(TReplaceToken::CreateBytes("\x7F"));
  EXPECT_FALSE(r.IsLiteral());

  TPatternReplacement withGroup;
  withGroup.Add(TReplaceToken::CreateText(u"a"));
  withGroup.Add(TReplaceToken::CreateGroup(&g, 1, false, 0));
  EXPECT_FALSE(withGroup.IsLiteral());
  TPatternReplacement special;
  special.Add(TReplaceToken::CreateSpecial(2, 0, false, 0));
  EXPECT_FALSE(special.IsLiteral());
  TPatternReplacement empty;
  EXPECT_TRUE(empty.IsLiteral());
  EXPECT_EQ(empty.LiteralText(), u"");
}

// Clone receives each group list together with its copy and replaces a pointer into the old list
// by the group at the same place in the new one. Both the pattern's own groups and the shared ones
// are remapped this way.
TEST(PatternReplacementTest, CloneRemapsGroups) {
  auto* src = new TPatternGroup(u"", 0);
  src->Append(new TPatternGroup(u"a", 1));
  TPatternGroup* dst = src->CloneList();
  auto* sharedSrc = new TPatternGroup(u"", 0);
  sharedSrc->Append(new TPatternGroup(u"s", 1));
  TPatternGroup* sharedDst = sharedSrc->CloneList();
  TPatternPlaceholder ph(u"value");

  TPatternReplacement r;
  r.AllowUnsetGroups = false;
  r.NoZeroLength = true;
  r.Add(TReplaceToken::CreateGroup(src->Next, 2, true, 1));
  r.Add(TReplaceToken::CreateGroupRef(sharedSrc->Next));
  r.Add(TReplaceToken::CreatePlaceholder(&ph));
  std::unique_ptr<TPatternReplacement> c(r.Clone(src, dst, sharedSrc, sharedDst));
  EXPECT_FALSE(c->AllowUnsetGroups);
  EXPECT_TRUE(c->NoZeroLength);
  ASSERT_EQ(c->Count(), 3);
  EXPECT_EQ(c->First->Group, dst->Next);
  EXPECT_FALSE(dst->Next->Referenced);  // the clone leaves the flag alone
  EXPECT_EQ(c->First->CaseMode, 2);
  EXPECT_TRUE(c->First->AdaptCase);
  EXPECT_EQ(c->First->CaseFlags, 1);
  EXPECT_EQ(c->First->Next->Group, sharedDst->Next);
  // Placeholders are not cloned: both replacements point to the same object, which must outlive
  // them.
  EXPECT_EQ(c->Last->Placeholder, &ph);
  EXPECT_EQ(c->Last->Kind, rkPlaceholder);
  // The lists are freed while both replacements still exist, so destroying a token must not touch
  // its group.
  src->FreeList();
  dst->FreeList();
  sharedSrc->FreeList();
  sharedDst->FreeList();
}

TEST(PatternPlaceholderTest, FoldedCopyFollowsTheText) {
  TPatternPlaceholder p(u"ABC\u00C9");
  p.Bytes = "abC";
  p.FoldCase();
  EXPECT_TRUE(p.Folded);
  EXPECT_EQ(p.Text, u"ABC\u00C9");  // the value itself is never changed
  EXPECT_EQ(p.FoldedText(), u"abc\u00E9");
  // Bytes are folded to upper case, while the text above is folded to lower case.
  EXPECT_EQ(p.FoldedBytes(), "ABC");
  p.FoldCase();
  EXPECT_EQ(p.FoldedText(), u"abc\u00E9");
  // The folded copy is tied to the text it was made from: a changed value must give a new copy
  // without another call to FoldCase.
  p.Text = u"XY";  // the host updates the value between matches
  EXPECT_EQ(p.FoldedText(), u"xy");
}

TEST(PatternPlaceholderTest, FoldingFromSeveralThreads) {
  TPatternPlaceholder p(u"MiXeD");
  std::vector<std::thread> threads;
  // Sized before the threads start, so each thread writes to its own element and the vector never
  // reallocates.
  std::vector<std::u16string> seen(8);
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&p, &seen, i] {
      p.FoldCase();
      seen[i] = p.FoldedText();
    });
  for (auto& t : threads) t.join();
  for (const auto& s : seen) EXPECT_EQ(s, u"mixed");
  EXPECT_EQ(p.Text, u"MiXeD");
}

TEST(PatternPlaceholderTest, InvalidPlaceholderCarriesTheMessage) {
  TPatternPlaceholderInvalid p(u"%nope%");
  // The value is the placeholder as written, followed by a message in Chinese saying that it is
  // not a valid placeholder.
  EXPECT_EQ(p.Text, u"%nope% 不是有效的占位符");
  EXPECT_TRUE(p.IsInvalid());
  TPatternPlaceholder ok(u"x");
  EXPECT_FALSE(ok.IsInvalid());
  p.Options = std::make_unique<TPlaceholderOptions>();  // owned, freed with the placeholder
}

// Byte texts decode through the system code page, a double-byte one
// included: each case runs in a child process under its own code page.
TEST(PatternReplacementTest, AnsiBytesDecodeThroughTheSystemCodePage) {
  struct Case {
    const char* codePage;
    std::string bytes;
    std::u16string text;
  };
  // In code page 932 the bytes 82 A0 form one character, while B1 stands alone. The second literal
  // is split because a hex escape would otherwise take the following "b" as another digit.
  const Case cases[] = {
      {"932", "\x82\xA0", u"\u3042"},
      {"932", "a\x82\xA0" "b\xB1", u"a\u3042b\uFF71"},
      {"932", "\x82", u"\x82"},  // a lead byte without its trail stands for itself
      {"1252", "\x80\x82\xA0", u"\u20AC\u201A\u00A0"},
  };
  // The code page is read once per process: each child starts afresh.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  // The threadsafe style runs the test program again for each child, so nothing read from the
  // environment by the parent carries over.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const char* saved = std::getenv("VANTORIQUE_ANSI_CODEPAGE");
  // A copy is needed because setenv may invalidate the pointer returned by getenv.
  const std::string restore = saved ? saved : "";
  for (const Case& c : cases) {
    setenv("VANTORIQUE_ANSI_CODEPAGE", c.codePage, 1);
    // The comparison happens in the child, which reports it through its exit code: 7 for equal, 1
    // for different.
    EXPECT_EXIT(std::exit(patsvc::AnsiBytesToText(c.bytes) == c.text ? 7 : 1), ::testing::ExitedWithCode(7), "")
        << c.codePage << " " << c.bytes;
  }
  if (saved)
    setenv("VANTORIQUE_ANSI_CODEPAGE", restore.c_str(), 1);
  else
    unsetenv("VANTORIQUE_ANSI_CODEPAGE");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
}  // namespace vtq
