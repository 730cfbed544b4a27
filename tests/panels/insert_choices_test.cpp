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

// --- Quantifiers ---

// The regex after the edits, and the text of the new quantifier.
std::u16string ApplyEdits(std::u16string Regex, const std::vector<TQuantifierChoice::TEdit>& Edits) {
  for (const auto& e : Edits) Regex.replace(size_t(e.From / 2), size_t((e.To - e.From) / 2), e.Text);
  return Regex;
}

TEST(QuantifierChoice, NewQuantifiersGoAfterTheTokenOrWrapTheSelection) {
  struct Case {
    const char* Name;
    const char16_t* Regex;
    int Context, SelStart, SelEnd;  // characters
    int32_t Min, Max;               // Max -1: unlimited
    const char16_t* Expected;
    int NewStart, NewEnd;
  } const cases[] = {
      {"several literal characters", u"abcd", 0, 1, 3, 0, -1, u"a(?:bc)*d", 7, 8},
      {"one literal character", u"abcd", 0, 2, 3, 1, -1, u"abc+d", 3, 4},
      {"the caret in literal text", u"abcd", 0, 4, 4, 1, -1, u"abcd+", 4, 5},
      {"inside a group", u"x(ab)", 1, 2, 4, 2, 3, u"x(ab){2,3}", 5, 10},
      {"a class item quantifies its class", u"[ab]c", 1, 1, 2, 0, 1, u"[ab]?c", 4, 5},
  };
  for (const Case& k : cases) {
    TWriter w{rfPCRE820};
    TParsed p{rfPCRE820, k.Regex};
    TQuantifierChoice q;
    int32_t from = 2 * k.SelStart, to = 2 * k.SelEnd;
    q.Prepare(w.G, p.At(k.Context), from, to);
    EXPECT_FALSE(q.HasExisting()) << k.Name;
    q.SetUnlimited(k.Max < 0);
    q.SetMin(k.Min);
    if (k.Max >= 0) q.SetMax(k.Max);
    ASSERT_TRUE(q.OkEnabled) << k.Name;
    const auto edits = q.Apply(from, to);
    EXPECT_EQ(U8(ApplyEdits(k.Regex, edits)), U8(k.Expected)) << k.Name;
    EXPECT_EQ(from, 2 * k.NewStart) << k.Name;
    EXPECT_EQ(to, 2 * k.NewEnd) << k.Name;
  }
}

TEST(QuantifierChoice, AnExistingLazyQuantifierIsReplacedWithItsSuffix) {
  // The context on the quantifier, on its suffix, or the token selected exactly.
  for (int context : {1, 5, 0}) {
    TWriter w{rfPCRE820};
    TParsed p{rfPCRE820, u"a{2,4}?b"};
    TQuantifierChoice q;
    int32_t from = context == 0 ? 0 : 2, to = context == 0 ? 2 : 2;
    q.Prepare(w.G, p.At(context), from, to);
    ASSERT_TRUE(q.HasExisting()) << context;
    EXPECT_EQ(q.Kind, TQuantifierChoice::qkLazy) << context;
    EXPECT_EQ(q.Min, 2);
    EXPECT_EQ(q.Max, 4);
    q.SetMax(9);
    EXPECT_EQ(U8(ApplyEdits(u"a{2,4}?b", q.Apply(from, to))), "a{2,9}?b") << context;
    EXPECT_EQ(from, 2);
    EXPECT_EQ(to, 14);
  }
}

TEST(QuantifierChoice, BoundsAndKinds) {
  TWriter w{rfPCRE820};
  TParsed p{rfPCRE820, u"a"};
  TQuantifierChoice q;
  int32_t from = 0, to = 2;
  q.Prepare(w.G, p.At(0), from, to);
  // {1,1} is pointless.
  q.SetMin(1);
  q.SetMax(1);
  EXPECT_FALSE(q.OkEnabled);
  // The minimum raises the maximum, the maximum lowers the minimum.
  q.SetMin(5);
  EXPECT_EQ(q.Max, 5);
  q.SetMax(3);
  EXPECT_EQ(q.Min, 3);
  EXPECT_TRUE(q.OkEnabled);
  // Unlimited from 0 is the star, from 1 the plus.
  struct {
    int32_t Min;
    TQuantifierChoice::TKind Kind;
    const char* Expected;
  } const kinds[] = {{0, TQuantifierChoice::qkGreedy, "a*"}, {1, TQuantifierChoice::qkLazy, "a+?"},
                     {1, TQuantifierChoice::qkPossessive, "a++"}};
  for (const auto& k : kinds) {
    from = 0, to = 2;
    q.Prepare(w.G, p.At(0), from, to);
    q.SetUnlimited(true);
    q.SetMin(k.Min);
    q.Kind = k.Kind;
    EXPECT_EQ(U8(ApplyEdits(u"a", q.Apply(from, to))), k.Expected);
  }
  // A flavor without lazy quantifiers disables them, and a lazy choice falls
  // back to greedy.
  const TRegexFlavor greedy_only = FindFlavor([](TWriter& W) { return !W.G.CanWriteLazyQuantifier(); });
  TWriter g{greedy_only};
  from = 0, to = 2;
  q.Kind = TQuantifierChoice::qkLazy;
  q.Prepare(g.G, nullptr, from, to);
  EXPECT_FALSE(q.LazyEnabled);
  EXPECT_EQ(q.Kind, TQuantifierChoice::qkGreedy);
}

// --- Backreferences, calls ---

TEST(BackreferenceChoice, OnlyTheGroupsTheFlavorCanReferToAreOffered) {
  // A flavor that refers to groups 1 to 9 only, over a regex with 11 groups.
  const TRegexFlavor flavor = FindFlavor([](TWriter& W) {
    return W.G.CanWriteNumberedBackreference(9) && !W.G.CanWriteNumberedBackreference(10) &&
           RegexFlavorHas(W.G.Flavor, 6, 0);
  });
  TWriter w{flavor};
  TBackreferenceChoice c{TBackreferenceChoice::bkRegex};
  std::u16string regex;
  for (int i = 0; i < 11; ++i) regex += RegexFlavorHas(flavor, 6, 1) ? u"\\(a\\)" : u"(a)";
  c.Prepare(regex, nullptr, flavor, w.G, &w.G, 11, u"", 0, 0);
  EXPECT_TRUE(c.NumberEnabled);
  EXPECT_EQ(c.NumberMax, 9);
  EXPECT_EQ(c.Number, 9);
  EXPECT_FALSE(c.NamedEnabled);
  c.WriteResult();
  EXPECT_EQ(U8(w.Take()), "\\9");
}

TEST(BackreferenceChoice, TheCaretPicksTheGroupAroundIt) {
  TWriter w{rfPCRE820};
  TBackreferenceChoice c{TBackreferenceChoice::bkRegex};
  const std::u16string regex = u"(a)x(?<nm>b)";
  c.Prepare(regex, nullptr, rfPCRE820, w.G, &w.G, -1, u"", 0, 0);
  EXPECT_EQ(c.NumberMax, 2);
  EXPECT_EQ(c.Names, std::vector<std::u16string>{u"nm"});
  const int32_t size = int32_t(regex.size() * 2);
  // In the name of the named group.
  const TRegexTreeToken* g = c.CaretMoved(2 * 7, size, false, 2 * 7);
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(c.Named);
  EXPECT_EQ(c.Name, u"nm");
  EXPECT_EQ(g->StartPos, 8);
  c.WriteResult();
  EXPECT_EQ(U8(w.Take()), "\\k<nm>");
  // In the unnamed group.
  ASSERT_NE(c.CaretMoved(2 * 1, size, false, 2), nullptr);
  EXPECT_FALSE(c.Named);
  EXPECT_EQ(c.Number, 1);
  // Outside every group nothing changes.
  EXPECT_EQ(c.CaretMoved(2 * 3, size, false, 6), nullptr);
  EXPECT_FALSE(c.Named);
  EXPECT_EQ(c.Number, 1);
  // A number without a group disables OK.
  EXPECT_EQ(c.ChooseNumber(3), nullptr);
  EXPECT_FALSE(c.OkEnabled);
  EXPECT_NE(c.ChooseName(u"nm"), nullptr);
  EXPECT_TRUE(c.OkEnabled);
}

TEST(BackreferenceChoice, ACaseConversionTheReplacementFlavorLacksIsLeftOut) {
  // A replacement flavor that refers to groups by number but cannot upper-case them.
  TRegexReplaceGenerator r;
  int found = -1;
  for (int f = 0; f < kRegexReplaceFlavorCount && found < 0; ++f) {
    r.ReplaceFlavor = TRegexReplaceFlavor(f);
    if (r.CanWriteNumberedBackreference(1) && !r.CanWriteBackreferenceCase(1)) found = f;
  }
  ASSERT_GE(found, 0);
  r.ReplaceFlavor = TRegexReplaceFlavor(found);
  r.Clear();
  TBackreferenceChoice c{TBackreferenceChoice::bkReplace};
  c.Prepare(u"(a)", nullptr, rfPCRE820, r, nullptr, 1, u"", 1, 0);
  EXPECT_EQ(c.CaseMode, 1);
  EXPECT_FALSE(c.CaseEnabled[1]);
  EXPECT_EQ(c.GetCaseMode(), 0);
  c.WriteResult();
  const std::u16string plain = r.GetText();
  r.Clear();
  r.WriteNumberedBackreference(1, -1);
  EXPECT_EQ(plain, r.GetText());
}

TEST(BackreferenceChoice, CallBehavioursFollowTheFlavorsSyntaxes) {
  // In a flavor whose calls isolate the groups only the isolated capture
  // choice is offered, and it is chosen.
  const TRegexFlavor isolating = FindFlavor([](TWriter& W) {
    return W.G.CanWriteNumberedCall() && RegexFlavorHas(W.G.Flavor, faCallUnsetsCaptures);
  });
  TWriter w{isolating};
  TBackreferenceChoice c{TBackreferenceChoice::bkCall};
  c.Prepare(u"(a)b", nullptr, isolating, w.G, &w.G, 1, u"", 0, 0);
  EXPECT_EQ(c.Behavior.CaptureEnabled, (std::array<bool, 4>{false, false, true, false}));
  EXPECT_EQ(c.Behavior.Capture, TCallBehavior::cbIsolated);
  c.WriteResult();
  EXPECT_FALSE(w.Take().empty());
  // Every choice left enabled in a flavor writes a call with that behaviour.
  for (int f = 0; f < kRegexFlavorCount; ++f) {
    TWriter x{TRegexFlavor(f)};
    if (!x.G.CanWriteNumberedCall()) continue;
    TCallBehavior b;
    UpdateCallBehavior(x.G, false, false, false, b);
    EXPECT_TRUE(b.Atomic ? b.AtomicEnabled : b.BacktrackEnabled) << f;
    EXPECT_TRUE(b.CaptureEnabled[b.Capture]) << f;
    x.G.WriteNumberedCallWithBehavior(1, b.Atomic, b.Captures(), b.Restores());
    EXPECT_FALSE(x.Take().empty()) << f;
  }
}

}  // namespace
}  // namespace vtq
