// The per-flavor texts of invalid and incomplete tokens. Every text comes
// from the generated table; a row picks it by the flavor's capability bits and
// fills the flavor name (argument 0) and, for some rows, one more argument.
// Aspects are read by name; the numbers in T(...) and Named(...) are rows of the
// text table.
#include "flavors/flavored_token_messages.h"

#include <initializer_list>

#include "flavors/flavor_capability_names.h"
#include "flavors/flavor_lookups.h"
#include "flavors/regex_tree_flavored.h"
#include "platform/format.h"
#include "regex/regex_feature_sets.h"
#include "regex/unicode_property_names.h"
#include "text/case_conversion.h"
#include "text/number_text.h"

namespace vtq {

namespace {

#include "flavors/flavored_token_messages.inc"

// Derived from the generated array, so the bounds check in T follows the table when rows are added
// or removed.
constexpr int kTextCount = sizeof(kFlavoredTokenTexts) / sizeof(kFlavoredTokenTexts[0]);

// Row 0 and numbers outside the table give an empty text instead of an out-of-bounds read, so a
// wrong row number shows up as a blank message and not as a crash. The result is a view; callers
// that join texts copy it into a std::u16string first.
std::u16string_view T(int n) { return n > 0 && n < kTextCount ? kFlavoredTokenTexts[n] : u""; }

// Both ends are inclusive. Range tests built on this hold only while the catalogue numbers the
// tested family in one unbroken run.
bool In(int i, int first, int last) { return i >= first && i <= last; }
bool OneOf(int i, std::initializer_list<int> list) {
  for (int v : list) if (v == i) return true;
  return false;
}

// The index of a named aspect of one kind, for the case labels and index
// comparisons of the function that handles that kind (a name of another kind
// does not compile).
consteval int I2(TRegexAspect a) { return IndexOf<rakCharacters>(a); }
consteval int I3(TRegexAspect a) { return IndexOf<rakQuantifiers>(a); }
consteval int I4(TRegexAspect a) { return IndexOf<rakClasses>(a); }
consteval int I5(TRegexAspect a) { return IndexOf<rakAnchors>(a); }
consteval int I6(TRegexAspect a) { return IndexOf<rakGroups>(a); }
consteval int I7(TRegexAspect a) { return IndexOf<rakUnicode>(a); }
consteval int I8(TRegexAspect a) { return IndexOf<rakSpecial>(a); }
consteval int I9(TRegexAspect a) { return IndexOf<rakReplacement>(a); }

// A flavor's bits of one aspect kind; kind 9 reads the replacement table.
template <TRegexAspectKind K>
struct Bits {
  // A named aspect of kind K (a name of another kind does not compile).
  struct Name {
    uint8_t Index;
    // Implicit and consteval, so a list such as {faLookahead, faLookbehind} becomes indices at
    // compile time. An aspect known only at run time, such as that of a token, cannot be passed
    // this way; use HasIndex with its index instead.
    consteval Name(TRegexAspect a) : Index(IndexOf<K>(a)) {}
  };
  // A regex flavor number for the kinds read through RegexFlavorHas, but a replacement flavor
  // number, an index into RegexReplaceFlavorAspects, when K is rakReplacement. The two must not be
  // mixed.
  int Flavor;
  // For replacement aspects an invalid flavor or a negative index reads as "does not have it",
  // because ReplaceFlavorHas checks both before it touches its table.
  bool HasIndex(int i) const {
    return K == rakReplacement ? ReplaceFlavorHas(Flavor, i) : RegexFlavorHas(Flavor, K, i);
  }
  bool Has(Name a) const { return HasIndex(a.Index); }
  bool Any(std::initializer_list<Name> list) const {
    for (Name a : list) if (Has(a)) return true;
    return false;
  }
  // Both ends are included, and so is whatever the catalogue numbers between them, named here or
  // not. Moving an aspect into or out of such a run changes the result without a compile error.
  bool AnyIn(Name first, Name last) const {
    for (int v = first.Index; v <= last.Index; ++v) if (HasIndex(v)) return true;
    return false;
  }
  template <unsigned W>
  bool AnyOf(const TAspectSetOf<K, W>& set) const {
    // W is deduced from the set and bounds the indices tried. An empty set gives false.
    for (unsigned v = 0; v < W; ++v) if (set.Contains(int(v)) && HasIndex(int(v))) return true;
    return false;
  }
  // The bits of `among` the flavor has are exactly `want`.
  template <unsigned W>
  bool Exactly(const TAspectSetOf<K, W>& among, std::initializer_list<Name> want) const {
    // The wanted names become a set of the same width, so that presence and absence can be
    // compared index by index in one pass.
    TAspectSetOf<K, W> wanted;
    for (Name a : want) wanted.Include(a.Index);
    // Indices outside `among` are skipped, so other bits of the flavor do not matter. With
    // faRecursion and faRecursionAngle as `among` and faRecursionAngle wanted, a flavor with the
    // angle form but not the plain one passes, whether or not it also has faRecursionQuote.
    for (unsigned v = 0; v < W; ++v)
      if (among.Contains(int(v)) && HasIndex(int(v)) != wanted.Contains(int(v))) return false;
    return true;
  }
};

std::u16string Named(int n, const std::u16string& name) { return FormatStored(T(n), {name}); }
// The extra argument is a finished piece of text, often regex syntax such as "\g", that the row
// quotes as argument 1.
std::u16string Named2(int n, const std::u16string& name, const std::u16string& arg) {
  return FormatStored(T(n), {name, arg});
}

// Pads to eight upper-case digits, as an eight-digit escape needs: the character 0xE9 becomes
// 000000E9. A char16_t holds at most FFFF, so the first four digits are zeros.
std::u16string Hex8(char16_t c) { return Format(u"%.8X", {static_cast<unsigned>(c)}); }

// The octal rows of regex and replacement tokens share their steps; the
// aspects differ: the braced form, the forms that reach beyond 0177 and beyond
// 0377 with and without a leading zero, and the four-digit form with a leading zero.
template <TRegexAspectKind K>
struct OctalAspects {
  // Callers fill these by position and all six have the same type, so swapping two fields still
  // compiles but makes OctalMessage test the wrong aspects.
  typename Bits<K>::Name Braced, ZeroHigh, High, ZeroWide, Wide, ZeroFourDigits;
};

// Goes from the general obstacle to the exact spelling: no octal syntax at all, then the braced
// form, then the two range limits, and last the unbraced spelling. The braced form is tried before
// the limits because it is offered for any value of ch. For ch 0xE9 the octal digits are 351; a
// flavor without braces but with High is offered \0351 if it has ZeroFourDigits, otherwise \351.
template <TRegexAspectKind K>
std::u16string OctalMessage(const Bits<K>& f, bool anyOctal, const OctalAspects<K>& a, char16_t ch,
                            const std::u16string& name) {
  if (!anyOctal) return Named(41, name);
  const std::u16string digits = IntToOct(ch, false, false);
  if (f.Has(a.Braced)) return Named2(42, name, u"\\o{" + digits + u"}");
  // 0x7F is octal 177 and 0xFF is octal 377. One of the two aspects, with or without the leading
  // zero, is enough to pass a limit. A value above 0xFF has to pass both tests, so a flavor that
  // stops at 0177 gets row 43 and not row 44.
  if (ch > 0x7F && !f.Has(a.ZeroHigh) && !f.Has(a.High)) return Named(43, name);
  if (ch > 0xFF && !f.Has(a.ZeroWide) && !f.Has(a.Wide)) return Named(44, name);
  if (f.Has(a.ZeroFourDigits)) return Named2(42, name, u"\\0" + digits);
  return Named2(42, name, u"\\" + digits);
}

// P(t): a second sentence about the same flavor, "%s" read as ";它".
std::u16string Clause(int n) { return FormatStored(T(n), {std::u16string(T(1))}); }

// A closing remark that depends on one bit: whether the flavor has faEscapedLiteral. It is
// returned unformatted, for JoinedHint to append.
std::u16string EscapeVerdict(int flavor) {
  return std::u16string(T(RegexFlavorHas(flavor, faEscapedLiteral) ? 99 : 100));
}

// Builds first, hint row and escape verdict into one text with two spaces between sentences. The
// result still holds its placeholders, so the caller has to run it through FormatStored with the
// flavor name.
std::u16string JoinedHint(std::u16string first, int hint, int flavor) {
  return first + u".  " + std::u16string(T(hint)) + u"  " + EscapeVerdict(flavor) + u".";
}

// Chooses the text for an anchor by the related anchors the flavor does have, so a row can differ
// between flavors for the same token. Within each family the tests run in order of preference and
// the first match wins; an anchor of no listed family gets row 111.
std::u16string Kind5(const TRegexTreeToken& t, int flavor, const std::u16string& name) {
  const Bits<rakAnchors> f{flavor};
  const TRegexAspect a = t.Aspect;
  // Whether the flavor has "[[:<:]]" and "[[:>:]]". It is {5,31}; a test of
  // bit 63, which no flavor has, would tell such flavors they have no word
  // boundaries at all.
  const bool posixWords = f.Has(faPosixWordStart);
  if (a == faSubjectStartA || a == faSubjectEndZ || a == faUpperZSecondMeaning)
    return Named(f.Has(faSubjectStartBacktick) ? 93 : 94, name);
  // The text has three parts: whether the flavor has faSubjectStartA (row 95 or 96), the hint for
  // this token (97 for the quote form, 98 for the backtick form), and the escape verdict. The name
  // is filled in once, after joining.
  if (a == faSubjectStartBacktick || a == faSubjectVeryEndQuote) {
    const std::u16string first(T(f.Has(faSubjectStartA) ? 95 : 96));
    return FormatStored(JoinedHint(first, a == faSubjectVeryEndQuote ? 97 : 98, flavor), {name});
  }
  // Looks first for another end-of-subject anchor with a capital Z (row 101). Without one it ends
  // in the same two rows, 93 and 94, as the family above.
  if (a == faSubjectVeryEndZ)
    return Named(f.Any({faSubjectEndZ, faUpperZSecondMeaning}) ? 101 : f.Has(faSubjectStartBacktick) ? 93 : 94, name);
  // A flavor may have several kinds of word boundary, and the order decides which is named. One
  // with both faWordBoundary and faWordStartAngle gets row 102, because a two-sided boundary is
  // the closest match for a two-sided token.
  if (a == faWordBoundary || a == faNotWordBoundary || a == faWordBoundaryY || a == faNotWordBoundaryY) {
    return Named(f.Has(faWordBoundary)      ? 102
                 : f.Has(faWordBoundaryY)   ? 103
                 : f.Has(faWordStartAngle)  ? 104
                 : posixWords               ? 105
                                            : 106,
                 name);
  }
  // The order is the reverse of the one above. These tokens mark just the start or the end of a
  // word, so the one-sided anchors come first, and a flavor with only a two-sided boundary gets
  // the extra clause 107.
  if (a == faWordStartM || a == faWordEndM || a == faPosixWordStart || a == faPosixWordEnd) {
    if (f.Has(faWordStartAngle)) return Named(104, name);
    if (posixWords) return Named(105, name);
    // Clause has already filled its own placeholder, so the name passed here goes to row 102.
    if (f.Has(faWordBoundary)) return FormatStored(std::u16string(T(102)) + Clause(107), {name});
    if (f.Has(faWordBoundaryY)) return FormatStored(std::u16string(T(103)) + Clause(107), {name});
    return Named(106, name);
  }
  if (a == faWordStartAngle || a == faWordEndAngle) {
    // Collects row 108 and one or two clauses before anything is formatted with the name. A flavor
    // that has faWordBoundary but neither of the one-sided forms gets rows 108, 102 and 107,
    // followed by hint 110 and the escape verdict.
    std::u16string text(T(108));
    if (f.Has(faWordStartM)) text += Clause(109);
    else if (posixWords) text += Clause(105);
    else if (f.Has(faWordBoundary)) text += Clause(102) + Clause(107);
    else text += Clause(106);
    return FormatStored(JoinedHint(text, 110, flavor), {name});
  }
  return Named(111, name);
}

}  // namespace

// Sits between the two unnamed namespaces so that it has external linkage, while Kind4 below can
// still use it for its shorthand cases.
std::u16string ShorthandUnsupportedMessage(const TRegexTreeToken& Token, TRegexFlavor Flavor,
                                           const std::u16string& FlavorName) {
  const Bits<rakClasses> f{Flavor};
  int i = Token.Aspect.Index;
  // A negated shorthand token carries the shorthand itself in ReasonAspect. Kind4 answers these
  // two aspects with its own rows 60 and 61 before it would call this function, so the line serves
  // other callers.
  if (i == I4(faClassNegatedShorthand) || i == I4(faClassNegatedShorthandAlone)) i = Token.ReasonAspect.Index;
  // True when the flavor has no shorthand of any sort. All tokens then get row 54, because a more
  // specific text would suggest that other shorthands exist.
  const bool none = !f.Any({faDigitShorthand, faWordShorthand, faSpaceShorthand, faVerticalSpaceShorthand,
                            faHorizontalSpaceShorthand, faHexDigitShorthand, faXmlNameShorthands});
  int n;
  // Word and space shorthands use row 54 in both cases. For the rest the row depends on `none`: a
  // vertical-space shorthand in a flavor that has just faDigitShorthand gets row 56, and in a
  // flavor without shorthands row 54. The final else takes the hex-digit and XML-name shorthands.
  if (i == I4(faDigitShorthand)) n = none ? 54 : 55;
  else if (i == I4(faWordShorthand) || i == I4(faSpaceShorthand)) n = 54;
  else if (i == I4(faVerticalSpaceShorthand) || i == I4(faHorizontalSpaceShorthand)) n = none ? 54 : 56;
  else n = none ? 54 : 57;
  return Named(n, FlavorName);
}

namespace {

// Works through the character tokens by elimination: fixed texts, "\c" escapes, Unicode escapes
// with an odd number of digits, the hexadecimal family, and last octal. A new character aspect
// that no earlier step catches would be described as an octal escape, so it needs a step or a
// kPlain row of its own.
std::u16string Kind2(const TRegexTreeToken& t, const TRegexTreeFlavored& tree, int flavor, const std::u16string& name) {
  const Bits<rakCharacters> f{flavor};
  const TRegexAspect a = t.Aspect;
  const int i = a.Index;
  // Aspects whose text depends on nothing but the aspect. Several may share a row, as the two
  // literal braces do with row 8.
  static constexpr struct {
    TRegexAspect Aspect;
    int Text;
  } kPlain[] = {
      {faLiteralOpenBrace, 8},      {faLiteralCloseBrace, 8},     {faUnmatchedCloseParen, 9},
      {faEscapedCloseParen, 9},     {faLiteralClassClose, 10},    {faEscapedClassClose, 11},
      {faEscapedUnderscore, 12},    {faEscapedLiteral, 13},       {faUnknownLetterEscape, 14},
      {faQuoteEnd, 15},             {faQuoteStart, 16},           {faQuoteTrailingBackslashError, 17},
      {faBellEscape, 18},           {faEscapeCharEscape, 19},     {faFormFeedEscape, 20},
      {faLineFeedEscape, 21},       {faCarriageReturnEscape, 22}, {faTabEscape, 23},
      {faAnyLineBreakEscape, 24},   {faControlUpperLetter, 26}};
  for (const auto& row : kPlain) if (row.Aspect == a) return Named(row.Text, name);
  // "\c" and the character after it: ASCII, code page or other, each read
  // masked, xor-ed or as an error.
  const bool ascii = OneOf(i, {I2(faControlAsciiMask), I2(faControlAsciiError), I2(faControlAsciiErrorSecond)});
  const bool codePage =
      OneOf(i, {I2(faControlCodePageMask), I2(faControlCodePageError), I2(faControlCodePageErrorSecond)});
  const bool other = OneOf(i, {I2(faControlOtherMask), I2(faControlOtherError), I2(faControlOtherErrorSecond)});
  if (a == faControlLetter || ascii || codePage || other) {
    // The widest form of \c the flavor has.
    if (other && f.Any({faControlCodePageMask, faControlCodePageXor})) return Named(29, name);
    if ((codePage || other) && f.Any({faControlAsciiMask, faControlLetterXor})) return Named(28, name);
    if ((ascii || codePage || other) && f.Has(faControlLetter)) return Named(27, name);
    // Reached by a plain letter after "\c", or when the flavor has none of the forms tested above.
    // What is left to tell apart is whether upper-case letters are accepted.
    return Named(f.Has(faControlUpperLetter) ? 25 : 26, name);
  }
  auto either = [&](TRegexAspect plain, TRegexAspect string) { return a == plain || a == string; };
  if (either(faUnicodeOtherDigits, faStringUnicodeOtherDigits)) {
    // With the eight-digit form the character can be written out in full, so the text quotes it,
    // for example as 000000E9. Without that form the token falls through to the hexadecimal block
    // and ends at row 39.
    if (f.Has(faUnicodeEightDigits)) return Named2(40, name, Hex8(t.Char));
  }
  if (AspectIn(a, HexEscapeAspects[0] + HexEscapeAspects[1])) {
    // The token may belong to either row of HexEscapeAspects, but the flavor is judged by the one
    // row that fits the syntax of this tree. A tree without options counts as plain syntax, not
    // string syntax.
    const TAspectSet2& h = HexEscapeAspects[(tree.Options && tree.Options->StringSyntax) ? 1 : 0];
    if (!f.AnyOf(h)) return Named(30, name);
    if (either(faHexOneDigit, faStringHexOneDigit)) return Named(f.Has(faHexTwoDigits) ? 31 : 32, name);
    // HasIndex can be true for an invalid token: the flavor then knows this form, but not for this
    // character or place. Rows 33 and 34 cover that case, rows 32 and 35 a form that is missing
    // altogether.
    if (either(faHexTwoDigits, faStringHexTwoDigits)) return Named(f.HasIndex(i) ? 33 : 32, name);
    if (either(faHexFourDigits, faStringHexFourDigits)) return Named(f.HasIndex(i) ? 34 : 35, name);
    if (either(faHexBraced, faStringHexBraced)) return Named(36, name);
    if (In(i, I2(faUnicodeAscii), I2(faUnicodeFourDigits)) ||
        In(i, I2(faStringUnicodeAscii), I2(faStringUnicodeFourDigits)))
      return Named(37, name);
    if (either(faUnicodeBraced, faStringUnicodeBraced)) return Named(38, name);
    return Named(39, name);  // eight digits, and other digit counts without the eight-digit form
  }
  return OctalMessage(f, f.AnyIn(faOctalBraced, faBackrefDigitOctal),
                      OctalAspects<rakCharacters>{faOctalBraced, faOctalZeroHigh, faOctalHigh, faOctalZeroWide,
                                                  faOctalWide, faOctalZeroFourDigits},
                      t.Char, name);
}

// Only faLazy looks beyond its own aspect: row 46 is for a quantifier that is refused because of
// leftmost-longest matching, row 47 for a flavor without lazy quantifiers. Two rows take a number
// as argument 1: the upper bound from the token, or the repeat limit of the flavor.
std::u16string Kind3(const TRegexTreeToken& t, int flavor, const std::u16string& name) {
  switch (t.Aspect.Index) {
    case I3(faEscapedIntervalAtMost): return FormatStored(T(45), {name, t.RepeatMax});
    case I3(faLazy): return Named(t.ReasonAspect == faLeftmostLongest ? 46 : 47, name);
    case I3(faPossessive): return Named(48, name);
    case I3(faVariableQuantifierOnEmptyGroup): return Named(49, name);
    case I3(faStarAfterQuantifierAllowed): return Named(50, name);
    case I3(faOptionalBackref): return Named(51, name);
    case I3(faQuantifiedNamedCall): return Named(52, name);
    case I3(faIntervalTooLarge): return FormatStored(T(317), {name, RegexFlavorRepeatLimit(TRegexFlavor(flavor))});
    default: return Named(53, name);
  }
}

// Literal hyphens in the positions a flavor treats specially ({4,128} is one
// more position of the catalogue's row, without a name of its own).
constexpr TAspectSet4 kHyphenPositions =
    AspectsFromTo<TAspectSet4>(faHyphenLastInClass, faHyphenAfterProperty) + TAspectSet4{128} +
    AspectsOf<TAspectSet4>({faRangeToNestedClass, faRangeStartBeforeNestedClass, faHyphenAfterNestedClass,
                            faHyphenBeforeIntersection});

// For POSIX classes the idea is to offer another spelling of the same class. There are three:
// bracket, property and "Is" property. Row 63 offers the property form, row 64 the "Is" form and
// row 71 is the remaining choice; a flavor with none of the three gets row 62 before any name is
// quoted.
std::u16string Kind4(const TRegexTreeToken& t, int flavor, const std::u16string& name) {
  const Bits<rakClasses> f{flavor};
  const int i = t.Aspect.Index;
  // The three flags ask the same question for ordinary classes, the ASCII class and the word
  // class, because a flavor may have the POSIX syntax without having these two extra names.
  const bool noPosix = !f.Any({faPosixBracket, faPosixProperty, faPosixIs});
  const bool noAscii = !f.Any({faPosixBracketAscii, faPosixPropertyAscii, faPosixIsAscii});
  const bool noWord = !f.Any({faPosixBracketWord, faPosixPropertyWord, faPosixIsWord});
  // Two spellings of the class name: `lower` for rows that quote it in lower case and `cap` for
  // the property forms. Lowering first makes the Java name independent of the case used in the
  // token.
  const std::u16string lower = UnicodeLowerCase(t.Text);
  const std::u16string cap = PosixClassJavaName(lower);
  switch (i) {
    case I4(faClassUnescapedBracket): return Named(58, name);
    case I4(faClassBackspaceEscape): return Named(59, name);
    case I4(faDigitShorthand): case I4(faWordShorthand): case I4(faSpaceShorthand):
    case I4(faVerticalSpaceShorthand): case I4(faHorizontalSpaceShorthand): case I4(faXmlNameShorthands):
      return ShorthandUnsupportedMessage(t, TRegexFlavor(flavor), name);
    case I4(faClassNegatedShorthand): return Named(60, name);
    case I4(faClassNegatedShorthandAlone): return Named(61, name);
    case I4(faPosixBracket):
      // Prefers the property form over the "Is" form when the flavor has both.
      return noPosix ? Named(62, name) : Named2(f.Has(faPosixProperty) ? 63 : 64, name, cap);
    case I4(faPosixBracketAnyCase): return Named2(65, name, lower);
    case I4(faPosixBracketAscii):
      return noAscii ? Named(66, name) : Named2(f.Has(faPosixPropertyAscii) ? 63 : 64, name, u"ASCII");
    case I4(faPosixBracketWord):
      // The order separates two causes: no POSIX classes at all (row 62), and POSIX classes
      // without a word class (row 67). Testing noWord first would report the second where the
      // first is true.
      if (noPosix) return Named(62, name);
      return noWord ? Named(67, name) : Named2(f.Has(faPosixPropertyWord) ? 63 : 64, name, u"Word");
    case I4(faPosixBracketOneLetter): return Named(noPosix ? 62 : 68, name);
    // Quotes the name as the token holds it, without changing its case.
    case I4(faPosixCaseInNegatedClass): return Named2(69, name, t.Text);
    case I4(faPosixLowerIgnoresCaseItem): case I4(faPosixUpperIgnoresCaseItem): return Named2(70, name, t.Text);
    case I4(faPosixProperty):
      return noPosix ? Named(62, name) : f.Has(faPosixIs) ? Named2(64, name, cap) : Named2(71, name, lower);
    case I4(faPosixPropertyAnyCase): return Named2(72, name, cap);
    case I4(faPosixPropertyAscii):
      return noAscii ? Named(66, name)
             : f.Has(faPosixIsAscii) ? Named2(64, name, u"ASCII")
                                     : Named2(71, name, u"ascii");
    case I4(faPosixPropertyWord): case I4(faPosixIsWord): {
      if (noPosix) return Named(62, name);
      if (noWord) return Named(67, name);
      // The other of the two property spellings of "word".
      const bool property = i == I4(faPosixPropertyWord);
      if (property ? f.Has(faPosixIsWord) : f.Has(faPosixPropertyWord))
        return Named2(property ? 64 : 63, name, u"Word");
      return Named2(71, name, u"word");
    }
    case I4(faPosixIs):
      return noPosix ? Named(62, name) : f.Has(faPosixProperty) ? Named2(63, name, cap) : Named2(71, name, lower);
    case I4(faPosixIsAnyCase): return Named2(73, name, cap);
    case I4(faPosixIsAscii):
      return noAscii ? Named(66, name)
             : f.Has(faPosixPropertyAscii) ? Named2(63, name, u"ASCII")
                                           : Named2(71, name, u"ascii");
    case I4(faPosixCollating): return Named(74, name);
    // If the flavor has collating elements as such, the trouble lies in the name and row 75
    // applies; otherwise the whole syntax is missing and the text is the same as for
    // faPosixCollating. The equivalence classes below follow the same pattern.
    case I4(faPosixCollatingName): return Named(f.Has(faPosixCollating) ? 75 : 74, name);
    case I4(faPosixEquivalence): return Named(76, name);
    case I4(faPosixEquivalenceName): return Named(f.Has(faPosixEquivalence) ? 77 : 76, name);
    case I4(faReversedRange): return Named(81, name);
    case I4(faNegationBeforeNestedClass): return Named(82, name);
    case I4(faClassSubtraction): return Named(83, name);
    case I4(faHyphenAfterNestedClassItem): return Named(78, name);
    case I4(faClassIntersectionOperator): return Named(f.Has(faClassIntersection) ? 84 : 85, name);
    case I4(faClassIntersection): return Named(85, name);
    case I4(faIntersectionAtStartIgnored): return Named(86, name);
    case I4(faIntersectionAtStartError): return Named(87, name);
    case I4(faIntersectionAtEndIgnored): return Named(88, name);
    case I4(faAfterSubtractionIgnored): return Named(89, name);
    case I4(faIntersectionContinues): return Named(90, name);
    case I4(faClassGEscapeError): return Named2(91, name, u"\\g");
    case I4(faClassNotLineBreakEscape): return Named2(91, name, u"\\N");
    default: break;
  }
  // A set and not a row of case labels, because one of the positions has no name. If the flavor
  // has the aspect, it does treat the hyphen specially in this place, and the text then depends on
  // whether a backslash in a class is a literal (row 79) or not (row 80). Those two rows are
  // returned without a flavor name.
  if (AspectIn(t.Aspect, kHyphenPositions)) {
    if (!f.HasIndex(i)) return Named(78, name);
    return std::u16string(T(f.Has(faClassBackslashLiteral) ? 79 : 80));
  }
  return Named(92, name);
}

// Relative backreferences, with and without a recursion level ({6,46} and
// {6,47} are the relative ones among the references with a level).
constexpr TAspectSet6 kRelativeBackrefs =
    AspectsFromTo<TAspectSet6>(faRelativeBackrefAngle, faRelativeBackrefPython) + TAspectSet6{46, 47};
// Backreferences with a recursion level (`\k<name+1>`, by number, relative number and name).
constexpr TAspectSet6 kLevelBackrefs = TAspectSet6::Range(44, 49);
// Calls of numbered, relative and named groups (not of the whole regex).
constexpr TAspectSet6 kGroupCalls = AspectsFromTo<TAspectSet6>(faCall, faCallQuote) +
                                    AspectsFromTo<TAspectSet6>(faCallBackward, faNamedCallQuote);

// The kind-6 texts by family; the aspect catalogue numbers each family in one
// run, so Kind6 picks the family by the aspect's index. A case a family does
// not list reads as a mode letter "q", as the message table's last row.
using GroupBits = Bits<rakGroups>;

std::u16string ModeLetterText(const std::u16string& name, char16_t letter) {
  return Named2(188, name, std::u16string(1, letter));
}

// Whether the flavor has no backreference at all.
bool NoBackrefs(const GroupBits& f) { return !f.AnyOf(RegexBackrefs); }

// Empty groups and the backreferences by number, plain and relative.
std::u16string NumberedBackrefText(const TRegexTreeToken& t, const GroupBits& f, const std::u16string& name) {
  const int i = t.Aspect.Index;
  // Formatted once here, because most of the suggestions below wrap this number in one or another
  // backreference syntax.
  const std::u16string n = Format(u"%d", {t.GroupNumber});
  const bool noBackref = NoBackrefs(f);
  auto R = [&](const std::u16string& s) { return Named2(113, name, s); };
  switch (i) {
    case I6(faEmptyGroup): return Named(114, name);
    case I6(faBackref): return Named(115, name);
    case I6(faBackrefDigits): return Named(116, name);
    // The braces, \g{} and Python cases repeat these three steps. If the flavor has the named form
    // of this syntax, row 112 applies; if it has no backreferences, row 115; otherwise row 113
    // quotes the token. With GroupNumber 3 and a flavor that has only \1 style references, the
    // quoted text is \k<3>.
    case I6(faBackrefAngleNumber):
      return f.Has(faNamedBackrefAngle) ? Named(112, name) : noBackref ? Named(115, name) : R(u"\\k<" + n + u">");
    case I6(faBackrefQuoteNumber):
      if (f.Has(faNamedBackrefQuote)) return Named(112, name);
      // An extra step for the quote form: when the same reference can be written with angle
      // brackets, row 117 is used and not the general text.
      if (f.Has(faBackrefAngleNumber)) return Named(117, name);
      return noBackref ? Named(115, name) : R(u"\\k'" + n + u"'");
    case I6(faBackrefBracesNumber):
      return f.Has(faNamedBackrefBraces) ? Named(112, name) : noBackref ? Named(115, name) : R(u"\\k{" + n + u"}");
    case I6(faBackrefGNumber): return noBackref ? Named(115, name) : R(u"\\g" + n);
    case I6(faBackrefGBracesNumber):
      return f.Has(faNamedBackrefG) ? Named(112, name) : noBackref ? Named(115, name) : R(u"\\g{" + n + u"}");
    case I6(faBackrefPythonNumber):
      return f.Has(faNamedBackrefPython) ? Named(112, name) : noBackref ? Named(115, name) : R(u"(?P=" + n + u")");
    // Returned without formatting, as the text does not take the flavor name.
    case I6(faBackrefZeroNeverMatches): case I6(faBackrefZeroEmpty): return std::u16string(T(118));
    case I6(faRelativeBackrefAngle): case I6(faRelativeBackrefQuote): case I6(faRelativeBackrefBraces):
    case I6(faRelativeBackrefG): case I6(faRelativeBackrefGBraces): case I6(faRelativeBackrefPython): {
      // Must come before the next test, since a flavor without backreferences has no relative ones
      // either and would be told only about the lesser lack.
      if (noBackref) return Named(115, name);
      if (!f.AnyOf(kRelativeBackrefs)) return Named(120, name);
      // Opening and closing parts of the six relative forms, in the order in which the catalogue
      // numbers them from faRelativeBackrefAngle. For faRelativeBackrefGBraces the offset is 4, so
      // GroupNumber 2 is shown as \g{2}. Both arrays have to change together with the catalogue.
      static constexpr const char16_t* kOpen[] = {u"\\k<", u"\\k'", u"\\k{", u"\\g", u"\\g{", u"(?P="};
      static constexpr const char16_t* kClose[] = {u">", u"'", u"}", u"", u"}", u")"};
      const int form = i - I6(faRelativeBackrefAngle);
      return Named2(119, name, kOpen[form] + n + kClose[form]);
    }
    case I6(faBackrefInsideGroup): return Named(f.Has(faNamedRefInsideGroup) ? 121 : 122, name);
    case I6(faForwardBackref): return Named(f.Has(faForwardNamedRef) ? 123 : 124, name);
    default: return ModeLetterText(name, u'q');
  }
}

// Named groups and references, group names, branch reset, balancing and
// atomic groups.
std::u16string NamedGroupText(const TRegexTreeToken& t, const GroupBits& f, const std::u16string& name) {
  const int i = t.Aspect.Index;
  // A named group can be refused although its syntax is fine, because the name was used before.
  // The reason aspect is what tells this apart from a missing syntax.
  const bool dupName = t.ReasonAspect == faDuplicateGroupName;
  // Looks at the syntaxes for defining a named group and not at those for referring to one. A
  // flavor that cannot define names gets row 128 for references too.
  const bool noNamed = !f.Any({faNamedGroupAngle, faNamedGroupQuote, faNamedGroupPython});
  auto R = [&](const std::u16string& s) { return Named2(113, name, s); };
  switch (i) {
    case I6(faNamedRefInsideGroup): return Named(f.Has(faBackrefInsideGroup) ? 125 : 122, name);
    case I6(faForwardNamedRef): return Named(f.Has(faForwardBackref) ? 126 : 124, name);
    case I6(faNonCapturingGroup): return Named(127, name);
    case I6(faNamedGroupAngle): case I6(faNamedBackrefAngle):
      // The order matters: without named groups a duplicate name is beside the point, and without
      // a duplicate the spelling is what remains to be explained.
      return Named(noNamed ? 128 : dupName ? 129 : 130, name);
    case I6(faNamedGroupAngleNoName): case I6(faNamedGroupQuoteNoName): case I6(faNamedGroupPythonNoName):
      return std::u16string(T(131));
    case I6(faNamedGroupQuote): case I6(faNamedBackrefQuote):
      // Offers the angle-bracket spelling through row 117 where the flavor has it, the same row as
      // for numbered references in quotes.
      return Named(noNamed ? 128 : dupName ? 129 : f.Has(faNamedGroupAngle) ? 117 : 130, name);
    case I6(faNamedGroupPython): case I6(faNamedBackrefPython):
      return Named(noNamed ? 128 : dupName ? 129 : 132, name);
    case I6(faNamedBackrefBraces): return noNamed ? Named(128, name) : R(u"\\k{" + t.GroupName + u"}");
    case I6(faNamedBackrefG): return noNamed ? Named(128, name) : R(u"\\g{" + t.GroupName + u"}");
    case I6(faNamedGroupByNumber): return Named(134, name);
    case I6(faGroupNameDigitFirst): return Named(135, name);
    case I6(faGroupNameNumber): return Named(136, name);
    case I6(faGroupNameOtherChars): case I6(faBadBackrefName): case I6(faBadCallName):
      return std::u16string(T(137));
    case I6(faDuplicateNameRef): return Named(138, name);
    case I6(faBranchReset): return Named(139, name);
    case I6(faBranchResetNamesDiffer): return std::u16string(T(140));
    case I6(faBalancingGroupAngle): case I6(faBalancingGroupQuote): return Named(141, name);
    case I6(faAtomicGroup): return Named(142, name);
    default: break;
  }
  // These references are held as a range of indices and not all as case labels, so they are tested
  // after the switch. Row 115 takes precedence when the flavor has no backreferences of any sort.
  if (AspectIn(t.Aspect, kLevelBackrefs)) return Named(NoBackrefs(f) ? 115 : 133, name);
  return ModeLetterText(name, u'q');
}

// Lookahead and lookbehind, and what may stand inside a lookbehind.
std::u16string LookaroundText(const TRegexTreeToken& t, const GroupBits& f, const std::u16string& name) {
  switch (t.Aspect.Index) {
    case I6(faLookahead): case I6(faNegativeLookahead): return Named(143, name);
    case I6(faLookbehind): case I6(faNegativeLookbehind):
      // The list names the lookaround aspects. If the flavor has at least one of them, row 144
      // speaks of lookbehind alone; if it has none, the token gets row 143, the same text as for a
      // missing lookahead.
      return Named(f.Any({faLookahead, faNegativeLookahead, faLookbehind, faLookbehindAlternatives,
                          faLookbehindBounded, faLookbehindVariable, faLookbehindUnbounded, faNegativeLookbehind,
                          faLookaheadInLookbehind, faNegativeLookbehindInLookbehind, faLookbehindInLookbehind})
                       ? 144
                       : 143,
                   name);
    // Uses the shape of the token and not a bit of the flavor: an alternation inside the
    // lookbehind gives row 145, anything else of varying length row 146.
    case I6(faLookbehindAlternatives): return Named(t.HasAlternation ? 145 : 146, name);
    // Row 147 is for flavors that accept alternatives of different lengths in a lookbehind but not
    // this token, row 148 for those without even that.
    case I6(faLookbehindBounded): return Named(f.Has(faLookbehindAlternatives) ? 147 : 148, name);
    case I6(faLookbehindVariable): return Named(149, name);
    case I6(faLookbehindUnbounded): return Named(150, name);
    case I6(faLookaheadInLookbehind): return Named(151, name);
    case I6(faNegativeLookbehindInLookbehind): return Named(f.Has(faLookbehindInLookbehind) ? 152 : 153, name);
    case I6(faLookbehindInLookbehind): return Named(153, name);
    case I6(faBackrefInLookbehind): case I6(faBackrefInLookbehindAccepted): return Named(154, name);
    case I6(faBackrefInOwnLookbehindError): return Named(155, name);
    case I6(faBackrefInLookahead): return Named(318, name);
    case I6(faCallInLookbehind): return std::u16string(T(156));
    case I6(faDefineInLookbehind): return std::u16string(T(157));
    default: return ModeLetterText(name, u'q');
  }
}

// The syntaxes of a call of a numbered, relative or named group.
std::u16string GroupCallText(int i, const GroupBits& f, const std::u16string& name) {
  // The two tests at the top clear the way for the rest. After them the flavor is known to have
  // some call syntax besides, or in place of, the plain numbered call, so the branches below can
  // choose among the other spellings.
  if (!f.AnyOf(kGroupCalls)) return Named(162, name);
  if (f.Exactly(kGroupCalls, {faCall})) return Named(163, name);
  if (OneOf(i, {I6(faCallAmpersand), I6(faCallBackwardAmpersand), I6(faCallForwardAmpersand)}))
    return Named(f.Has(faNamedCallAmpersand) ? 164 : f.Has(faNamedCallAngle) ? 161 : 165, name);
  if (OneOf(i, {I6(faCallPython), I6(faCallBackwardPython), I6(faCallForwardPython)}))
    return Named(f.Has(faNamedCallPython) ? 166 : 161, name);
  if (OneOf(i, {I6(faCallAngle), I6(faCallQuote), I6(faCallBackwardAngle), I6(faCallBackwardQuote),
                I6(faNamedCallAngle), I6(faNamedCallQuote)}))
    return Named(f.Has(faNamedCallAmpersand) ? 167 : 165, name);
  // The plain relative calls have their own fallbacks: row 161 when the same direction can be
  // written with angle brackets, otherwise row 168 for backward and 169 for forward calls.
  if (i == I6(faCallBackward)) return Named(f.Has(faCallBackwardAngle) ? 161 : 168, name);
  if (i == I6(faCallForward)) return Named(f.Has(faCallForwardAngle) ? 161 : 169, name);
  // Checks the whole run of forward calls first. If none exists, changing the brackets would not
  // help, so the text is the one for missing forward calls; after that the choice is the same as
  // for the other angle and quote forms.
  if (i == I6(faCallForwardAngle) || i == I6(faCallForwardQuote))
    return Named(!f.AnyIn(faCallForward, faCallForwardQuote) ? 169 : f.Has(faNamedCallAmpersand) ? 167 : 165, name);
  if (i == I6(faNamedCallAmpersand)) return Named(f.Has(faNamedCallPython) ? 165 : 161, name);
  return Named(161, name);  // faNamedCallPython
}

// Recursion of the whole regex, calls of groups, and the DEFINE group.
std::u16string CallText(const TRegexTreeToken& t, const GroupBits& f, const std::u16string& name) {
  // Handles the aspects with a row of their own first, then recursion of the whole regex as one
  // range, and passes the remaining spellings of group calls to GroupCallText.
  const int i = t.Aspect.Index;
  switch (i) {
    case I6(faCall): return Named(f.Has(faNamedCallAngle) ? 161 : 162, name);
    case I6(faCallBeforeGroup): case I6(faNamedCallBeforeGroup): return Named(170, name);
    case I6(faInfiniteRecursionAllowed): return Named(171, name);
    case I6(faCallOfUnrepeatedGroup): return Named(172, name);
    case I6(faCallOfDuplicateName): return Named(173, name);
    case I6(faDefineGroup): return Named(174, name);
    default: break;
  }
  if (In(i, I6(faRecursion), I6(faRecursionQuote))) {
    if (!f.AnyIn(faRecursion, faRecursionQuote)) return Named(158, name);
    // Compares just the plain and the angle form. Row 159 is for flavors with the angle form and
    // without the plain one; whether the quote form is present makes no difference.
    return Named(f.Exactly(AspectsOf<TAspectSet6>({faRecursion, faRecursionAngle}), {faRecursionAngle}) ? 159 : 160,
                 name);
  }
  if (In(i, I6(faCallAmpersand), I6(faNamedCallQuote))) return GroupCallText(i, f, name);
  return ModeLetterText(name, u'q');
}

// Conditional groups and their conditions.
std::u16string ConditionText(const TRegexTreeToken& t, const GroupBits& f, const std::u16string& name) {
  // Two ranges and not one, so an aspect numbered between faConditionalGroup and
  // faConditionPlainPattern would not count as support for conditionals.
  const bool noCond = !(f.AnyIn(faConditionNumber, faConditionalGroup) ||
                        f.AnyIn(faConditionPlainPattern, faVersionCondition));
  // The name may be refused because its group comes later in the regex. Row 178 then applies
  // before the syntax of the condition is looked at.
  const bool forwardName = t.ReasonAspect == faForwardNamedRef;
  switch (t.Aspect.Index) {
    case I6(faConditionNumber): return Named(175, name);
    case I6(faConditionNegativeRelative): return Named(f.Has(faConditionNumber) ? 176 : 175, name);
    case I6(faConditionPositiveRelative):
      // A ladder from the nearest relative to the most basic form: negative relative numbers
      // (177), then absolute numbers (176), then no numbered conditions (175). A flavor with both
      // of the first two gets 177.
      return Named(f.Has(faConditionNegativeRelative) ? 177 : f.Has(faConditionNumber) ? 176 : 175, name);
    case I6(faConditionBareName):
      if (forwardName) return Named(178, name);
      // Both bracketed spellings must be missing before the text falls back to numbers; if one of
      // them exists, row 180 applies.
      if (!f.Has(faConditionAngleName) && !f.Has(faConditionQuoteName))
        return Named(f.Has(faConditionNumber) ? 179 : 175, name);
      return Named(180, name);
    case I6(faConditionAngleName): case I6(faConditionQuoteName):
      if (forwardName) return Named(178, name);
      return Named(f.Has(faConditionBareName) ? 181 : f.Has(faConditionNumber) ? 179 : 175, name);
    case I6(faConditionalGroup): return Named(noCond ? 175 : 182, name);
    // With conditionals present there are two outcomes: row 183 if the flavor has
    // faConditionalGroup, and otherwise row 182, the same text as for that aspect itself.
    case I6(faConditionPlainPattern): return Named(noCond ? 175 : f.Has(faConditionalGroup) ? 183 : 182, name);
    case I6(faRecursionCondition): return Named(noCond ? 175 : 184, name);
    case I6(faRecursionConditionZero): return Named(noCond ? 175 : f.Has(faRecursionCondition) ? 185 : 184, name);
    case I6(faRecursionConditionNumber): case I6(faRecursionConditionName):
      // Row 184 means no recursion condition of any form, row 186 that the flavor has at least one
      // form but does not accept this one.
      return Named(noCond ? 175
                   : !f.Any({faRecursionCondition, faRecursionConditionZero, faRecursionConditionNumber,
                             faRecursionConditionName})
                       ? 184
                       : 186,
                   name);
    case I6(faVersionCondition): return std::u16string(T(187));
    default: return ModeLetterText(name, u'q');
  }
}

// Mode modifiers and their letters.
std::u16string ModeText(const TRegexTreeToken& t, const GroupBits& f, const std::u16string& name) {
  const int i = t.Aspect.Index;
  switch (i) {
    case I6(faModeModifierAtStart): return Named(189, name);
    // Here and for the mode span, row 189 is kept for flavors without mode modifiers of any kind.
    // The other row describes a flavor that has them, but not in this place or form.
    case I6(faModeModifierAnywhere): return Named(f.AnyOf(RegexModeModifiers) ? 190 : 189, name);
    case I6(faModeSpan): return Named(f.AnyOf(RegexModeModifiers) ? 191 : 189, name);
    // The letter is not known to the catalogue, so it comes from the token and not from kLetters.
    case I6(faUnknownModeLetter): return ModeLetterText(name, t.Char);
    case I6(faModeLetterOff): return Named(192, name);
    case I6(faModeLettersReset): return Named(193, name);
    default: break;
  }
  if (In(i, I6(faModeLetterI), I6(faModeLetterExtraX))) {
    // Indexed by the distance from faModeLetterI, so the order must match the catalogue. Letters
    // repeat because several aspects can stand for different meanings of one letter: offsets 2 and
    // 3 both give "s". The "?" only holds its place, so that the last aspect, faModeLetterExtraX,
    // still reads "X".
    static constexpr char16_t kLetters[] = u"icssmmmnpwxtnJUdbe?X";  // "i" to "X"; "q" in place of the "?"
    return ModeLetterText(name, i == I6(faModeLetterQ) ? u'q' : kLetters[i - I6(faModeLetterI)]);
  }
  return ModeLetterText(name, u'q');
}

// Splits the kind by the first aspect of each family. The comparisons run upward, so reaching a
// line means that the index is at or above all earlier limits. Reordering the lines, or numbering
// a new aspect outside the run of its family, sends tokens to a function that does not list them
// and so to the "q" text.
std::u16string Kind6(const TRegexTreeToken& t, int flavor, const std::u16string& name) {
  const GroupBits f{flavor};
  const int i = t.Aspect.Index;
  if (i < I6(faNonCapturingGroup)) return NumberedBackrefText(t, f, name);
  if (i < I6(faLookahead)) return NamedGroupText(t, f, name);
  if (i < I6(faRecursion)) return LookaroundText(t, f, name);
  if (i < I6(faConditionNumber)) return CallText(t, f, name);
  if (i < I6(faModeModifierAtStart)) return ConditionText(t, f, name);
  return ModeText(t, f, name);
}

// The syntaxes of general categories: one-letter properties and the
// category-name spellings with and without "Is".
constexpr TAspectSet7 kCategorySyntax =
    AspectsOf<TAspectSet7>({faPropertyOneLetter, faNegatedPropertyOneLetter, faCategoryOneLetter,
                            faCategoryTwoLetters, faCategoryLong, faIsCategoryOneLetter, faIsCategoryTwoLetters,
                            faIsCategoryLong});
// The ways of writing block names.
constexpr TAspectSet7 kBlockWritings =
    AspectsOf<TAspectSet7>({faBlockNoSpaces, faBlockNoSeparators, faBlockSpacesAsHyphens, faBlockStandard,
                            faBlockHyphensAsSpaces, faBlockSpacesAsUnderscores, faBlockSeparatorsAsUnderscores});

// The order of the blocks carries meaning. Aspects with a fixed row and the styles of script and
// block names are answered first. Then come the broad lacks, no Unicode support (219) and no
// property syntax (220), and only after those the choice between spellings of properties, scripts,
// blocks and categories.
std::u16string Kind7(const TRegexTreeToken& t, int flavor, const std::u16string& name) {
  const Bits<rakUnicode> f{flavor};
  const TRegexAspect a = t.Aspect;
  const int i = a.Index;
  switch (i) {
    case I7(faGrapheme): return Named(194, name);
    case I7(faPropertyCaretNegation): return Named(195, name);
    case I7(faNegatedCaretNegation): return Named(196, name);
    case I7(faCategoryAnyCase): return Named(197, name);
    case I7(faCategoryOldLongNames): case I7(faCategoryNewLongNames): {
      // Single-bit masks in t.Categories. They are compared for equality, so a value with several
      // bits set matches none of them and takes the last alternative, the spacing mark.
      static constexpr uint32_t kNd = 1u << 8, kCn = 1u << 29, kMn = 1u << 5;
      const bool old = a == faCategoryOldLongNames;
      const uint32_t c = t.Categories;
      const char16_t* n = c == kNd ? (old ? u"DecimalNumber" : u"DecimalDigitNumber")
                          : c == kCn ? (old ? u"Unassigned" : u"NotAssigned")
                          : c == kMn ? u"NonSpacingMark"
                                     : (old ? u"SpacingMark" : u"SpacingCombiningMark");
      return FormatStored(T(198), {name, n, t.Text});
    }
    case I7(faCategoryLAmpersand): case I7(faCategoryLetterAmpersand): case I7(faCategoryCasedLetter):
      // Text holds just the name, so the braces are put back to show the property as regex syntax.
      return Named2(199, name, u"\\p{" + t.Text + u"}");
    case I7(faNoPiPf): return Named(200, name);
    case I7(faBlockNoHyphenNames): return Named(201, name);
    case I7(faLooseNames): return Named(202, name);
    case I7(faPrefixSpace): return Named(203, name);
    case I7(faPrefixHyphen): return Named(204, name);
    case I7(faPrefixUnderscore): return Named(205, name);
    case I7(faPrefixSeparators): return Named(206, name);
    case I7(faPropertyAnyCase): return Named(207, name);
    case I7(faPrefixAnyCase): return Named(208, name);
    case I7(faNegatedCategoryCaseless): return Named2(209, name, t.Text);
    case I7(faCategoryInNegatedClassCaseless): return Named2(210, name, t.Text);
    default: break;
  }
  // The rows of the text table follow the catalogue here: faScriptNoSpaces is row 211 and each
  // later aspect is one row further. A new style of writing script names needs a row in the same
  // position.
  if (In(i, I7(faScriptNoSpaces), I7(faScriptUnderscores))) return Named(211 + (i - I7(faScriptNoSpaces)), name);
  if (AspectIn(a, kBlockWritings)) {
    // Comes before the single styles, because this rule on hyphens in block names applies to the
    // flavor whichever style the token uses.
    if (f.Has(faBlockNoHyphenNames)) return Named(201, name);
    if (a == faBlockNoSeparators || a == faBlockHyphensAsSpaces) return Named(215, name);
    // Row 216 is for flavors whose one and only way of writing block names is without spaces; with
    // any other style present, or none, row 217 is used.
    if (a == faBlockSpacesAsHyphens) return Named(f.Exactly(kBlockWritings, {faBlockNoSpaces}) ? 216 : 217, name);
    if (a == faBlockStandard || a == faBlockSeparatorsAsUnderscores) return Named(216, name);
    return Named(f.Has(faBlockSeparatorsAsUnderscores) ? 218 : 216, name);  // no spaces, spaces as underscores
  }
  const Bits<rakCharacters> escapes{flavor};
  if (!f.AnyOf(TAspectSet7::Range(0, 63)) && !escapes.AnyIn(faHexFourDigits, faUnicodeOtherDigits) &&
      !escapes.AnyIn(faStringHexFourDigits, faStringUnicodeOtherDigits))
    return Named(219, name);
  if (!f.AnyIn(faPropertyOneLetter, faNegatedCaretNegation)) return Named(220, name);
  if (In(i, I7(faPropertyAll), I7(faPropertyIsUnicode))) {
    const std::u16string prop = UnicodeSpecialPropertyName(i);
    // Offers the twin spelling if the flavor has it. Otherwise it uses \P{Cn}, the negation of the
    // category of unassigned code points, which matches the same characters. Argument 1 is the
    // replacement and argument 2 the property as written.
    if (a == faPropertyIsAssigned)
      return f.Has(faPropertyAssigned) ? FormatStored(T(221), {name, u"\\p{Assigned}", u"\\p{IsAssigned}"})
                                       : FormatStored(T(221), {name, u"\\P{Cn}", u"\\p{IsAssigned}"});
    if (a == faPropertyAssigned)
      return f.Has(faPropertyIsAssigned) ? FormatStored(T(221), {name, u"\\p{IsAssigned}", u"\\p{Assigned}"})
                                         : FormatStored(T(221), {name, u"\\P{Cn}", u"\\p{Assigned}"});
    // faPropertyAny must not reach the next line, where the test for faPropertyAny is meant to
    // find an alternative to some other property.
    if (a == faPropertyAny) return Named2(222, name, u"Any");
    return Named2(f.Has(faPropertyAny) ? 223 : 222, name, prop);
  }
  // What is neither a category nor one of the cases above is a script or a block. Scripts are
  // taken out first, so the lines after them can treat every remaining aspect as a block.
  if (!AspectIn(a, kCategorySyntax)) {
    if (a == faScript || a == faIsScript) {
      if (!f.Any({faScript, faIsScript})) return Named(224, name);
      return Named(a == faScript ? 225 : 226, name);
    }
    if (!f.Any({faBlock, faInBlock, faIsBlock})) return Named(227, name);
    // Each of the three spellings is answered with one of the others. A flavor with both faBlock
    // and faInBlock gets row 230 for an "Is" block, because faBlock is looked up first.
    if (a == faBlock) return Named(f.Has(faInBlock) ? 228 : 229, name);
    if (a == faInBlock) return Named(f.Has(faBlock) ? 230 : 229, name);
    return Named(f.Has(faBlock) ? 230 : 228, name);
  }
  if (!f.AnyOf(kCategorySyntax)) return Named(231, name);
  if (a == faPropertyOneLetter || a == faNegatedPropertyOneLetter) {
    // Category letters are shown in upper case whatever the regex used: a Text of "l" gives "L"
    // and "\pL".
    const std::u16string up = UnicodeUpperCase(t.Text);
    return FormatStored(T(198), {name, up, u"\\p" + up});
  }
  if (a == faCategoryLong) return Named(232, name);
  if (a == faCategoryOneLetter || a == faCategoryTwoLetters || a == faIsCategoryLong)
    return Named(f.Has(faCategoryLong) ? 233 : 232, name);
  const std::u16string sentence = UnicodeSentenceCase(t.Text);  // "Is" with one or two letters
  // Rebuilds the property in its usual capitals: a Text of "lu" becomes "Lu" and is quoted as
  // \p{IsLu}.
  return FormatStored(T(198), {name, sentence, u"\\p{Is" + sentence + u"}"});
}

// The final return, row 241, takes any special aspect without a case of its own, and also
// faNotLineBreakEscapeError, which the escape block leaves out.
std::u16string Kind8(const TRegexTreeToken& t, int flavor, const std::u16string& name) {
  const Bits<rakSpecial> f{flavor};
  const TRegexAspect a = t.Aspect;
  const int i = a.Index;
  switch (i) {
    case I8(faCommentGroup): return Named(f.Has(faFreeSpacingComment) ? 234 : 235, name);
    case I8(faCommentGroupUnclosed):
      // An unclosed comment is reported as such only if the flavor has comment groups. If it does
      // not, the missing syntax is the real cause, and the rows are those of faCommentGroup.
      return Named(f.Has(faCommentGroup) ? 236 : f.Has(faFreeSpacingComment) ? 234 : 235, name);
    case I8(faCallout): return Named(237, name);
    case I8(faGraphemeBoundaryG): case I8(faGraphemeBoundaryGcb):
    case I8(faNotGraphemeBoundaryG): case I8(faNotGraphemeBoundaryGcb): return Named(238, name);
    case I8(faSentenceBoundary): case I8(faNotSentenceBoundary): return Named(239, name);
    case I8(faWordBoundaryWb): case I8(faNotWordBoundaryWb): return Named(240, name);
    // Shares row 194 with faGrapheme in Kind7.
    case I8(faUpperXEscapeError): return Named(194, name);
    default: break;
  }
  if (AspectIn(a, RegexEscapeErrors) && a != faNotLineBreakEscapeError) {
    // Indexed by the distance from faUpperEEscapeError, so it has to keep the order of the
    // catalogue. "\k" stands twice because two aspects share it. The empty entries keep later
    // positions right; faUpperXEscapeError has returned from the switch by now, and
    // faNotLineBreakEscapeError is excluded by the condition.
    static constexpr const char16_t* kEscapes[] = {u"\\E", u"\\g", u"\\k", u"\\k", u"\\l", u"\\L", u"", u"\\o",
                                                   u"\\p", u"\\P", u"\\u", u"\\U", u"\\x", u"", u"\\b{",
                                                   u"\\B{", u"\\c{", u"\\x{"};
    return Named2(91, name, kEscapes[i - I8(faUpperEEscapeError)]);
  }
  return Named(241, name);
}

}  // namespace

// The kind of the aspect decides which type of tree is needed, since the flavor and its name come
// from the tree. When the cast yields null, because the tree is of another type, the message of
// the base class is used.
std::u16string TRegexTreeTokenFlavored::InvalidMessage(const TRegexTree& Tree) const {
  if (Aspect.Kind == rakReplacement) {
    if (auto* tree = dynamic_cast<const TRegexTreeReplaceFlavored*>(&Tree)) return ReplaceTokenMessage(*tree);
  } else if (auto* tree = dynamic_cast<const TRegexTreeFlavored*>(&Tree)) {
    return RegexTokenMessage(*tree);
  }
  return TRegexTreeToken::InvalidMessage(Tree);
}

std::u16string TRegexTreeTokenFlavored::RegexTokenMessage(const TRegexTreeFlavored& Tree) const {
  std::u16string name;
  // One call gives both the flavor number and the name, so it has to run before any text is built.
  // It takes this token, so the answer is the flavor that applies at its position.
  const int flavor = Tree.FlavorNameAt(this, name);
  switch (Aspect.Kind) {
    case rakCodePoints: return Named(2, name);
    case rakDotAlternation:
      if (Aspect == faLineBreakAfterParenError) return Named(3, name);
      if (Aspect == faLineBreakAfterParenIgnored) return Named(4, name);
      if (Aspect == faEmptyAlternativeError) return std::u16string(T(5));
      if (Aspect == faEmptyAlternativeInGroupError) return Named(6, name);
      return Named(7, name);
    case rakCharacters: return Kind2(*this, Tree, flavor, name);
    case rakQuantifiers: return Kind3(*this, flavor, name);
    case rakClasses: return Kind4(*this, flavor, name);
    case rakAnchors: return Kind5(*this, flavor, name);
    case rakGroups: return Kind6(*this, flavor, name);
    case rakUnicode: return Kind7(*this, flavor, name);
    // Takes rakSpecial. Replacement aspects do not arrive here through InvalidMessage, which sends
    // them to ReplaceTokenMessage or to the base class.
    default: return Kind8(*this, flavor, name);
  }
}

namespace {

using S9 = TAspectSet9;
// The tokens that insert the whole match, and those that insert a numbered group.
constexpr S9 kWholeMatch =
    AspectsOf<S9>({faReplaceWholeMatchBackslashAmpersand, faReplaceWholeMatchDollarAmpersand, faReplaceBareAmpersand,
                   faReplaceWholeMatchBackslashZero, faReplaceWholeMatchDollarZero, faReplaceWholeMatchAngleZero});
// ReplaceTokenMessage compares flavors with this full list through Exactly. Adding a spelling here
// means that flavors which have it no longer match the narrower lists there and move to another
// row.
constexpr S9 kNumberedGroups =
    AspectsOf<S9>({faReplaceBackslashGroup, faReplaceDollarGroup, faReplaceTwoDigitBackslashGroup,
                   faReplaceTwoDigitDollarGroup, faReplaceAngleGroup, faReplaceBracedDollarGroup,
                   faReplacePlusBraceGroup});
// The hexadecimal and Unicode escapes, row 0 plain and row 1 under string syntax.
constexpr S9 kReplaceHexEscapes[2] = {
    AspectsFromTo<S9>(faReplaceHexOneDigit, faReplaceHexBraced) +
        AspectsFromTo<S9>(faReplaceUnicodeAscii, faReplaceUnicodeLeadingZeros),
    AspectsFromTo<S9>(faReplaceStringHexOneDigit, faReplaceStringUnicodeLeadingZeros),
};
// The hexadecimal escapes a token can have: every one but the runs of digits,
// which are read as the two- or four-digit form.
constexpr S9 kReplaceHexTokens =
    kReplaceHexEscapes[0] + kReplaceHexEscapes[1] -
    AspectsOf<S9>({faReplaceHexLongRun, faReplaceHexLongRunCut, faReplaceStringHexLongRun,
                   faReplaceStringHexLongRunCut});
// The escapes that insert a byte: "\xFF", and "\uFFFF" with a value from 128 to 255.
constexpr S9 kReplaceHexBytes = AspectsOf<S9>(
    {faReplaceHexTwoDigits, faReplaceUnicodeLatin1, faReplaceStringHexTwoDigits, faReplaceStringUnicodeLatin1});

}  // namespace

// Kept whole: one case per replacement-token aspect, each choosing its
// message from the flavor's bits in a line or two; split up, the cases would
// only be harder to check against the message table.
std::u16string TRegexTreeTokenFlavored::ReplaceTokenMessage(const TRegexTreeReplaceFlavored& Tree) const {
  const std::u16string& name = Tree.FlavorName;
  const Bits<rakReplacement> f{Tree.ReplaceFlavor};
  const TRegexAspect a = Aspect;
  const int i = a.Index;
  const int n = GroupNumber;
  // Passes the group number as a number, unlike Named2, which takes text.
  auto WithNumber = [&](int text) { return FormatStored(T(text), {name, n}); };
  // If $0 or $& is the sole way to insert the whole match, the text can name it (rows 248 and
  // 249). With several ways, or none, the general row 250 is used.
  auto WholeMatch = [&] {
    return Named(f.Exactly(kWholeMatch, {faReplaceWholeMatchDollarZero})        ? 248
                 : f.Exactly(kWholeMatch, {faReplaceWholeMatchDollarAmpersand}) ? 249
                                                                               : 250,
                 name);
  };
  switch (i) {
    case I9(faReplaceUnknownBackslashError): return Named(242, name);
    case I9(faReplaceTrailingBackslashError): return Named(243, name);
    // Rows 244 and 246 are for flavors that can escape a dollar sign, 245 and 247 for those that
    // cannot. The same split applies to a dollar sign at the end of the replacement.
    case I9(faReplaceUnknownDollarError): return Named(f.Has(faReplaceEscapedDollar) ? 244 : 245, name);
    case I9(faReplaceTrailingDollarError): return Named(f.Has(faReplaceEscapedDollar) ? 246 : 247, name);
    case I9(faReplaceDoubleDollar): return Named(244, name);
    case I9(faReplaceWholeMatchBackslashAmpersand): case I9(faReplaceWholeMatchDollarAmpersand):
    case I9(faReplaceWholeMatchBackslashZero):
      return WholeMatch();
    case I9(faReplaceBackslashGroup): return WithNumber(251);
    case I9(faReplaceCaseGroup): case I9(faReplaceLowerCaseGroup): return Named(252, name);
    case I9(faReplaceFirstLetterGroup): case I9(faReplaceInitialCapsGroup):
      // Tries the closest feature first: faReplaceCaseConversionR, then faReplaceCaseConversion,
      // then the text for no case conversion.
      return Named(f.Has(faReplaceCaseConversionR) ? 253 : f.Has(faReplaceCaseConversion) ? 254 : 252, name);
    case I9(faReplaceWholeMatchAngleZero):
      if (f.Has(faReplaceAngleName)) return Named(255, name);
      if (f.Exactly(kWholeMatch, {faReplaceWholeMatchDollarAmpersand, faReplaceWholeMatchBackslashZero,
                                  faReplaceWholeMatchDollarZero}))
        return Named(256, name);
      return WholeMatch();
    case I9(faReplaceAngleGroup):
      // If the flavor has the angle syntax for names, that explains the token better than a list
      // of numbered forms. The exact comparisons after it pick out particular combinations, and
      // row 261 covers the others.
      if (f.Has(faReplaceAngleName)) return WithNumber(257);
      if (f.Exactly(kNumberedGroups, {faReplaceDollarGroup, faReplaceTwoDigitDollarGroup})) return WithNumber(251);
      // Without the two-digit form, \1 to \9 are all there is. Group 9 gets row 258 and group 12
      // row 259, while a flavor that also has faReplaceTwoDigitBackslashGroup gets row 258 for
      // both.
      if (f.Exactly(kNumberedGroups, {faReplaceBackslashGroup})) return n < 10 ? WithNumber(258) : WithNumber(259);
      if (f.Exactly(kNumberedGroups, {faReplaceBackslashGroup, faReplaceTwoDigitBackslashGroup}))
        return WithNumber(258);
      if (f.Exactly(kNumberedGroups, {faReplaceBackslashGroup, faReplaceDollarGroup, faReplaceTwoDigitBackslashGroup,
                                      faReplaceTwoDigitDollarGroup}))
        return WithNumber(260);
      return WithNumber(261);
    case I9(faReplaceAngleName): case I9(faReplaceDollarName):
      // Names in braces after a dollar sign are preferred to names in plus braces. A flavor with
      // neither gets row 264, the text used for faReplaceBracedDollarName itself.
      return Named(f.Has(faReplaceBracedDollarName) ? 262 : f.Has(faReplacePlusBraceName) ? 263 : 264, name);
    case I9(faReplaceBracedDollarGroup):
      return WithNumber(f.Exactly(kNumberedGroups, {faReplaceBackslashGroup, faReplaceDollarGroup,
                                                    faReplaceTwoDigitBackslashGroup, faReplaceTwoDigitDollarGroup})
                            ? 260
                            : 251);
    case I9(faReplaceBracedDollarName): return Named(264, name);
    case I9(faReplacePlusBraceGroup): return WithNumber(f.Has(faReplaceBracedDollarGroup) ? 265 : 266);
    case I9(faReplacePlusBraceName): return Named(f.Has(faReplaceBracedDollarName) ? 262 : 264, name);
    case I9(faReplaceLastGroupBackslash): case I9(faReplaceHighestGroupBackslash):
      // The dollar forms are looked up from the highest group to the last group; without either,
      // row 269 applies, as it does for the dollar tokens on the next line.
      return Named(f.Has(faReplaceHighestGroupDollar) ? 267 : f.Has(faReplaceLastGroupDollar) ? 268 : 269, name);
    case I9(faReplaceLastGroupDollar): case I9(faReplaceHighestGroupDollar): return Named(269, name);
    case I9(faUnsetGroupsEmpty): return Named(270, name);
    // The backslash forms of the text before and after the match are first pointed to their dollar
    // twins. Only when the twin is missing too do they get the row of the dollar token.
    case I9(faReplaceBackslashTextBefore): return Named(f.Has(faReplaceDollarTextBefore) ? 271 : 272, name);
    case I9(faReplaceDollarTextBefore): return Named(272, name);
    case I9(faReplaceBackslashTextAfter): return Named(f.Has(faReplaceDollarTextAfter) ? 273 : 274, name);
    case I9(faReplaceDollarTextAfter): return Named(274, name);
    case I9(faReplaceBackslashSubject): case I9(faReplaceDollarSubject): return Named(275, name);
    case I9(faReplaceCaseConversion): return Named(f.Has(faReplaceCaseConversionR) ? 253 : 252, name);
    default: break;
  }
  // Rows 276 onward follow the order of the control-character escapes in the catalogue, starting
  // with faReplaceBellEscape.
  if (In(i, I9(faReplaceBellEscape), I9(faReplaceVerticalTabEscape)))
    return Named(276 + (i - I9(faReplaceBellEscape)), name);
  // Stands before the hexadecimal block because that block would answer these aspects with row
  // 289. Having either eight-digit form is enough, and the character is then shown in full, so
  // 0xE9 reads 000000E9.
  if ((a == faReplaceUnicodeLeadingZeros || a == faReplaceStringUnicodeLeadingZeros) &&
      (f.Has(faReplaceUnicodeEightDigits) || f.Has(faReplaceStringUnicodeEightDigits)))
    return FormatStored(T(290), {name, Hex8(Char)});
  if (AspectIn(a, kReplaceHexTokens)) {
    // As in Kind2, a tree without options counts as plain syntax, and the flavor is judged only by
    // the row of escapes for that syntax.
    const bool stringSyntax = (Tree.Options && Tree.Options->StringSyntax);
    if (!f.AnyOf(kReplaceHexEscapes[stringSyntax ? 1 : 0])) return Named(284, name);
    auto either = [&](TRegexAspect plain, TRegexAspect string) { return a == plain || a == string; };
    // Row 31 needs an escape that can insert a byte, in either syntax. Rows 31 to 34 are shared
    // with the regex side; four digits have their own row 285 for the missing form.
    if (either(faReplaceHexOneDigit, faReplaceStringHexOneDigit))
      return Named(f.AnyOf(kReplaceHexBytes) ? 31 : 32, name);
    if (either(faReplaceHexTwoDigits, faReplaceStringHexTwoDigits)) return Named(f.HasIndex(i) ? 33 : 32, name);
    if (either(faReplaceHexFourDigits, faReplaceStringHexFourDigits)) return Named(f.HasIndex(i) ? 34 : 285, name);
    if (either(faReplaceHexBraced, faReplaceStringHexBraced)) return Named(286, name);
    if (In(i, I9(faReplaceUnicodeAscii), I9(faReplaceUnicodeFourDigits)) ||
        In(i, I9(faReplaceStringUnicodeAscii), I9(faReplaceStringUnicodeFourDigits)))
      return Named(287, name);
    if (either(faReplaceUnicodeBraced, faReplaceStringUnicodeBraced)) return Named(288, name);
    if (either(faReplaceUnicodeEightDigits, faReplaceStringUnicodeEightDigits) ||
        either(faReplaceUnicodeLeadingZeros, faReplaceStringUnicodeLeadingZeros))
      return Named(289, name);
  }
  // Whatever no step above has answered is described as an octal escape, with the same steps as
  // for regex tokens but with the aspects of the replacement flavor.
  return OctalMessage(f, f.AnyIn(faReplaceOctalBraced, faReplaceOctalBelow8),
                      OctalAspects<rakReplacement>{faReplaceOctalBraced, faReplaceOctalZeroHigh,
                                                   faReplaceOctalFrom128, faReplaceOctalZeroFrom256,
                                                   faReplaceOctalFrom256, faReplaceOctalZeroFourDigits},
                      Char, name);
}

// Unlike the invalid texts, these do not depend on a flavor: the aspect decides, sometimes with
// the character, the reason or the text of the token. The tests run in order and the first match
// returns; an aspect that is not listed gets the message of the base class.
std::u16string TRegexTreeTokenFlavored::IncompleteMessage(const TRegexTree& Tree) const {
  // Joins a general row and a detail with "; ". The general rows are shared: 293 for braced octal
  // escapes and 296 for hexadecimal ones, on the regex and the replacement side alike.
  auto Joined = [](int first, int second) { return std::u16string(T(first)) + u"; " + std::u16string(T(second)); };
  const TRegexAspect a = Aspect;
  // Upper-case L and U get row 291; any other character of these escapes gets row 292.
  if (a == faCaseConversionEscapes || a == faReplaceCaseConversion)
    return std::u16string(T(Char == u'L' || Char == u'U' ? 291 : 292));
  if (a == faEmptyBracedOctalError) return Joined(293, 294);
  if (a == faBracedOctalContentError) return Joined(293, 295);
  if (a == faEmptyBracedHexError) return Joined(296, 297);
  if (a == faBracedHexContentError) return Joined(296, 298);
  if (a == faOctalBraced) return std::u16string(T(293));
  // For the escapes of the string syntax the text of the token is itself the message, so it is
  // returned as it is.
  if (AspectIn(a, HexEscapeAspects[1])) return Text;
  if (a == faClassIntersectionOperator || a == faClassIntersection) return std::u16string(T(299));
  // Argument 0 is the name from the token here, not the flavor name as in the invalid texts.
  if (a == faPosixCollatingName) return FormatStored(T(300), {Text});
  if (a == faPosixEquivalenceName) return FormatStored(T(301), {Text});
  // Tests the reason and not the aspect, so it covers every group token with a duplicate name that
  // has not returned earlier.
  if (a.Kind == rakGroups && ReasonAspect == faDuplicateGroupName) return std::u16string(T(302));
  if (a == faVersionCondition) return std::u16string(T(303));
  if (a == faControlVerb) return std::u16string(T(304));
  if (a == faStartOption) return std::u16string(T(314));
  if (a == faSingleDataUnit) return std::u16string(T(315));
  if (a == faJavaProperty) return FormatStored(T(316), {Text});
  if (a == faExtendedClass) return std::u16string(T(305));
  if (a == faGraphemeBoundaryG || a == faGraphemeBoundaryGcb || a == faNotGraphemeBoundaryG ||
      a == faNotGraphemeBoundaryGcb)
    return std::u16string(T(306));
  if (a == faSentenceBoundary || a == faNotSentenceBoundary) return std::u16string(T(307));
  if (a == faWordBoundaryWb || a == faNotWordBoundaryWb) return std::u16string(T(308));
  if (a == faBareHexNeverMatches) return Joined(296, 309);
  if (a == faReplaceHexBraced || a == faReplaceHexEmptyBracesError) return std::u16string(T(296));
  if (a == faReplaceHexEmptyBraces) return Joined(296, 310);
  if (a == faReplaceHexTooLarge) return Joined(296, 311);
  if (a == faReplaceOctalEmptyBraces) return Joined(293, 312);
  if (a == faReplaceOctalBracesTooLarge) return Joined(293, 313);
  // The same half sentence as above without a detail, for a braced octal escape that has nothing
  // more to add.
  if (a == faReplaceOctalBraced || a == faReplaceOctalEmptyBracesError) return std::u16string(T(293));
  return TRegexTreeToken::IncompleteMessage(Tree);
}

}  // namespace vtq
