// Character classes and shorthands: the brackets, negation, ranges, nested
// classes with subtraction and intersection, the literals a POSIX bracket
// expression places by position, and the shorthands \d, \w, \s and \h,
// kept, rewritten as POSIX classes, as Unicode properties or as members,
// whichever the target matches most closely.
#include "convert/converter_messages.h"
#include "convert/regex_converter.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/flavored_token_messages.h"
#include "flavors/flavor_lookups.h"
#include "pattern/pattern_char.h"
#include "regex/unicode_property_names.h"
#include "text/unicode.h"

namespace vtq {

namespace {

// Indices of class tokens that hold items of their own. 0 is among them, so callers must check
// that Aspect.Kind is 4 first; a token of another kind can carry the same index.
bool IsClassStructure(int I) { return I == 0 || I == 132 || I == 135 || I == 141 || I == 148 || I == 149 || I == 150; }
// Adds the two empty-class indices that WriteCharClass settles first (130 and 131) and the infix
// intersection operator (140). CanEmulateClassOperation needs this wider set, since each of them
// makes an operand more than a flat list.
bool IsClassStructureOrOperator(int I) { return IsClassStructure(I) || I == 130 || I == 131 || I == 140; }

// Accepts null, so the result of NextSignificant or PrevSignificant can be passed in without a
// check.
bool IsClassItemAspect(const TRegexTreeToken* T, int Index) {
  return T && T->Aspect.Kind == 4 && T->Aspect.Index == Index;
}

// The class's negation item, when its first significant child is one.
TRegexTreeToken* NegationItem(const TRegexTreeToken* Class) {
  TRegexTreeToken* first = Class->FirstChild.get();
  while (first && first->TokenType == rttWhitespace) first = first->Next.get();
  // The result points into the tree and owns nothing. Callers take its Next as the first real item
  // of the class.
  return first && first->TokenType == rttClassItem && IsClassItemAspect(first, 2) ? first : nullptr;
}

// The three POSIX forms: [:name:], \p{Name}, \p{IsName}, with their bits.
struct TPosixFormBits {
  // Each number is a bit index to ask RegexFlavorHas for in group 4. Form tells whether the flavor
  // has the form at all, and the others qualify that form alone.
  int Form, CodePage, Unicode, Word, OneLetter;
};
// The word bits lie 11 and 12 above the form bit in the first row (37 to 48 and 49) but 10 and 11
// above it in the others (55 to 65 and 66), so no fixed offset could replace the table.
constexpr TPosixFormBits kPosixForms[] = {{37, 41, 42, 48, 49}, {55, 58, 59, 65, 66}, {67, 70, 71, 77, 78}};

// Level: 0 ASCII, 1 code page, 2 Unicode.
bool HasPosixVariant(TRegexFlavor F, const std::u16string& Name, int Level) {
  // At the Unicode level these two names need a bit of their own, whichever form would carry them,
  // so they are refused before any form is tried.
  if (Level == 2 && ((Name == u"punct" && !RegexFlavorHas(F, 4, 80)) || (Name == u"print" && !RegexFlavorHas(F, 4, 83))))
    return false;
  // Where bit 91 is set, "blank" counts as ASCII even in a form with wider reach: level 0 then
  // accepts it and levels 1 and 2 refuse it.
  const bool blankAscii = Name == u"blank" && RegexFlavorHas(F, 4, 91);
  // One qualifying form is enough. A form that lacks the name is passed over, and the next may
  // still have it.
  for (const TPosixFormBits& b : kPosixForms) {
    if (!RegexFlavorHas(F, 4, b.Form)) continue;
    if (Name == u"word" && !RegexFlavorHas(F, 4, b.Word)) continue;
    if (Name.size() == 1 && !RegexFlavorHas(F, 4, b.OneLetter)) continue;
    // The levels exclude one another. A form with both bits answers to level 2 alone, one with
    // only the code page bit to level 1, and one with neither to level 0, "blank" under bit 91
    // aside.
    const bool cp = RegexFlavorHas(F, 4, b.CodePage), uni = RegexFlavorHas(F, 4, b.Unicode);
    if (Level == 0 && (!cp || blankAscii)) return true;
    if (Level == 1 && !uni && cp && !blankAscii) return true;
    if (Level == 2 && uni && !blankAscii) return true;
  }
  return false;
}

// Folds ASCII letters only, by adding 32 ('D' 0x44 becomes 'd' 0x64). That is enough for shorthand
// text such as \D, and other characters pass through unchanged.
std::u16string Lower(std::u16string S) {
  for (char16_t& c : S)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return S;
}

}  // namespace

// Asks for a class that stops at ASCII, not one that merely includes it. Where each form the
// flavor has carries the code page bit, the answer is false, except for "blank" under bit 91.
bool TRegexConverter::HasPosixAsciiVariant(TRegexFlavor Flavor, const std::u16string& Name) {
  return HasPosixVariant(Flavor, Name, 0);
}
bool TRegexConverter::HasPosixCodePageVariant(TRegexFlavor Flavor, const std::u16string& Name) {
  return HasPosixVariant(Flavor, Name, 1);
}
bool TRegexConverter::HasPosixUnicodeVariant(TRegexFlavor Flavor, const std::u16string& Name) {
  return HasPosixVariant(Flavor, Name, 2);
}

// A fixed list of flavor numbers; the gaps, such as 127 or 138, answer false. WriteTargetShorthand
// uses it to choose between two wordings of the negation difference, so a flavor left out gets the
// general one.
bool TRegexConverter::IsCodePageFlavor(TRegexFlavor Flavor) {
  const int f = Flavor;
  return f == 3 || f == 47 || (f >= 120 && f <= 126) || (f >= 134 && f <= 137) || (f >= 141 && f <= 144) ||
         (f >= 148 && f <= 151) || (f >= 155 && f <= 158) || (f >= 162 && f <= 167);
}

// Decides by flavor, not by role: when source and target are the same flavor, both sides get
// SourceName.
std::u16string TRegexConverter::SideName(TRegexFlavor Flavor) const {
  return Flavor == SourceFlavor ? SourceName : TargetName;
}

std::u16string TRegexConverter::DigitShorthandText(TRegexFlavor Flavor) const {
  // Bit 11 outranks the other two. Bits 9 and 10 are independent, so both together have a text of
  // their own, and none of the three means ASCII digits.
  const bool b9 = RegexFlavorHas(Flavor, 4, 9), b10 = RegexFlavorHas(Flavor, 4, 10);
  const char16_t* text = RegexFlavorHas(Flavor, 4, 11) ? msg::kDigitAllUnicode
                         : b10 && b9                   ? msg::kDigitNdAndCodePage
                         : b10                         ? msg::kDigitNd
                         : b9                          ? msg::kDigitCodePage
                                                       : msg::kDigitAscii;
  return FormatMessage(text, SideName(Flavor));
}

std::u16string TRegexConverter::NegatedShorthandText(TRegexFlavor Flavor) const {
  // The widest reach is tested first, as bit 34 settles the answer whatever bit 33 says.
  const char16_t* text = RegexFlavorHas(Flavor, 4, 34)   ? msg::kNegatesAll
                         : RegexFlavorHas(Flavor, 4, 33) ? msg::kNegatesCodePage
                                                         : msg::kNegatesAscii;
  return FormatMessage(text, SideName(Flavor));
}

std::u16string TRegexConverter::DigitClassText(uint8_t Form, TRegexFlavor Flavor) const {
  // These are the bits of form 37 and stay in force if Form matches no row of the table.
  int cp = 41, uni = 42;
  for (const TPosixFormBits& b : kPosixForms)
    if (b.Form == Form) cp = b.CodePage, uni = b.Unicode;
  const char16_t* text = msg::kDigitClassAscii;
  // Bits 99 and 100 belong to the flavor and not to a form, so they count only once the form's own
  // Unicode or code page bit is set. Bit 99 without either still gives the ASCII text.
  if (RegexFlavorHas(Flavor, 4, uni))
    text = RegexFlavorHas(Flavor, 4, 100)  ? msg::kDigitClassAllUnicode
           : RegexFlavorHas(Flavor, 4, 99) ? msg::kDigitClassNdAndCodePage
                                           : msg::kDigitClassNd;
  else if (RegexFlavorHas(Flavor, 4, cp) && RegexFlavorHas(Flavor, 4, 99))
    text = msg::kDigitClassCodePage;
  return FormatMessage(text, SideName(Flavor));
}

// Reports a member that the source's shorthand takes and the target's POSIX class does not, or the
// reverse. The result tells the caller whether they differed, which WriteShorthandAsPosix uses to
// leave out a narrower difference already covered.
bool TRegexConverter::CompareShorthandWithPosix(int SourceBit, int TargetBit, const std::u16string& SourceHas,
                                                const std::u16string& SourceHasNot, const std::u16string& TargetHas,
                                                const std::u16string& TargetHasNot) {
  const bool s = S(4, SourceBit), t = T(4, TargetBit);
  if (s == t) return false;
  AddDifferencePair(s, SourceHas, SourceHasNot, TargetHas, TargetHasNot);
  return true;
}

// ---- shorthands ----

void TRegexConverter::ConvertShorthand(TRegexTreeToken* Token) {
  // The choice follows the reach of the source's shorthand: Unicode first, then code page, then
  // ASCII. Within each, the target's own shorthand, a POSIX class, properties and plain ranges are
  // weighed against each other, and whatever reach is lost or gained goes into Differences.
  TShorthand h;
  h.Token = Token;
  h.A = Token->Aspect.Index;
  // When the token's own index is none of the five handled here, ReasonAspect may name the
  // shorthand it stands for. Without this step such a token would fall into the default case
  // below.
  if (h.A != 8 && h.A != 12 && h.A != 22 && h.A != 30 && h.A != 31 && Token->ReasonAspect.Kind == 4)
    h.A = Token->ReasonAspect.Index;
  const std::u16string text = SourceRange(Token->StartPos, Token->EndPos);
  // The last character of the source text is the letter, as in \W. Text shorter than two
  // characters holds no letter after the backslash, so the token's own character serves.
  const char16_t letter = text.size() > 1 ? text.back() : Token->Char;
  // An upper-case letter means negated: \W gives N true and Letter "w".
  h.N = letter >= u'A' && letter <= u'Z';
  h.Letter = std::u16string(1, h.N ? char16_t(letter + 32) : letter);
  h.C = Token->IsInCharClass();
  // True only with no sibling at all. The negation item is a sibling too, so the \D in [^\D] is
  // not sole. Outside a class the value says nothing about brackets, which is why other methods
  // test it together with C.
  h.S = !Token->Prev && !Token->Next;
  const int A = h.A;

  if (h.C && !h.S && h.N && T(4, 36)) AddUnsupported(msg::kNegatedShorthandMishandled);
  // A negated shorthand in a class that is negated or has other items cannot become a negated
  // class: in [a\D] a leading "^" would negate the "a" as well. The branches below keep POSIX
  // classes, properties and most ranges away from this case.
  const bool needsCheck = h.N && h.C && (ClassNegated || !h.S);

  // These defaults stand for index 30, which sets none of them, so it takes the Unicode path on
  // both sides.
  bool srcUnicode = true, tgtUnicode = true, srcCodePage = true, tgtCodePage = true;
  std::u16string shortName, longName;
  switch (A) {
    case 8:
      // Digits use bit 10 for both reaches, so a source \d counts either as Unicode or as ASCII in
      // the choice below. Bits 9 and 11 only refine the messages.
      srcUnicode = srcCodePage = S(4, 10), tgtUnicode = tgtCodePage = T(4, 10);
      shortName = u"d", longName = u"digit";
      break;
    case 12:
      srcUnicode = S(4, 14), tgtUnicode = T(4, 14), srcCodePage = S(4, 13), tgtCodePage = T(4, 13);
      shortName = u"w", longName = u"word";
      break;
    case 22:
      srcUnicode = S(4, 24), tgtUnicode = T(4, 24), srcCodePage = S(4, 23), tgtCodePage = T(4, 23);
      shortName = u"s", longName = u"space";
      break;
    case 30:
      shortName = longName = u"blank";
      break;
    // The hexadecimal shorthand has no Unicode or code page reach to weigh, so it is settled here:
    // copied if the target can write it in this place, else ranges when the target has none of the
    // three POSIX forms, else a POSIX class without a report.
    default:
      // The hexadecimal-digit \h.
      if (T(4, 31) && !(h.C && h.N && !T(4, 35)))
        CopyToken(Token);
      else if (!T(4, 37) && !T(4, 55) && !T(4, 67))
        WriteShorthandRanges(h);
      else
        WriteShorthandAsPosix(h, u"xdigit", false, false, false);
      CompareNegatedLineBreaks(h);
      return;
  }
  // The name must be chosen before the variants are asked for, because a one-letter name needs a
  // form with its own bit and may be refused where the long name is accepted.
  const std::u16string name = Generator.CanWritePosixShorthand(h.N, h.C, h.S) ? shortName : longName;
  auto scopeText = [&](bool Unicode, bool CodePage) {
    return FormatMessage(Unicode ? msg::kWordShorthandUnicode : CodePage ? msg::kWordShorthandCodePage
                                                                          : msg::kWordShorthandAscii,
                         SourceName, h.Letter);
  };
  auto posixAscii = [&] { return FormatMessage(msg::kPosixAsciiOnly, TargetName); };
  auto compareBits = [&](std::initializer_list<int> Bits) {
    for (int b : Bits) {
      // The bit number also picks the row of the message table: bit 15 is row 0 for \w and bit 25
      // is row 0 for \s. A bit outside its table's span must not be passed.
      if (A == 12) {
        const auto& t = msg::kWordCategoryTexts[b - 15];
        // Bit 19 stands for connector punctuation (Pc), a part of punctuation, so it is left out
        // when the sides already differ in bit 20.
        if (b == 19 && S(4, 20) != T(4, 20)) continue;
        CompareFlavorBehavior(b, t[0], t[1]);
      } else {
        const auto& t = msg::kSpaceMemberTexts[b - 25];
        CompareFlavorBehavior(b, t[0], t[1]);
      }
    }
  };

  // A POSIX bracket expression takes the backslash literally, so \d inside one would mean a
  // backslash and a "d". There the shorthand becomes a named class even if the target knows it
  // elsewhere.
  if (!needsCheck && T(4, 4) && (h.C || !T(4, A))) {
    if (srcUnicode) {
      if (HasPosixUnicodeVariant(TargetFlavor, name)) {
        WriteShorthandAsPosix(h, name, true, true, true);
      } else {
        // The target has no class of the wanted reach. The narrower one is written with the loss
        // noted, and the same pattern follows for code page sources.
        Differences.Add(scopeText(true, false) + u"  " + posixAscii());
        WriteShorthandAsPosix(h, name, false, true, true);
      }
    } else if (srcCodePage) {
      if (HasPosixCodePageVariant(TargetFlavor, name)) {
        WriteShorthandAsPosix(h, name, true, false, true);
      } else {
        Differences.Add(scopeText(false, true) + u"  " + posixAscii());
        WriteShorthandAsPosix(h, name, false, false, true);
      }
    } else if (HasPosixAsciiVariant(TargetFlavor, name)) {
      WriteShorthandAsPosix(h, name, false, false, true);
    } else {
      WriteShorthandRanges(h);
    }
  } else if (needsCheck && (!T(4, A) || !T(4, 35))) {
    // No rewrite fits this position and the target cannot take the shorthand here, so it is copied
    // as it stands and reported. The message depends on whether the target lacks the shorthand
    // itself or only its negated use in a class.
    CopyToken(Token);
    if (T(4, A))
      AddUnsupported(msg::kNoNegatedShorthandInClass);
    else
      Unsupported.Add(ShorthandUnsupportedMessage(*Token, TargetFlavor, TargetName));
  } else if (srcUnicode) {
    if (tgtUnicode && T(4, A)) {
      if (A == 8) {
        // The source takes exactly \p{Nd} while the target's \d takes more, so the property
        // matches the source more closely than the target's own shorthand.
        if (!S(4, 9) && !S(4, 11) && (T(4, 9) || T(4, 11)) && T(7, 8)) {
          WriteShorthandAsProperties(h);
        } else {
          WriteTargetShorthand(h);
          if (S(4, 9) != T(4, 9) || S(4, 11) != T(4, 11))
            Differences.Add(DigitShorthandText(SourceFlavor) + u"  " + DigitShorthandText(TargetFlavor));
        }
      } else {
        WriteTargetShorthand(h);
        // The order of the bits is the order of the messages.
        if (A == 12) compareBits({15, 16, 17, 18, 20, 19, 21});
        if (A == 22) compareBits({25, 26, 27, 28});
      }
    } else if (!needsCheck && HasPosixUnicodeVariant(TargetFlavor, name)) {
      WriteShorthandAsPosix(h, name, true, true, true);
    } else if (!needsCheck && T(7, 8) && (A != 12 || (!S(4, 20) && !S(4, 21)))) {
      // WriteWordProperties reads bits 14 to 19 only. A \w whose source also has bit 20 or 21
      // would lose those members, so it is not written as properties here.
      WriteShorthandAsProperties(h);
    } else if (!needsCheck && !T(4, A)) {
      if (HasPosixAsciiVariant(TargetFlavor, name)) {
        Differences.Add(scopeText(true, false) + u"  " + posixAscii());
        WriteShorthandAsPosix(h, name, true, true, false);
      } else {
        Differences.Add(scopeText(true, false) + u"  " + FormatMessage(msg::kNoUnicode, TargetName));
        WriteShorthandRanges(h);
      }
    } else {
      // The target has the shorthand but with a narrower reach. Its own form is kept and the
      // difference noted.
      Differences.Add(scopeText(true, false) + u"  " + FormatMessage(msg::kWordShorthandAscii, TargetName, h.Letter));
      WriteTargetShorthand(h);
      if (A == 22) compareBits({25, 26, 27});
    }
  } else if (srcCodePage) {
    // Both sides stop at the code page, so the shorthand carries over. A target that reaches on to
    // Unicode fails this test and goes to the later branches.
    if (tgtCodePage && !tgtUnicode && T(4, A)) {
      WriteTargetShorthand(h);
      if (A == 12) compareBits({18, 20, 21});
      if (A == 22) compareBits({25, 26, 27});
    } else if (!needsCheck && HasPosixCodePageVariant(TargetFlavor, name)) {
      WriteShorthandAsPosix(h, name, true, false, true);
    } else if (!needsCheck && !T(4, A)) {
      if (HasPosixAsciiVariant(TargetFlavor, name)) {
        Differences.Add(scopeText(false, true) + u"  " + posixAscii());
        WriteShorthandAsPosix(h, name, true, false, false);
      } else {
        AddUnsupported(A == 8 ? msg::kNoDigitShorthand : A == 30 ? msg::kNoHVShorthand : msg::kNoShorthands);
        WriteTargetShorthand(h);
      }
    } else {
      Differences.Add(scopeText(false, true) + u"  " + FormatMessage(msg::kWordShorthandAscii, TargetName, h.Letter));
      WriteTargetShorthand(h);
      if (A == 22) compareBits({25, 26, 27});
    }
  } else if (S(4, A)) {
    if (!needsCheck && (!T(4, A) || tgtCodePage)) {
      // The source's negation stays within ASCII. Ranges can express exactly that, so the note
      // about the source's negation would tell of a difference that is gone.
      if (!S(4, 33)) {
        h.NoteNegation = false;
        WriteShorthandRanges(h);
      } else if (HasPosixAsciiVariant(TargetFlavor, name)) {
        WriteShorthandAsPosix(h, name, false, false, true);
      } else {
        WriteShorthandRanges(h);
      }
    } else {
      WriteTargetShorthand(h);
      if (A == 8) CompareFlavorBehavior(9, msg::kDigitCodePage, msg::kDigitAscii);
      if (A == 22) compareBits({25, 26, 27});
      // A negated one among other class items reaches here even when the
      // target's shorthand takes more than ASCII.
      if (tgtCodePage || tgtUnicode)
        Differences.Add(scopeText(false, false) + u"  " +
                        FormatMessage(tgtUnicode ? msg::kWordShorthandUnicode : msg::kWordShorthandCodePage, TargetName,
                                      h.Letter));
    }
  } else if (T(4, A)) {
    // The source does not have this shorthand but the target does, so it is written without
    // comparing reaches.
    WriteTargetShorthand(h);
  } else {
    // Neither side has the shorthand. The token's error is reported and its members are still
    // written out, so the output keeps a usable item.
    AddTokenError(Token);
    if (!T(4, 37) && !T(4, 55) && !T(4, 67))
      WriteShorthandRanges(h);
    else
      WriteShorthandAsPosix(h, name, true, true, false);
  }

  // How far the source's negated shorthands reach, for a negated one the
  // target no longer writes as such.
  if (h.N && h.NoteNegation && (!S(4, 33) || !S(4, 34))) Differences.Add(NegatedShorthandText(SourceFlavor));
  CompareNegatedLineBreaks(h);
}

// A negated shorthand that stands for a whole negated class takes line
// breaks by each side's rule for negated classes.
void TRegexConverter::CompareNegatedLineBreaks(const TShorthand& H) {
  // Inside a class with other items the enclosing class decides about line breaks, and
  // WriteCharClass compares that itself.
  if (!H.N || (H.C && !H.S)) return;
  // With DotAll on, negated classes take line breaks even where bit 3 is set, so the two sides can
  // differ through options alone.
  const bool sourceExcludes = S(4, 3) && !SourceOptions().DotAll;
  const bool targetExcludes = T(4, 3) && !TargetOptions().DotAll;
  if (sourceExcludes != targetExcludes)
    AddSidePair(Differences, sourceExcludes ? msg::kNegatedClassLineBreaks : msg::kNegatedClassMatchesLineBreaks,
                sourceExcludes ? msg::kNegatedClassMatchesLineBreaks : msg::kNegatedClassLineBreaks);
}

void TRegexConverter::WriteTargetShorthand(TShorthand& H) {
  // Reached only for a sole item of a class that is not negated, as ConvertShorthand diverts the
  // other cases first. The negation moves to the class: [\D] becomes [^\d].
  if (H.C && H.N && !T(4, 35)) {
    WriteClassNegation();
    Output.AppendString(Lower(SourceRange(H.Token->StartPos, H.Token->EndPos)));
    return;
  }
  CopyToken(H.Token);
  // The comparison below tells the difference in negation for both sides, so ConvertShorthand must
  // not add the source's half again.
  H.NoteNegation = false;
  if (!H.N) return;
  // How far the negation reaches; between code-page flavors that differ
  // only in negating every character the general pair tells it.
  if ((IsCodePageFlavor(SourceFlavor) || IsCodePageFlavor(TargetFlavor)) && S(4, 33) != T(4, 33))
    CompareFlavorBehavior(33, msg::kNegatesCodePage, msg::kNegatesAscii);
  else if (S(4, 33) != T(4, 33) || S(4, 34) != T(4, 34))
    Differences.Add(NegatedShorthandText(SourceFlavor) + u"  " + NegatedShorthandText(TargetFlavor));
}

// Writes the members themselves, in one of two ways: as literal ranges with an optional "^" in
// front, or, where no "^" is possible or it would reach too far, as a computed complement.
void TRegexConverter::WriteShorthandRanges(TShorthand& H) {
  const int A = H.A;
  // Outside a class the brackets are added here, so the shorthand counts as sole whatever its
  // neighbours are.
  const bool sole = H.S || !H.C;
  const bool caseless = TargetOptions().CaseInsensitive;
  // Letters written into a target that folds case beyond ASCII also match
  // the characters that fold to them (the long s, the Kelvin sign, the
  // dotted and dotless i), which no shorthand of letters and digits takes.
  if ((A == 12 || (A != 8 && A != 22 && A != 30)) && CaseModeOf(TargetOptions(), TargetFlavor, true) == cmUnicode &&
      (FoldsBeyondAscii(TargetFlavor, u'k', true) || FoldsBeyondAscii(TargetFlavor, u's', true) ||
       FoldsBeyondAscii(TargetFlavor, u'i', true)))
    AddSidePair(Unsupported, msg::kCaseAsciiOnly, msg::kCaseAllUnicode);
  // The members, as a set.
  auto members = [&]() -> TPatternChar* {
    // Must list the same members as the literal text written further down. This set is used only
    // for the complement.
    switch (A) {
      case 8:
        return TPatternChar::CreateRange(u'0', u'9');
      case 12: {
        TPatternChar* w = TPatternChar::CreateRange(u'0', u'9');
        w->IncludeRange(u'A', u'Z');
        w->IncludeRange(u'a', u'z');
        w->Include(u'_');
        return w;
      }
      case 22: {
        std::u16string chars = u"\t\n\r ";
        if (S(4, 25)) chars += u'\x0B';
        // The form feed is left out only when the source has \s and lacks bit 26. A source without
        // \s, which gets here through the error path, keeps it. The same test guards the literal
        // text and WriteShorthandAsProperties.
        if (!(S(4, 22) && !S(4, 26))) chars += u'\x0C';
        if (S(4, 27)) chars += u'\x85';
        return TPatternChar::CreateChars(chars);
      }
      case 30:
        return TPatternChar::CreateChars(u"\t ");
      default: {
        TPatternChar* x = TPatternChar::CreateRange(u'0', u'9');
        x->IncludeRange(u'A', u'F');
        x->IncludeRange(u'a', u'f');
        return x;
      }
    }
  };
  // A leading "^" matches everything outside the members, beyond ASCII too. It is therefore used
  // only when the source's negation reaches that far (bit 33) and no other item would be negated
  // with it.
  if (!H.N || (S(4, 33) && sole)) {
    if (!H.C) Output.AppendString(u"[");
    if (H.N) Output.AppendString(u"^");
    switch (A) {
      case 8:
        Output.AppendString(u"0-9");
        break;
      case 12:
        // In a caseless target A-Z already takes the small letters. Otherwise both ranges are
        // needed.
        Output.AppendString(caseless ? u"0-9A-Z_" : u"0-9A-Za-z_");
        break;
      case 22:
        // The members go out in ascending order: 9, 10, 11, 12, 13, 0x85, then the space.
        Generator.WriteControlChar(9, true, true);
        Generator.WriteControlChar(10, true, true);
        if (S(4, 25)) Generator.WriteControlChar(11, true, true);
        if (!(S(4, 22) && !S(4, 26))) Generator.WriteControlChar(12, H.C, true);
        Generator.WriteControlChar(13, true, true);
        if (S(4, 27)) Generator.WriteCodePointEscape(0x85, true, true);
        Generator.WriteChar(u' ', true);
        break;
      case 30:
        Generator.WriteControlChar(9, true, true);
        Generator.WriteChar(u' ', true);
        break;
      default:
        Output.AppendString(caseless ? u"0-9A-F" : u"0-9A-Fa-f");
        break;
    }
    if (!H.C) Output.AppendString(u"]");
  } else {
    // A negated shorthand among other items: its complement, over every
    // character when the source's negation reaches beyond ASCII. A POSIX
    // bracket expression reads "]", "^", "-" and "\\" by position only.
    TPatternChar* set = S(4, 33) ? members()->Invert() : members()->InvertAscii();
    // Each of the four characters found in the complement is taken out of the set and only
    // flagged. WriteCharClass then places it where it reads as a literal. The complement of 0-9
    // holds all four.
    if (T(4, 4) && H.C) {
      const std::pair<char16_t, bool*> placed[] = {
          {u']', &PendingBracket}, {u'^', &PendingCaret}, {u'-', &PendingHyphen}, {u'\\', &PendingBackslash}};
      for (const auto& [c, flag] : placed)
        if (set->Contains(c)) {
          set->Exclude(c);
          *flag = true;
        }
    }
    Generator.WriteCharSet(set, false, 0, true, H.C);
  }
  // The range 0-9 leaves out the code page digits that the source's \d takes.
  if (A == 8 && S(4, 9) && !S(4, 10))
    Differences.Add(DigitShorthandText(SourceFlavor) + u"  " + FormatMessage(msg::kNoDigitShorthand, TargetName));
}

// CodePage and Unicode give the reach asked of the generator. Report is false when the caller has
// already described the difference or there is none to describe, so nothing is told twice.
void TRegexConverter::WriteShorthandAsPosix(TShorthand& H, const std::u16string& Name, bool CodePage, bool Unicode,
                                            bool Report) {
  const int A = H.A;
  if (Report) {
    if (A == 8) {
      if (S(4, 9) != T(4, 9) || S(4, 11) != T(4, 11)) {
        // The digit text depends on which form will be used, so the generator is asked for the
        // form before the class is written.
        const uint8_t form = Generator.FindPosixClassForm(37, u"digit", H.N, H.C, H.S, CodePage, Unicode);
        Differences.Add(DigitShorthandText(SourceFlavor) + u"  " + DigitClassText(form, TargetFlavor));
      }
    } else if (A == 12) {
      // Without a word bit in any of the three forms there is nothing to compare member by member,
      // and a single report replaces the list.
      if (!T(4, 48) && !T(4, 49) && !T(4, 65) && !T(4, 66) && !T(4, 77) && !T(4, 78)) {
        AddUnsupported(msg::kNoPosixWord);
      } else {
        // Each source bit for \w is set against the target's bit for the POSIX class 86 higher,
        // such as 15 and 101. Pair 20 must come before pair 19, because its result decides whether
        // 19 is still worth telling.
        const int pairs[][2] = {{15, 101}, {16, 102}, {17, 103}, {18, 104}, {20, 106}, {19, 105}, {21, 107}};
        bool punctDiffers = false;
        for (const auto& p : pairs) {
          if (p[0] == 19 && punctDiffers) continue;
          const auto& t = msg::kWordCategoryTexts[p[0] - 15];
          const bool d = CompareShorthandWithPosix(p[0], p[1], t[0], t[1], t[2], t[3]);
          if (p[0] == 20) punctDiffers = d;
        }
      }
    } else if (A == 22) {
      for (int b = 25; b <= 28; ++b) {
        // Bit 28 is compared only when the class is asked for with Unicode reach. The class bits
        // lie 62 above the \s bits, so 28 is set against 90.
        if (b == 28 && !Unicode) continue;
        const auto& t = msg::kSpaceMemberTexts[b - 25];
        CompareShorthandWithPosix(b, b + 62, t[0], t[1], t[2], t[3]);
      }
    } else if (A == 30 && Unicode) {
      if (T(4, 90)) {
        AddSidePair(Differences, msg::kHNoZeroWidthSpace, msg::kPosixBlankZeroWidthSpace);
      } else {
        const uint8_t form = Generator.FindPosixClassForm(55, u"blank", H.N, H.C, H.S, CodePage, Unicode);
        // Finds the Unicode bit of the chosen form, as in kPosixForms: 59 for form 55, 71 for form
        // 67, and 42 otherwise.
        const int bit = form == 55 ? 59 : form == 67 ? 71 : 42;
        if (!T(4, bit))
          Differences.Add(FormatMessage(msg::kWordShorthandUnicode, SourceName, u"h") + u"  " +
                          FormatMessage(msg::kPosixBlankAsciiOnly, TargetName));
      }
    }
  }
  // A negated POSIX class that the target cannot write where it stands (in
  // a class after other items) is written as the complement instead.
  if (H.N && !Generator.CanWritePosixClass(Name, H.N, H.C, H.S)) {
    WriteShorthandRanges(H);
    return;
  }
  Generator.WritePosixClass(55, Name, H.N, H.C, H.S, CodePage, Unicode);
}

void TRegexConverter::WriteShorthandAsProperties(TShorthand& H) {
  const int A = H.A;
  if (A == 8) {
    // One property covers all digits and has a negated spelling, so neither brackets nor "^" are
    // needed in or out of a class.
    Output.AppendString(H.N ? u"\\P{Nd}" : u"\\p{Nd}");
    if (S(4, 9) || S(4, 11))
      Differences.Add(DigitShorthandText(SourceFlavor) + u"  " + FormatMessage(msg::kOnlyNdForDigits, TargetName));
    return;
  }
  // Local copies, because the brackets added outside a class make the shorthand the sole item of
  // its class whatever its siblings are.
  bool sole = H.S, negated = H.N;
  if (!H.C) {
    Output.AppendString(u"[");
    sole = true;
  }
  // Once "^" carries the negation, the members must be written plainly, or WriteWordProperties
  // would negate them a second time.
  if (negated && sole) {
    Output.AppendString(u"^");
    negated = false;
  }
  if (A == 12) {
    WriteWordProperties(negated);
  } else if (A == 22) {
    // \p{Z} includes the space, which is therefore not written. Tab, line feed and the other
    // control characters, U+0085 among them, are not separators and have to be added one by one.
    Output.AppendString(u"\\p{Z}");
    Generator.WriteControlChar(9, H.C, true);
    Generator.WriteControlChar(10, H.C, true);
    if (S(4, 25)) Generator.WriteControlChar(11, H.C, true);
    if (!(S(4, 22) && !S(4, 26))) Generator.WriteControlChar(12, H.C, true);
    Generator.WriteControlChar(13, H.C, true);
    if (S(4, 27)) Generator.WriteChar(0x85, true);
    if (S(4, 22) && !S(4, 28)) AddSidePair(Differences, msg::kSNoZeroWidthSpace, msg::kZMatchesZeroWidthSpace);
  } else if (A == 30) {
    // The tab is a control character and not part of \p{Zs}, so it is added by hand.
    Output.AppendString(u"\\p{Zs}");
    Generator.WriteControlChar(9, true, true);
    if (S(4, 30)) AddSidePair(Differences, msg::kHNoZeroWidthSpace, msg::kZsMatchesZeroWidthSpace);
  }
  if (!H.C) Output.AppendString(u"]");
}

// Writes items only; the caller has opened the class. With Negated set it lists the categories the
// members leave out, for a class where "^" is taken or would negate other items.
void TRegexConverter::WriteWordProperties(bool Negated, int UnicodeBit, int FirstCategoryBit) {
  // The source's bits for Unicode letters and for Lm, M, Nl, No and Pc in
  // this order (\w: 14 and 15-19; POSIX "word": the form's bit and 101-105).
  const bool unicode = S(4, UnicodeBit);
  const bool lm = S(4, FirstCategoryBit), m = S(4, FirstCategoryBit + 1), nl = S(4, FirstCategoryBit + 2),
             no = S(4, FirstCategoryBit + 3), pc = S(4, FirstCategoryBit + 4);
  std::u16string s;
  if (!Negated) {
    if (unicode) {
      // Without Lm the whole of \p{L} would be too much, so the other letter categories are
      // listed: \p{L&} with \p{Lo} where the target has bit 16, else Ll, Lu, Lt and Lo.
      s = lm ? u"\\p{L}" : T(7, 16) ? u"\\p{L&}\\p{Lo}" : u"\\p{Ll}\\p{Lu}\\p{Lt}\\p{Lo}";
      if (m) s += u"\\p{M}";
      // \p{N} is Nd, Nl and No together, so it fits only when both optional ones are wanted. Nd is
      // written in either case.
      if (nl && no) {
        s += u"\\p{N}";
      } else {
        if (nl) s += u"\\p{Nl}";
        if (no) s += u"\\p{No}";
        s += u"\\p{Nd}";
      }
      // The underscore belongs to \p{Pc}. Without that category it must be named alone, or \w
      // would lose it.
      s += pc ? u"\\p{Pc}" : u"_";
    } else {
      // Used when the source has no Unicode letters bit, whose category bits are then ignored. No
      // is not in this list, so the negated branch below adds it.
      s = u"\\p{L}\\p{M}\\p{Nd}\\p{Nl}\\p{Pc}";
    }
  } else {
    // Everything the members leave out, other punctuation (Po) included.
    const std::u16string rest = u"\\p{S}\\p{Z}\\p{C}\\p{Pd}\\p{Ps}\\p{Pe}\\p{Pi}\\p{Pf}\\p{Po}";
    // Lm, M and Nl join the complement only when the members leave them out. In the fixed list
    // used without the Unicode bit they are all members.
    if (unicode) {
      if (!lm) s += u"\\p{Lm}";
      if (!m) s += u"\\p{M}";
      if (!nl) s += u"\\p{Nl}";
    }
    if (unicode && no)
      s += rest;
    else
      s += u"\\p{No}" + rest;
  }
  Output.AppendString(s);
}

// ---- classes ----

void TRegexConverter::ConvertCharClass(TRegexTreeToken* Token) { WriteCharClass(Token, false, false); }

// Nested marks a class within a class, whose width is already counted by the outermost one. Flip
// inverts the negation, which lets a subtraction stand for an intersection and the reverse.
void TRegexConverter::WriteCharClass(TRegexTreeToken* Token, bool Nested, bool Flip) {
  const int index = Token->Aspect.Kind == 4 ? Token->Aspect.Index : -1;
  if (index == 130) {
    // An empty class matches nothing, but an empty negated class matches any character. The two
    // need different replacements, and only the second adds width.
    const bool any = NegationItem(Token) != nullptr;
    if (T(4, 130)) {
      CopyToken(Token);
      if (any && !Nested) AddWidth(1);
    } else if (any) {
      Generator.WriteAnyChar(true);
      if (!Nested) AddWidth(1);
    } else if (Generator.CanWriteNoMatch()) {
      Generator.WriteNoMatch();
    } else {
      Unsupported.Add(FormatMessage(msg::kEmptyClassNeverMatches, SourceName) + u"  " +
                      FormatMessage(msg::kNoNeverMatchToken, TargetName));
    }
    return;
  }
  if (index == 131) {
    AddTokenError(Token);
    // The error is reported in any case. The text is repeated only for a target that knows the
    // same construct.
    if (T(4, 131)) CopyToken(Token);
    return;
  }
  if (index != 0 && index != 132 && index != 135 && index != 141 && index != 148 && index != 149 && index != 150 &&
      Token->TokenType != rttClassItem) {
    // Not a structure with items to convert, so the token is copied whole.
    CopyToken(Token);
    if (!Nested) AddWidth(1);
    return;
  }

  // Remembered so that the bracket can be taken back if no item makes it into the output.
  const int32_t start = OutputLength();
  Output.AppendString(u"[");
  TRegexTreeToken* negation = NegationItem(Token);
  TRegexTreeToken* first = negation ? negation->Next.get() : Token->FirstChild.get();
  // Must be set before the items are converted, because ConvertShorthand and
  // ConvertUnicodeProperty read it. With Flip, [^a] is written as [a] and [a] as [^a].
  ClassNegated = Flip != (negation != nullptr);
  if (ClassNegated) Output.AppendString(u"^");
  // The position just after "[" or "[^", the one place where a POSIX bracket expression reads "]"
  // as a literal.
  NegationEnd = OutputLength();
  PendingBracket = PendingCaret = PendingBackslash = PendingHyphen = false;
  bool hasLineBreak = false;
  ConvertClassItems(first, hasLineBreak, negation != nullptr);

  // A line feed already named in the class settles the matter for both sides, so the rule for
  // negated classes is compared only without one.
  if (ClassNegated && !hasLineBreak) {
    const bool sourceExcludes = S(4, 3) && !SourceOptions().DotAll;
    const bool targetExcludes = T(4, 3) && !TargetOptions().DotAll;
    // Adding the line feed to the negated class makes the target exclude it as the source does.
    // The reverse cannot be expressed by adding an item, so it is only noted.
    if (sourceExcludes && !targetExcludes)
      Generator.WriteControlChar(10, true, true);
    else if (!sourceExcludes && targetExcludes)
      AddSidePair(Differences, msg::kNegatedClassMatchesLineBreaks, msg::kNegatedClassLineBreaks);
  } else if (!ClassNegated && !hasLineBreak && first && !first->Next) {
    CompareItemNegationLineBreaks(start);
  }
  // Now that all items are out, each postponed literal goes where its position makes it one: "]"
  // at the front, "^" after the other items, "-" last before the closing bracket. The items a, ],
  // ^ and - give []a^-].
  if (PendingBracket) Output.InsertString(NegationEnd, u"]");
  if (PendingCaret) Output.AppendString(u"^");
  if (PendingBackslash) Output.AppendString(u"\\");
  if (PendingHyphen) Output.AppendString(u"-");
  PendingBracket = PendingCaret = PendingBackslash = PendingHyphen = false;

  // Growth past NegationEnd means that at least one item was written. A "]" inserted at that
  // position counts too, as NegationEnd itself does not move.
  if (OutputLength() > NegationEnd || T(4, 130)) {
    Output.AppendString(u"]");
    if (!Nested) AddWidth(1);
  } else {
    // The items left nothing behind, for example because all were unsupported, and the target has
    // no empty class to stand for that.
    AddUnsupported(msg::kNoEmptyClass);
    Output.Delete(start, OutputLength());
  }
}

// A negated item alone in its class that became a negated class, which the
// target keeps away from line breaks while the source's item takes them.
// Kept out of the class walk so that its frame stays small for deep nesting.
void TRegexConverter::CompareItemNegationLineBreaks(int32_t Start) {
  // Output offsets count bytes.
  if (OutputLength() > Start + 2 && Output.Text[Start / 2 + 1] == u'^' && T(4, 3) && !TargetOptions().DotAll)
    AddSidePair(Differences, msg::kNegatedClassMatchesLineBreaks, msg::kNegatedClassLineBreaks);
}

bool TRegexConverter::CanEmulateClassOperation(const TRegexTreeToken* Item) const {
  // The limits below apply only to targets with bit 133. Others can always swap subtraction and
  // intersection by flipping the operand's negation.
  if (!T(4, 133)) return true;
  auto structured = [](const TRegexTreeToken* t) {
    // Looks one level down: an operand that itself holds a nested class or an operator is more
    // than a flat list.
    if (t->Aspect.Kind != 4 || !IsClassStructure(t->Aspect.Index)) return false;
    for (const TRegexTreeToken* c = t->FirstChild.get(); c; c = c->Next.get())
      if (c->Aspect.Kind == 4 && IsClassStructureOrOperator(c->Aspect.Index)) return true;
    return false;
  };
  if (structured(Item)) return false;
  // Only later siblings matter here. A further class or operator after this one rules the
  // emulation out.
  for (const TRegexTreeToken* n = Item->Next.get(); n; n = n->Next.get())
    if (n->Aspect.Kind == 4 && IsClassStructureOrOperator(n->Aspect.Index)) return false;
  return true;
}

void TRegexConverter::SaveClassState(bool& Negated) {
  // Must run before the nested class is written, because WriteCharClass moves NegationEnd and
  // resets the flags for its own use.
  if (PendingBracket) Output.InsertString(NegationEnd, u"]");
  if (PendingCaret) Output.AppendString(u"^");
  // Escaped, because the hyphen is no longer the last item once a nested class follows it.
  if (PendingHyphen) Output.AppendString(u"\\-");
  PendingBracket = PendingCaret = PendingHyphen = false;
  Negated = ClassNegated;
}

void TRegexConverter::RestoreClassState(bool Negated) {
  // The nested class has overwritten this value, and the shorthands and properties after it in the
  // outer class depend on it.
  ClassNegated = Negated;
  PendingBracket = PendingCaret = PendingBackslash = PendingHyphen = false;
}

void TRegexConverter::FlushPendingClassChars() {
  // Appended at the current place instead of at NegationEnd, where it would need no escape,
  // because the text may already be past an operator and inside a later operand.
  if (PendingBracket) Output.AppendString(u"\\]");
  if (PendingCaret) Output.AppendString(u"^");
  if (PendingHyphen) Output.AppendString(u"\\-");
  PendingBracket = PendingCaret = PendingHyphen = false;
}

// Writes one end of a range. Ch is the character the range was judged by; a token of Kind 2 is
// handed to ConvertCharacter instead.
void TRegexConverter::WriteClassChar(TRegexTreeToken* Token, char16_t Ch) {
  if (Token->TokenType == rttClassLiteral) {
    WriteLiteral(std::u16string(1, Ch), true, false);
  } else if (Token->Aspect.Kind == 2) {
    ConvertCharacter(Token, true);
  } else {
    WriteLiteral(std::u16string(1, Ch), true, false);
  }
}

// Walks the items of one class and calls itself for groups merged into it. HasLineBreak is only
// ever set, never cleared, so it gathers over all calls. The result is null at the end, or the
// next item of index 148 or 150 when the target has that bit.
TRegexTreeToken* TRegexConverter::ConvertClassItems(TRegexTreeToken* Item, bool& HasLineBreak, bool Negated) {
  // Counts brackets opened to emulate an infix operator. They stay open while the operand's items
  // are written and must be closed before returning.
  int openOperands = 0;
  // Keeps the note on how negation and nested classes combine to one per walk.
  bool compared = false;
  auto compareNesting = [&] {
    if (Negated && !compared) {
      compared = true;
      CompareFlavorBehaviorWithIntro(133, msg::kNestedClassIntro, msg::kNestedNegatedFirst, msg::kNestedAddedFirst);
    }
  };
  auto charOf = [&](const TRegexTreeToken* t) {
    if (t->TokenType == rttClassLiteral) {
      const std::u16string s = SourceRange(t->StartPos, t->EndPos);
      return s.empty() ? char16_t(0) : s[0];
    }
    return t->Char;
  };
  TRegexTreeToken* t = Item;
  while (t) {
    // Looks ahead for a range before treating the item alone. A range operator counts only with an
    // item on both sides; otherwise it is handled as an ordinary item.
    TRegexTreeToken* op = t->NextSignificant();
    if (t->TokenType != rttWhitespace && op && op->Aspect.Kind == 4 &&
        (op->Aspect.Index == 120 || op->Aspect.Index == 129) &&
        (op->TokenType == rttClassItem || op->TokenType == rttInvalid) && op->NextSignificant()) {
      TRegexTreeToken* lo = t;
      TRegexTreeToken* hi = op->NextSignificant();
      // Taken before lo and hi may be swapped, so that the walk goes on after the range's right
      // end as it stands in the source.
      TRegexTreeToken* after = hi->Next.get();
      char16_t a = charOf(lo), b = charOf(hi);
      // A reversed range such as z-a is turned round to a-z, unless the target has bit 129 for it.
      if (b < a && !T(4, 129)) {
        std::swap(lo, hi);
        std::swap(a, b);
      }
      if (a == u'\n' || b == u'\n') HasLineBreak = true;
      auto isLetter = [](char16_t c, bool Upper) { return Upper ? (c >= u'A' && c <= u'Z') : (c >= u'a' && c <= u'z'); };
      if (a == b) {
        WriteClassChar(lo, a);
      } else if (CaseModeOf(SourceOptions(), SourceFlavor, true) != cmExact &&
                 CaseModeOf(TargetOptions(), TargetFlavor, true) == cmExact &&
                 ((isLetter(a, true) && isLetter(b, true)) || (isLetter(a, false) && isLetter(b, false)))) {
        // The source ignores case and the target does not, so both cases are written out: b-f
        // gives ua B and ub F, and the output is B-Fb-f. This holds only when both ends are
        // letters of the same case.
        const bool upper = isLetter(a, true);
        const char16_t ua = upper ? a : char16_t(a - 32), ub = upper ? b : char16_t(b - 32);
        WriteLiteral(std::u16string(1, ua), true, false);
        Output.AppendString(u"-");
        WriteLiteral(std::u16string(1, ub), true, false);
        WriteLiteral(std::u16string(1, char16_t(ua + 32)), true, false);
        Output.AppendString(u"-");
        WriteLiteral(std::u16string(1, char16_t(ub + 32)), true, false);
      } else {
        CheckCaseRange(a, b, true);
        WriteClassChar(lo, a);
        Output.AppendString(u"-");
        WriteClassChar(hi, b);
      }
      t = after;
      continue;
    }

    // The index has meaning only within Kind 4. Other kinds get -1, so that none of the
    // comparisons below match them by accident.
    const int k = t->Aspect.Kind == 4 ? t->Aspect.Index : -1;
    if (t->TokenType == rttClassLiteral) {
      const std::u16string text = SourceRange(t->StartPos, t->EndPos);
      WriteLiteral(text, true, true);
      if (text.find(u'\n') != std::u16string::npos) HasLineBreak = true;
    } else if (t->TokenType == rttWhitespace) {
      // Kept only where the target also ignores whitespace in classes. Elsewhere it would become a
      // member of the class.
      if (TargetOptions().FreeSpacing && T(4, 152)) CopyToken(t);
    } else if (t->TokenType == rttUnknown || t->TokenType == rttAfterSubtraction || t->TokenType == rttIncomplete) {
      AddTokenError(t);
    } else if (k >= 0 && IsClassStructure(k)) {
      if (k == 132) {
        if (t->HasContent()) {
          if (T(4, 132)) {
            compareNesting();
            bool saved = false;
            SaveClassState(saved);
            WriteCharClass(t, true, false);
            RestoreClassState(saved);
          } else {
            // Without nested classes the items are merged into the outer class, which is the same
            // union: [a[bc]] becomes [abc]. A negated inner class cannot be merged this way, so it
            // is reported.
            TRegexTreeToken* neg = NegationItem(t);
            if (neg) {
              AddUnsupported(msg::kNoClassUnion);
            } else if (S(4, 133) && Negated) {
              // The source negates the outer items before adding the nested ones. Merging them
              // puts them under the "^" too, which changes the meaning and is reported.
              Unsupported.Add(std::u16string(msg::kNestedClassIntro) + u"  " +
                              FormatMessage(msg::kNestedNegatedFirst, SourceName) + u"  " +
                              FormatMessage(msg::kNoClassUnion, TargetName));
            }
            ConvertClassItems(neg ? neg->Next.get() : t->FirstChild.get(), HasLineBreak, false);
          }
        }
      } else if (k == 135) {
        // Subtracting a class equals intersecting with its complement, so a target with only
        // intersections gets the operand with Flip: [a-z-[aeiou]] becomes [a-z&&[^aeiou]].
        if (T(4, 135) || (T(4, 141) && CanEmulateClassOperation(t))) {
          compareNesting();
          bool saved = false;
          SaveClassState(saved);
          if (T(4, 135)) {
            Output.AppendString(u"-");
            WriteCharClass(t, true, false);
          } else {
            WriteClassIntersection();
            WriteCharClass(t, true, true);
          }
          RestoreClassState(saved);
        } else {
          AddUnsupported(msg::kNoClassSubtraction);
        }
      } else if (k == 141 || k == 149) {
        const TRegexTreeToken* prev = t->PrevSignificant();
        // The negation item is no operand, so an intersection straight after "^" has an empty left
        // side.
        if (!prev || IsClassItemAspect(prev, 2)) Errors.Add(msg::kEmptyIntersection);
        while (IsClassItemAspect(t->NextSignificant(), 149)) t = t->NextSignificant();
        // The reverse of the emulation for subtraction: [a-z&&[b-f]] becomes [a-z-[^b-f]], with
        // Flip supplying the "^".
        if (T(4, 141) || (T(4, 135) && CanEmulateClassOperation(t))) {
          compareNesting();
          bool saved = false;
          SaveClassState(saved);
          if (T(4, 141)) {
            WriteClassIntersection();
            WriteCharClass(t, true, false);
          } else {
            Output.AppendString(u"-");
            WriteCharClass(t, true, true);
          }
          RestoreClassState(saved);
        } else {
          AddUnsupported(msg::kNoClassIntersection);
        }
      } else {
        // These items are converted in place, without brackets. The inner call has its own
        // "compared", so passing Negated only while nothing was noted avoids a second note.
        ConvertClassItems(t->FirstChild.get(), HasLineBreak, Negated && !compared);
      }
    } else if (k == 140) {
      // The postponed characters belong to the left operand and must be written before the
      // operator.
      FlushPendingClassChars();
      const TRegexTreeToken* prev = t->PrevSignificant();
      const TRegexTreeToken* next = t->NextSignificant();
      // An operator needs a real item on each side. The negation item does not count on the left,
      // nor does another intersection on the right.
      if (!prev || !next || IsClassItemAspect(prev, 2) || IsClassItemAspect(next, 140) ||
          IsClassItemAspect(next, 141)) {
        Errors.Add(msg::kEmptyIntersection);
      } else if (T(4, 140)) {
        compareNesting();
        WriteClassIntersection();
      } else if (T(4, 141)) {
        // This target needs a bracketed right operand, so the items after the operator go into
        // one. A second operator closes the first bracket before opening its own: a&&b&&c becomes
        // a&&[b]&&[c].
        if (openOperands > 0) {
          Output.AppendString(u"]");
          --openOperands;
        }
        compareNesting();
        WriteClassIntersection();
        Output.AppendString(u"[");
        ++openOperands;
      } else if (T(4, 135) && CanEmulateClassOperation(t)) {
        compareNesting();
        // The intersection is written as the subtraction of a complement: a-z&&b-f becomes
        // a-z-[^b-f]. The bracket stays open for the remaining items and is closed after the loop.
        Output.AppendString(u"-[^");
        ++openOperands;
      } else {
        AddUnsupported(msg::kNoClassIntersection);
      }
    } else if (t->Aspect.Kind == 0) {
      Generator.WriteChar(0, true);
    } else if (t->Aspect.Kind == 2) {
      const char16_t c = t->Char;
      if (c == u'\n') HasLineBreak = true;
      // Only a flag is kept, since the position is decided at the end of the class. A character
      // that occurs twice is written once, which is the same set.
      if (T(4, 4) && (c == u'-' || c == u'\\' || c == u']' || c == u'^')) {
        (c == u'-' ? PendingHyphen : c == u'\\' ? PendingBackslash : c == u']' ? PendingBracket : PendingCaret) = true;
      } else {
        ConvertCharacter(t, true);
      }
    } else if (t->Aspect.Kind == 4) {
      ConvertClassItem(t, true);
    } else if (t->Aspect.Kind == 7) {
      ConvertUnicodeProperty(t);
    } else if (t->IsError()) {
      AddTokenError(t);
    }
    TRegexTreeToken* next = t ? t->Next.get() : nullptr;
    if (next && next->Aspect.Kind == 4 && (next->Aspect.Index == 148 || next->Aspect.Index == 150) &&
        T(4, next->Aspect.Index))
      return next;
    t = next;
  }
  if (openOperands > 0) {
    // The postponed characters belong to the operand still open, so they go out before its bracket
    // closes.
    FlushPendingClassChars();
    for (; openOperands > 0; --openOperands) Output.AppendString(u"]");
  }
  return nullptr;
}

// ---- Unicode properties ----

void TRegexConverter::ConvertUnicodeProperty(TRegexTreeToken* Token) {
  // The cases run from the most specific to the most general: graphemes, one-letter categories,
  // the special names 25 to 32, categories, scripts, blocks, and last the POSIX-like names. Each
  // case returns once handled, so their order matters.
  const bool inClass = Token->IsInCharClass();
  const int index = Token->Aspect.Index;
  const std::u16string text = SourceRange(Token->StartPos, Token->EndPos);
  // Targets without bit 9 get the category letter in upper case, as in \pl to \pL.
  auto upperLast = [&](std::u16string t) {
    if (!T(7, 9) && !t.empty() && t.back() >= u'a' && t.back() <= u'z') t.back() = char16_t(t.back() - 32);
    return t;
  };
  auto done = [&] {
    // Within a class the class itself counts the width, so adding it here would count it twice.
    if (!inClass) AddWidth(1);
  };

  if (index == 0) {
    const bool behind = Token->IsInLookbehind();
    if (Generator.CanWriteUnicodeGrapheme(behind)) {
      Generator.WriteUnicodeGrapheme(behind, Token->Quantifier() != nullptr);
    } else {
      AddUnsupported(msg::kNoGraphemes);
      Output.AppendString(u".");
    }
    return done();
  }
  if (index == 1 || index == 2) {
    if (T(7, 1))
      Output.AppendString(upperLast(text));
    else if (T(7, 7))
      Generator.WriteUnicodeCategory(Token->Categories, text.size() > 1 && text[1] == u'P', inClass, false);
    else {
      AddUnsupported(msg::kNoCategories);
      CopyToken(Token);
    }
    return done();
  }
  if (index == 62 || index == 63) {
    Token->TokenType = rttInvalid;
    AddTokenError(Token);
  }

  // The prefix and the name.
  std::u16string prefix, name;
  // True while the property is negated. A "^" in the braces can reverse it below.
  bool e = text.size() > 1 && text[1] == u'P';
  // The form without braces, as in \pL. If the target lacks it for this polarity, the name L is
  // set in braces instead.
  if (text.size() == 3) {
    if (T(7, e ? 2 : 1)) {
      Output.AppendString(upperLast(text));
      return done();
    }
    prefix = e ? u"\\P{" : u"\\p{";
    name = text.substr(2, 1);
  } else if (text.size() > 4 && text[3] == u'^') {
    // Two negations cancel, so \P{^Lu} is written as \p{Lu}. A single "^" stays if the target has
    // it and otherwise becomes \P.
    if (e) {
      prefix = u"\\p{";
      e = false;
    } else {
      prefix = T(7, 5) ? u"\\p{^" : u"\\P{";
      e = true;
    }
    // Drops the four characters up to "^" and the closing brace: for \p{^Lu}, seven characters,
    // this takes two from position 4, "Lu".
    name = text.substr(4, text.size() - 5);
  } else {
    prefix = text.substr(0, std::min<size_t>(3, text.size()));
    const size_t open = text.find(u'{'), close = text.rfind(u'}');
    if (open != std::u16string::npos && close != std::u16string::npos && close > open)
      name = text.substr(open + 1, close - open - 1);
    else
      name = Token->Text;
  }

  // ReasonAspect may name one of the special properties where the token's own index does not.
  const int special = Token->ReasonAspect.Kind == 7 && Token->ReasonAspect.Index >= 25 && Token->ReasonAspect.Index <= 32
                          ? Token->ReasonAspect.Index
                          : index;
  TUnicodeCategorySet set = Token->Categories;
  if (special >= 25 && special <= 32) {
    // The target's own name comes first, then the same set as categories, then a spelling for a
    // set that covers everything. Only what is left is reported.
    if (T(7, special)) {
      Output.AppendString(prefix + UnicodeSpecialPropertyName(special) + u"}");
    } else if (set && Generator.CanWriteUnicodeCategories(set)) {
      Generator.WriteUnicodeCategory(set, e, inClass, false);
    } else if ((set & UnicodeGroupAll) == UnicodeGroupAll) {
      if (inClass && !e) {
        Generator.WriteCodePointRange(0, 0xFFFF, true, false);
      } else if (inClass) {
        // A negated "everything" adds no member to a class, so it can simply be left out. It
        // matters only as the sole item, when the class would be empty and the target has no empty
        // classes.
        if (Token->IsSoleClassItem() && !T(4, 130))
          Unsupported.Add(FormatMessage(msg::kNegatedAnyAddsNothing, SourceName, name) + u"  " +
                          FormatMessage(msg::kNoEmptyClass, TargetName));
      } else if (e) {
        if (Generator.CanWriteNoMatch()) {
          Generator.WriteNoMatch();
        } else {
          CopyToken(Token);
          Unsupported.Add(FormatMessage(msg::kNegatedAnyNeverMatches, SourceName, name) + u"  " +
                          FormatMessage(msg::kNoNeverMatchToken, TargetName));
        }
      } else {
        Generator.WriteAnyChar(true);
      }
    } else {
      AddUnsupported(msg::kNoCategories);
      CopyToken(Token);
    }
    return done();
  }

  if (set) {
    bool anySyntax = false;
    // Without any of these bits the target has no way to write a category, so the text is copied
    // and reported.
    for (int b : {1, 2, 7, 8, 10, 11, 12, 13}) anySyntax = anySyntax || T(7, b);
    if (!anySyntax) {
      AddUnsupported(msg::kNoCategories);
      CopyToken(Token);
      return done();
    }
    const bool upper = set == UnicodeCategoryBit(ugcLu), lower = set == UnicodeCategoryBit(ugcLl);
    if (upper || lower) {
      const bool ciS = SourceOptions().CaseInsensitive, ciT = TargetOptions().CaseInsensitive;
      const bool cls = inClass && ClassNegated;
      // Combines polarity and place. The class's negation cancels the property's own, and the
      // lower-case category swaps the two results: \p{Lu} outside a class gives 58, \p{Ll} there
      // 60, and \P{Lu} in a class that is not negated 61.
      const int bit = 58 + ((e != cls) != lower ? 1 : 0) * 2 + (inClass ? 1 : 0);
      const bool b = ciS && (S(7, 8) || S(7, 10) || S(7, 12) || S(7, 13)) && S(7, bit);
      const char16_t* one = lower ? msg::kLowerOneCase : msg::kUpperOneCase;
      const char16_t* both = lower ? msg::kLowerBothCases : msg::kUpperBothCases;
      // Ignoring case makes the source match both cases here. The set is widened to the cased
      // letters to keep that, and the name is cleared so that the old category is not written by
      // name below.
      if (b && (!ciT || T(7, 16) || T(7, 17) || T(7, 18) || (!T(7, 59) && !T(7, 61)))) {
        set = UnicodeGroupCasedLetter;
        name.clear();
      } else if (ciT && T(7, bit)) {
        // Bits 62 and 63 mark a target that gets this case wrong, which is reported as
        // unsupported. Otherwise there is a difference only if the source keeps to one case.
        if (T(7, inClass ? 63 : 62))
          Unsupported.Add(FormatMessage(inClass ? msg::kNegatedCaseCategoryInClassWrong : msg::kNegatedCaseCategoryWrong,
                                        TargetName, Token->Text));
        else if (!b)
          AddSidePair(Differences, one, both);
      } else if (b) {
        AddSidePair(Differences, both, one);
      }
    } else if (set == UnicodeGroupCasedLetter && !T(7, 16) && !T(7, 17) && !T(7, 18) && T(7, 63)) {
      // The one-case sentence of the category the target picks first, for
      // the source, then the both-cases sentence for the target.
      const bool up = T(7, 59);
      AddSidePair(Differences, up ? msg::kUpperOneCase : msg::kLowerOneCase,
                  up ? msg::kUpperBothCases : msg::kLowerBothCases);
    }
    // These two quote categories are kept by name only if both sides agree on bit 24, since the
    // same name could otherwise cover different characters.
    const bool punct = set == UnicodeCategoryBit(ugcPi) || set == UnicodeCategoryBit(ugcPf);
    uint8_t reason = 0;
    // The source's spelling is preferred when the target accepts it. An empty name, left by the
    // widening above, always goes to the generator.
    if (!name.empty() && RegexFlavorCheckCategory(TargetFlavor, name, reason) && (!punct || S(7, 24) == T(7, 24))) {
      Output.AppendString(prefix + name + u"}");
    } else if (!punct || !T(7, 23)) {
      Generator.WriteUnicodeCategory(set, e, inClass, inClass && !Token->Prev && !Token->Next);
    } else {
      Output.AppendString(prefix + name + u"}");
      AddUnsupported(msg::kNoPiPf);
    }
    return done();
  }

  if (Token->Script) {
    if (T(7, 33) || T(7, 34)) {
      uint8_t reason = 0;
      // The source's spelling is kept if the target knows it. If not, the script's name from the
      // table is used, with "Is" in front for targets with bit 34.
      if (RegexFlavorCheckScript(TargetFlavor, name, reason))
        Output.AppendString(prefix + name + u"}");
      else
        Output.AppendString(prefix + (T(7, 34) ? u"Is" : u"") + UnicodeScriptNamesUnderscore()[Token->Script] + u"}");
    } else {
      // Nothing is written for the script, only the report.
      AddUnsupported(msg::kNoScripts);
    }
    return done();
  }

  if (Token->Block) {
    if (T(7, 39) || T(7, 40) || T(7, 41)) {
      uint8_t reason = 0;
      if (RegexFlavorCheckBlock(TargetFlavor, name, reason)) {
        Output.AppendString(prefix + name + u"}");
      } else {
        const std::u16string block = UnicodeBlockNamesNoSpace()[Token->Block];
        // The prefix is chosen by precedence: "In" with bit 40, none with bit 39, and "Is" when
        // only bit 41 is set.
        Output.AppendString(prefix + (T(7, 40) ? u"In" : T(7, 39) ? u"" : u"Is") + block + u"}");
        // The block is still written, but a target with bit 44 gets a report if the name from the
        // table contains a hyphen.
        if (T(7, 44) && block.find(u'-') != std::u16string::npos) AddUnsupported(msg::kNoHyphenBlocks);
      }
    } else {
      AddUnsupported(msg::kNoBlocks);
    }
    return done();
  }

  // POSIX-like property names go with the POSIX classes.
  ConvertPosixClass(Token);
  done();
}

}  // namespace vtq
