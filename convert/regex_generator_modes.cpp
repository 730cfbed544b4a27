// The regex writer's anchors of the text's start and end, quantifiers,
// comments and mode modifiers.
#include <algorithm>

#include "buffer/edit_data.h"
#include "convert/number_forms.h"
#include "convert/regex_generator.h"
#include "flavors/flavor_capabilities.h"
#include "pattern/pattern_token.h"
#include "regex/regex_search.h"

namespace vtq {

namespace {


// Picks the flavor's spelling of a construct by testing capabilities in order of preference, the
// last choice being a fallback that is written untested. The CanWrite and CanApply methods repeat
// those conditions, and callers must ask them first, because the writing methods do not report
// failure. For mode changes ModeLetters compares two option sets and collects the letters to
// switch on and off, and ApplyModeModifiers turns them into a group, merging it with one that
// already opens the pattern. AddLetter keeps those lists free of duplicates during the merge.
void AddLetter(std::u16string& s, char16_t c) {
  if (s.find(c) == std::u16string::npos) s += c;
}

}  // namespace

// ---- anchors of the text ----

bool TRegexGenerator::SingleLineReachable() {
  // "^" and "$" stand for the edges of the whole text just while multi-line mode is off, so it
  // must be off already or a group must be able to switch it off.
  return CanWriteMultiLineGroup(false) || MultiLineIs(false);
}

void TRegexGenerator::WriteAnchorStart() {
  if (Has(faSubjectStartA))
    Append(u"\\A");
  else if (Has(faSubjectStartBacktick))
    Append(u"\\`");
  else
    WriteModeToken(u"^", false);
}

bool TRegexGenerator::CanWriteAnchorStart() {
  // The escapes do not depend on any mode; the caret counts only if single-line behavior can be
  // had.
  return Has(faSubjectStartA) || Has(faSubjectStartBacktick) || (Has(faCaret) && SingleLineReachable());
}

// This is the end that also matches before a final line break. The dollar is an equal substitute
// only in flavors where it does the same, which CanWriteAnchorEnd checks.
void TRegexGenerator::WriteAnchorEnd() {
  if (Has(faSubjectEndZ))
    Append(u"\\Z");
  else
    WriteDollarSingleLine();
}

bool TRegexGenerator::CanWriteAnchorEnd() {
  return Has(faSubjectEndZ) || (Has(faDollar) && Has(faDollarBeforeFinalBreak) && SingleLineReachable());
}

// The very end, with no line break left over. An upper-case Z is used here just for flavors that
// give it this second meaning.
void TRegexGenerator::WriteAnchorRealEnd() {
  if (Has(faSubjectVeryEndZ))
    Append(u"\\z");
  else if (Has(faSubjectVeryEndQuote))
    Append(u"\\'");
  else if (Has(faUpperZSecondMeaning))
    Append(u"\\Z");
  else
    WriteDollarSingleLine();
}

bool TRegexGenerator::CanWriteAnchorRealEnd() {
  return HasAny(5, {11, 12, 13}) || (Has(faDollar) && !Has(faDollarBeforeFinalBreak) && SingleLineReachable());
}

// For callers that accept either kind of end, so both meanings of "\\Z" will do, and the dollar is
// taken whether or not it stops before a final break.
void TRegexGenerator::WriteSubjectEnd() {
  if (Has(faSubjectVeryEndZ))
    Append(u"\\z");
  else if (Has(faSubjectVeryEndQuote))
    Append(u"\\'");
  else if (Has(faSubjectEndZ) || Has(faUpperZSecondMeaning))
    Append(u"\\Z");
  else
    WriteDollarSingleLine();
}

bool TRegexGenerator::CanWriteSubjectEnd() { return HasRange(5, 10, 13) || (Has(faDollar) && SingleLineReachable()); }

// ---- quantifiers ----

std::u16string TRegexGenerator::OptionalQuantifierText() const {
  if (Has(faQuestionMark)) return u"?";
  if (Has(faEscapedQuestionMark)) return u"\\?";
  if (Has(faInterval)) return u"{0,1}";
  return u"\\{0,1\\}";
}

void TRegexGenerator::WriteOptional() { Append(OptionalQuantifierText()); }

bool TRegexGenerator::CanWriteLazyQuantifier() const { return Has(faLazy); }

// Where a quantifier may follow a quantifier, an added "+" would repeat the item again instead of
// making it possessive. Unrestricted marks the forms exempt from that.
bool TRegexGenerator::CanWritePossessiveQuantifier(bool Unrestricted) const {
  return Has(faPossessive) && (Unrestricted || !Has(faQuantifierAfterQuantifier));
}

// Decides from the form WriteQuantifier will choose. An open-ended count is exempt unless it is
// written with a plus sign, and zero-or-one is exempt when written with a question mark. A range
// such as 2 to 5 keeps the restriction.
bool TRegexGenerator::CanWritePossessiveFor(int32_t Min, int32_t Max) const {
  bool unrestricted = false;
  if (Max < 0) unrestricted = !(Min == 1 && (Has(faPlus) || Has(faEscapedPlus)));
  if (Max == 1 && Min == 0) unrestricted = Has(faQuestionMark) || Has(faEscapedQuestionMark);
  return CanWritePossessiveQuantifier(unrestricted);
}

void TRegexGenerator::WriteQuantifier(int32_t Min, int32_t Max, uint8_t Kind) {
  // A negative Max means no upper limit: Min 2 and Max -1 give "{2,}", or "\\{2,\\}" where braces
  // need a backslash.
  if (Max < 0) {
    if (Min <= 0)
      Append(u"*");
    else if (Min == 1)
      Append(Has(faPlus) ? u"+" : Has(faEscapedPlus) ? u"\\+" : Has(faIntervalAtLeast) ? u"{1,}" : u"\\{1,\\}");
    else
      Append(Has(faIntervalAtLeast) ? u"{" + DecimalText(Min) + u",}" : u"\\{" + DecimalText(Min) + u",\\}");
  } else if (Min == 0 && Max == 1) {
    WriteOptional();
  } else if (Min == Max) {
    Append(Has(faIntervalExact) ? u"{" + DecimalText(Min) + u"}" : u"\\{" + DecimalText(Min) + u"\\}");
  } else {
    const std::u16string range = DecimalText(Min) + u"," + DecimalText(Max);
    Append(Has(faInterval) ? u"{" + range + u"}" : u"\\{" + range + u"\\}");
  }
  // A fixed count leaves no choice between more and less, so lazy and possessive make no
  // difference and no suffix is written.
  if (Min == Max) return;
  // Kinds 1 and 3 append their suffix unconditionally, so the caller must have checked the flavor.
  // Kinds 2 and 4 fall back to the greedy form where the suffix is not available.
  switch (Kind) {
    case 1:
      Append(u"?");
      break;
    case 2:
      if (Has(faLazy)) Append(u"?");
      break;
    case 3:
      Append(u"+");
      break;
    case 4:
      if (CanWritePossessiveFor(Min, Max)) Append(u"+");
      break;
    default:
      break;
  }
}

// ---- comments ----

void TRegexGenerator::WriteComment(const std::u16string& AText) {
  std::u16string text = AText;
  if (CurrentFreeSpacing()) {
    // A line break inside the text would end the comment early and turn the rest into pattern.
    for (char16_t& c : text)
      if ((c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029) c = u' ';
    if (text.empty() || !UnicodeCategoryIn(text[0], UnicodeCategoryBit(ugcZs))) text.insert(text.begin(), u' ');
    // The closing line break is part of the comment; without it whatever is written next would be
    // commented out.
    Append(u"#" + text + u"\r\n");
    return;
  }
  // The first ")" would close the group, so each is replaced by a similar character.
  std::replace(text.begin(), text.end(), u')', u']');
  Append(u"(?#" + text + u")");
}

bool TRegexGenerator::CanWriteComment() {
  return CurrentFreeSpacing() ? Has(faFreeSpacingComment) : Has(faCommentGroup);
}

// ---- mode modifiers ----

bool TRegexGenerator::CombinedDotAllMultiLine() const {
  return Has(faModeLetterTclS) && Has(faModeLetterTclM) && Has(faModeLetterTclN) && Has(faModeLetterTclP) &&
         Has(faModeLetterTclW);
}

void TRegexGenerator::ModeLetters(const TRegexOptionsFlavored& From, const TRegexOptionsFlavored& To,
                                  std::u16string& On, std::u16string& Off) const {
  On.clear();
  // Off starts with its hyphen and can be appended as it is. A lone "-" therefore means that
  // nothing is switched off, and both callers' tests rely on that.
  Off = u"-";
  if (From.CaseInsensitive != To.CaseInsensitive) {
    if (To.CaseInsensitive)
      AddLetter(On, u'i');
    else if (Has(faModeLetterTclC))
      AddLetter(On, u'c');
    else
      AddLetter(Off, u'i');
  }
  const bool dotChanged = From.DotAll != To.DotAll, lineChanged = From.MultiLine != To.MultiLine;
  if (CombinedDotAllMultiLine()) {
    // One letter sets both options at once: "w" for both, "s" for dot-all alone, "m" for
    // multi-line alone, "p" for neither. A change in either option therefore has to restate the
    // other.
    if (dotChanged || lineChanged)
      AddLetter(On, To.DotAll ? (To.MultiLine ? u'w' : u's') : (To.MultiLine ? u'm' : u'p'));
  } else {
    if (dotChanged) {
      const char16_t letter = Has(faModeLetterMDotAll) ? u'm' : u's';
      AddLetter(To.DotAll ? On : Off, letter);
    }
    if (lineChanged) AddLetter(To.MultiLine ? On : Off, u'm');
  }
  if (From.ExplicitCapture != To.ExplicitCapture) AddLetter(To.ExplicitCapture ? On : Off, u'n');
  if (From.FreeSpacing != To.FreeSpacing) {
    if (To.FreeSpacing)
      AddLetter(On, u'x');
    else if (Has(faModeLetterTclT))
      AddLetter(On, u't');
    else
      AddLetter(Off, u'x');
  }
  if (From.MultiLineBreaks != To.MultiLineBreaks) AddLetter(To.MultiLineBreaks == romlbLF ? On : Off, u'd');
  if (From.NamedDuplicates != To.NamedDuplicates) AddLetter(To.NamedDuplicates ? On : Off, u'J');
  if (From.Ungreedy != To.Ungreedy) AddLetter(To.Ungreedy ? On : Off, u'U');
}

void TRegexGenerator::ApplyModeModifiers(const TRegexOptionsFlavored& From, const TRegexOptionsFlavored& To,
                                         bool AtStart, bool AsGroup) {
  std::u16string on, off;
  ModeLetters(From, To, on, off);
  if (on.empty() && off == u"-") return;
  if (AtStart && Output && Output->Size > 0) {
    // The matcher is created on first use and kept, so later calls do not compile the pattern
    // again.
    if (!ModifierMatcher)
      ModifierMatcher = CreateRegexMatcher(u"\\A\\(\\?(\\^?[a-z]*)(?:-([a-z]*))?\\)", false, false, false);
    if (ModifierMatcher->FindInData(Output)) {
      const std::u16string first = ModifierMatcher->GroupByNumber(1)->GetText();
      TPatternGroup* g2 = ModifierMatcher->GroupByNumber(2);
      const std::u16string second = g2 && g2->HasValue() ? g2->GetText() : std::u16string();
      // The group texts and the end offset are taken before Clear drops the match, since the merge
      // and the deletion below still need them.
      const int32_t end = ModifierMatcher->MatchEnd.Offset;
      ModifierMatcher->Clear();
      if (first.find(u'^') != std::u16string::npos) return;
      // The letters already there stay, unless this change turns them around.
      for (char16_t c : first)
        if (off.find(c) == std::u16string::npos) AddLetter(on, c);
      for (char16_t c : second)
        if (on.find(c) == std::u16string::npos) AddLetter(off, c);
      // The old group is removed and one merged group takes its place. With "(?i-s)" in front and
      // "s" to be switched on, "i" is kept, the old "s" under off is dropped, and "(?si)" is
      // written.
      Output->Delete(0, end);
    } else {
      ModifierMatcher->Clear();
    }
  }
  // With AsGroup the text ends in a colon and the group stays open, so the caller has to close it.
  const std::u16string group = u"(?" + on + (off.size() > 1 ? off : u"") + (AsGroup ? u":" : u")");
  if (AtStart)
    Place(group, 0);
  else
    Append(group);
}

bool TRegexGenerator::CanApplyModeModifiers(const TRegexOptionsFlavored& From, const TRegexOptionsFlavored& To,
                                            bool AtStart, bool AsGroup) {
  // A span, a modifier at the start and one further on are separate capabilities; an empty buffer
  // counts as the start.
  if (AsGroup) {
    if (!Has(faModeSpan)) return false;
  } else if (AtStart || !Output || Output->Size == 0) {
    if (!Has(faModeModifierAtStart)) return false;
  } else if (!Has(faModeModifierAnywhere)) {
    return false;
  }
  const bool offs = Has(faModeLetterOff);
  // The pattern of the tests below: switching on needs the letter, while switching off also needs
  // the "-" syntax or an opposite letter.
  if (From.CaseInsensitive != To.CaseInsensitive &&
      !(Has(faModeLetterI) && (To.CaseInsensitive || Has(faModeLetterTclC) || offs)))
    return false;
  if (CombinedDotAllMultiLine()) {
    // Every combination has a letter of its own.
  } else {
    if (From.DotAll != To.DotAll && !((Has(faModeLetterS) || Has(faModeLetterMDotAll)) && (To.DotAll || offs)))
      return false;
    if (From.MultiLine != To.MultiLine && !(Has(faModeLetterM) && (To.MultiLine || offs))) return false;
  }
  if (From.ExplicitCapture != To.ExplicitCapture && !(Has(faModeLetterN) && (To.ExplicitCapture || offs))) return false;
  if (From.FreeSpacing != To.FreeSpacing && !(Has(faModeLetterX) && (To.FreeSpacing || Has(faModeLetterTclT) || offs)))
    return false;
  if (From.MultiLineBreaks != To.MultiLineBreaks) {
    // The letter "d" can express just two targets: LF when switched on and the default when
    // switched off. Any other line break setting is out of reach.
    if (To.MultiLineBreaks == romlbLF) {
      if (!Has(faModeLetterD)) return false;
    } else if (To.MultiLineBreaks == romlbDefault) {
      if (!(Has(faModeLetterOff) && Has(faModeLetterD))) return false;
    } else {
      return false;
    }
  }
  if (From.NamedDuplicates != To.NamedDuplicates && !(Has(faModeLetterJ) && (To.NamedDuplicates || offs))) return false;
  if (From.Ungreedy != To.Ungreedy && !(Has(faModeLetterU) && (To.Ungreedy || offs))) return false;
  // Here the two options are opposites of each other, so a target with both on or both off cannot
  // be expressed, even if neither changes.
  if (Has(faDotAllIsNotMultiLine) && To.DotAll == To.MultiLine) return false;
  return true;
}

}  // namespace vtq
