// The regex writer: the forms it chooses per flavor, its mode requests and
// group numbering, and that every token it says it can write parses in the
// flavor as that token.
#include "convert/regex_generator.h"

#include <gtest/gtest.h>

#include <functional>

#include "buffer/unicode_string_data.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/flavored_parser_test_util.h"
#include "platform/utf.h"

namespace vtq {
namespace {

using testing::FirstFlavor;

std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

struct Writer {
  TKVEditorDataUnicodeString Out;
  TRegexGenerator G;
  explicit Writer(int flavor) {
    G.Flavor = TRegexFlavor(flavor);
    G.Output = &Out;
    G.Clear();
  }
  std::u16string Text() const { return Out.Text; }
};

TEST(RegexGenerator, FrameAndModes) {
  const int lineAlternation = FirstFlavor({}, {{1, 7}, {1, 8}});
  ASSERT_GE(lineAlternation, 0);
  {
    Writer w(lineAlternation);
    w.G.WriteAlternation();
    EXPECT_EQ(w.Text(), u"\n");
    EXPECT_FALSE(w.G.CanWriteAlternation(false));
    EXPECT_EQ(w.G.CanWriteAlternation(true), RegexFlavorHas(lineAlternation, 1, 9));
  }
  const int pcre = RegexFlavorFromID(u"pcre");
  {
    // Multi-line off and no way to ask for it: a modifier group.
    Writer w(pcre);
    w.G.OnOptions = [](TRegexOptionsFlavored& o) { o.MultiLine = false; };
    w.G.WriteCaret();
    EXPECT_EQ(w.Text(), u"(?m:^)");
  }
  {
    // With OnMultiLine and no tree the request is made once.
    Writer w(pcre);
    bool multiLine = false;
    int requests = 0;
    w.G.OnOptions = [&](TRegexOptionsFlavored& o) { o.MultiLine = multiLine; };
    w.G.OnMultiLine = [&](bool v) {
      ++requests;
      multiLine = v;
    };
    w.G.WriteCaret();
    w.G.WriteCaret();
    EXPECT_EQ(w.Text(), u"^^");
    EXPECT_EQ(requests, 1);
  }
  {
    Writer w(pcre);
    w.G.OnOptions = [](TRegexOptionsFlavored& o) { o.MultiLine = true; };
    w.G.WriteDollarSingleLine();
    EXPECT_EQ(w.Text(), u"(?-m:$)");
  }
  {
    Writer w(pcre);
    EXPECT_TRUE(w.G.CanUseGroupName(u"x2"));
    EXPECT_EQ(w.G.CanUseGroupName(u"2x"), RegexFlavorHas(pcre, 6, 51));
    EXPECT_EQ(w.G.CanUseGroupName(u"12"), RegexFlavorHas(pcre, 6, 52));
  }
}

TEST(RegexGenerator, GroupsAndReferences) {
  const int noNonCapturing = FirstFlavor({{6, 0}}, {{6, 31}});
  ASSERT_GE(noNonCapturing, 0);
  {
    Writer w(noNonCapturing);
    w.G.WriteNumberedGroup();
    EXPECT_EQ(w.G.LastGroupNumber, 1);
    w.G.InsertNonCapturingGroup(0);
    EXPECT_EQ(w.G.LastGroupNumber, 2);
    w.G.Clear();
    w.G.WriteNumberedGroup();
    EXPECT_EQ(w.G.LastGroupNumber, 1);
  }
  const int unnumberedNames = FirstFlavor({{6, 36}, {6, 32}}, {});
  if (unnumberedNames >= 0) {
    Writer w(unnumberedNames);
    w.G.WriteNamedGroup(u"n");
    EXPECT_EQ(w.G.LastGroupNumber, 0);
    EXPECT_EQ(w.G.LastGroupName, u"n");
  }
  const int onlyBackslash = FirstFlavor({{6, 3}}, {{6, 4}, {6, 7}, {6, 8}, {6, 9}, {6, 10}, {6, 11}, {6, 12}, {6, 44}, {6, 45}});
  ASSERT_GE(onlyBackslash, 0);
  {
    Writer w(onlyBackslash);
    w.G.WriteNumberedBackreference(12, -1);
    EXPECT_EQ(w.Text(), u"\\12");
    EXPECT_FALSE(w.G.CanWriteNumberedBackreference(12));
    EXPECT_TRUE(w.G.CanWriteNumberedBackreference(9));
  }
  const int braced = FirstFlavor({{6, 11}}, {{6, 7}, {6, 8}, {6, 9}});
  ASSERT_GE(braced, 0);
  {
    Writer w(braced);
    w.Out.AppendString(u"x");
    w.G.WriteNumberedBackreference(3, 0);
    EXPECT_EQ(w.Text(), u"\\g{3}x");
  }
  const int relative = FirstFlavor({{6, 19}}, {{6, 15}, {6, 16}, {6, 17}});
  ASSERT_GE(relative, 0);
  {
    Writer w(relative);
    w.G.WriteRelativeBackreference(-2, -1);
    EXPECT_EQ(w.Text(), u"\\g{-2}");
  }
}

TEST(RegexGenerator, CallsAndRecursion) {
  const int forward = FirstFlavor({{6, 115}}, {});
  ASSERT_GE(forward, 0);
  {
    Writer w(forward);
    w.G.WriteForwardCall(2);
    EXPECT_EQ(w.Text(), u"(?+2)");
  }
  const int relative = FirstFlavor({{6, 110}}, {});
  ASSERT_GE(relative, 0);
  {
    Writer w(relative);
    w.G.WriteRelativeCall(-1);
    EXPECT_EQ(w.Text(), u"(?-1)");
  }
  const int zero = FirstFlavor({{6, 99}, {6, 102}}, {{6, 98}});
  if (zero >= 0) {
    Writer w(zero);
    w.G.WriteRecursion();
    EXPECT_EQ(w.Text(), u"(?0)");
  }
  const int none = FirstFlavor({}, {{6, 104}, {6, 105}, {6, 106}, {6, 107}, {6, 108}});
  ASSERT_GE(none, 0);
  {
    Writer w(none);
    w.G.WriteNumberedCall(1);
    EXPECT_EQ(w.Text(), u"");
  }
  // An atomic named call prefers (?P>name) where that form is atomic.
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    if (!RegexFlavorHas(f, 6, 120) || !RegexFlavorHas(f, 6, 121)) continue;
    bool atomic = false, restores = false, stores = false;
    RegexFlavorCallBehavior(TRegexFlavor(f), 121, atomic, restores, stores);
    if (!atomic) continue;
    Writer w(f);
    w.G.WriteNamedCallWithBehavior(u"n", true, stores, restores);
    EXPECT_EQ(w.Text(), u"(?P>n)") << U8(RegexFlavorID(f));
  }
}

// Every token the writer says the flavor has parses there without error.
TEST(RegexGenerator, WhatItCanWriteParsesInEveryFlavor) {
  struct Case {
    const char* Name;
    std::u16string Before, After;
    std::function<bool(TRegexGenerator&)> Can;
    std::function<void(TRegexGenerator&)> Write;
  };
  const std::vector<Case> cases = {
      {"alternation", u"a", u"b", [](TRegexGenerator& g) { return g.CanWriteAlternation(false); },
       [](TRegexGenerator& g) { g.WriteAlternation(); }},
      {"no match", u"", u"", [](TRegexGenerator& g) { return g.CanWriteNoMatch(); },
       [](TRegexGenerator& g) { g.WriteNoMatch(); }},
      {"atomic group", u"", u"a)", [](TRegexGenerator& g) { return g.CanWriteAtomicGroup(); },
       [](TRegexGenerator& g) { g.WriteAtomicGroup(); }},
      {"lookahead", u"", u"a)", [](TRegexGenerator& g) { return g.CanWriteLookahead(); },
       [](TRegexGenerator& g) { g.WriteLookahead(true); }},
      {"lookbehind", u"", u"a)", [](TRegexGenerator& g) { return g.CanWriteLookbehind(); },
       [](TRegexGenerator& g) { g.WriteLookbehind(false); }},
      {"numbered group", u"", u"", [](TRegexGenerator& g) { return g.CanWriteNumberedGroup(); },
       [](TRegexGenerator& g) {
         g.WriteNumberedGroup();
         g.Output->AppendString(u"a");
         g.WriteGroupClose();
       }},
      {"non-capturing group", u"", u"", [](TRegexGenerator& g) { return g.CanWriteNonCapturingGroup(); },
       [](TRegexGenerator& g) {
         g.WriteNonCapturingGroup();
         g.Output->AppendString(u"a");
         g.WriteGroupClose();
       }},
      {"numbered backreference", u"(a)", u"", [](TRegexGenerator& g) { return g.CanWriteNumberedBackreference(1) && g.CanWriteNumberedGroup() && !RegexFlavorHas(g.Flavor, 6, 1); },
       [](TRegexGenerator& g) { g.WriteNumberedBackreference(1, -1); }},
      {"word boundary", u"a", u"", [](TRegexGenerator& g) { return g.CanWriteWordBoundary(); },
       [](TRegexGenerator& g) { g.WriteWordBoundary(); }},
      {"keep", u"a", u"b", [](TRegexGenerator& g) { return g.CanWriteKeep(); }, [](TRegexGenerator& g) { g.WriteKeep(); }},
      {"digit class", u"", u"", [](TRegexGenerator& g) { return g.CanWriteDigitClass(true, false); },
       [](TRegexGenerator& g) { g.WriteDigitClass(true); }},
      {"recursion", u"a", u"?", [](TRegexGenerator& g) { return g.CanWriteRecursion(); },
       [](TRegexGenerator& g) { g.WriteRecursion(); }},
      {"optional", u"a", u"", [](TRegexGenerator&) { return true; }, [](TRegexGenerator& g) { g.WriteOptional(); }},
  };
  TRegexParserFlavored parser(false);
  std::vector<std::string> failures;
  int checked = 0, rejected = 0;
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    for (const Case& k : cases) {
      Writer w(f);
      if (!k.Can(w.G)) {
        // A token the flavor lacks, written anyway, is mostly an error there.
        k.Write(w.G);
        rejected += testing::ParseFlavored(parser, f, k.Before + w.Text() + k.After, false).Tree->FirstError() != nullptr;
        continue;
      }
      ++checked;
      w.Out.AppendString(k.Before);
      k.Write(w.G);
      w.Out.AppendString(k.After);
      const testing::FlavoredParse p = testing::ParseFlavored(parser, f, w.Text(), false);
      if (const TRegexTreeToken* e = p.Tree->FirstError())
        failures.push_back(U8(RegexFlavorID(f)) + " " + k.Name + ": " + U8(w.Text()) + " -> " +
                           U8(e->ErrorMessage(*p.Tree)));
    }
  }
  for (const std::string& s : failures) ADD_FAILURE() << s;
  EXPECT_GT(checked, 1000);
  EXPECT_GT(rejected, 100);  // the check can fail
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

TEST(RegexGenerator, QuantifiersAndComments) {
  const int pcre = RegexFlavorFromID(u"pcre");
  {
    Writer w(pcre);
    w.G.WriteQuantifier(0, -1, 1);
    EXPECT_EQ(w.Text(), u"*?");
  }
  const int restricted = FirstFlavor({{3, 14}, {3, 19}, {3, 1}}, {});
  if (restricted >= 0) {
    Writer w(restricted);
    w.G.WriteQuantifier(1, -1, 4);
    EXPECT_EQ(w.Text(), u"+");
  }
  const int bre = FirstFlavor({}, {{3, 3}});
  ASSERT_GE(bre, 0);
  {
    Writer w(bre);
    w.G.WriteQuantifier(2, 5, 3);
    EXPECT_EQ(w.Text(), u"\\{2,5\\}+");
  }
  const int interval = FirstFlavor({{3, 4}}, {});
  ASSERT_GE(interval, 0);
  {
    Writer w(interval);
    w.G.WriteQuantifier(3, 3, 1);
    EXPECT_EQ(w.Text(), u"{3}");
  }
  {
    Writer w(pcre);
    w.G.OnOptions = [](TRegexOptionsFlavored& o) { o.FreeSpacing = false; };
    w.G.WriteComment(u"a) b");
    EXPECT_EQ(w.Text(), u"(?#a] b)");
  }
  {
    Writer w(pcre);
    w.G.OnOptions = [](TRegexOptionsFlavored& o) { o.FreeSpacing = true; };
    w.G.WriteComment(u"x");
    EXPECT_EQ(w.Text(), u"# x\r\n");
  }
}

TEST(RegexGenerator, ModeModifiers) {
  const int pcre = RegexFlavorFromID(u"pcre");
  TRegexOptionsFlavored from, to;
  from.MultiLine = to.MultiLine = false;
  to.CaseInsensitive = true;
  {
    Writer w(pcre);
    w.Out.AppendString(u"(?s)a");
    w.G.ApplyModeModifiers(from, to, true, false);
    EXPECT_EQ(w.Text(), u"(?is)a");
  }
  {
    // A leading group that turns an option off keeps it off, unless the
    // change turns it on.
    Writer w(pcre);
    w.Out.AppendString(u"(?-s)a");
    TRegexOptionsFlavored dotFrom = from, dotTo = from;
    dotTo.DotAll = true;
    w.G.ApplyModeModifiers(dotFrom, dotTo, true, false);
    EXPECT_EQ(w.Text(), u"(?s)a");
  }
  {
    Writer w(pcre);
    w.Out.AppendString(u"(?^i)a");
    w.G.ApplyModeModifiers(from, to, true, false);
    EXPECT_EQ(w.Text(), u"(?^i)a");
  }
  const int tOff = FirstFlavor({{6, 176}, {6, 175}}, {});
  if (tOff >= 0) {
    Writer w(tOff);
    TRegexOptionsFlavored a = from, b = from;
    a.FreeSpacing = true;
    w.G.ApplyModeModifiers(a, b, false, false);
    EXPECT_EQ(w.Text(), u"(?t)");
  }
  const int noStart = FirstFlavor({{6, 161}}, {{6, 158}});
  const int noModifiers = FirstFlavor({}, {{6, 158}});
  ASSERT_GE(noModifiers, 0);
  {
    Writer w(noModifiers);
    EXPECT_FALSE(w.G.CanApplyModeModifiers(from, to, true, false));
  }
  if (noStart >= 0) {
    Writer w(noStart);
    EXPECT_FALSE(w.G.CanApplyModeModifiers(from, to, true, false));
  }
  // What CanApplyModeModifiers accepts parses in the flavor.
  TRegexParserFlavored parser(false);
  int checked = 0;
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    for (const bool asGroup : {false, true}) {
      Writer w(f);
      if (!w.G.CanApplyModeModifiers(from, to, true, asGroup)) continue;
      w.G.ApplyModeModifiers(from, to, true, asGroup);
      w.Out.AppendString(asGroup ? u"a)" : u"a");
      const testing::FlavoredParse p = testing::ParseFlavored(parser, f, w.Text(), false);
      const TRegexTreeToken* e = p.Tree->FirstError();
      EXPECT_FALSE(e) << U8(RegexFlavorID(f)) << " " << U8(w.Text()) << ": " << (e ? U8(e->ErrorMessage(*p.Tree)) : "");
      ++checked;
    }
  }
  EXPECT_GT(checked, 50);
}

}  // namespace
}  // namespace vtq
