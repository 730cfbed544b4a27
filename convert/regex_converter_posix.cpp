// POSIX classes ([:alpha:], \p{Alpha}, \p{IsAlpha} and their negations):
// kept in a target form of the same reach, spelled out with ASCII
// characters where the target has no form that behaves the same, and every
// difference that remains reported.
#include "convert/converter_messages.h"
#include "convert/regex_converter.h"
#include "flavors/flavor_lookups.h"

namespace vtq {

namespace {

// A form's column of bits: the form itself, code-page reach, Unicode reach,
// Latin-1 controls in "cntrl", ASCII symbols in "punct", tab, NEL and ASCII
// line breaks in "print".
struct TPosixColumn {
  // Each field after Form holds a bit number, not a flag; the code passes it on to ask whether a
  // flavor has that behavior in that form. Keep the order in step with the rows below, which are
  // filled by position.
  int Form, CodePage, Unicode, Latin1, Symbols, Tab, Nel, LineBreaks;
};
// One row for each of the forms 37, 55 and 67. The same trait has a different number in each row:
// tab in "print" is 45, 62 or 74. Comparing two flavors whose forms differ therefore takes one bit
// from each row.
constexpr TPosixColumn kPosixColumns[] = {
    {37, 41, 42, 43, 44, 45, 46, 47}, {55, 58, 59, 60, 61, 62, 63, 64}, {67, 70, 71, 72, 73, 74, 75, 76}};

const TPosixColumn& ColumnOf(uint8_t Form) {
  for (const TPosixColumn& c : kPosixColumns)
    if (c.Form == Form) return c;
  // An unlisted form falls back to the first row, form 37, so callers get a valid reference
  // without checking.
  return kPosixColumns[0];
}

// The names are in lower case and the comparison is exact, so a spelling must be lowered before it
// is looked up. A name added here also needs a branch in the writers below, whose last branch
// writes the hexadecimal digits.
constexpr std::u16string_view kPosixNames[] = {u"alnum", u"alpha", u"ascii", u"blank", u"cntrl", u"digit",
                                               u"graph", u"lower", u"print", u"punct", u"space", u"upper",
                                               u"word",  u"xdigit", u"d",    u"s",     u"w"};

bool IsPosixName(const std::u16string& Name) {
  for (std::u16string_view n : kPosixNames)
    if (n == Name) return true;
  return false;
}

// Works on its own copy and shifts A to Z alone, so "Alpha" becomes "alpha" while characters
// beyond ASCII stay as they are and no locale plays a part.
std::u16string LowerAscii(std::u16string S) {
  for (char16_t& c : S)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return S;
}

// The nine ASCII symbols some flavors count as punctuation.
bool IsAsciiSymbol(char16_t C) {
  // These nine are the ASCII characters Unicode files under symbols (S) rather than punctuation
  // (P). Leaving them out gives the ASCII part of \p{P}.
  return C == u'$' || C == u'+' || C == u'<' || C == u'=' || C == u'>' || C == u'^' || C == u'`' || C == u'|' ||
         C == u'~';
}

// Walks 0x21 to 0x7E and drops digits and letters: 94 characters less 62 leaves 32 with the
// symbols, or 23 without them. The result is plain text with nothing escaped.
std::u16string PunctChars(bool WithSymbols) {
  std::u16string r;
  for (char16_t c = 0x21; c < 0x7F; ++c)
    if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) &&
        (WithSymbols || !IsAsciiSymbol(c)))
      r += c;
  return r;
}

}  // namespace

// Turns the token's text into a name, a form and three flags, then hands them to ConvertPosixItem.
// A name that is not recognized, or text of neither shape, leaves the token to be copied as it
// stands.
void TRegexConverter::ConvertPosixClass(TRegexTreeToken* Token) {
  const TRegexAspect a = Token->Aspect.Kind == 4 ? Token->Aspect : Token->ReasonAspect;
  const std::u16string text = SourceRange(Token->StartPos, Token->EndPos);
  TPosixItem p;
  // The index is sorted into a form by its lower bound, so the larger bound must be tested first:
  // 70 gives 67, 58 gives 55 and 41 gives 37. An aspect of another kind counts as form 37.
  p.Form = a.Kind != 4 ? 37 : a.Index >= 67 ? 67 : a.Index >= 55 ? 55 : 37;
  std::u16string name;
  // More than four characters means that at least one is left for the name. "[:alpha:]" has nine,
  // so five are taken from position 2; "[::]" fails the test and ends up copied.
  if (text.size() > 4 && text[0] == u'[' && text[1] == u':' && text.ends_with(u":]")) {
    name = text.substr(2, text.size() - 4);
  } else if (text.size() > 4 && text[0] == u'\\' && (text[1] == u'p' || text[1] == u'P') && text[2] == u'{' &&
             text.back() == u'}') {
    // The capital P is the first of two places a negation can come from. The name starts after
    // three characters and loses the closing brace: "\p{Alpha}" has nine characters, giving five.
    p.N = text[1] == u'P';
    name = text.substr(3, text.size() - 4);
  }
  // A caret toggles the flag instead of setting it, so \P{^Alpha} comes out as not negated. If the
  // caret was the whole name, the name is now empty and fails the lookup below.
  if (!name.empty() && name[0] == u'^') {
    p.N = !p.N;
    name.erase(0, 1);
  }
  name = LowerAscii(name);
  // The prefix is tested after lowering, so "IsAlpha" and "isalpha" both become "alpha". In the
  // other two forms the prefix stays, and such a name is not recognized.
  if (p.Form == 67 && name.starts_with(u"is")) name.erase(0, 2);
  if (!IsPosixName(name)) {
    // A spelling this conversion does not know: copied, with the loss named.
    if (a.Kind == 4 && !T(4, p.Form)) AddUnsupported(msg::kNoPosixClasses);
    CopyToken(Token);
    return;
  }
  p.Name = name;
  p.C = Token->IsInCharClass();
  // True when the token has no neighbor on either side. Inside a class this decides how a negation
  // can be written: a lone item may negate the whole class, while one among others may not.
  p.S = !Token->Prev && !Token->Next;
  ConvertPosixItem(p);
}

// Chooses the writer from the name, the reach of the source's class and what the target offers. P
// is a copy because two branches rename it and start over; neither new name meets its renaming
// condition again, so each restarts once at most. The names with rules of their own are settled
// first, and the code-page and Unicode steps at the end rely on that.
void TRegexConverter::ConvertPosixItem(TPosixItem P) {
  const std::u16string& name = P.Name;
  // One-letter names where the target has named classes but not these.
  if (name.size() == 1 && !Generator.CanWritePosixShorthand(P.N, P.C, P.S) &&
      Generator.CanWritePosixClassName(P.N, P.C, P.S)) {
    // A "w" the target cannot write as "word" keeps its short name and goes on through the
    // ordinary steps.
    if (name == u"d" || name == u"s" || (name == u"w" && Generator.CanWritePosixWord(P.N, P.C, P.S))) {
      P.Name = name == u"d" ? u"digit" : name == u"s" ? u"space" : u"word";
      ConvertPosixItem(P);
      return;
    }
  }
  const TPosixColumn& col = ColumnOf(P.Form);
  const bool cp = S(4, col.CodePage);
  // For "print" the Unicode bit is not enough: without bit 83 the class is handled as if it had no
  // Unicode reach.
  const bool uni = S(4, col.Unicode) && !(name == u"print" && !S(4, 83));

  if (name == u"ascii") {
    // Spelled out when no form of the target knows "ascii". The same happens when the source knows
    // it but the two flavors differ on bit 79, which moves the upper end of the range from 0x7F to
    // 0xFF, so that keeping the name would change what matches.
    if (!T(4, 40) && !T(4, 57) && !T(4, 69))
      WritePosixClassAsAscii(P, false);
    else if (S(4, 79) != T(4, 79) && (S(4, 40) || S(4, 57) || S(4, 69)))
      WritePosixClassAsAscii(P, false);
    else
      WritePosixClassChecked(P, cp, uni);
    return;
  }
  // The target's own class comes first, then Unicode categories, then ASCII.
  // WritePosixClassAsUnicode may be tried without risk of doubled output, because it returns false
  // before it has written or reported anything.
  if (!SourceHasPosixForm() || name == u"xdigit") {
    // No reach of its own to keep: the widest the target offers.
    if (TargetHasPosixForm())
      WritePosixClassChecked(P, true, true);
    else if (!T(7, 8) || !WritePosixClassAsUnicode(P, false))
      WritePosixClassAsAscii(P, false);
    return;
  }
  if (name == u"blank") {
    // Here the source's "blank" covers all whitespace, so under the target's narrower "blank" it
    // would lose members. Converting it as "space" keeps them.
    if (S(4, 92) && !T(4, 92)) {
      P.Name = u"space";
      ConvertPosixItem(P);
      return;
    }
    if (S(4, 91) || !cp) {
      // The target's ASCII class will do only if both flavors agree on bit 92. After the test
      // above they can differ in one way: the target's "blank" takes in all whitespace and the
      // source's does not.
      if ((T(4, 91) || HasPosixAsciiVariant(TargetFlavor, name)) && S(4, 92) == T(4, 92))
        WritePosixClassChecked(P, false, false);
      else
        WritePosixClassAsAscii(P, false);
      return;
    }
    // With Unicode reach the choices run from the closest to the narrowest, and falling back to
    // code-page or ASCII reach records what is lost.
    if (uni) {
      if (HasPosixUnicodeVariant(TargetFlavor, name) && (!S(4, 92) || !T(4, 30))) {
        WritePosixClassCompared(P, true, true);
      } else if (T(4, 30) && !S(4, 92)) {
        // Horizontal whitespace is the target's own shorthand.
        if (S(4, 90)) AddSidePair(Differences, msg::kPosixBlankZeroWidthSpace, msg::kHNoZeroWidthSpace);
        Output.AppendString(P.N ? u"\\H" : u"\\h");
      } else if (HasPosixCodePageVariant(TargetFlavor, name)) {
        AddSidePair(Differences, msg::kPosixUnicode, msg::kPosixCodePage);
        WritePosixClassCompared(P, true, false);
      } else if (T(7, 8) && WritePosixClassAsUnicode(P, true)) {
        // Spelled out as Unicode categories.
      } else if (!TargetHasPosixForm()) {
        WritePosixClassChecked(P, cp, uni);
      } else {
        AddSidePair(Differences, msg::kPosixUnicode, msg::kPosixBlankAsciiOnly);
        WritePosixClassCompared(P, false, false);
      }
    } else {
      if (HasPosixCodePageVariant(TargetFlavor, name)) {
        WritePosixClassCompared(P, true, false);
      } else if (HasPosixUnicodeVariant(TargetFlavor, name)) {
        AddSidePair(Differences, msg::kPosixCodePage, msg::kPosixUnicode);
        // The wider reach has been reported as a whole, so Unicode stays false here and
        // WritePosixClassCompared does not go on to list single members beyond the code page.
        WritePosixClassCompared(P, true, false);
      } else if (!TargetHasPosixForm()) {
        WritePosixClassChecked(P, cp, uni);
      } else {
        AddSidePair(Differences, msg::kPosixCodePage, msg::kPosixBlankAsciiOnly);
        WritePosixClassCompared(P, false, false);
      }
    }
    return;
  }
  if (name == u"cntrl") {
    // The name can stay when the target agrees on bit 93 and on the Latin-1 controls, or when the
    // source lacks this form and so has nothing to compare. Otherwise the set is rebuilt: category
    // Cc is exactly U+0000 to U+001F and U+007F to U+009F, and thus fits only a source that has
    // both parts.
    const bool unchanged =
        TargetHasPosixForm() && (!S(4, P.Form) || (S(4, 93) == T(4, 93) && S(4, col.Latin1) == T(4, col.Latin1)));
    if (unchanged)
      Generator.WritePosixClass(P.Form, name, P.N, P.C, P.S, cp, uni);
    else if (TargetHasPosixForm() && HasPosixAsciiVariant(TargetFlavor, name) && !S(4, col.Unicode))
      WritePosixClassCompared(P, cp, false);
    else if (T(7, 8) && S(4, 93) && S(4, col.Latin1))
      // The ASCII and Latin-1 controls are the category Cc.
      Generator.WriteUnicodeCategory(UnicodeCategoryBit(ugcCc), P.N, P.C, P.S);
    else
      WritePosixClassAsAscii(P, false);
    return;
  }
  // A class confined to ASCII is spelled out unless the target has an ASCII variant, since a wider
  // class of the same name would match more. "punct" is left for its own branch, which also weighs
  // the symbols.
  if (!cp && !uni && name != u"punct" && name != u"blank") {
    if (!TargetHasPosixForm() || !HasPosixAsciiVariant(TargetFlavor, name))
      WritePosixClassAsAscii(P, true);
    else
      ConvertPosixCaseClass(P, false, false);
    return;
  }
  if (name == u"punct") {
    // Without the flavor's own Unicode punctuation the class never reaches
    // Unicode.
    const bool wide = uni && S(4, 80);
    // An exact match in any of the target's forms is tried before all else, since it needs no
    // report. The branches after this one run only when no form agrees on both punctuation and
    // symbols.
    if (WritePunctAlike(P)) return;
    if (!cp && !wide) {
      WritePosixClassAsAscii(P, false);
    } else if (wide && T(7, 8) && WritePosixClassAsUnicode(P, true)) {
      // Spelled out as Unicode categories.
    } else if (TargetHasPosixForm()) {
      WritePunctCompared(P);
    } else {
      WritePosixClassChecked(P, cp, wide);
    }
    return;
  }
  // Code-page and Unicode reach: kept in the target's nearest form.
  if (uni) {
    // The target's Unicode variant comes first. Code-page reach is the next best and is reported,
    // then the categories, and ASCII reach is the last resort. ConvertPosixCaseClass still has to
    // settle case-insensitive matching before anything is written.
    if (HasPosixUnicodeVariant(TargetFlavor, name)) {
      ConvertPosixCaseClass(P, true, true);
    } else if (HasPosixCodePageVariant(TargetFlavor, name)) {
      AddSidePair(Differences, msg::kPosixUnicode, msg::kPosixCodePage);
      ConvertPosixCaseClass(P, true, false);
    } else if (T(7, 8) && (name != u"punct" || S(4, 80)) && WritePosixClassAsUnicode(P, true)) {
      // Spelled out as Unicode categories.
    } else if (!TargetHasPosixForm()) {
      WritePosixClassChecked(P, cp, uni);
    } else {
      AddSidePair(Differences, msg::kPosixUnicode, msg::kPosixAsciiOnly);
      ConvertPosixCaseClass(P, false, false);
    }
  } else if (cp) {
    // With code-page reach in the source, a target class of Unicode reach is preferred to an ASCII
    // one: it takes in too much, but it does not drop the source's letters beyond ASCII.
    if (HasPosixCodePageVariant(TargetFlavor, name)) {
      ConvertPosixCaseClass(P, true, false);
    } else if (HasPosixUnicodeVariant(TargetFlavor, name)) {
      AddSidePair(Differences, msg::kPosixCodePage, msg::kPosixUnicode);
      ConvertPosixCaseClass(P, true, false);
    } else if (!TargetHasPosixForm()) {
      WritePosixClassChecked(P, cp, uni);
    } else {
      AddSidePair(Differences, msg::kPosixCodePage, msg::kPosixAsciiOnly);
      ConvertPosixCaseClass(P, false, false);
    }
  } else {
    ConvertPosixCaseClass(P, false, false);
  }
}

// Writes the class in every case, even one the target lacks, and reports at most one problem, the
// first that applies. The missing class comes first because the later tests mean little without
// it; "ascii" skips that test and has its own below.
void TRegexConverter::WritePosixClassChecked(const TPosixItem& P, bool CodePage, bool Unicode) {
  bool negated = P.N;
  if (!TargetHasPosixForm() && P.Name != u"ascii") {
    AddUnsupported(msg::kNoPosixClasses);
  } else if (P.Name == u"word" && !T(4, 48) && !T(4, 65) && !T(4, 77)) {
    AddUnsupported(msg::kNoPosixWord);
  } else if (P.Name.size() == 1 && !T(4, 49) && !T(4, 66) && !T(4, 78)) {
    AddUnsupported(msg::kNoPosixOneLetter);
  } else if (P.Name == u"ascii" && !T(4, 40) && !T(4, 57) && !T(4, 69)) {
    AddUnsupported(msg::kNoPosixAscii);
  } else if ((P.Name == u"digit" || P.Name == u"d") && (S(4, 99) != T(4, 99) || S(4, 100) != T(4, 100))) {
    const uint8_t form = Generator.FindPosixClassForm(P.Form, u"digit", P.N, P.C, P.S, CodePage, Unicode);
    // The target may write the class in another form than the source, so its digits are described
    // for the form the generator finds, not for P.Form.
    Differences.Add(DigitClassText(P.Form, SourceFlavor) + u"  " + DigitClassText(form, TargetFlavor));
  } else if (P.C && P.N && !P.S && !T(4, 55) && !T(4, 67)) {
    // A bracket class among other items has no room for a negation of its own, since a caret at
    // the front would negate its neighbors too. It is written without the negation, and the loss
    // is reported.
    AddUnsupported(msg::kNoNegatedPosix);
    negated = false;
  }
  Generator.WritePosixClass(P.Form, P.Name, negated, P.C, P.S, CodePage, Unicode);
}

// Settles how case-insensitive matching changes the class on each side, then writes once, on
// whichever path is taken. Four situations follow: both sides ignore case, only the source does,
// only the target does, or neither. Other names pass through here too and reach the plain writing
// at the end when none of the tests hold for them.
void TRegexConverter::ConvertPosixCaseClass(const TPosixItem& P, bool CodePage, bool Unicode) {
  const bool effNeg = PosixEffectiveNegation(P);
  const bool lower = P.Name == u"lower";
  const bool srcBoth =
      SourceOptions().CaseInsensitive && PosixCaseClassIgnoresCase(SourceFlavor, P.Name, P.C, effNeg, P.Form);
  // The form has to be known before writing, because how the target treats case depends on it. The
  // arguments are those of the later writing, so that both lead to the same form.
  const uint8_t t = Generator.FindPosixClassForm(P.Form, P.Name, P.N, P.C, P.S, CodePage, Unicode);
  const bool targetCaseless = TargetOptions().CaseInsensitive;
  const bool tgtBoth = targetCaseless && PosixCaseClassIgnoresCase(TargetFlavor, P.Name, P.C, effNeg, t);
  const bool bracket = t == 37, property = t == 55 || t == 67;
  // The target's class goes wrong under case-insensitive matching, or (in
  // its bracket form) adds nothing to the class that holds it.
  const bool misbehaves = (bracket && T(4, 52)) || (property && T(7, P.C ? 63 : 62));
  const bool addsNothing = bracket && targetCaseless && ((T(4, 53) && lower) || (T(4, 54) && P.Name == u"upper"));
  auto reportAddsNothing = [&] {
    Unsupported.Add(FormatMessage(effNeg ? msg::kPosixNegatedCaselessWrong : msg::kPosixCaselessAddsNothing,
                                  TargetName, P.Name));
  };
  // In such a source "lower" under case-insensitive matching means letters and digits, so "alnum"
  // is written. This has to come before the letter cases, which would drop the digits.
  if (srcBoth && S(4, 108)) {
    TPosixItem a = P;
    a.Name = u"alnum";
    WritePosixClassCompared(a, CodePage, Unicode);
    return;
  }
  // A target whose lower and upper take in its whole alnum class under
  // case-insensitive matching (digits too): its "alpha" is the class that
  // holds both cases of the letters and nothing else.
  const bool tgtAlnum = tgtBoth && !misbehaves && T(4, 108);
  TPosixItem alpha = P;
  alpha.Name = u"alpha";
  if (srcBoth) {
    // The source's class holds letters of both cases but no digits. Keeping the name would add the
    // digits in this target, so "alpha" takes its place.
    if (tgtAlnum) {
      WritePosixClassCompared(alpha, CodePage, Unicode);
      return;
    }
    if (tgtBoth) {
      // Below Unicode reach "alpha" is the union of both cases, so it can stand in for a class
      // that goes wrong. With Unicode reach it could bring in letters without case, so there the
      // name stays and the fault is reported.
      if (misbehaves && !Unicode) {
        TPosixItem a = P;
        a.Name = u"alpha";
        WritePosixClassChecked(a, CodePage, false);
        return;
      }
      if (misbehaves) Unsupported.Add(FormatMessage(msg::kPosixNegatedCaselessWrong, TargetName, P.Name));
      WritePosixClassCompared(P, CodePage, Unicode);
      return;
    }
    if (!Unicode) {
      // Both cases of letters in the source: the target's "alpha" holds them.
      TPosixItem a = P;
      a.Name = u"alpha";
      WritePosixClassChecked(a, false, false);
      return;
    }
    // What is left is a source with both cases and Unicode reach against a target that keeps to
    // one. No single class name covers that, so the name is kept and the difference is reported.
    if (addsNothing)
      reportAddsNothing();
    else
      AddSidePair(Differences, lower ? msg::kLowerBothCasesPosix : msg::kUpperBothCasesPosix,
                  lower ? msg::kLowerOnlyLower : msg::kUpperOnlyUpper);
    WritePosixClassChecked(P, CodePage, Unicode);
    return;
  }
  if (tgtBoth) {
    // The target would take in both cases where the source takes one.
    if (misbehaves)
      Unsupported.Add(FormatMessage(msg::kPosixNegatedCaselessWrong, TargetName, P.Name));
    else
      AddSidePair(Differences, lower ? msg::kLowerOnlyLower : msg::kUpperOnlyUpper,
                  lower ? msg::kLowerBothCasesPosix : msg::kUpperBothCasesPosix);
    // The target takes in both cases whichever name is used. Where it would add the digits as
    // well, "alpha" keeps the excess to the other case of the letters.
    WritePosixClassChecked(tgtAlnum ? alpha : P, CodePage, Unicode);
    return;
  }
  if (addsNothing) {
    reportAddsNothing();
    WritePosixClassChecked(P, CodePage, Unicode);
    return;
  }
  WritePosixClassCompared(P, CodePage, Unicode);
}

// For traits with one bit number whatever the form. The two labels are indexes of the texts for
// having and for lacking the member; the result is true when the flavors differ, which the
// comparison of "word" relies on.
bool TRegexConverter::ComparePosixMembers(int Bit, int HasLabel, int HasNotLabel) {
  return CompareFlavorBehavior(Bit, msg::kPosixMemberText(HasLabel), msg::kPosixMemberText(HasNotLabel));
}

// For traits numbered by form, such as tab in "print": bit 45 in form 37 of the source may be set
// against bit 74 in form 67 of the target. The same two texts serve both sides, hence the repeated
// arguments.
bool TRegexConverter::ComparePosixFormMembers(int SourceBit, int TargetBit, int HasLabel, int HasNotLabel) {
  const char16_t* has = msg::kPosixMemberText(HasLabel);
  const char16_t* hasNot = msg::kPosixMemberText(HasNotLabel);
  return CompareShorthandWithPosix(SourceBit, TargetBit, has, hasNot, has, hasNot);
}

// The checked writing, then the members the two flavors' classes of this
// name disagree on.
namespace {

// Punctuation and symbol levels of a form in a flavor: 2 Unicode, 1 code
// page, 0 ASCII (for symbols 0 the nine ASCII symbols, -1 none).
int PunctLevel(TRegexFlavor F, uint8_t Form) {
  // Unicode level needs both the form's Unicode bit and bit 80, the same condition
  // ConvertPosixItem uses for "punct". With the first bit alone the level falls back to code page
  // or ASCII.
  const TPosixColumn& c = ColumnOf(Form);
  return RegexFlavorHas(F, 4, c.Unicode) && RegexFlavorHas(F, 4, 80) ? 2 : RegexFlavorHas(F, 4, c.CodePage) ? 1 : 0;
}

int SymbolLevel(TRegexFlavor F, uint8_t Form) {
  // Tested from wide to narrow, so a flavor gets its highest level. Bits 82 and 81 count only
  // together with the form's matching reach.
  const TPosixColumn& c = ColumnOf(Form);
  return RegexFlavorHas(F, 4, 82) && RegexFlavorHas(F, 4, c.Unicode)     ? 2
         : RegexFlavorHas(F, 4, 81) && RegexFlavorHas(F, 4, c.CodePage) ? 1
         : RegexFlavorHas(F, 4, c.Symbols)                               ? 0
                                                                         : -1;
}

}  // namespace

void TRegexConverter::ComparePunctLevels(uint8_t SourceForm, uint8_t TargetForm) {
  // The level is added to the index of a text, so the order of the texts matters: levels 0 to 2
  // pick texts 42 to 44.
  const int sp = PunctLevel(SourceFlavor, SourceForm), tp = PunctLevel(TargetFlavor, TargetForm);
  if (sp != tp)
    Differences.Add(FormatMessage(msg::kPosixMemberText(42 + sp), SourceName) + u"  " +
                    FormatMessage(msg::kPosixMemberText(42 + tp), TargetName));
  // Symbol levels start at -1, so the base is 46 and the texts run from 45 to 48. A source at 2
  // against a target at -1 gives 48 and 45.
  const int ss = SymbolLevel(SourceFlavor, SourceForm), ts = SymbolLevel(TargetFlavor, TargetForm);
  if (ss != ts)
    Differences.Add(FormatMessage(msg::kPosixMemberText(46 + ss), SourceName) + u"  " +
                    FormatMessage(msg::kPosixMemberText(46 + ts), TargetName));
}

bool TRegexConverter::TryWritePunctForm(const TPosixItem& P, uint8_t Form) {
  // Refuses a form the target lacks, and the bracket form for a negated item among others, which
  // it cannot express. A false result means nothing was written, so the caller can go on to the
  // next form.
  if (!T(4, Form) || (P.N && P.C && !P.S && Form == 37)) return false;
  if (PunctLevel(SourceFlavor, P.Form) != PunctLevel(TargetFlavor, Form) ||
      SymbolLevel(SourceFlavor, P.Form) != SymbolLevel(TargetFlavor, Form))
    return false;
  // The form is named outright instead of being left to the generator's choice, so that the form
  // written is the one whose levels were just compared.
  Generator.WritePosixClassForm(Form, u"punct", P.N, P.C, P.S);
  return true;
}

// The source's own form is tried first, to change as little as possible, then the remaining ones
// in the order 37, 55, 67.
bool TRegexConverter::WritePunctAlike(const TPosixItem& P) {
  if (TryWritePunctForm(P, P.Form)) return true;
  for (uint8_t form : {uint8_t(37), uint8_t(55), uint8_t(67)})
    if (form != P.Form && TryWritePunctForm(P, form)) return true;
  return false;
}

// Used after WritePunctAlike has failed. The form is looked up once and serves both the report and
// the writing, so the two cannot drift apart.
void TRegexConverter::WritePunctCompared(const TPosixItem& P) {
  const uint8_t form =
      Generator.FindPosixClassForm(P.Form, u"punct", P.N, P.C, P.S, true, S(4, ColumnOf(P.Form).Unicode));
  ComparePunctLevels(P.Form, form);
  Generator.WritePosixClassForm(form, u"punct", P.N, P.C, P.S);
}

// Writes first and then reports member by member. It suits a class whose reach has been settled by
// the caller; Unicode tells it whether members beyond the narrower reach are worth comparing.
void TRegexConverter::WritePosixClassCompared(const TPosixItem& P, bool CodePage, bool Unicode) {
  WritePosixClassChecked(P, CodePage, Unicode);
  const std::u16string& name = P.Name;
  const TPosixColumn& s = ColumnOf(P.Form);
  // The target's column comes from the form the generator finds for these arguments. Taking the
  // source's form would test the wrong bits when the two differ.
  const TPosixColumn& t = ColumnOf(Generator.FindPosixClassForm(P.Form, name, P.N, P.C, P.S, CodePage, Unicode));
  if (name == u"cntrl") {
    ComparePosixMembers(93, 21, 23);
    ComparePosixFormMembers(s.Latin1, t.Latin1, 22, 24);
  } else if (name == u"print") {
    ComparePosixFormMembers(s.Tab, t.Tab, 62, 63);
    ComparePosixFormMembers(s.LineBreaks, t.LineBreaks, 64, 65);
    if (Unicode) {
      ComparePosixFormMembers(s.Nel, t.Nel, 66, 67);
      ComparePosixMembers(84, 68, 69);
      ComparePosixMembers(85, 70, 71);
      ComparePosixMembers(86, 72, 41);
    }
  } else if (IsSpaceClass(name)) {
    ComparePosixMembers(87, 11, 12);
    ComparePosixMembers(88, 13, 14);
    if (Unicode) {
      ComparePosixMembers(89, 15, 16);
      ComparePosixMembers(90, 17, 18);
    }
  } else if (name == u"blank") {
    // Reached only when the source's "blank" is not all whitespace, since IsSpaceClass has claimed
    // the other case. Bit 92 then shows whether the target's is.
    ComparePosixMembers(92, 19, 20);
    if (Unicode) ComparePosixMembers(90, 17, 18);
  } else if ((name == u"alpha" || name == u"alnum") && Unicode) {
    ComparePosixMembers(94, 50, 51);
    ComparePosixMembers(95, 52, 53);
    ComparePosixMembers(96, 54, 55);
    ComparePosixMembers(97, 56, 25);
    if (name == u"alnum") ComparePosixMembers(98, 26, 27);
  } else if (name == u"punct") {
    ComparePunctLevels(s.Form, t.Form);
  } else if ((name == u"word" || name == u"w") && Unicode) {
    ComparePosixMembers(101, 28, 29);
    ComparePosixMembers(102, 30, 31);
    ComparePosixMembers(103, 32, 33);
    ComparePosixMembers(104, 34, 35);
    // Connector punctuation (Pc) is part of punctuation (P), so it is compared only if the flavors
    // agree on P. Otherwise one difference would be reported twice.
    if (!ComparePosixMembers(106, 38, 39)) ComparePosixMembers(105, 36, 37);
    ComparePosixMembers(107, 40, 10);
  }
}

// Looks at the source alone, so a "blank" that covers all whitespace there gets the whitespace
// handling even if the target's "blank" is narrower.
bool TRegexConverter::IsSpaceClass(const std::u16string& Name) const {
  return Name == u"space" || Name == u"s" || (Name == u"blank" && S(4, 92));
}

bool TRegexConverter::MatchesAllAlpha(const TPosixItem& P) {
  return P.Name == u"alpha" || (SourceOptions().CaseInsensitive &&
                                PosixCaseClassIgnoresCase(SourceFlavor, P.Name, P.C, PosixEffectiveNegation(P), P.Form));
}

// The stricter of the two tests: without bit 108 a class that ignores case holds letters only.
// Where both hold, this one has to be asked first or the digits are lost.
bool TRegexConverter::MatchesAllAlnum(const TPosixItem& P) {
  return P.Name == u"alnum" ||
         (S(4, 108) && SourceOptions().CaseInsensitive &&
          PosixCaseClassIgnoresCase(SourceFlavor, P.Name, P.C, PosixEffectiveNegation(P), P.Form));
}

// Works in four steps: report lost reach, settle lower and upper under case-insensitive matching,
// write a shorthand or the characters themselves, then compare whitespace members. Report governs
// the lost reach and the whitespace comparison; differences in case are recorded regardless.
void TRegexConverter::WritePosixClassAsAscii(const TPosixItem& P, bool Report) {
  const std::u16string& name = P.Name;
  const TPosixColumn& col = ColumnOf(P.Form);
  const bool hasForm = SourceHasPosixForm();
  // The form's own bits count only if the source has that form. Otherwise the branches below use
  // defaults, such as all ASCII symbols for "punct".
  const bool ownForm = hasForm && S(4, P.Form);
  const bool effNeg = PosixEffectiveNegation(P);

  if (hasForm) {
    if (Report && S(4, col.Unicode) && name != u"xdigit" && name != u"ascii" && name != u"cntrl")
      AddSidePair(Differences, msg::kPosixUnicode, msg::kNoUnicode);
    // A range such as a-z matches both cases in a case-insensitive target, which is wrong if the
    // source's class keeps to one. A target class that keeps its case is then preferred even
    // though it may reach beyond ASCII, and the method ends there. If there is none, the range is
    // written and reported.
    if ((name == u"lower" || name == u"upper") && TargetOptions().CaseInsensitive &&
        !(SourceOptions().CaseInsensitive && PosixCaseClassIgnoresCase(SourceFlavor, name, P.C, effNeg, P.Form))) {
      std::u16string middle;
      if (!T(4, 37) && !T(4, 109) && !T(4, 110) && !T(4, 113) && !T(4, 114)) {
        middle = FormatMessage(msg::kNoPosixClasses, TargetName) + u".  ";
      } else {
        const uint8_t t = Generator.FindPosixClassForm(P.Form, name, P.N, P.C, P.S, false, false);
        if (!PosixCaseClassIgnoresCase(TargetFlavor, name, P.C, effNeg, t)) {
          AddSidePair(Differences, msg::kPosixAsciiOnly, msg::kPosixUnicode);
          WritePosixClassChecked(P, false, false);
          return;
        }
      }
      const bool lower = name == u"lower";
      Differences.Add(FormatMessage(lower ? msg::kLowerOnlyLower : msg::kUpperOnlyUpper, SourceName) + u"  " + middle +
                      (lower ? msg::kLowerRangeCaseless : msg::kUpperRangeCaseless));
    }
  }

  const bool noBackslashInClass = T(4, 4);
  // A negated shorthand stands for a negated item only where it negates
  // every character, not only those of the code page or of ASCII.
  auto usable = [&](int Base, int Wider1, int Wider2, bool InClass) {
    // A shorthand qualifies only if it has the base bit and neither wider one, may appear where it
    // is to be written, and can carry the negation if there is one.
    return T(4, Base) && !T(4, Wider1) && !T(4, Wider2) && !(InClass && noBackslashInClass) && (!P.N || T(4, 34));
  };
  const bool dUsable = usable(8, 9, 10, P.C) && Generator.CanWriteDigitClass(P.N, P.C);
  // A shorthand that reaches the code page is as unusable as one that
  // reaches Unicode: both take in letters or spaces beyond ASCII.
  const bool wUsable = usable(12, 13, 14, P.C) && Generator.CanWriteWordClass(P.N, P.C);
  const bool sUsable = usable(22, 23, 24, P.C) && Generator.CanWriteWhitespaceClass(P.N, P.C);
  const bool isDigit = name == u"digit" || name == u"d", isWord = name == u"word" || name == u"w";
  const bool isSpace = IsSpaceClass(name);
  bool report = Report;

  // Context E: negated among other items; a negated shorthand or the class itself.
  if (P.C && P.N && !P.S) {
    if (isDigit && dUsable) {
      Generator.WriteDigitClass(true);
    } else if (isSpace && sUsable) {
      Generator.WriteWhitespaceClass(true);
    } else if (isWord && wUsable) {
      Generator.WriteWordClass(true);
    } else {
      if (TargetHasPosixForm() && !HasPosixAsciiVariant(TargetFlavor, name))
        AddSidePair(Differences, msg::kPosixAsciiOnly,
                    HasPosixUnicodeVariant(TargetFlavor, name) ? msg::kPosixUnicode : msg::kPosixCodePage);
      WritePosixClassChecked(P, false, false);
    }
    report = false;
  } else {
    // Contexts A (outside), B (outside, negated), C (inside), D (inside, negated, alone).
    const bool outside = !P.C, neg = P.N;
    // Outside a class the characters get brackets, and the caret goes with them: a negated digit
    // class becomes [^0-9]. Inside, only the characters are written, so the caller has to write
    // the negation beforehand.
    auto members = [&](const std::u16string& M) {
      if (outside)
        Output.AppendString((neg ? u"[^" : u"[") + M + u"]");
      else
        Output.AppendString(M);
    };
    auto range = [&](char16_t Lo, char16_t Hi) { Generator.WriteCodePointRange(Lo, Hi, !outside, outside && neg); };
    // A shorthand carries the negation itself, so the class is negated only on the fallback path.
    // Doing it for both would cancel the negation.
    auto shorthandOr = [&](bool Usable, auto Write, const std::u16string& M) {
      if (Usable) {
        Write(neg);
        return;
      }
      if (P.C && neg) WriteClassNegation();
      members(M);
    };
    const bool dNeedsNegation = P.C && neg;  // D: "^" before members
    // ASCII letters written into a target that folds case beyond ASCII also
    // match what folds to them (the long s, the Kelvin sign, the dotted and
    // dotless i), which the source's class of ASCII reach leaves out.
    auto noteLetterFolding = [&] {
      if (CaseModeOf(TargetOptions(), TargetFlavor, true) == cmUnicode &&
          (FoldsBeyondAscii(TargetFlavor, u'k', true) || FoldsBeyondAscii(TargetFlavor, u's', true) ||
           FoldsBeyondAscii(TargetFlavor, u'i', true)))
        AddSidePair(Unsupported, msg::kCaseAsciiOnly, msg::kCaseAllUnicode);
    };
    // Has to precede the test for letters: a source with bit 108 passes both, and the letters
    // alone would leave out the digits.
    if (MatchesAllAlnum(P)) {
      noteLetterFolding();
      if (dNeedsNegation) WriteClassNegation();
      members(P.C && neg ? u"a-zA-Z0-9" : u"0-9a-zA-Z");
    } else if (MatchesAllAlpha(P)) {
      noteLetterFolding();
      if (dNeedsNegation) WriteClassNegation();
      members(u"a-zA-Z");
    } else if (name == u"ascii") {
      if (dNeedsNegation) WriteClassNegation();
      range(0, S(4, 79) ? 0xFF : 0x7F);
    } else if (isSpace) {
      if (sUsable) {
        Generator.WriteWhitespaceClass(neg);
      } else if (dNeedsNegation && TargetHasPosixForm() && HasPosixAsciiVariant(TargetFlavor, name)) {
        WritePosixClassChecked(P, false, false);
        report = false;
      } else {
        report = false;
        // The target's own class would reach beyond ASCII (its negation
        // would leave out NEL, the no-break space and the other Unicode
        // spaces the source's negation takes in): the members instead.
        if (dNeedsNegation) WriteClassNegation();
        if (outside) {
          Output.AppendString(neg ? u"[^ " : u"[ ");
          for (char16_t c : {9, 10, 11, 12, 13}) Generator.WriteControlChar(c, true, true);
          Output.AppendString(u"]");
        } else {
          Output.AppendString(u" ");
          Generator.WriteControlChar(9, true, true);
          Generator.WriteControlChar(10, true, true);
          // Vertical tab, and form feed on the next line, are optional members of whitespace. They
          // are written if the source's class has them, or if the source has no POSIX classes to
          // go by.
          if (S(4, 87) || !hasForm) Generator.WriteControlChar(11, true, true);
          if (S(4, 88) || !hasForm) Generator.WriteControlChar(12, true, true);
          Generator.WriteControlChar(13, true, true);
        }
      }
    } else if (name == u"blank") {
      if (dNeedsNegation) WriteClassNegation();
      if (outside) {
        Output.AppendString(neg ? u"[^ " : u"[ ");
        Generator.WriteControlChar(9, true, true);
        Output.AppendString(u"]");
      } else if (neg) {
        Generator.WriteControlChar(9, true, true);
        Output.AppendString(u" ");
      } else {
        Output.AppendString(u" ");
        Generator.WriteControlChar(9, true, true);
      }
    } else if (name == u"cntrl") {
      // The set is built from two parts: 0x00 to 0x1F, and 0x7F alone or extended to 0x9F. Without
      // a form of its own in the source, it is the plain ASCII set of 0x00 to 0x1F and 0x7F.
      const bool controls = S(4, 93) || !ownForm;
      const bool latin1 = ownForm && S(4, col.Latin1);
      auto latin1Part = [&](bool InClass) {
        if (latin1)
          Generator.WriteCodePointRange(0x7F, 0x9F, InClass, false);
        else
          Generator.WriteCodePointEscape(0x7F, InClass, true);
      };
      // With the low controls left out a single part remains, and unless it is negated it needs no
      // brackets from this code.
      if (outside && !neg && !controls) {
        latin1Part(false);
      } else {
        if (dNeedsNegation) WriteClassNegation();
        if (outside) Output.AppendString(neg ? u"[^" : u"[");
        if (controls) Generator.WriteCodePointRange(0, 0x1F, true, false);
        latin1Part(true);
        if (outside) Output.AppendString(u"]");
      }
    } else if (isDigit) {
      shorthandOr(dUsable, [&](bool N) { Generator.WriteDigitClass(N); }, u"0-9");
    } else if (name == u"graph") {
      if (dNeedsNegation) WriteClassNegation();
      range(0x21, 0x7E);
    } else if (name == u"lower") {
      noteLetterFolding();
      if (dNeedsNegation) WriteClassNegation();
      members(u"a-z");
    } else if (name == u"upper") {
      noteLetterFolding();
      if (dNeedsNegation) WriteClassNegation();
      members(u"A-Z");
    } else if (name == u"print") {
      if (dNeedsNegation) WriteClassNegation();
      // Some flavors count control characters as printable. Any of these extras turns the single
      // range 0x20 to 0x7E into a list, which then needs brackets around it outside a class.
      const bool tab = ownForm && S(4, col.Tab), breaks = ownForm && S(4, col.LineBreaks),
                 nel = ownForm && S(4, col.Nel);
      if (outside && !tab && !breaks && !nel) {
        range(0x20, 0x7E);
      } else {
        if (outside) Output.AppendString(neg ? u"[^" : u"[");
        if (tab) Generator.WriteControlChar(9, true, true);
        if (breaks)
          for (char16_t c : {10, 11, 12, 13}) Generator.WriteControlChar(c, true, true);
        if (nel) Generator.WriteCodePointEscape(0x85, true, true);
        Generator.WriteCodePointRange(0x20, 0x7E, true, false);
        if (outside) Output.AppendString(u"]");
      }
    } else if (name == u"punct") {
      // The set includes ], \, ^ and -, which have a meaning inside a class, so it goes through
      // the literal writers and not straight into the output as the letters and digits do.
      const std::u16string chars = PunctChars(!ownForm || S(4, col.Symbols));
      if (outside) {
        Generator.WriteCharsOrClass(chars, neg, 0);
      } else {
        if (dNeedsNegation) WriteClassNegation();
        WriteLiteral(chars, true, false);
      }
    } else if (isWord) {
      if (!wUsable) noteLetterFolding();
      shorthandOr(wUsable, [&](bool N) { Generator.WriteWordClass(N); }, u"0-9a-zA-Z_");
    } else {
      // What remains is "xdigit". No note on letter folding is needed, because the letters A to F
      // do not include k, s or i.
      if (dNeedsNegation) WriteClassNegation();
      members(u"A-Fa-f0-9");
    }
  }

  // Still set only when the shorthand was written, since the other whitespace paths clear it. The
  // source's POSIX bits 87 and 88 are set against the target's shorthand bits 25 and 26, for
  // vertical tab and form feed.
  if (report && isSpace) {
    if (S(4, 87) != T(4, 25))
      AddSidePair(Differences, S(4, 87) ? msg::kSpaceMemberTexts[0][2] : msg::kSpaceMemberTexts[0][3],
                  S(4, 87) ? msg::kSpaceMemberTexts[0][1] : msg::kSpaceMemberTexts[0][0]);
    if (S(4, 88) != T(4, 26))
      AddSidePair(Differences, S(4, 88) ? msg::kSpaceMemberTexts[1][2] : msg::kSpaceMemberTexts[1][3],
                  S(4, 88) ? msg::kSpaceMemberTexts[1][1] : msg::kSpaceMemberTexts[1][0]);
  }
}

// Writes the class as Unicode categories, or returns false with nothing written or reported, so
// that callers can try another way. Each refusal must therefore stay ahead of the first output and
// the first report.
bool TRegexConverter::WritePosixClassAsUnicode(const TPosixItem& P, bool Report) {
  const std::u16string& name = P.Name;
  const bool hasForm = SourceHasPosixForm();
  auto includes = [&](int Bit) { return !hasForm || S(4, Bit); };
  const bool outside = !P.C, neg = P.N;
  // The two negated cases inside a class. Alone, the whole class can be negated; among other
  // items, the complement has to be listed as categories, and that is possible only for some
  // names.
  const bool contextD = P.C && neg && P.S, contextE = P.C && neg && !P.S;
  const bool caseless = SourceOptions().CaseInsensitive || TargetOptions().CaseInsensitive;
  const bool isDigit = name == u"digit" || name == u"d", isSpace = IsSpaceClass(name);
  // Left to the other rewritings: the names whose case rules, word members
  // or ASCII range these categories do not carry.
  if (name == u"ascii" || (caseless && (name == u"alpha" || name == u"alnum")) ||
      ((name == u"lower" || name == u"upper") && MatchesAllAlnum(P)))
    return false;
  // These sets mix categories with single characters, so their complement cannot be written as a
  // list of categories. Whitespace is the exception if the target has a shorthand that can be
  // negated.
  if (contextE && (name == u"blank" || name == u"xdigit" || name == u"print" || (isSpace && !T(4, 24))))
    return false;
  // A source with only the nine ASCII symbols fits neither \p{P}, which lacks them, nor \p{S},
  // which adds the rest of Unicode's symbols.
  if (name == u"punct" && !S(4, 82) && S(4, ColumnOf(P.Form).Symbols)) return false;

  const std::u16string cased = T(7, 16) ? u"\\p{L&}" : u"\\p{Lu}\\p{Ll}\\p{Lt}";

  // Case-insensitive matching of lower and upper: whether the source's
  // class takes in both cases, and whether the target's category does.
  const bool caseName = name == u"lower" || name == u"upper";
  const bool effNeg = PosixEffectiveNegation(P);
  const bool sourceIgnoresCase = caseName && hasForm && SourceOptions().CaseInsensitive &&
                                 PosixCaseClassIgnoresCase(SourceFlavor, name, P.C, effNeg, P.Form);
  // Picks one of four bits, 58 to 61. Plain "lower" outside a class gives 58 + 2 + 0 = 60 and
  // plain "upper" 58; inside a class one is added. A negation swaps the two names, so negated
  // "upper" shares its bit with plain "lower".
  const int bothBit = 58 + 2 * ((name == u"upper") == neg ? 1 : 0) + (P.C ? 1 : 0);
  const bool targetBothCases = caseName && TargetOptions().CaseInsensitive && T(7, bothBit);
  const bool misbehaves = T(7, P.C ? 63 : 62);
  if (caseName && hasForm && targetBothCases && !sourceIgnoresCase) {
    // With a POSIX class available in the target, refusing here leaves the caller that choice.
    // Otherwise the category is used and the extra case is reported.
    if (TargetHasPosixForm()) return false;
    if (!misbehaves) {
      const bool lower = name == u"lower";
      AddSidePair(Differences, lower ? msg::kLowerOnlyLower : msg::kUpperOnlyUpper,
                  lower ? msg::kCategoryLlBothCases : msg::kCategoryLuBothCases);
    }
  }
  if (caseName && misbehaves && targetBothCases)
    Unsupported.Add(FormatMessage(msg::kPosixNegatedCaselessWrong, TargetName, name));
  auto out = [&](const std::u16string& Text) { Output.AppendString(Text); };
  // Members of a class: outside as a class of their own (negated in B),
  // inside as they are, after the negation in D.
  auto members = [&](const std::u16string& M) {
    if (outside) {
      out((neg ? u"[^" : u"[") + M + u"]");
      return;
    }
    if (contextD) WriteClassNegation();
    out(M);
  };

  if (isDigit) {
    // True when the target's digit shorthand is exactly category Nd. It can then replace a source
    // class that is also exactly Nd, and no report is needed.
    const bool digitShorthand = T(4, 10) && !T(4, 9) && !T(4, 11);
    if (!S(4, 99) && !S(4, 100)) {
      if (digitShorthand)
        Generator.WriteDigitClass(neg);
      else
        Generator.WriteUnicodeCategory(UnicodeCategoryBit(ugcNd), neg, P.C, P.S);
    } else if (T(4, 10)) {
      // A shorthand that is not exactly Nd, or a source that is not, still gives the nearest
      // match. Bits 99 and 100 of the source are set against 9 and 11 of the target, and a
      // mismatch in either is reported.
      Generator.WriteDigitClass(neg);
      if (Report && (S(4, 99) != T(4, 9) || S(4, 100) != T(4, 11)))
        Differences.Add(DigitClassText(P.Form, SourceFlavor) + u"  " + DigitShorthandText(TargetFlavor));
    } else {
      Generator.WriteUnicodeCategory(UnicodeCategoryBit(ugcNd), neg, P.C, P.S);
      if (Report) Differences.Add(DigitClassText(P.Form, SourceFlavor) + u"  " + FormatMessage(msg::kOnlyNdForDigits, TargetName));
    }
    return true;
  }

  const bool isWord = name == u"word" || name == u"w";
  if (Report) {
    if (isWord && T(4, 14)) {
      // The source's POSIX members against the target's \w: Lm, M, Nl, No,
      // P (Pc only when P does not differ), S.
      const int pairs[][2] = {{101, 15}, {102, 16}, {103, 17}, {104, 18}, {106, 20}, {105, 19}, {107, 21}};
      bool punctDiffers = false;
      for (const auto& p : pairs) {
        if (p[0] == 105 && punctDiffers) continue;
        const auto& t = msg::kWordCategoryTexts[p[1] - 15];
        const bool d = CompareShorthandWithPosix(p[0], p[1], t[2], t[3], t[0], t[1]);
        if (p[0] == 106) punctDiffers = d;
      }
    } else if (isSpace && T(4, 24)) {
      // Four members in a row, bits 87 to 90 of the source against 25 to 28 of the target. This
      // works only while both runs and the table of texts keep the same order.
      for (int i = 0; i < 4; ++i)
        CompareShorthandWithPosix(87 + i, 25 + i, msg::kSpaceMemberTexts[i][2], msg::kSpaceMemberTexts[i][3],
                                  msg::kSpaceMemberTexts[i][0], msg::kSpaceMemberTexts[i][1]);
    } else if ((isSpace || name == u"blank") && !S(4, 90)) {
      AddSidePair(Differences, msg::kPosixMemberText(18), msg::kCategoryZZeroWidthSpace);
    } else if (name == u"punct" && S(4, 81) && !S(4, 82)) {
      AddSidePair(Differences, msg::kPosixMemberText(47), msg::kCategoryPNoSymbols);
    }
  }

  if (isWord) {
    if (T(4, 14)) {
      Generator.WriteWordClass(neg);
    } else {
      // The source's members as categories: its form's word bit stands for
      // Unicode letters, bits 101 to 105 for Lm, M, Nl, No and Pc.
      const int wordBit = P.Form == 37 ? 48 : P.Form == 55 ? 65 : 77;
      if (outside) out(neg ? u"[^" : u"[");
      if (contextD) WriteClassNegation();
      WriteWordProperties(contextE, wordBit, 101);
      if (outside) out(u"]");
    }
    return true;
  }

  if (name == u"alnum" || name == u"alpha") {
    const bool alnum = name == u"alnum";
    // The categories are divided between the two strings so that each lands in exactly one; the
    // cased letters are added separately. For an "alpha" of Lm and Lo only, the complement is Nd,
    // Nl, No, M, P, S, Z and C, which is what a negated item among others needs.
    std::u16string extras, complement;
    (includes(94) ? extras : complement) += u"\\p{Lm}";
    (includes(95) ? extras : complement) += u"\\p{Lo}";
    if (alnum) extras += u"\\p{Nd}";
    else complement += u"\\p{Nd}";
    (includes(97) ? extras : complement) += u"\\p{Nl}";
    ((alnum && S(4, 98)) ? extras : complement) += u"\\p{No}";
    (S(4, 96) ? extras : complement) += u"\\p{M}";
    complement += u"\\p{P}\\p{S}\\p{Z}\\p{C}";
    if (contextE)
      out(complement);
    else
      members(cased + extras);
  } else if (isSpace) {
    if (T(4, 24)) {
      Generator.WriteWhitespaceClass(neg);
    } else {
      if (outside) out(neg ? u"[^\\p{Z}" : u"[\\p{Z}");
      if (contextD) WriteClassNegation();
      if (!outside) out(u"\\p{Z}");
      // Tab, the line breaks and NEL are controls (Cc), not separators, so \p{Z} does not cover
      // them and they have to be listed one by one.
      Generator.WriteControlChar(9, true, true);
      Generator.WriteControlChar(10, true, true);
      if (includes(87)) Generator.WriteControlChar(11, true, true);
      if (includes(88)) Generator.WriteControlChar(12, true, true);
      Generator.WriteControlChar(13, true, true);
      if (includes(89)) Generator.WriteCodePointEscape(0x85, true, true);
      if (outside) out(u"]");
    }
  } else if (name == u"blank") {
    if (outside) out(neg ? u"[^\\p{Zs}" : u"[\\p{Zs}");
    if (contextD) WriteClassNegation();
    if (!outside) out(u"\\p{Zs}");
    Generator.WriteControlChar(9, true, true);
    if (outside) out(u"]");
  } else if (name == u"cntrl") {
    Generator.WriteUnicodeCategory(UnicodeCategoryBit(ugcCc), neg, P.C, P.S);
  } else if (name == u"graph") {
    // The groups L, M, N, P, S, Z and C divide all code points between them. A negated "graph" is
    // therefore just Z and C, which can stand beside other items without any caret.
    if (outside)
      out(neg ? u"[\\p{Z}\\p{C}]" : u"[^\\p{Z}\\p{C}]");
    else if (neg)
      out(u"\\p{Z}\\p{C}");
    else
      out(u"\\p{L}\\p{M}\\p{N}\\p{P}\\p{S}");
  } else if (name == u"lower" || name == u"upper") {
    if (sourceIgnoresCase && !targetBothCases) {
      // The source's class holds every cased letter.
      if (outside && !neg)
        out(T(7, 16) ? cased : u"[" + cased + u"]");
      else if (!outside && !neg)
        out(cased);
      else if (T(7, 16))
        out(outside ? u"[\\P{L&}]" : u"\\P{L&}");
      else if (outside)
        out(u"[^" + cased + u"]");
      else if (contextD) {
        WriteClassNegation();
        out(cased);
      } else
        out(u"\\p{Lo}\\p{Lm}\\P{L}");
    } else {
      Generator.WriteUnicodeCategory(UnicodeCategoryBit(name == u"lower" ? ugcLl : ugcLu), neg, P.C, P.S);
    }
  } else if (name == u"print") {
    const TPosixColumn& col = ColumnOf(P.Form);
    const bool own = hasForm && S(4, P.Form);
    // A "print" without extra controls and with bits 84, 85 and 86 is everything outside category
    // C. That is why the negation is turned around: plain "print" is the negated category, and
    // negated "print" is C itself.
    if (!(own && (S(4, col.Tab) || S(4, col.LineBreaks) || S(4, col.Nel))) && S(4, 84) && S(4, 85) && S(4, 86)) {
      Generator.WriteUnicodeCategory(UnicodeGroupOther, !neg, P.C, P.S);
    } else {
      if (outside) out(neg ? u"[^" : u"[");
      if (contextD) WriteClassNegation();
      // The brackets and the caret are already in place here. A negated item among others does not
      // get this far, having been refused at the start.
      WritePrintExtras(P.Form);
      if (outside) out(u"]");
    }
  } else if (name == u"punct") {
    if (S(4, 82)) {
      // Punctuation and symbols together are a union, so they cannot be negated as one item; the
      // other five groups are listed in their place.
      if (contextE)
        out(u"\\p{L}\\p{M}\\p{N}\\p{Z}\\p{C}");
      else
        members(u"\\p{P}\\p{S}");
    } else {
      Generator.WriteUnicodeCategory(UnicodeGroupPunctuation, neg, P.C, P.S);
    }
  } else {
    members(u"A-Fa-f0-9");
  }
  return true;
}

// The members of the source's "print", appended to the class being
// written: its tab, ASCII line breaks and NEL where the source's form has
// them, then the categories it takes in.
void TRegexConverter::WritePrintExtras(uint8_t Form) {
  // Appends to a class that is already open and writes no bracket or caret of its own, so the
  // caller has to supply both.
  const TPosixColumn& col = ColumnOf(Form);
  const bool own = SourceHasPosixForm() && S(4, Form);
  if (own && S(4, col.Tab)) Generator.WriteControlChar(9, true, true);
  if (own && S(4, col.LineBreaks))
    for (char16_t c : {10, 11, 12, 13}) Generator.WriteControlChar(c, true, true);
  if (own && S(4, col.Nel)) Generator.WriteCodePointEscape(0x85, true, true);
  // The first bit that is set decides, from the widest set down. The two narrowest lists begin
  // with a literal space because they name no separator category, and without it the ordinary
  // space would be lost.
  if (S(4, 86))
    Generator.WriteUnicodeCategory(UnicodeGroupOther, true, true, false);
  else if (S(4, 85))
    Output.AppendString(u"\\p{L}\\p{M}\\p{N}\\p{P}\\p{S}\\p{Zs}");
  else if (S(4, 84))
    Output.AppendString(u" \\p{L}\\p{M}\\p{N}\\p{P}\\p{S}");
  else
    Output.AppendString(u" \\p{L}\\p{N}\\p{P}\\p{S}");
}

}  // namespace vtq
