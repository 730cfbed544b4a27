// The regex writer's named classes: the forms it picks for POSIX classes,
// categories, scripts, blocks and graphemes, and that what it says it can
// write compiles in every flavor and matches exactly the intended characters.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "convert/regex_writer_test_util.h"
#include "flavors/flavor_capability_names.h"
#include "flavors/flavored_compile_test_util.h"
#include "flavors/flavored_parser_test_util.h"
#include "regex/unicode_property_names.h"
#include "text/unicode.h"

namespace vtq {
namespace {

using testing::FirstFlavor;
using testing::U8;
using testing::Writer;

// Checks the writer's named classes in two ways: fixed cases compare the written text with a
// literal, and sweeps over the flavors compile what was written and match it character by
// character. A turns a named aspect into the pair that FirstFlavor takes, whose first list holds
// what a flavor must have and whose second what it must lack. The sweeps ask a Can method on a
// probe writer, write on a fresh one through AtPlace or directly, and gather strings, most of them
// from Disagreements, which Report turns into test failures.
std::pair<int, int> A(TRegexAspect a) { return {a.Kind, a.Index}; }

// Pins the form numbers used throughout: 37 is the bracket form, 55 the \p form and 67 the \p{Is
// form. The first argument is a preference, and FindPosixClassForm returns the form that the
// flavor and the place allow.
TEST(RegexGeneratorSets, PosixClassForms) {
  // With the two property forms excluded, a request for 55 has just the bracket form to fall back
  // on.
  const int bracketOnly = FirstFlavor({A(faPosixBracket)}, {A(faPosixProperty), A(faPosixIs)});
  ASSERT_GE(bracketOnly, 0);
  {
    Writer w(bracketOnly);
    EXPECT_EQ(w.G.FindPosixClassForm(55, u"alpha", false, false, false, true, true), 37);
    w.G.WritePosixClass(55, u"alpha", false, false, false, true, true);
    // A bracket item has its meaning inside a class, so outside one the writer adds the outer
    // brackets itself.
    EXPECT_EQ(w.Text(), u"[[:alpha:]]");
  }
  const int both = FirstFlavor({A(faPosixBracket), A(faPosixProperty)}, {A(faClassBackslashLiteral)});
  ASSERT_GE(both, 0);
  {
    // A negated bracket item cannot stand inside a class after its start.
    Writer w(both);
    EXPECT_TRUE(w.G.CanWritePosixClass(u"alpha", true, true, false));
    // The flags after the name are negated, inside a class, and at the class start. A bracket item
    // is negated by a caret at the head of the class, which is out of reach after the start, so
    // the preferred 37 gives way to 55 and its capital P.
    EXPECT_EQ(w.G.FindPosixClassForm(37, u"alpha", true, true, false, false, false), 55);
    w.G.WritePosixClass(37, u"alpha", true, true, false, false, false);
    EXPECT_EQ(w.Text(), u"\\P{Alpha}");
  }
  {
    Writer w(both);
    // WritePosixClassForm writes exactly the form it is given and does no choosing. The three
    // calls append to one output, and the last shows the negated bracket item at a class start as
    // a bare caret before the item, without outer brackets.
    w.G.WritePosixClassForm(67, u"xdigit", false, true, false);
    w.G.WritePosixClassForm(55, u"d", true, false, false);
    w.G.WritePosixClassForm(37, u"digit", true, true, true);
    EXPECT_EQ(w.Text(), u"\\p{IsXDigit}\\P{D}^[:digit:]");
  }
  // Where a backslash is a literal inside a class, a \p item cannot stand there, so a preference
  // for 55 must end in 37 whatever the name.
  const int bracketsOnlyInClass = FirstFlavor({A(faClassBackslashLiteral), A(faPosixBracket)}, {});
  if (bracketsOnlyInClass >= 0) {
    Writer w(bracketsOnlyInClass);
    for (const char16_t* name : {u"alpha", u"word", u"ascii", u"d"})
      EXPECT_EQ(w.G.FindPosixClassForm(55, name, false, true, false, true, true), 37) << U8(name);
  }
  const int bracketNegatedInClass = FirstFlavor({A(faPosixBracket)}, {A(faPosixProperty), A(faPosixIs)});
  {
    Writer w(bracketNegatedInClass);
    // Without a property form there is nothing to fall back on after the class start. At the start
    // the caret can still do the negation.
    EXPECT_FALSE(w.G.CanWritePosixClass(u"alpha", true, true, false));
    EXPECT_TRUE(w.G.CanWritePosixClass(u"alpha", true, true, true));
  }
}

TEST(RegexGeneratorSets, CategoryForms) {
  const int ampersand = FirstFlavor({A(faCategoryLAmpersand)}, {});
  ASSERT_GE(ampersand, 0);
  {
    Writer w(ampersand);
    w.G.WriteUnicodeCategories(UnicodeGroupCasedLetter, false, false, false);
    // The set has a single name in this flavor, yet WriteUnicodeCategories keeps the class
    // brackets when it stands outside a class.
    EXPECT_EQ(w.Text(), u"[\\p{L&}]");
  }
  const int plain = FirstFlavor({A(faCategoryOneLetter), A(faCategoryTwoLetters)}, {A(faPiPfSwapped)});
  ASSERT_GE(plain, 0);
  {
    Writer w(plain);
    w.G.WriteUnicodeCategories(UnicodeGroupAssigned, false, false, false);
    // Whole groups shrink to one letter, but C cannot: \p{C} would take in the unassigned Cn, so
    // its four other members are listed singly.
    EXPECT_EQ(w.Text(), u"[\\p{L}\\p{M}\\p{Z}\\p{N}\\p{P}\\p{S}\\p{Cc}\\p{Cf}\\p{Co}\\p{Cs}]");
  }
  {
    // Negated inside a class after its start: the complement is written.
    Writer w(plain);
    // The mask holds every category but Lu and is to be negated. A caret is not possible here, so
    // the mask is inverted instead, which leaves Lu alone, written as a positive item.
    w.G.WriteUnicodeCategories(UnicodeGroupAll & ~UnicodeCategoryBit(ugcLu), true, true, false);
    EXPECT_EQ(w.Text(), u"\\p{Lu}");
  }
  const int swapped = FirstFlavor({A(faPiPfSwapped)}, {});
  if (swapped >= 0) {
    Writer w(swapped);
    // Such a flavor reads each of the two names as the other, so the writer must cross them to
    // keep the meaning.
    w.G.WriteUnicodeCategory(UnicodeCategoryBit(ugcPi), false, false, false);
    EXPECT_EQ(w.Text(), u"\\p{Pf}");
  } else {
    GTEST_LOG_(INFO) << "no flavor swaps Pi and Pf";
  }
  const int noAssigned = FirstFlavor({A(faCategoryTwoLetters)}, {A(faPropertyAssigned), A(faPropertyIsAssigned)});
  ASSERT_GE(noAssigned, 0);
  {
    Writer w(noAssigned);
    // Not assigned is the same as Cn, which spares the flavor a property of its own for assigned
    // characters.
    w.G.WriteUnicodeCategory(UnicodeGroupAssigned, true, false, false);
    EXPECT_EQ(w.Text(), u"\\p{Cn}");
  }
  {
    Writer w(noAssigned);
    w.G.WriteUnicodeCategory(UnicodeGroupMark, true, true, true);
    w.G.WriteUnicodeCategory(UnicodeGroupAll, false, false, false);
    // WriteUnicodeCategory has one property to give. Lu together with Nd has no name of its own
    // and comes out as \p{Cn}, so a mixed mask has to go through WriteUnicodeCategories.
    w.G.WriteUnicodeCategory(UnicodeCategoryBit(ugcLu) | UnicodeCategoryBit(ugcNd), false, false, false);
    EXPECT_EQ(w.Text(), u"\\P{M}\\p{Any}\\p{Cn}");
  }
  const int noPiPf = FirstFlavor({A(faNoPiPf), A(faCategoryOneLetter), A(faCategoryTwoLetters)}, {});
  if (noPiPf >= 0) {
    Writer w(noPiPf);
    // The whole punctuation group can still be written, as \p{P} needs neither of the two missing
    // names.
    EXPECT_FALSE(w.G.CanWriteUnicodeCategories(UnicodeCategoryBit(ugcPi)));
    EXPECT_TRUE(w.G.CanWriteUnicodeCategories(UnicodeGroupPunctuation));
  }
}

TEST(RegexGeneratorSets, ScriptBlockAndGraphemeForms) {
  const int isBlock = FirstFlavor({A(faIsBlock)}, {A(faBlock), A(faInBlock)});
  ASSERT_GE(isBlock, 0);
  {
    Writer w(isBlock);
    // The lookup takes the name with its In prefix and the writer puts Is in its place for this
    // flavor. A result of 0 means that no block was found.
    const uint8_t block = UnicodeBlockByName(u"InCJKUnifiedIdeographs");
    ASSERT_NE(block, 0);
    w.G.WriteUnicodeBlock(block, true);
    EXPECT_EQ(w.Text(), u"\\P{IsCJKUnifiedIdeographs}");
  }
  const int boundedLookbehind =
      FirstFlavor({A(faCategoryOneLetter), A(faCategoryTwoLetters)}, {A(faGrapheme), A(faLookbehindUnbounded)});
  ASSERT_GE(boundedLookbehind, 0);
  {
    Writer w(boundedLookbehind);
    // The first argument asks for a form fit for a lookbehind. As this flavor's lookbehinds are
    // bounded, the marks after the base character get a counted repetition, recognised here by its
    // digit 8, in place of a star.
    w.G.WriteUnicodeGrapheme(true, false);
    const std::u16string text = w.Text();
    EXPECT_EQ(text.substr(0, 10), u"\\P{M}\\p{M}");
    EXPECT_NE(text.find(u"8"), std::u16string::npos) << U8(text);
    EXPECT_EQ(text.find(u"*"), std::u16string::npos) << U8(text);
  }
  const int grapheme = FirstFlavor({A(faGrapheme)}, {});
  ASSERT_GE(grapheme, 0);
  {
    Writer w(grapheme);
    w.G.WriteUnicodeGrapheme(false, true);
    EXPECT_EQ(w.Text(), u"\\X");
  }
  const int none = FirstFlavor({}, {A(faGrapheme), A(faCategoryOneLetter)});
  if (none >= 0) {
    Writer w(none);
    // With neither the token nor one-letter categories the call writes nothing and reports
    // nothing, so a caller has to ask CanWriteUnicodeGrapheme first.
    w.G.WriteUnicodeGrapheme(false, true);
    EXPECT_EQ(w.Text(), u"");
    EXPECT_FALSE(w.G.CanWriteUnicodeGrapheme(false));
  }
}

// Compiles Regex in the flavor and compares, character by character over
// Sample, whether it matches with Expected. Empty when all agree.
std::string Disagreements(TRegexCompilerFlavored& Compiler, int Flavor, const std::u16string& Regex,
                          const std::u16string& Sample, const std::function<bool(char16_t)>& Expected) {
  std::unique_ptr<TPattern> p = testing::CompileFlavored(Compiler, Flavor, Regex, testing::PlainOptions());
  // A regex that does not compile counts as a disagreement, with the compiler's message as its
  // detail.
  if (!p) return U8(RegexFlavorID(Flavor)) + " " + U8(Regex) + ": " + U8(Compiler.ErrorMessage());
  TPatternMatcher matcher(std::move(p));
  std::string detail;
  int wrong = 0;
  for (char16_t c : Sample) {
    if (c == u'\n' || c == u'\r') continue;  // line breaks depend on the flavor's modes
    TKVEditorDataUnicodeString subject{std::u16string(1, c)};
    const bool found = matcher.FindInData(&subject);
    // The matcher was given the address of a subject that lives for this pass of the loop, so it
    // is cleared before the subject goes.
    matcher.Clear();
    // The count goes up on a disagreement alone and covers each one, while the detail stops after
    // twelve. A plus marks a character that matched but should not have, a minus one that was
    // missed, as in "0041- ".
    if (found != Expected(c) && ++wrong <= 12) {
      char buf[16];
      snprintf(buf, sizeof buf, "%04X%c ", unsigned(c), found ? '+' : '-');
      detail += buf;
    }
  }
  if (detail.empty()) return {};
  return U8(RegexFlavorID(Flavor)) + " " + U8(Regex) + ": " + std::to_string(wrong) + " wrong, " + detail;
}

// Where a named class stands: alone, first in a class, or after a member.
enum TPlace : uint8_t { plAlone, plClassStart, plAfterMember };

// Writes an item at the place: inside a class of its own after "x" when
// plAfterMember, so "x" is a member too.
std::u16string AtPlace(int Flavor, TPlace Place, const std::function<void(TRegexGenerator&, bool, bool)>& Write) {
  // A negated alpha after a member gives, for example, [x\P{Alpha}]. The class itself is not
  // negated, so its result is the union of x and the item.
  Writer w(Flavor);
  if (Place != plAlone) w.G.WriteCharClassStart(false);
  // The x goes straight to the output, behind the generator's back. That is why the callback is
  // told separately whether the item is at the class start.
  if (Place == plAfterMember) w.Out.AppendString(u"x");
  Write(w.G, Place != plAlone, Place == plClassStart);
  if (Place != plAlone) w.G.WriteCharClassClose();
  return w.Text();
}

void Report(const std::vector<std::string>& Failures) {
  // Thirty messages are printed at most; the expectation below still gives the full number.
  for (size_t i = 0; i < Failures.size() && i < 30; ++i) ADD_FAILURE() << Failures[i];
  EXPECT_TRUE(Failures.empty()) << Failures.size() << " failures";
}

// Every POSIX class the writer says it can write compiles in the flavor and
// matches the class's ASCII members, at each place and negated.
TEST(RegexGeneratorSets, PosixClassesMatchTheirAsciiMembers) {
  struct Class {
    const char16_t* Name;
    std::function<bool(char16_t)> Member;
  };
  auto alpha = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
  auto word = [=](char16_t c) { return alpha(c) || digit(c) || c == u'_'; };
  const Class classes[] = {
      {u"alpha", alpha},
      {u"digit", digit},
      {u"alnum", [=](char16_t c) { return alpha(c) || digit(c); }},
      {u"xdigit", [=](char16_t c) { return digit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }},
      {u"lower", [](char16_t c) { return c >= u'a' && c <= u'z'; }},
      {u"word", word},
      {u"ascii", [](char16_t c) { return c < 0x80; }},
      {u"d", digit},
      {u"w", word},
  };
  std::u16string sample;
  // NUL is left out, and Disagreements skips the two line breaks. Since the sample ends at 0x7F, a
  // negated ascii class must match nothing in it.
  for (char16_t c = 1; c < 0x80; ++c) sample += c;
  TRegexCompilerFlavored compiler(false);
  std::vector<std::string> failures;
  int checked = 0;
  // Each flavor takes every third class (a different third per flavor).
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    // Nine classes in steps of three give each flavor three of them: flavor 4 starts at 1 and
    // takes digit, lower and d.
    for (size_t i = size_t(f % 3); i < std::size(classes); i += 3) {
      const Class& k = classes[i];
      for (const TPlace place : {plAlone, plClassStart, plAfterMember}) {
        if (place != plAlone && !RegexFlavorHas(f, faClass)) continue;
        for (const bool negated : {false, true}) {
          // Both preferences are tried even where the flavor has one form, which also runs the
          // fallback between them.
          for (const uint8_t variant : {37, 55}) {
            Writer probe(f);
            if (!probe.G.CanWritePosixClass(k.Name, negated, place != plAlone, place == plClassStart)) continue;
            ++checked;
            const std::u16string regex = AtPlace(f, place, [&](TRegexGenerator& g, bool inClass, bool start) {
              g.WritePosixClass(variant, k.Name, negated, inClass, start, variant == 55, false);
            });
            // The ASCII members; a negated item also takes everything else.
            auto expected = [&](char16_t c) {
              // After a member, x matches whatever the item says. For [x\P{Alpha}], x comes in as
              // a literal although it is a letter, 5 through the item, and b not at all.
              return (place == plAfterMember && c == u'x') || (k.Member(c) != negated);
            };
            std::string d = Disagreements(compiler, f, regex, sample, expected);
            if (!d.empty()) failures.push_back(d);
          }
        }
      }
    }
  }
  // The loops skip what the writer declines, so without a floor a writer that declined everything
  // would pass.
  EXPECT_GT(checked, 500);
  Report(failures);
}

// Category sets, written as a class of properties or as one property, match
// exactly the characters of their categories over a sample of the BMP.
TEST(RegexGeneratorSets, CategoriesMatchTheirCharacters) {
  // The order matters: the first eight masks can be written as one property, and the index test m
  // < 8 below relies on that. A new named mask goes before the random ones, and the 8 has to
  // follow.
  std::vector<TUnicodeCategorySet> masks = {UnicodeGroupCasedLetter, UnicodeGroupAssigned, UnicodeGroupAll,
                                            UnicodeGroupMark, UnicodeGroupPunctuation, UnicodeGroupLetter,
                                            UnicodeCategoryBit(ugcPi), UnicodeCategoryBit(ugcPf)};
  uint32_t seed = 4711;
  for (int i = 0; i < 6; ++i) {
    // The seed is fixed and unsigned arithmetic wraps, so each run gets the same six masks.
    seed = seed * 1103515245u + 12345u;
    masks.push_back((seed >> 2) & UnicodeGroupAll);
  }
  std::u16string sample;
  // A lone surrogate unit is not a character, so the range is left out.
  for (char32_t c = 1; c < 0x10000; c += 509)
    if (c < 0xD800 || c > 0xDFFF) sample += char16_t(c);
  // Hand-picked characters cover categories the stride may miss: both quote kinds, a titlecase
  // letter, the three kinds of mark and unassigned code points.
  sample += u"aZ5_ .\u00E9\u00AB\u00BB\u2018\u2019\u01C5\u0301\u0903\u20DD\u0378\uFFFF";
  const TUnicodeCategoryTable& categories = UnicodeCategoryTable();
  TRegexCompilerFlavored compiler(false);
  std::vector<std::string> failures;
  int checked = 0;
  // Each flavor takes every fifth mask (a different fifth per flavor).
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    for (size_t m = size_t(f % 5); m < masks.size(); m += 5) {
      const TUnicodeCategorySet mask = masks[m];
      Writer probe(f);
      if (!probe.G.CanWriteUnicodeCategories(mask)) continue;
      // Every flavor takes a class of properties; the single property
      // form only for the masks it has a name for.
      const bool single = m < 8 && (mask != UnicodeGroupAll || probe.G.CanWritePropertyAny());
      // One place and one negation per flavor and mask, in turn.
      {
        // Flavor 7 with mask 2 gives place 0, alone, and no negation; with mask 7 it gives place
        // 2, after a member, negated.
        const TPlace place = RegexFlavorHas(f, faClass) ? TPlace((f + m) % 3) : plAlone;
        {
          const bool negated = (f / 3 + m) % 2 == 1;
          for (const bool one : {false, true}) {
            if (one && !single) continue;
            // A list of properties standing alone needs class brackets of its own.
            if (!one && place == plAlone && !RegexFlavorHas(f, faClass)) continue;
            ++checked;
            const std::u16string regex = AtPlace(f, place, [&](TRegexGenerator& g, bool inClass, bool start) {
              if (one)
                g.WriteUnicodeCategory(mask, negated, inClass, start);
              else
                g.WriteUnicodeCategories(mask, negated, inClass, start);
            });
            auto expected = [&](char16_t c) {
              const bool member = (mask & UnicodeCategoryBit(categories[c])) != 0;
              return (place == plAfterMember && c == u'x') || member != negated;
            };
            std::string d = Disagreements(compiler, f, regex, sample, expected);
            if (!d.empty()) failures.push_back(d);
          }
        }
      }
    }
  }
  EXPECT_GT(checked, 200);
  Report(failures);
}

// Scripts, blocks and the grapheme token compile and match what they name.
TEST(RegexGeneratorSets, ScriptsBlocksAndGraphemesMatch) {
  std::u16string sample;
  for (char32_t c = 1; c < 0x10000; c += 307)
    if (c < 0xD800 || c > 0xDFFF) sample += char16_t(c);
  // These sit on both sides of block borders, such as 007F and 0080 or 03FF and 0400, where a
  // range that is off by one would show.
  sample += u"a\u007F\u0080\u036F\u0370\u0391\u03FF\u0400\u0600\u0627\u4E00\u4E2D\u9FA5\u9FFF";
  const uint8_t scripts[] = {UnicodeScriptByName(u"Greek"), UnicodeScriptByName(u"Han"),
                             UnicodeScriptByName(u"Arabic")};
  const uint8_t blocks[] = {UnicodeBlockByName(u"InBasicLatin"), UnicodeBlockByName(u"InGreekandCoptic"),
                            UnicodeBlockByName(u"InCJKUnifiedIdeographs")};
  TRegexCompilerFlavored compiler(false);
  std::vector<std::string> failures;
  int checked = 0;
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    Writer probe(f);
    for (const bool negated : {false, true}) {
      for (const uint8_t s : scripts) {
        ASSERT_NE(s, 0);
        // The answer does not depend on the script, so the loop ends; for blocks it depends on the
        // name, so the loop goes on.
        if (!probe.G.CanWriteUnicodeScript()) break;
        ++checked;
        Writer w(f);
        w.G.WriteUnicodeScript(s, negated);
        std::string d = Disagreements(compiler, f, w.Text(), sample, [&](char16_t c) {
          return (UnicodeScriptTable()[c] == s) != negated;
        });
        if (!d.empty()) failures.push_back(d);
      }
      for (const uint8_t b : blocks) {
        ASSERT_NE(b, 0);
        if (!probe.G.CanWriteUnicodeBlockName(b)) continue;
        ++checked;
        Writer w(f);
        w.G.WriteUnicodeBlock(b, negated);
        std::string d = Disagreements(compiler, f, w.Text(), sample,
                                      [&](char16_t c) { return UnicodeBlockRanges[b].Contains(c) != negated; });
        if (!d.empty()) failures.push_back(d);
      }
    }
    // A base letter with two marks is one grapheme; the marks alone are not
    // where the token is written as properties.
    for (const bool grouped : {false, true}) {
      if (!probe.G.CanWriteUnicodeGrapheme(false)) break;
      ++checked;
      Writer w(f);
      w.Out.AppendString(u"a");
      w.G.WriteUnicodeGrapheme(false, grouped);
      w.Out.AppendString(u"b");
      const std::u16string regex = w.Text();
      const testing::FlavoredMatch m =
          testing::MatchFlavored(compiler, f, regex, u"ae\u0301\u0302b", testing::PlainOptions());
      if (!m.Found() || m.Spans[0] != std::make_pair(0, 5))
        failures.push_back(U8(RegexFlavorID(f)) + " " + U8(regex) + ": " + U8(m.Error));
      if (testing::MatchFlavored(compiler, f, regex, u"ab", testing::PlainOptions()).Found())
        failures.push_back(U8(RegexFlavorID(f)) + " " + U8(regex) + " matches without a grapheme");
    }
    // Expected: Java 4 and 5 have bounded lookbehinds, but their compilers
    // refuse a variable repetition inside one, which the grapheme needs.
    const std::u16string id = RegexFlavorID(f);
    const bool refusesVariableLookbehind = id == u"java4" || id == u"java";
    if (probe.G.CanWriteUnicodeGrapheme(true) && probe.G.CanWriteLookbehind() && !refusesVariableLookbehind) {
      ++checked;
      Writer w(f);
      // WriteLookbehind leaves its group open, hence the WriteGroupClose after the grapheme. The b
      // must then be found after a letter with its mark.
      w.G.WriteLookbehind(false);
      w.G.WriteUnicodeGrapheme(true, false);
      w.G.WriteGroupClose();
      w.Out.AppendString(u"b");
      const std::u16string regex = w.Text();
      const testing::FlavoredMatch m =
          testing::MatchFlavored(compiler, f, regex, u"e\u0301b", testing::PlainOptions());
      if (!m.Found()) failures.push_back(U8(RegexFlavorID(f)) + " " + U8(regex) + " in a lookbehind: " + U8(m.Error));
    }
  }
  EXPECT_GT(checked, 300);
  Report(failures);
}

}  // namespace
}  // namespace vtq
