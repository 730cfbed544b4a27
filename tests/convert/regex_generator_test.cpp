// The regex writer: the forms it chooses per flavor, its mode requests and
// group numbering, and that every token it says it can write parses in the
// flavor as that token.
#include "convert/regex_generator.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

#include "buffer/unicode_string_data.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/flavored_compile_test_util.h"
#include "flavors/flavored_parser_test_util.h"
#include "platform/utf.h"
#include "convert/regex_writer_test_util.h"

namespace vtq {
namespace {

using testing::FirstFlavor;

using testing::U8;
using testing::Writer;

// Tests the regex writer at three depths: fixed cases compare its text with a literal, the token
// and modifier sweeps parse that text in each flavor that can take it, and the character and set
// sweeps compile it and match single characters or whole strings. FirstFlavor picks a flavor by
// kind and index pairs, those it must have and those it must lack, and a case that may find none
// is skipped when the result is negative. The generator learns the options in force through
// OnOptions and asks for changes through OnMultiLine and OnDotAll, so tests that set such
// callbacks play the caller's part.
TEST(RegexGenerator, FrameAndModes) {
  const int lineAlternation = FirstFlavor({}, {{1, 7}, {1, 8}});
  ASSERT_GE(lineAlternation, 0);
  {
    Writer w(lineAlternation);
    w.G.WriteAlternation();
    EXPECT_EQ(w.Text(), u"\n");
    // WriteAlternation writes the line feed without asking. CanWriteAlternation turns it down
    // unless its argument allows it and the flavor has aspect 1, 9.
    EXPECT_FALSE(w.G.CanWriteAlternation(false));
    EXPECT_EQ(w.G.CanWriteAlternation(true), RegexFlavorHas(lineAlternation, 1, 9));
  }
  const int pcre = RegexFlavorFromID(u"pcre");
  {
    // Multi-line off and no way to ask for it: a modifier group.
    Writer w(pcre);
    // The callback overwrites the option each time the generator asks. With no OnMultiLine set,
    // the writer can't switch the mode for the whole regex and wraps the one token instead.
    w.G.OnOptions = [](TRegexOptionsFlavored& o) { o.MultiLine = false; };
    w.G.WriteCaret();
    EXPECT_EQ(w.Text(), u"(?m:^)");
  }
  {
    // With OnMultiLine and no tree the request is made once.
    Writer w(pcre);
    bool multiLine = false;
    int requests = 0;
    // The two callbacks share multiLine: the first caret has it switched on, and the second then
    // reads it as on and asks for nothing. Without that link the writer would not see its own
    // request fulfilled.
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
    // The reverse case: the dollar must not match at line ends, so multi-line is turned off around
    // it.
    w.G.OnOptions = [](TRegexOptionsFlavored& o) { o.MultiLine = true; };
    w.G.WriteDollarSingleLine();
    EXPECT_EQ(w.Text(), u"(?-m:$)");
  }
  {
    Writer w(pcre);
    EXPECT_TRUE(w.G.CanUseGroupName(u"x2"));
    // Names that start with a digit and names made of digits are separate capabilities, so both
    // answers are compared with the flavor table and not with a fixed value.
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
    // This flavor has no non-capturing group, so a capturing one is inserted and the count rises
    // to 2. Code that numbers its references must reread LastGroupNumber after such a call. Clear
    // starts the count again.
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
    // A named group here takes no number, so the counter stays at 0 while the name is still
    // recorded.
    EXPECT_EQ(w.G.LastGroupNumber, 0);
    EXPECT_EQ(w.G.LastGroupName, u"n");
  }
  const int onlyBackslash = FirstFlavor({{6, 3}}, {{6, 4}, {6, 7}, {6, 8}, {6, 9}, {6, 10}, {6, 11}, {6, 12}, {6, 44}, {6, 45}});
  ASSERT_GE(onlyBackslash, 0);
  {
    Writer w(onlyBackslash);
    // The write method does not check its number: \12 is written although
    // CanWriteNumberedBackreference refuses 12 for this flavor and accepts 9. The caller has to
    // ask first.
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
    // The last argument is the position in the output: 0 puts the reference before the x already
    // there, while -1 in the other calls appends.
    w.G.WriteNumberedBackreference(3, 0);
    EXPECT_EQ(w.Text(), u"\\g{3}x");
  }
  const int relative = FirstFlavor({{6, 19}}, {{6, 15}, {6, 16}, {6, 17}});
  ASSERT_GE(relative, 0);
  {
    Writer w(relative);
    // A relative reference keeps its minus sign inside the braces.
    w.G.WriteRelativeBackreference(-2, -1);
    EXPECT_EQ(w.Text(), u"\\g{-2}");
  }
}

TEST(RegexGenerator, CallsAndRecursion) {
  const int forward = FirstFlavor({{6, 115}}, {});
  ASSERT_GE(forward, 0);
  {
    Writer w(forward);
    // The count gets an explicit plus sign, which sets a forward call apart from a call of group
    // 2.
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
    // The flavor lacks the form at index 98, so the whole regex is called as group 0.
    w.G.WriteRecursion();
    EXPECT_EQ(w.Text(), u"(?0)");
  }
  const int none = FirstFlavor({}, {{6, 104}, {6, 105}, {6, 106}, {6, 107}, {6, 108}});
  ASSERT_GE(none, 0);
  {
    Writer w(none);
    // With no call form at all the output stays empty and no error is raised, so the result alone
    // does not tell a caller that the call was dropped.
    w.G.WriteNumberedCall(1);
    EXPECT_EQ(w.Text(), u"");
  }
  // An atomic named call prefers (?P>name) where that form is atomic.
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    if (!RegexFlavorHas(f, 6, 120) || !RegexFlavorHas(f, 6, 121)) continue;
    bool atomic = false, restores = false, stores = false;
    // Takes the flavor's own behaviour for form 121 and asks for just that below, so the form is
    // an exact fit. Note the order: restores comes before stores here, but after it in
    // WriteNamedCallWithBehavior.
    RegexFlavorCallBehavior(TRegexFlavor(f), 121, atomic, restores, stores);
    if (!atomic) continue;
    Writer w(f);
    w.G.WriteNamedCallWithBehavior(u"n", true, stores, restores);
    EXPECT_EQ(w.Text(), u"(?P>n)") << U8(RegexFlavorID(f));
  }
}

// Every token the writer says the flavor has parses there without error.
TEST(RegexGenerator, WhatItCanWriteParsesInEveryFlavor) {
  // Before and After complete the token to a whole regex. A token that opens a group has "a)"
  // after it, for instance, and a backreference has "(a)" before it. Can decides whether the
  // flavor takes part in the check.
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
         // The group cases write their own content and closing, as Before and After are empty for
         // them.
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
        // Here the writer started on an empty output, so the context is joined on afterwards. The
        // comparison adds 1 for each regex with an error.
        rejected += testing::ParseFlavored(parser, f, k.Before + w.Text() + k.After, false).Tree->FirstError() != nullptr;
        continue;
      }
      ++checked;
      // The context goes in first, so the token is written at the end of an output that already
      // holds it, as in real use.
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
  // Guards against a sweep that passes because the Can functions refused nearly everything.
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
    // The arguments are minimum, maximum and kind. A maximum of -1 means no limit, so 0 and -1
    // give the star, and kind 1 adds the lazy mark.
    w.G.WriteQuantifier(0, -1, 1);
    EXPECT_EQ(w.Text(), u"*?");
  }
  const int restricted = FirstFlavor({{3, 14}, {3, 19}, {3, 1}}, {});
  if (restricted >= 0) {
    Writer w(restricted);
    // In this flavor kind 4 adds no mark to the plus.
    w.G.WriteQuantifier(1, -1, 4);
    EXPECT_EQ(w.Text(), u"+");
  }
  const int bre = FirstFlavor({}, {{3, 3}});
  ASSERT_GE(bre, 0);
  {
    Writer w(bre);
    // The braces need backslashes in this flavor, but the mark for kind 3 is a plain plus after
    // them.
    w.G.WriteQuantifier(2, 5, 3);
    EXPECT_EQ(w.Text(), u"\\{2,5\\}+");
  }
  const int interval = FirstFlavor({{3, 4}}, {});
  ASSERT_GE(interval, 0);
  {
    Writer w(interval);
    // The lazy mark is dropped: with minimum and maximum equal there is no choice of length for it
    // to influence.
    w.G.WriteQuantifier(3, 3, 1);
    EXPECT_EQ(w.Text(), u"{3}");
  }
  {
    Writer w(pcre);
    w.G.OnOptions = [](TRegexOptionsFlavored& o) { o.FreeSpacing = false; };
    // A comment group ends at the first closing parenthesis, so one inside the text is turned into
    // a bracket; otherwise " b)" would become part of the regex.
    w.G.WriteComment(u"a) b");
    EXPECT_EQ(w.Text(), u"(?#a] b)");
  }
  {
    Writer w(pcre);
    w.G.OnOptions = [](TRegexOptionsFlavored& o) { o.FreeSpacing = true; };
    // A free-spacing comment runs to the end of the line. The line break has to be written with
    // it, or whatever follows would be commented out.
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
    // ApplyModeModifiers writes the difference between the two option sets, here case
    // insensitivity. It joins the letter to the leading (?s) instead of adding a second group.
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
    // The leading group already turns case insensitivity on, so nothing changes.
    w.G.ApplyModeModifiers(from, to, true, false);
    EXPECT_EQ(w.Text(), u"(?^i)a");
  }
  const int tOff = FirstFlavor({{6, 176}, {6, 175}}, {});
  if (tOff >= 0) {
    Writer w(tOff);
    TRegexOptionsFlavored a = from, b = from;
    // Free-spacing goes from on to off, and this flavor has a letter of its own for that, so no
    // minus sign is written.
    a.FreeSpacing = true;
    w.G.ApplyModeModifiers(a, b, false, false);
    EXPECT_EQ(w.Text(), u"(?t)");
  }
  // Both flavors lack aspect 6, 158. The change is refused whether or not the flavor has 6, 161.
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
      // In the group form the modifier stays open around what follows, so the test has to supply
      // the closing parenthesis.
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

namespace vtq {
namespace {

TEST(RegexGenerator, CharactersAndEscapes) {
  const int pcre = RegexFlavorFromID(u"pcre");
  {
    Writer w(pcre);
    // A no-break space would look like a plain one in the regex, so it is escaped, while the plain
    // space goes out as it is.
    w.G.WriteChar(u'\u00a0', false);
    w.G.WriteChar(u' ', false);
    EXPECT_EQ(w.Text(), u"\\xA0 ");
  }
  const int rawClass = FirstFlavor({{4, 4}, {2, 29}}, {});
  if (rawClass >= 0) {
    Writer w(rawClass);
    w.G.WriteChar(u'\t', true);
    EXPECT_EQ(w.Text(), u"\t");
    // Options are read at the time of writing, so changing the callback between two calls changes
    // the form: the tab already written stays raw and the next one becomes an escape.
    w.G.OnOptions = [](TRegexOptionsFlavored& o) { o.StringSyntax = true; };
    w.G.WriteControlChar(u'\t', true, true);
    EXPECT_EQ(w.Text(), u"\t\\t");
  }
  const int x2 = FirstFlavor({{2, 48}}, {});
  ASSERT_GE(x2, 0);
  {
    Writer w(x2);
    EXPECT_TRUE(w.G.WriteCodePointEscape(u'\u00e9', false, true));
    EXPECT_EQ(w.Text(), u"\\xE9");
    // The short escape sets GuardedChars in flavors with one of the aspects 2, 49 to 2, 51 and
    // leaves it null in others.
    EXPECT_EQ(w.G.GuardedChars != nullptr,
              RegexFlavorHas(x2, 2, 49) || RegexFlavorHas(x2, 2, 50) || RegexFlavorHas(x2, 2, 51));
  }
  const int braced = FirstFlavor({{2, 52}}, {{2, 48}, {2, 49}, {2, 53}, {2, 54}, {2, 55}});
  if (braced >= 0) {
    Writer w(braced);
    // 4E2D does not fit into two hex digits, and the braced form is the one this flavor has for
    // it.
    EXPECT_TRUE(w.G.WriteCodePointEscape(u'\u4e2d', false, true));
    EXPECT_EQ(w.Text(), u"\\x{4E2D}");
  }
  const int noHex = FirstFlavor({}, {{2, 48}, {2, 49}, {2, 52}, {2, 53}, {2, 54}, {2, 55}, {2, 56}});
  if (noHex >= 0) {
    Writer w(noHex);
    // False means that no escape was written, yet the character itself is in the output. A caller
    // that wrote it again on false would double it.
    EXPECT_FALSE(w.G.WriteCodePointEscape(u'\u4e2d', false, true));
    EXPECT_EQ(w.Text(), u"\u4e2d");
  }
  {
    Writer w(x2);
    // Both ends are written as escapes, and since the negated range stands outside a class it
    // brings its own brackets.
    w.G.WriteCodePointRange(0, 127, false, true);
    EXPECT_EQ(w.Text(), u"[^\\x00-\\x7F]");
  }
}

TEST(RegexGenerator, OctalEscapes) {
  const int fourDigits = FirstFlavor({{2, 78}}, {{2, 71}});
  const int threeDigits = FirstFlavor({{2, 87}}, {{2, 71}, {2, 78}, {6, 6}});
  if (fourDigits >= 0) {
    Writer w(fourDigits);
    // The form is a zero and three octal digits: 65 is 101 in octal and gives \0101.
    w.G.WriteOctalEscape(5, false, true);
    w.G.WriteOctalEscape(65, false, false);
    EXPECT_EQ(w.Text(), u"\\0005\\0101");
    // 600 is 1130 in octal, one digit too many for this form, so the character U+0258 is written
    // as it is.
    w.G.WriteOctalEscape(600, false, false);
    EXPECT_EQ(w.Text(), u"\\0005\\0101\u0258");
  }
  if (threeDigits >= 0) {
    Writer w(threeDigits);
    w.G.WriteOctalEscape(5, false, true);
    EXPECT_EQ(w.Text(), u"\\005");
    // Without the leading zero, \101 also looks like a reference to a group, so the second check
    // runs in flavors without aspect 6, 5.
    if (!RegexFlavorHas(threeDigits, 6, 5)) {
      w.G.WriteOctalEscape(65, false, false);
      EXPECT_EQ(w.Text(), u"\\005\\101");
    }
  }
  const int guarded = FirstFlavor({{6, 5}}, {{6, 6}});
  ASSERT_GE(guarded, 0);
  {
    Writer w(guarded);
    // The answer depends on what was written before: the same form for the same character is
    // refused once a numbered group exists, because backslash and digits could then refer to a
    // group. Ask right before writing, not ahead of time.
    EXPECT_TRUE(w.G.CanWriteOctalForm(81, 65));
    w.G.WriteNumberedGroup();
    EXPECT_FALSE(w.G.CanWriteOctalForm(81, 65));
  }
}

TEST(RegexGenerator, AnyCharacter) {
  const int any = FirstFlavor({{7, 27}}, {});
  ASSERT_GE(any, 0);
  {
    Writer w(any);
    bool dotAll = false;
    // The callbacks share dotAll, so a request made through OnDotAll shows in the options at once.
    // With false as argument the writer uses \p{Any}, with true it uses the dot.
    w.G.OnOptions = [&](TRegexOptionsFlavored& o) { o.DotAll = dotAll; };
    w.G.OnDotAll = [&](bool v) { dotAll = v; };
    w.G.WriteAnyChar(false);
    w.G.WriteAnyChar(true);
    EXPECT_EQ(w.Text(), u"\\p{Any}.");
  }
  const int nothing = FirstFlavor({{4, 0}}, {{7, 27}, {6, 161}, {4, 22}});
  if (nothing >= 0) {
    Writer w(nothing);
    // Dot-all is off and there is no OnDotAll to turn it on, nor a property for any character.
    // What remains is a class with a range, and the test checks its shape, not its exact ends.
    w.G.OnOptions = [](TRegexOptionsFlavored& o) { o.DotAll = false; };
    w.G.WriteAnyChar(true);
    EXPECT_EQ(w.Text().front(), u'[');
    EXPECT_NE(w.Text().find(u'-'), std::u16string::npos);
  }
}

// Every character written by WriteChar matches exactly itself in every
// flavor (compiled with the flavor's compiler).
TEST(RegexGenerator, WrittenCharactersMatchThemselves) {
  std::u16string chars;
  for (char16_t c = 1; c < 0x300; ++c) chars += c;
  chars += u"\u0085\u00a0\u2028\u2029\u3000\u4e2d\uFEFF\uE000";
  TRegexCompilerFlavored compiler(false);
  std::vector<std::string> failures;
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    auto written = [&](const std::u16string& s) {
      TKVEditorDataUnicodeString out;
      TRegexGenerator g;
      g.Flavor = TRegexFlavor(f);
      // The generator writes into a buffer it does not own; both live until the text has been
      // copied out.
      g.Output = &out;
      g.OnOptions = [](TRegexOptionsFlavored& o) { o.MultiLine = false; };
      for (char16_t c : s) g.WriteChar(c, false);
      return out.Text;
    };
    auto matches = [&](const std::u16string& s) {
      // One match must cover the whole string, so a character written as something wider, narrower
      // or as an operator breaks the span.
      const testing::FlavoredMatch m = testing::MatchFlavored(compiler, f, written(s), s, testing::PlainOptions());
      return m.Found() && m.Spans[0] == std::make_pair(int32_t(0), int32_t(s.size()));
    };
    std::u16string subject;
    for (char16_t c : chars)
      if (!(c == u'\n' && RegexFlavorHas(f, 1, 9))) subject += c;  // a line feed separates alternatives
    // One compile for the whole string is the quick way. Single characters are tried only after it
    // fails, to name the first bad one.
    if (matches(subject)) continue;
    // The question mark stays if each character matches alone, which means that the trouble lies
    // in how neighbours combine.
    std::string culprit = "?";
    for (char16_t c : subject) {
      if (matches(std::u16string(1, c))) continue;
      char buf[16];
      snprintf(buf, sizeof buf, "U+%04X", unsigned(c));
      culprit = std::string(buf) + " as " + U8(written(std::u16string(1, c)));
      break;
    }
    failures.push_back(U8(RegexFlavorID(f)) + ": " + culprit);
  }
  for (const std::string& s : failures) ADD_FAILURE() << s;
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

TEST(RegexGenerator, ClassesFromCharacters) {
  // This flavor gives special characters their literal meaning by their place in the class, as the
  // next two results show.
  const int placed = FirstFlavor({{4, 120}, {4, 122}, {4, 2}}, {{4, 130}, {4, 131}});
  ASSERT_GE(placed, 0);
  // A range goes from its lower end to its higher one; equal ends are one character.
  for (auto [a, b, expected] : {std::tuple{u'a', u'z', u"a-z"}, {u'z', u'a', u"a-z"}, {u'q', u'q', u"q"}}) {
    Writer w(placed);
    w.G.WriteCharRange(a, b);
    EXPECT_EQ(w.Text(), expected);
  }
  {
    Writer w(placed);
    w.G.WriteCharsOrClass(u"a-]^", false, 0);
    // The closing bracket goes first, the caret anywhere but first, and the hyphen last, whatever
    // their order in the text.
    EXPECT_EQ(w.Text(), u"[]a^-]");
  }
  {
    Writer w(placed);
    w.G.WriteCharsOrClass(u"^a", false, 0);
    EXPECT_EQ(w.Text(), u"[a^]");
  }
  const int pcre = RegexFlavorFromID(u"pcre");
  {
    Writer w(pcre);
    w.G.WriteCharsOrClass(u"aa", false, 0);
    // A repeated character is written once.
    EXPECT_EQ(w.Text(), u"[a]");
  }
  {
    Writer w(pcre);
    // Case-sensitive matching is in force, so a class that has to ignore case, as the last
    // argument 1 asks, must list both cases.
    w.G.OnOptions = [](TRegexOptionsFlavored& o) { o.CaseInsensitive = false; };
    w.G.WriteCharsOrClass(u"a", true, 1);
    EXPECT_EQ(w.Text(), u"[^aA]");
  }
  const int posix = FirstFlavor({{4, 5}, {4, 37}}, {{4, 132}, {4, 135}});
  if (posix >= 0) {
    Writer w(posix);
    w.G.WriteCharsOrClass(u"[:", false, 0);
    // Written in the given order, "[:" would look like the start of a POSIX item, so the two
    // change places.
    EXPECT_EQ(w.Text(), u"[:[]");
  }
}

TEST(RegexGenerator, ClassesFromSets) {
  const int asciiDigits = FirstFlavor({{4, 8}, {4, 12}}, {{4, 10}, {4, 13}, {4, 14}});
  ASSERT_GE(asciiDigits, 0);
  {
    Writer w(asciiDigits);
    // The digits become \d because this flavor's \d is taken to be the ASCII digits; a wider \d
    // would match more than the set.
    w.G.WriteCharSet(TPatternChar::CreateRange(u'0', u'9'), false, 0, false, false);
    EXPECT_EQ(w.Text(), u"\\d");
  }
  {
    Writer w(asciiDigits);
    // The last argument says that a class is already open, so the pieces come without brackets.
    w.G.WriteCharSet(TPatternChar::CreateChars(u"0123456789_"), false, 0, false, true);
    EXPECT_EQ(w.Text(), u"\\d_");
  }
  {
    Writer w(asciiDigits);
    // The run a to d becomes a range, and f, separated by the missing e, stays single.
    w.G.WriteCharSet(TPatternChar::CreateChars(u"abcdf"), false, 0, false, false);
    EXPECT_EQ(w.Text(), u"[a-df]");
  }
}

// Member strings with "]", "^", "\" and "-", written in three ways, match
// exactly their characters in every flavor with classes.
TEST(RegexGenerator, ClassMembersMatchExactly) {
  // These are plain characters, not class syntax: "a-z" means a, hyphen and z, so the x and b of
  // the probe must not match it.
  const std::u16string members[] = {u"a]^\\-", u"^a", u"-a", u"]", u"\\^", u"^-", u"a-z", u"]-^\\", u"x\\", u"-"};
  const std::u16string probe = u"a]^\\-zx bA";
  TRegexCompilerFlavored compiler(false);
  std::vector<std::string> failures;
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    if (!RegexFlavorHas(f, 4, 0)) continue;
    for (const std::u16string& m : members) {
      for (int way = 0; way < 3; ++way) {
        Writer w(f);
        TRegexGenerator& g = w.G;
        const TKVEditorDataUnicodeString& out = w.Out;
        g.OnOptions = [](TRegexOptionsFlavored& o) { o.MultiLine = false; };
        bool caret = false, backslash = false, hyphen = false;
        if (way == 0) {
          g.WriteCharsOrClass(m, false, 0);
        } else if (way == 1) {
          // This call opens the class itself. The three flags link it to WriteCharClassEnd, which
          // needs them to finish the class, so both calls must get the same variables.
          g.WriteCharClassCharsAt(false, m, caret, backslash, hyphen, 0);
          g.WriteCharClassEnd(caret, backslash, hyphen);
        } else {
          // The third way has no flags to carry anything over to the close, so WriteCharClassChars
          // must deal with each special character on the spot.
          g.WriteCharClassStart(false);
          g.WriteCharClassChars(m, 0);
          g.WriteCharClassClose();
        }
        TRegexOptionsFlavored o = testing::PlainOptions();
        std::unique_ptr<TPattern> p = testing::CompileFlavored(compiler, f, out.Text, o);
        if (!p) {
          failures.push_back(U8(RegexFlavorID(f)) + " way " + std::to_string(way) + " " + U8(out.Text) + ": " +
                             U8(compiler.ErrorMessage()));
          continue;
        }
        TPatternMatcher matcher(std::move(p));
        bool wrong = false;
        std::string detail;
        for (char16_t c : probe) {
          const bool member = m.find(c) != std::u16string::npos ||
                              (m == u"a-z" && c >= u'a' && c <= u'z' && false);
          TKVEditorDataUnicodeString subject{std::u16string(1, c)};
          const bool found = matcher.FindInData(&subject);
          matcher.Clear();
          if (found != member) {
            wrong = true;
            detail += U8(std::u16string(1, c)) + (found ? "+" : "-");
          }
        }
        if (wrong)
          failures.push_back(U8(RegexFlavorID(f)) + " way " + std::to_string(way) + " " + U8(m) + " as " +
                             U8(out.Text) + ": " + detail);
      }
    }
  }
  for (size_t i = 0; i < failures.size() && i < 40; ++i) ADD_FAILURE() << failures[i];
  EXPECT_TRUE(failures.empty()) << failures.size() << " failures";
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// Random sets written by WriteCharSet, compiled in each flavor with classes,
// match exactly their members over a sample of the BMP.
TEST(RegexGenerator, WrittenSetsMatchTheirMembers) {
  std::u16string sample;
  for (char16_t c = 1; c < 0x180; ++c) sample += c;
  // The letters are outside the range above, and the fullwidth digit FF10 shows up a \d that takes
  // more than ASCII digits.
  sample += u"\u0391\u03b1\u0430\u4e00\u4e2d\uFF10";
  uint32_t seed = 12345;
  // Repeatable numbers from 0 to n - 1. Each call moves the shared seed on, so adding or
  // reordering calls changes the sets that follow.
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  std::vector<std::unique_ptr<TPatternChar>> sets;
  for (int k = 0; k < 6; ++k) {
    // Each set starts with the four characters that have a special meaning in a class.
    TPatternChar* s = TPatternChar::CreateChars(u"]^\\-");
    for (int r = 0; r < 4; ++r) {
      // The start lies between 0x20 and 0x7F and the range is one to six characters long, so it
      // ends at 0x84 at the latest, well inside the sample.
      const char16_t a = char16_t(0x20 + next(0x60));
      s->IncludeRange(a, char16_t(a + next(6)));
    }
    s->Include(char16_t(0x01 + next(0x1F)));
    s->Include(char16_t(0x100 + next(0x80)));
    s->Include(u'\u4e2d');
    if (k % 2) s->Include(u'a');
    sets.emplace_back(s);
  }
  TRegexCompilerFlavored compiler(false);
  std::vector<std::string> failures;
  // Every third flavor (a different third in each run of the set loop)
  // keeps the run short; all flavors with classes take part.
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    if (!RegexFlavorHas(f, 4, 0)) continue;
    // A flavor gets two sets three apart, for example 1 and 4. One index is odd and the other
    // even, so both values of the k % 2 argument below are tried in each flavor.
    for (size_t k = size_t(f % 3); k < sets.size(); k += 3) {
      for (const bool inClass : {false, true}) {
        Writer w(f);
        TRegexGenerator& g = w.G;
        const TKVEditorDataUnicodeString& out = w.Out;
        g.OnOptions = [](TRegexOptionsFlavored& o) { o.MultiLine = false; };
        // These stay false, as WriteCharSet takes no flags and leaves nothing over for
        // WriteCharClassEnd to add.
        bool caret = false, backslash = false, hyphen = false;
        if (inClass) g.WriteCharClassStart(false);
        // The writer gets a clone, and the original stays in sets for the comparison below and for
        // other flavors.
        g.WriteCharSet(sets[k]->Clone(), false, 0, k % 2 == 0, inClass);
        if (inClass) g.WriteCharClassEnd(caret, backslash, hyphen);
        std::unique_ptr<TPattern> p = testing::CompileFlavored(compiler, f, out.Text, testing::PlainOptions());
        if (!p) {
          failures.push_back(U8(RegexFlavorID(f)) + " " + U8(out.Text) + ": " + U8(compiler.ErrorMessage()));
          continue;
        }
        TPatternMatcher matcher(std::move(p));
        std::string detail;
        for (char16_t c : sample) {
          // In such a flavor a line feed separates alternatives, so it cannot be checked as a
          // member.
          if (c == u'\n' && RegexFlavorHas(f, 1, 9)) continue;
          TKVEditorDataUnicodeString subject{std::u16string(1, c)};
          const bool found = matcher.FindInData(&subject);
          matcher.Clear();
          // Checks both directions: a member that is missed and a stranger that matches are each
          // recorded.
          if (found != sets[k]->Contains(c)) {
            char buf[16];
            snprintf(buf, sizeof buf, "%04X%c ", unsigned(c), found ? '+' : '-');
            detail += buf;
          }
        }
        if (!detail.empty()) failures.push_back(U8(RegexFlavorID(f)) + " " + U8(out.Text) + ": " + detail);
      }
    }
  }
  for (size_t i = 0; i < failures.size() && i < 30; ++i) ADD_FAILURE() << failures[i];
  EXPECT_TRUE(failures.empty()) << failures.size() << " failures";
}

}  // namespace
}  // namespace vtq
