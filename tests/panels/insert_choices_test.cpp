// The choices behind the Create panel's insert dialogs, without the dialogs:
// the coupled check boxes of the Unicode category and POSIX class dialogs,
// what each writes in a flavor, the quantifier's edits of the regex, and the
// groups, case conversions and call behaviours the reference dialogs offer.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "buffer/unicode_string_data.h"
#include "convert/regex_generator.h"
#include "convert/regex_replace_generator.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_capability_names.h"
#include "flavors/regex_options_flavored.h"
#include "flavors/regex_parser_flavored.h"
#include "flavors/regex_tree_flavored.h"
#include "panels/backreference_choice.h"
#include "panels/posix_class_choice.h"
#include "panels/quantifier_choice.h"
#include "panels/unicode_category_choice.h"

namespace vtq {
namespace {

std::string U8(const std::u16string& Text) {
  std::string out;
  for (char16_t c : Text) out += c < 128 ? char(c) : '?';
  return out;
}

// A regex writer for one flavor over a buffer of its own.
struct TWriter {
  TKVEditorDataUnicodeString Out;
  TRegexGenerator G;
  explicit TWriter(TRegexFlavor Flavor) {
    G.Flavor = Flavor;
    G.Output = &Out;
    G.Clear();
  }
  std::u16string Take() {
    std::u16string text = Out.GetAllText();
    G.Clear();
    return text;
  }
};

// The first flavor for which Test holds (rfKavrel5 when none does).
TRegexFlavor FindFlavor(const std::function<bool(TWriter&)>& Test) {
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    TWriter w{TRegexFlavor(f)};
    if (Test(w)) return TRegexFlavor(f);
  }
  ADD_FAILURE() << "no flavor fits";
  return TRegexFlavor(0);
}

// A regex parsed in a flavor, as the Create panel parses it.
struct TParsed {
  TKVEditorDataUnicodeString Source;
  TRegexTreeFlavored Tree;
  TParsed(TRegexFlavor Flavor, const std::u16string& Regex) : Source(Regex) {
    Tree.Flavor = Flavor;
    Tree.FlavorName = RegexFlavorName(Flavor);
    Tree.Options = std::make_unique<TRegexOptionsFlavored>();
    TRegexParserFlavored parser(false);
    parser.Parse(&Source, 0, Source.Size, &Tree);
  }
  TRegexTreeToken* At(int Char) { return Tree.TokenAt(2 * Char, false); }
};

// --- Unicode categories ---

TEST(UnicodeCategoryChoice, MembersMakeTheirGroupAndTheItemsCountAsTheyAreWritten) {
  TWriter w{rfPCRE820};
  TUnicodeCategoryChoice c;
  // L& and Lm: two items, written as a set of categories.
  c.Click(cbLlut, true);
  EXPECT_TRUE(c.Checked(cbLu) && c.Checked(cbLl) && c.Checked(cbLt));
  c.Click(cbLm, true);
  EXPECT_FALSE(c.Checked(cbL));
  int items = 0;
  EXPECT_EQ(c.Collect(items), UnicodeGroupCasedLetter | UnicodeCategoryBit(ugcLm));
  EXPECT_EQ(items, 2);
  ASSERT_TRUE(c.WriteRegex(w.G));
  EXPECT_EQ(U8(w.Take()), "[\\p{L&}\\p{Lm}]");
  // All five letters one by one: L& and L follow, and one property is written.
  c.ClearGroups(cbCount);
  for (TCategoryBox b : {cbLl, cbLu, cbLt, cbLm, cbLo}) c.Click(b, true);
  EXPECT_TRUE(c.Checked(cbLlut));
  EXPECT_TRUE(c.Checked(cbL));
  ASSERT_TRUE(c.WriteRegex(w.G));
  EXPECT_EQ(U8(w.Take()), "\\p{L}");
  // Unchecking a member unchecks its group and L&.
  c.Click(cbLt, false);
  EXPECT_FALSE(c.Checked(cbL) || c.Checked(cbLlut));
  // Nothing checked writes nothing.
  c.ClearGroups(cbCount);
  EXPECT_FALSE(c.WriteRegex(w.G));
  EXPECT_EQ(w.Take(), u"");
}

TEST(UnicodeCategoryChoice, ExclusiveModeKeepsOneCategoryOrGroup) {
  TUnicodeCategoryChoice c;
  c.InClass = true;
  c.Negated = true;
  c.UpdateExclusive();
  ASSERT_TRUE(c.Exclusive());
  c.Click(cbLu, true);
  c.Click(cbNd, true);
  for (int b = 0; b < cbCount; ++b) EXPECT_EQ(c.Checked(TCategoryBox(b)), b == cbNd) << b;
  c.Click(cbP, true);
  for (int b = 0; b < cbCount; ++b)
    EXPECT_EQ(c.Checked(TCategoryBox(b)), CategoryBoxGroup(TCategoryBox(b)) == cbP) << b;
  // A class that can be negated as a whole is not exclusive.
  c.CanNegateClass = true;
  c.UpdateExclusive();
  EXPECT_FALSE(c.Exclusive());
}

TEST(UnicodeCategoryChoice, LoadFromTextChecksTheNamedProperties) {
  TUnicodeCategoryChoice c;
  c.Click(cbSm, true);
  c.LoadFromText(u"[\\p{L&}\\pN]");
  int items = 0;
  EXPECT_EQ(c.Collect(items), UnicodeGroupCasedLetter | UnicodeGroupNumber);
  EXPECT_TRUE(c.Checked(cbLlut));
  EXPECT_TRUE(c.Checked(cbN));
  EXPECT_FALSE(c.Checked(cbSm));
  // Long names, "Is", a caret; unknown names check nothing.
  c.LoadFromText(u"\\P{^IsUppercase_Letter}\\p{Nonsense}\\p{Zs}");
  EXPECT_EQ(c.Collect(items), UnicodeCategoryBit(ugcLu) | UnicodeCategoryBit(ugcZs));
  EXPECT_FALSE(c.Negated);
}

// --- POSIX classes ---

std::vector<TPosixBox> CheckedBoxes(const TPosixClassChoice& C) {
  std::vector<TPosixBox> boxes;
  for (int b = 0; b < pbCount; ++b)
    if (C.Checked[b]) boxes.push_back(TPosixBox(b));
  return boxes;
}

TEST(PosixClassChoice, BoxesFollowTheContainmentOfTheClasses) {
  TWriter w{rfPCRE820};
  TPosixClassChoice c;
  c.Prepare(nullptr, w.G, false, false);
  EXPECT_FALSE(c.OkEnabled);
  // print holds graph, punct, word, alnum, xdigit, digit, alpha, upper, lower.
  c.SetChecked(pbPRINT, true);
  EXPECT_EQ(CheckedBoxes(c), (std::vector<TPosixBox>{pbPRINT, pbGRAPH, pbPUNCT, pbWORD, pbALNUM, pbXDIGIT, pbDIGIT,
                                                     pbUPPER, pbALPHA, pbLOWER}));
  EXPECT_TRUE(c.OkEnabled);
  ASSERT_TRUE(c.Finish(true));
  EXPECT_EQ(U8(w.Take()), "[[:print:]]");
  // Unchecking xdigit by hand: digit and the letters go down, alnum, word,
  // graph and print up.
  c.SetChecked(pbPRINT, true);
  c.SetChecked(pbXDIGIT, false);
  EXPECT_EQ(CheckedBoxes(c), (std::vector<TPosixBox>{pbPUNCT}));
  // upper and lower make alpha; with digit, xdigit and alnum follow.
  c.SetChecked(pbPUNCT, false);
  c.SetChecked(pbUPPER, true);
  c.SetChecked(pbLOWER, true);
  EXPECT_EQ(CheckedBoxes(c), (std::vector<TPosixBox>{pbUPPER, pbALPHA, pbLOWER}));
  c.SetChecked(pbDIGIT, true);
  EXPECT_EQ(CheckedBoxes(c), (std::vector<TPosixBox>{pbALNUM, pbXDIGIT, pbDIGIT, pbUPPER, pbALPHA, pbLOWER}));
  // Unchecking digit unchecks xdigit (and alnum) but keeps the letters.
  c.SetChecked(pbDIGIT, false);
  EXPECT_EQ(CheckedBoxes(c), (std::vector<TPosixBox>{pbUPPER, pbALPHA, pbLOWER}));
  // cntrl and print hold every space.
  c.SetChecked(pbCNTRL, true);
  c.SetChecked(pbPRINT, true);
  EXPECT_TRUE(c.Checked[pbSPACE] && c.Checked[pbBLANK]);
}

TEST(PosixClassChoice, OutputTakesTheFlavorsBestForm) {
  struct Case {
    const char* Name;
    TRegexFlavor Flavor;
    std::vector<TPosixBox> Boxes;
    bool Negated, InClass, CanNegate;
    const char* Expected;
  } const cases[] = {
      {"one class, brackets only", rfPCRE820, {pbALPHA}, false, false, false, "[[:alpha:]]"},
      {"two classes", rfPCRE820, {pbALPHA, pbPUNCT}, false, false, false, "[[:punct:][:alpha:]]"},
      // digit with alpha makes alnum, which is written alone.
      {"classes making a larger one", rfPCRE820, {pbALPHA, pbDIGIT}, false, false, false, "[[:alnum:]]"},
      {"negated", rfPCRE820, {pbSPACE}, true, false, false, "[^[:space:]]"},
      {"inside a class", rfPCRE820, {pbALPHA, pbPUNCT}, false, true, false, "[:punct:][:alpha:]"},
      {"one class outside brackets", rfJava8, {pbALPHA}, false, false, false, "\\p{Alpha}"},
      {"two classes outside brackets", rfJava8, {pbALPHA, pbPUNCT}, false, false, false, "[\\p{Punct}\\p{Alpha}]"},
      {"negated outside brackets", rfJava8, {pbDIGIT}, true, false, false, "\\P{Digit}"},
  };
  for (const Case& k : cases) {
    TWriter w{k.Flavor};
    TPosixClassChoice c;
    c.Prepare(nullptr, w.G, k.InClass, k.CanNegate);
    for (TPosixBox b : k.Boxes) c.SetChecked(b, true);
    c.SetNegated(k.Negated);
    ASSERT_TRUE(c.Finish(true)) << k.Name;
    EXPECT_EQ(U8(w.Take()), k.Expected) << k.Name;
  }
}

TEST(PosixClassChoice, NegationAndReadingTokens) {
  TWriter w{rfJava8};
  TPosixClassChoice c;
  // Two classes inside a class that cannot be negated: no negation.
  c.Prepare(nullptr, w.G, true, false);
  c.SetChecked(pbALPHA, true);
  c.SetNegated(true);
  EXPECT_TRUE(c.NegatedEnabled);
  c.SetChecked(pbPUNCT, true);
  EXPECT_FALSE(c.NegatedEnabled);
  EXPECT_FALSE(c.Negated);
  // A negated property token selects the negation; xdigit is read as itself,
  // whatever the previous use left checked.
  const std::u16string text = u"\\P{XDigit}";
  c.Prepare(&text, w.G, false, false);
  EXPECT_TRUE(c.Negated);
  EXPECT_EQ(CheckedBoxes(c), (std::vector<TPosixBox>{pbXDIGIT, pbDIGIT}));
  ASSERT_TRUE(c.Finish(true));
  EXPECT_EQ(U8(w.Take()), "\\P{XDigit}");
  // Cancel clears the writer.
  c.Prepare(&text, w.G, false, false);
  EXPECT_FALSE(c.Finish(false));
  EXPECT_EQ(w.Take(), u"");
}

TEST(PosixClassChoice, PreviewListsWhatTheOutputMatches) {
  TWriter w{rfPCRE820};
  TPosixClassChoice c;
  c.CharSet = pcsASCII;
  c.Prepare(nullptr, w.G, false, false);
  c.SetChecked(pbDIGIT, true);
  EXPECT_TRUE(c.InPreview(u'5'));
  EXPECT_FALSE(c.InPreview(u'a'));
  c.SetCharSet(pcsUnicode);
  c.SetChecked(pbDIGIT, false);
  c.SetChecked(pbCNTRL, true);
  ASSERT_FALSE(c.PreviewChars.empty());
  EXPECT_EQ(c.PreviewChars.front(), 0);
  EXPECT_EQ(c.PreviewChars[1], 1);
  // A flavor without an ASCII class leaves its box disabled and unchecked.
  TWriter bare{FindFlavor([](TWriter& W) {
    return RegexFlavorHas(W.G.Flavor, 4, 37) && !RegexFlavorHas(W.G.Flavor, 4, 40) &&
           !RegexFlavorHas(W.G.Flavor, 4, 57) && !RegexFlavorHas(W.G.Flavor, 4, 69);
  })};
  c.SetChecked(pbASCII, true);
  c.Prepare(nullptr, bare.G, false, false);
  EXPECT_FALSE(c.AsciiEnabled);
  EXPECT_FALSE(c.Checked[pbASCII]);
}

}  // namespace
}  // namespace vtq
