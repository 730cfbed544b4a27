/*
 * Checks how TRegexOptionsFlavored adapts a set of regex options to a regex flavor and, in one
 * test, to a replacement flavor too. The central test reads the expected outcome per flavor from
 * option_rules.tsv and compares it with what RestrictToFlavor and SetFlavorDefaults produce. Tests
 * further down pin single flavors and enum values by hand, then copying and equality, and finally
 * the line break style that MatcherLineBreaks derives from the options. Nearly all tests follow
 * one path: set fields on an object, call one restricting or defaulting method, then read the
 * fields back. A change in a flavor's rules therefore has to be matched in the table and in the
 * hand-written cases.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "flavor_data.h"
#include "flavors/flavor_capability_names.h"
#include "flavors/regex_options_flavored.h"

namespace vtq {
namespace {

// Sets the nine boolean options and leaves FlavorChoice and MultiLineBreaks at their defaults, so
// a test that cares about those two has to set them itself.
TRegexOptionsFlavored AllOn() {
  TRegexOptionsFlavored o;
  o.CaseInsensitive = o.FreeSpacing = o.DotAll = o.MultiLine = o.ExplicitCapture = o.SkipZeroLength =
      o.StringSyntax = o.NamedDuplicates = o.Ungreedy = true;
  return o;
}

// Other tests build on this state: a fresh object serves them as the "all off" starting point.
TEST(RegexOptionsFlavored, StartsWithEverythingOff) {
  TRegexOptionsFlavored o;
  EXPECT_FALSE(o.CaseInsensitive || o.FreeSpacing || o.DotAll || o.MultiLine || o.ExplicitCapture ||
               o.SkipZeroLength || o.StringSyntax || o.NamedDuplicates || o.Ungreedy);
  EXPECT_EQ(o.FlavorChoice, rofcDefault);
  EXPECT_EQ(o.MultiLineBreaks, romlbDefault);
}

// The option table per flavor follows from the rules: restricting options
// that are all off switches on exactly the always-applied ones, restricting
// options that are all on switches off exactly the ones not offered.
TEST(RegexOptionsFlavored, RestrictionReproducesTheOptionTable) {
  // Gathers the flavors met in the table, so that the size check after the loops fails if a flavor
  // has no row. A flavor listed in two rows counts once but is checked against both.
  std::set<int> seen;
  for (const auto& r : testdata::ReadTsv("option_rules.tsv")) {
    for (int f : testdata::Bits(r.at("flavors"))) {
      seen.insert(f);
      const auto flavor = static_cast<TRegexFlavor>(f);
      TRegexOptionsFlavored off, on = AllOn();
      off.RestrictToFlavor(flavor);
      on.RestrictToFlavor(flavor);
      // Pairs a table column with the field it describes. The pointer to member lets one loop read
      // the same field from off, on and d.
      struct Column {
        const char* name;
        bool TRegexOptionsFlavored::*field;
      };
      const Column columns[] = {{"CaseInsensitive", &TRegexOptionsFlavored::CaseInsensitive},
                                {"FreeSpacing", &TRegexOptionsFlavored::FreeSpacing},
                                {"MultiLine", &TRegexOptionsFlavored::MultiLine},
                                {"ExplicitCapture", &TRegexOptionsFlavored::ExplicitCapture},
                                {"NamedDuplicates", &TRegexOptionsFlavored::NamedDuplicates},
                                {"Ungreedy", &TRegexOptionsFlavored::Ungreedy},
                                {"SkipZeroLength", &TRegexOptionsFlavored::SkipZeroLength}};
      for (const auto& c : columns) {
        // "F" means forced: on from either start and on by default. "O" is offered and on by
        // default: off stays off, on stays on. "-" is not offered, so the field ends up off in all
        // three objects. Any other text passes as offered with default off.
        const std::string rule = r.at(c.name);
        EXPECT_EQ(off.*c.field, rule == "F") << f << " " << c.name;
        EXPECT_EQ(on.*c.field, rule != "-") << f << " " << c.name;
        TRegexOptionsFlavored d;
        d.SetFlavorDefaults(flavor);
        EXPECT_EQ(d.*c.field, rule == "F" || rule == "O") << f << " " << c.name;
      }
      // DotAll stands apart from the columns above because its rule can be "M": the flavor has no
      // separate setting, and the result is the opposite of MultiLine.
      const std::string dot = r.at("DotAll");
      if (dot == "M") {
        EXPECT_TRUE(off.DotAll);  // multi-line off
        EXPECT_EQ(on.DotAll, !on.MultiLine);
      } else {
        EXPECT_EQ(off.DotAll, dot == "F") << f;
        EXPECT_EQ(on.DotAll, dot != "-") << f;
      }
      // Only the all-on object is checked here, so the column tells whether the option survives,
      // not whether it would be forced on.
      EXPECT_EQ(on.StringSyntax, r.at("StringSyntax") == "yes") << f;
      // Indexed by m - 1 below, which relies on romlbLF being 1 and on the enumerators following
      // in this order.
      const char* const names[] = {"lf", "cr", "crlfonly", "crlf", "unicode"};
      std::string offered;
      // Tries each line break choice on a fresh object. One that the flavor offers comes through
      // unchanged and has its name appended; a refused one must fall back to romlbDefault. If only
      // the first and fourth survive, offered becomes "lf, crlf", so the table has to list names
      // in enum order with the same separator.
      for (int m = romlbLF; m <= romlbUnicode; ++m) {
        TRegexOptionsFlavored o;
        o.MultiLineBreaks = static_cast<TRegexOptionsMultiLineBreaks>(m);
        o.RestrictToFlavor(flavor);
        if (o.MultiLineBreaks == m) offered += (offered.empty() ? "" : ", ") + std::string(names[m - 1]);
        else EXPECT_EQ(o.MultiLineBreaks, romlbDefault);
      }
      EXPECT_EQ(offered.empty() ? "-" : offered, r.at("MultiLineBreaks")) << f;
      // A flavor's defaults are valid for it.
      TRegexOptionsFlavored d, restricted;
      d.SetFlavorDefaults(flavor);
      // Restricts a copy so that d stays as the reference. Equals ignores FlavorChoice, as
      // AssignCloneEquals shows, so a default grammar choice that the restriction changes would go
      // unnoticed here.
      restricted.Assign(d);
      restricted.RestrictToFlavor(flavor);
      EXPECT_TRUE(restricted.Equals(d)) << f;
    }
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(kRegexFlavorCount));
}

// Running from both all off and all on separates three groups: options forced on, options dropped,
// and options that keep the value they started with.
TEST(RegexOptionsFlavored, RestrictToKavrel4) {
  for (bool start : {false, true}) {
    TRegexOptionsFlavored o = start ? AllOn() : TRegexOptionsFlavored();
    // Both values differ from the defaults, so the checks below prove a reset rather than an
    // untouched field.
    o.MultiLineBreaks = romlbCR;
    o.FlavorChoice = rofcBRE;
    o.RestrictToFlavor(rfKavrel4);
    EXPECT_TRUE(o.MultiLine && o.NamedDuplicates);
    EXPECT_FALSE(o.ExplicitCapture || o.Ungreedy || o.SkipZeroLength || o.StringSyntax);
    EXPECT_EQ(o.MultiLineBreaks, romlbDefault);
    EXPECT_EQ(o.FlavorChoice, rofcDefault);
    EXPECT_EQ(o.CaseInsensitive, start);
    EXPECT_EQ(o.FreeSpacing, start);
    EXPECT_EQ(o.DotAll, start);
  }
}

// When the two options conflict, MultiLine wins and DotAll is recomputed: both on gives DotAll
// off, both off gives DotAll on.
TEST(RegexOptionsFlavored, DotAllTiedToMultiLine) {
  TRegexOptionsFlavored o;
  o.MultiLine = true;
  o.DotAll = true;
  o.RestrictToFlavor(rfPOSIXBRE);
  EXPECT_TRUE(o.MultiLine);
  EXPECT_FALSE(o.DotAll);
  o.MultiLine = false;
  o.DotAll = false;
  o.RestrictToFlavor(rfPOSIXBRE);
  EXPECT_TRUE(o.DotAll);
  // Starting from all on shows that SetFlavorDefaults overwrites earlier values instead of only
  // adding to them.
  TRegexOptionsFlavored d = AllOn();
  d.SetFlavorDefaults(rfPOSIXBRE);
  EXPECT_FALSE(d.MultiLine);
  EXPECT_TRUE(d.DotAll);
}

TEST(RegexOptionsFlavored, FlavorChoiceAndLineBreakChoices) {
  struct Case {
    TRegexOptionsFlavorChoice in;
    int flavor;
    TRegexOptionsFlavorChoice out;
  };
  // The numbers are flavor values, with neighbours marking the limits: rofcEcma is kept for 4 and
  // 5 but not for 6. The last row casts a bare 40, which has to come back as rofcDefault.
  const Case cases[] = {{rofcGrep, 120, rofcGrep}, {rofcGrep, 78, rofcDefault}, {rofcGrep, 4, rofcDefault},
                        {rofcEcma, 4, rofcEcma},   {rofcEcma, 5, rofcEcma},     {rofcEcma, 6, rofcDefault},
                        {rofcAwk, 170, rofcAwk},   {static_cast<TRegexOptionsFlavorChoice>(40), 130, rofcDefault}};
  for (const auto& c : cases) {
    TRegexOptionsFlavored o;
    o.FlavorChoice = c.in;
    o.RestrictMatchOptions(static_cast<TRegexFlavor>(c.flavor));
    EXPECT_EQ(o.FlavorChoice, c.out) << c.flavor;
  }
  struct LineCase {
    TRegexOptionsMultiLineBreaks in;
    TRegexFlavor flavor;
    TRegexOptionsMultiLineBreaks out;
  };
  // Neighbouring versions differ: rfPCRE71 keeps romlbCRLF while rfPCRE70 drops it, though
  // rfPCRE70 does keep romlbUnicode. The final row feeds in a cast 77 and expects the default.
  const LineCase lines[] = {{romlbCRLF, rfPCRE71, romlbCRLF},
                            {romlbCRLF, rfPCRE70, romlbDefault},
                            {romlbUnicode, rfPCRE70, romlbUnicode},
                            {romlbLF, rfJava8, romlbLF},
                            {romlbCR, rfJava8, romlbDefault},
                            {romlbLF, rfPerl522, romlbDefault},
                            {static_cast<TRegexOptionsMultiLineBreaks>(77), rfPCRE1020, romlbDefault}};
  for (const auto& c : lines) {
    TRegexOptionsFlavored o;
    o.MultiLineBreaks = c.in;
    o.RestrictMatchOptions(c.flavor);
    EXPECT_EQ(o.MultiLineBreaks, c.out) << int(c.flavor);
  }
}

TEST(RegexOptionsFlavored, AssignCloneEquals) {
  TRegexOptions plain(true, true, false);
  TRegexOptionsFlavored o;
  // These three values are set so that the assignment has something to change. Assigning plain
  // options resets Ungreedy and MultiLineBreaks and turns NamedDuplicates on, but leaves
  // FlavorChoice alone.
  o.FlavorChoice = rofcAwk;
  o.MultiLineBreaks = romlbLF;
  o.Ungreedy = true;
  o.Assign(plain);
  EXPECT_TRUE(o.NamedDuplicates);
  EXPECT_FALSE(o.Ungreedy);
  EXPECT_EQ(o.MultiLineBreaks, romlbDefault);
  EXPECT_EQ(o.FlavorChoice, rofcAwk);
  EXPECT_TRUE(o.DotAll && o.CaseInsensitive && !o.FreeSpacing && o.MultiLine);
  EXPECT_TRUE(o.Equals(plain));

  // Moves o away from what plain stands for, so that the clone has non-default fields to carry
  // over and the comparison with plain, equal until now, turns false.
  o.MultiLineBreaks = romlbUnicode;
  o.Ungreedy = true;
  auto copy = o.Clone();
  // The cast succeeds only if Clone made a flavored object and not just the base part. The pointer
  // is borrowed from copy, and the ASSERT stops the test before a null one is used.
  auto* flavored = dynamic_cast<TRegexOptionsFlavored*>(copy.get());
  ASSERT_NE(flavored, nullptr);
  EXPECT_EQ(flavored->MultiLineBreaks, romlbUnicode);
  EXPECT_EQ(flavored->FlavorChoice, rofcAwk);
  EXPECT_TRUE(flavored->Equals(o));
  EXPECT_FALSE(o.Equals(plain));

  // Options that differ only in the grammar choice are equal.
  flavored->FlavorChoice = rofcEcma;
  EXPECT_TRUE(o.Equals(*flavored));
  // Flipping one boolean must break the equality, which shows that the check before it did not
  // pass merely because Equals overlooks the flavored fields.
  flavored->NamedDuplicates = !o.NamedDuplicates;
  EXPECT_FALSE(o.Equals(*flavored));
}

TEST(RegexOptionsFlavored, SkipZeroLengthWithReplacementFlavors) {
  // Flavors 47..50 offer it with default on; 45, 46 with default off; 43, 44
  // always apply it; 0 does not have it.
  struct Case {
    TRegexFlavor flavor;
    int replace;
    // start is the value before RestrictToFlavors and restricted the value after it. defaults is
    // what SetFlavorsDefaults gives on a fresh object, so it doesn't depend on start.
    bool start, restricted, defaults;
  };
  const Case cases[] = {
      {rfTPerlRegEx2007, 6, false, false, true},   // both leave it open: unchanged; defaults agree (on)
      {rfTPerlRegEx2007, 0, true, false, false},   // the replacement lacks it: off; its default off is allowed
      {rfDelphiXE, 3, false, true, true},          // always applied by the regex flavor
      {rfKavrel5, 3, true, false, true},           // the regex flavor lacks it; defaults keep the replacement's
      {rfDelphiXE6, 5, false, false, false},
  };
  for (const auto& c : cases) {
    TRegexOptionsFlavored o;
    o.SkipZeroLength = c.start;
    o.RestrictToFlavors(c.flavor, static_cast<TRegexReplaceFlavor>(c.replace));
    EXPECT_EQ(o.SkipZeroLength, c.restricted) << int(c.flavor) << "/" << c.replace;
    TRegexOptionsFlavored d;
    d.SetFlavorsDefaults(c.flavor, static_cast<TRegexReplaceFlavor>(c.replace));
    EXPECT_EQ(d.SkipZeroLength, c.defaults) << int(c.flavor) << "/" << c.replace;
  }
  TRegexOptionsFlavored r;
  r.SkipZeroLength = true;
  r.StringSyntax = true;
  // rrfKavrel5 drops both options, while rrfPython24 keeps StringSyntax.
  r.RestrictToReplaceFlavor(rrfKavrel5);
  EXPECT_FALSE(r.SkipZeroLength);
  EXPECT_FALSE(r.StringSyntax);
  r.StringSyntax = true;
  r.RestrictToReplaceFlavor(rrfPython24);  // bit 104
  EXPECT_TRUE(r.StringSyntax);
  r.StringSyntax = true;
  // One side offering StringSyntax is enough: rfKavrel5 combined with rrfPython24 keeps it, and
  // only the pairing with rrfKavrel5 turns it off.
  r.RestrictToFlavors(rfKavrel5, rrfPython24);
  EXPECT_TRUE(r.StringSyntax);
  r.RestrictToFlavors(rfKavrel5, rrfKavrel5);
  EXPECT_FALSE(r.StringSyntax);
}

TEST(RegexOptionsFlavored, MatcherLineBreaks) {
  TRegexOptionsFlavored o;
  // With MultiLine off and DotAll on, this flavor gets lbImplicit back. Switching MultiLine on
  // changes the answer to lbLF for the same argument.
  o.MultiLine = false;
  o.DotAll = true;
  EXPECT_EQ(o.MatcherLineBreaks(rfJavaScriptMSIE, lbImplicit), lbImplicit);
  o.MultiLine = true;
  EXPECT_EQ(o.MatcherLineBreaks(rfJavaScriptMSIE, lbImplicit), lbLF);  // no A5[14]
  EXPECT_EQ(o.MatcherLineBreaks(rfKavrel5, lbCR), lbCR);               // A5[14] and [15]
  EXPECT_EQ(o.MatcherLineBreaks(rfJava5, lbImplicit), lbImplicit);     // A5[14] and [15]
  // A specific choice overrides the argument, so lbImplicit becomes lbCRLF and then lbCR.
  // romlbUnicode instead hands the argument back, here lbPS.
  o.MultiLineBreaks = romlbCRLFonly;
  EXPECT_EQ(o.MatcherLineBreaks(rfPCRE71, lbImplicit), lbCRLF);
  o.MultiLineBreaks = romlbCR;
  EXPECT_EQ(o.MatcherLineBreaks(rfPCRE71, lbImplicit), lbCR);
  o.MultiLineBreaks = romlbUnicode;
  EXPECT_EQ(o.MatcherLineBreaks(rfPCRE71, lbPS), lbPS);
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

TEST(RegexOptionsFlavored, MatcherLineBreaksWhenLineBreaksMatter) {
  TRegexOptionsFlavored o;
  o.MultiLine = false;
  o.DotAll = true;
  // Perl's $ also matches before a final line break (A5[2]): the subject's
  // line breaks still matter.
  EXPECT_EQ(o.MatcherLineBreaks(rfPerl508, lbImplicit), lbLF);
  // Tcl's line-sensitive options (kind 6, bits 175..182) too.
  EXPECT_EQ(o.MatcherLineBreaks(rfTcl84, lbImplicit), lbLF);
  // DotAll off is enough to make line breaks count: rfJavaScriptMSIE answers lbLF here, but
  // lbImplicit in the previous test, where DotAll was on and MultiLine off.
  o.DotAll = false;
  EXPECT_EQ(o.MatcherLineBreaks(rfJavaScriptMSIE, lbImplicit), lbLF);
  // A value cast from 99 must not disturb the result: the lbCRLF passed in comes back.
  o.MultiLineBreaks = static_cast<TRegexOptionsMultiLineBreaks>(99);
  EXPECT_EQ(o.MatcherLineBreaks(rfKavrel5, lbCRLF), lbCRLF);
}

TEST(RegexOptionsFlavored, LineBreaksMatterWhereModeLettersSwitchThem) {
  // The mode letters that switch dot-all, multi-line or the line-break
  // characters inside the regex: with any of them the subject's line breaks
  // matter even when the options alone would not need them.
  TRegexOptionsFlavored o;
  o.MultiLine = false;
  o.DotAll = true;
  int seen = 0;
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    bool switches = false;
    for (TRegexAspect letter : {faModeLetterS, faModeLetterTclS, faModeLetterM, faModeLetterMDotAll, faModeLetterTclM,
                                faModeLetterTclN, faModeLetterTclP, faModeLetterTclW, faModeLetterD})
      switches = switches || RegexFlavorHas(f, letter);
    // Flavors without such a letter may rightly answer lbImplicit for these options, so they are
    // left out.
    if (!switches) continue;
    ++seen;
    // lbImplicit as the answer, not as the fallback passed on.
    EXPECT_NE(o.MatcherLineBreaks(TRegexFlavor(f), lbPS), lbImplicit) << RegexFlavorIDsUTF8[f];
  }
  // Keeps the test from passing emptily if no flavor had any of the letters.
  EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace vtq
