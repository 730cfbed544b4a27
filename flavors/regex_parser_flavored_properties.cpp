// Named classes in each flavor: POSIX bracket items, collating elements and
// equivalence classes, the POSIX word boundaries, Unicode properties, and
// the extension syntax only some flavors know (verbs, extended classes,
// text-boundary escapes and escapes reserved as errors).
#include <string>
#include <vector>

#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_capability_names.h"
#include "flavors/flavor_lookups.h"
#include "flavors/regex_parser_flavored.h"
#include "pattern/pattern_char.h"
#include "regex/regex_feature_sets.h"
#include "regex/unicode_property_names.h"
#include "text/case_conversion.h"

namespace vtq {

#include "flavors/posix_collating_names.inc"

namespace {

// The special property names from "All" to "IsUnicode".
constexpr TAspectSet7 kSpecialProperties = AspectsFromTo<TAspectSet7>(faPropertyAll, faPropertyIsUnicode);
// The property syntaxes from `\pL` to `\P{^L}`, each a flavor bit of its own.
constexpr TAspectSet7 kPropertySyntaxes = AspectsFromTo<TAspectSet7>(faPropertyOneLetter, faNegatedCaretNegation);
// Single bits of the token's Categories mask. They are compared with ==, so a property that covers
// several categories does not match any of them.
constexpr TUnicodeCategorySet kLu = 1u << 0, kLl = 1u << 1, kPi = 1u << 15, kPf = 1u << 16;

// The second argument is the index of the last name, not the count. The index of a match is used
// for both PosixCollatingNames and PosixCollatingChars, so the names must stay in table order.
std::unique_ptr<TPatternStrings> CollatingMatcher(bool Caseless) {
  std::vector<std::u16string> names(std::begin(PosixCollatingNames), std::end(PosixCollatingNames));
  return std::make_unique<TPatternStrings>(names, int32_t(names.size()) - 1, Caseless, false, false, false);
}

}  // namespace

// --- POSIX bracket items ---

// Kept whole: the bracket item's rules in their order over one name and delimiter.
TPatternTokenVerdict TRegexParserFlavored::ParsePosixClass(TPatternMatcherState* State) {
  // The match runs from the inner "[" to its "]". With "[:alpha:]" at position 0 and one position
  // per character, end is 9, open is 1, from is 2 and to is 7, which leaves "alpha".
  const int32_t end = MatchEnd(State);
  const int32_t open = LastPos + CharBytesAt(LastPos);
  const char16_t delimiter = CharAt(open);
  const int32_t from = open + CharBytesAt(open);
  int32_t to = end - CharBytesBefore(end);
  to -= CharBytesBefore(to);
  std::u16string name = from < to ? Source->GetText(from, to) : std::u16string();
  // The aspect of the kind and the first and last aspect of its support set
  // (a collating element and an equivalence class have three further forms).
  const TRegexAspect e = delimiter == u':' ? faPosixBracket : delimiter == u'.' ? faPosixCollating : faPosixEquivalence;
  // The engines that negate a property with a caret (\p{^L}) negate a POSIX
  // class the same way ([[:^alpha:]]); the item is marked by Char '^'.
  const bool negatedItem = e == faPosixBracket && name.size() > 1 && name[0] == u'^' && Has(faPropertyCaretNegation);
  // From here on the name is compared without its caret; negatedItem keeps the negation for the
  // token and for the case rules at the end.
  if (negatedItem) name.erase(0, 1);
  const uint8_t last = e == faPosixBracket ? faPosixSyntaxError.Index : e.Index + 3;
  bool refused = true;
  // Stays true only if the flavor has none of the aspects in the range, so a single supported form
  // is enough to go on.
  for (uint8_t i = e.Index; i <= last; ++i) refused = refused && !Has(rakClasses, i);
  // The exemption is for an equivalence class of exactly five characters, such as "[=a=]", whose
  // one character then need not pass the name tests.
  if (!refused &&
      !(e == faPosixEquivalence && Source->CountChars(LastPos, end) == 5 && Has(faPosixSingleEquivalenceExempt))) {
    // Two rules for names: some flavors refuse only a "]" in the name, the others refuse any
    // character outside CharSetAlpha. An empty name passes both.
    if (Has(faPosixNameNoCloseBracket)) {
      refused = name.find(u']') != std::u16string::npos && !Has(faPosixNameCloseBracketException);
    } else {
      for (char16_t c : name) refused = refused || !CharSetAlpha()->Contains(c);
    }
  }
  // Where a bracket inside a class can be read another way, failing leaves the text to that
  // reading. Elsewhere the whole item becomes one invalid token.
  if (refused) {
    if (Has(faClassUnescapedBracket) || Has(faNestedClass)) return ptvFail;
    TRegexTreeToken* t = NewTokenAt(end);
    t->TokenType = rttInvalid;
    t->Aspect = e;
    t->Text = name;
    return ptvDefault;
  }
  // Must come before NewTokenAt, while Current is still the token in front of the item.
  RangeToHyphen(Tree->Current, faHyphenBeforePosixClass.Index);
  TRegexTreeToken* t = NewTokenAt(end);
  if (e != faPosixBracket) {
    // The exact spelling is tried first. A name found only without regard to case becomes
    // rttIncomplete even if the flavor has named elements. Each matcher is built on first use and
    // kept for later items.
    for (bool caseless : {false, true}) {
      std::unique_ptr<TPatternStrings>& matcher = caseless ? PosixClassNamesCaseless : PosixClassNames;
      if (!matcher) matcher = CollatingMatcher(caseless);
      const int32_t found = from < to ? matcher->FindFirst(Source->PosAt(from), to, Source) : -1;
      if (found < 0 || found >= int32_t(std::size(PosixCollatingNames))) continue;
      const TRegexAspect named = e == faPosixEquivalence ? faPosixEquivalenceName : faPosixCollatingName;
      t->Aspect = named;
      t->TokenType = caseless ? rttIncomplete : Has(named) ? rttClassItem : rttInvalid;
      // Text and Char come from the tables, so the token holds the listed spelling and not the one
      // in the regex.
      t->Text = PosixCollatingNames[found];
      t->Char = PosixCollatingChars[found];
      return ptvDefault;
    }
    t->Text = name;
    t->Aspect = e;
    t->TokenType = Has(e) ? rttClassItem : rttInvalid;
    return ptvDefault;
  }
  t->Text = name;
  t->Aspect = faPosixBracket;
  if (negatedItem) t->Char = u'^';
  // The test ignores case, so "ALPHA" goes on to the flavor check, which is given both the written
  // and the lower-case name.
  if (!IsPosixClassNameNoCase(name)) {
    t->TokenType = rttIncomplete;
    return ptvDefault;
  }
  const std::u16string lower = LowerCaseString(name, cmAscii);
  if (Has(faPosixSyntaxError)) {
    t->TokenType = rttInvalid;
  } else {
    TRegexAspect reason, variant;
    // An accepted class carries its variant as the aspect. A refused one carries the reason there,
    // and the variant moves to ReasonAspect.
    const bool ok = RegexFlavorCheckPosixClass(Flavor, false, name, lower, reason, variant);
    t->Aspect = ok ? variant : reason;
    t->ReasonAspect = ok ? TRegexAspect{} : variant;
    t->TokenType = ok ? rttClassItem : rttInvalid;
  }
  t->Text = lower;
  if (Tree->CaseInsensitiveAt(t) == 0) return ptvDefault;
  // Two negations cancel: in "[^[:^lower:]]" both sides are true, so the item counts as not
  // negated.
  const bool negated = (t->FindClassNegation() != nullptr) != negatedItem;
  // The aspect is set in either mode, but the token becomes invalid only when Helpful is on.
  auto mark = [this, t](TRegexAspect aspect) {
    if (Helpful) t->TokenType = rttInvalid;
    t->Aspect = aspect;
  };
  if (Has(faPosixLowerIgnoresCaseItem) && lower == u"lower")
    mark(negated ? faPosixCaseInNegatedClass : faPosixLowerIgnoresCaseItem);
  else if (Has(faPosixUpperIgnoresCaseItem) && lower == u"upper")
    mark(negated ? faPosixCaseInNegatedClass : faPosixUpperIgnoresCaseItem);
  else if (Has(faPosixCaseInNegatedClass) && negated &&
           ((lower == u"upper" && Has(faPosixBracketLowerIgnoresCase)) ||
            (lower == u"lower" && Has(faPosixBracketUpperIgnoresCase))))
    mark(faPosixCaseInNegatedClass);
  return ptvDefault;
}

TPatternTokenVerdict TRegexParserFlavored::ParsePosixWordBoundary(TPatternMatcherState* State) {
  // A flavor without these boundaries may still be able to read the text as an ordinary character
  // class, so the match is given up instead of reported.
  if (!Has(faPosixWordStart) && Has(faClass) &&
      (Has(faClassUnescapedBracket) || Has(faPosixBracket) || Has(faNestedClass)))
    return ptvFail;
  const int32_t end = MatchEnd(State);
  // The character before the closing ":]]".
  int32_t at = end;
  // In "[[:<:]]" with one position per character, end is 7 and four steps back reach 3, the "<".
  for (int i = 0; i < 4; ++i) at -= CharBytesBefore(at);
  const char16_t c = CharAt(at);
  TRegexTreeToken* t = NewTokenAt(end);
  t->Aspect = c == u'<' ? faPosixWordStart : faPosixWordEnd;
  t->TokenType = Has(faPosixWordStart) ? rttToken : rttInvalid;
  return ptvDefault;
}

// --- Unicode properties ---

bool TRegexParserFlavored::ScriptBeforeBlock() {
  // False only when the flavor has a block syntax and no script syntax. With both, or with
  // neither, scripts go first.
  if (Has(faScript) || Has(faIsScript)) return true;
  return !(Has(faBlock) || Has(faInBlock) || Has(faIsBlock));
}

// The base class resolves the name and adds the token; the rest tests that result against the
// flavor. The order matters: first the name, then Java's own reading of a refused name, then the
// syntax it was written in, and last the case rules for negated properties.
TPatternTokenVerdict TRegexParserFlavored::ParseUnicodeProperty(int32_t Pos, bool OneLetter, bool Negated,
                                                                bool InClass) {
  if (InClass && Has(faClassBackslashLiteral)) return ptvFail;
  if (!Helpful && !Has(faPropertyBraces) && !Has(faPEscapeError) && (OneLetter || Has(faLiteralOpenBrace)))
    return ptvFail;
  // Caret and name are copied before the base call because the later checks need the name as
  // written, while t->Text holds what the base class stored.
  const bool caret = PropertyCaret;
  const std::u16string written = PropertyName->GetText();
  TRegexParser::ParseUnicodeProperty(Pos, OneLetter, Negated, InClass);
  TRegexTreeToken* t = Tree->Current;
  // The base class could not resolve the name. Java's names are the only other chance, and only in
  // the braced form without a caret; no flavor checks follow.
  if (t->TokenType == rttIncomplete) {
    uint32_t members = 0;
    if (!OneLetter && !caret && RegexFlavorJavaProperty(Flavor, written, members)) {
      // Java's own names: whole categories match as such; the others are
      // known to Java but not to this engine.
      t->Text = written;
      t->Categories = members;
      if (members != 0) {
        t->TokenType = InClass ? rttClassItem : rttToken;
      } else {
        t->Aspect = faJavaProperty;
      }
    }
    return ptvDefault;
  }
  uint8_t reason = 0;
  auto fail = [t](uint8_t index) {
    t->Aspect = {7, index};
    t->TokenType = rttInvalid;
  };
  // The token fields tell what the name resolved to, and the first that is set picks the check. A
  // name that is neither special, category, script nor block is checked as a POSIX-style class.
  if (AspectIn(t->ReasonAspect, kSpecialProperties)) {
    uint8_t aspect = t->ReasonAspect.Index;
    if (!RegexFlavorCheckSpecialProperty(Flavor, written, aspect)) {
      fail(aspect);
      t->ReasonAspect = {};
    }
  } else if (t->Categories != 0) {
    // The aspect is left as it is here, so the token names the one-letter syntax the flavor lacks.
    if (OneLetter && !Has(t->Aspect)) {
      t->TokenType = rttInvalid;
    } else if (!RegexFlavorCheckCategory(Flavor, t->Text, reason)) {
      fail(reason);
    } else if (Has(faPiPfSwapped)) {
      if (t->Categories == kPi)
        t->Categories = kPf;
      else if (t->Categories == kPf)
        t->Categories = kPi;
    }
  } else if (t->Script != 0) {
    if (!RegexFlavorCheckScript(Flavor, t->Text, reason)) fail(reason);
  } else if (t->Block != 0) {
    if (!RegexFlavorCheckBlock(Flavor, t->Text, reason)) fail(reason);
  } else {
    TRegexAspect why, variant;
    const bool ok = RegexFlavorCheckPosixClass(Flavor, true, written, t->Text, why, variant);
    t->ReasonAspect = variant;
    if (!ok) {
      t->Aspect = why;
      t->TokenType = rttInvalid;
    }
  }
  // A name refused above may still be one of Java's own. The script and block found earlier are
  // then cleared, so the token is described by its categories alone. With no whole category to
  // stand for it, it stays rttIncomplete.
  if (uint32_t members = 0; t->TokenType == rttInvalid && !OneLetter && !caret &&
                            RegexFlavorJavaProperty(Flavor, written, members)) {
    // Java reads "Is" and a binary property name before any category name
    // ("IsPunctuation", "IsLetter").
    t->Text = written;
    t->Categories = members;
    t->Script = 0;
    t->Block = 0;
    t->ReasonAspect = {};
    t->Aspect = members != 0 ? TRegexAspect{7, uint8_t(Negated ? 4 : 3)} : faJavaProperty;
    t->TokenType = members == 0 ? rttIncomplete : InClass ? rttClassItem : rttToken;
  }
  // The name may be fine while the way it is written is not: each syntax needs its own flavor bit.
  if (AspectIn(t->Aspect, kPropertySyntaxes) && !Has(t->Aspect)) {
    t->TokenType = rttInvalid;
    return ptvDefault;
  }
  const TRegexAspect caseless = InClass ? faCategoryInNegatedClassCaseless : faNegatedCategoryCaseless;
  if ((t->TokenType != rttToken && t->TokenType != rttClassItem) || !Has(caseless)) return ptvDefault;
  // An odd count means a negated property. "\P{^Lu}" has two and leaves here; within "[^...]" it
  // has three and goes on.
  const int negations = int(Negated) + int(caret) + int(InClass && t->FindClassNegation() != nullptr);
  if (negations % 2 == 0) return ptvDefault;
  const std::u16string lower = LowerCaseString(t->Text, cmAscii);
  // The case rules of a negated property: "upper" negated goes with "lower".
  const bool upper =
      (t->Categories == kLu || lower == u"upper") && Has(InClass ? faLowerInClassIgnoresCase : faLowerIgnoresCase);
  const bool lowerCase =
      (t->Categories == kLl || lower == u"lower") && Has(InClass ? faUpperInClassIgnoresCase : faUpperIgnoresCase);
  // Both conditions are needed: the flavor's case rule for the opposite letter case, and
  // case-insensitive mode at this token.
  if ((upper || lowerCase) && Tree->CaseInsensitiveAt(t) != 0) {
    if (Helpful) t->TokenType = rttInvalid;
    t->Aspect = caseless;
  }
  return ptvDefault;
}

// --- Extension syntax ---

TPatternTokenVerdict TRegexParserFlavored::ParseExtension(TPatternMatcherState* State) {
  const uint8_t i = static_cast<TParseAspect*>(State->Token->Data)->Aspect.Index;
  const int32_t end = MatchEnd(State);
  auto add = [this, end, i](uint8_t Type) {
    TRegexTreeToken* t = NewTokenAt(end);
    t->Aspect = {8, i};
    t->TokenType = Type;
    return ptvDefault;
  };
  // Start options are tried before the general verb handling, which would otherwise take them as
  // ordinary verbs.
  if (i == faControlVerb.Index && RegexFlavorHasStartOptions(Flavor)) {
    // "(*UTF8)" and its kin before anything else of the regex.
    const std::u16string text = Source->GetText(LastPos, end);
    const TRegexTreeToken* before = Tree->Current;
    bool atStart = !before || (before->Aspect == faStartOption && !before->Parent);
    // Each token before must be a start option too, so in "(*UTF8)(*UCP)" the second still counts
    // as being at the start, but after a literal it would not.
    for (; atStart && before; before = before->Prev) atStart = before->Aspect == faStartOption;
    // For "(*UTF8)" the size is 7, and substr(2, 4) leaves "UTF8". A size above 3 ensures that the
    // name has at least one character.
    if (atStart && text.size() > 3 && text.back() == u')' &&
        IsPcreStartOptionName(std::u16string_view(text).substr(2, text.size() - 3))) {
      TRegexTreeToken* t = NewTokenAt(end);
      t->Aspect = faStartOption;
      t->TokenType = rttIncomplete;
      return ptvDefault;
    }
  }
  // Having an aspect from RegexEscapeErrors means that the flavor reports an error there, so
  // support makes the token invalid. Other supported extensions become rttIncomplete.
  if (i < 64 && Has(8, i)) return add(RegexEscapeErrors.Contains(i) ? rttInvalid : rttIncomplete);
  const bool braces = Has(faLiteralOpenBrace) && Has(faLiteralCloseBrace);
  // Failing lets the escape and the braces be read separately. That needs literal braces and a
  // meaning for the escape alone: unknown letter, backspace or word boundary. Without these, or
  // with Helpful on, the whole text is one invalid token.
  if (i >= faGraphemeBoundaryG.Index && i <= faWordBoundaryWb.Index) {
    if (Helpful || Has(faBoundaryBraceError) || !braces) return add(rttInvalid);
    if (Has(faUnknownLetterEscape) || Has(faBackspaceEscape) || Has(faWordBoundary)) return ptvFail;
    return add(rttInvalid);
  }
  // The same choice for the negated forms, with the meanings that their own escape can have.
  if (i >= faNotGraphemeBoundaryG.Index && i <= faNotWordBoundaryWb.Index) {
    if (Helpful || Has(faNotBoundaryBraceError) || !braces) return add(rttInvalid);
    if (Has(faUnknownLetterEscape) || Has(faUpperBBackslashEscape) || Has(faNotWordBoundary)) return ptvFail;
    return add(rttInvalid);
  }
  return ptvFail;
}

}  // namespace vtq
