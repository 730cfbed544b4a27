// Characters, literal text, escapes, quoted text, line-break tokens, the dot,
// alternation and the single class items that are not whole classes.
#include <algorithm>
#include <unordered_map>

#include "convert/converter_messages.h"
#include "convert/regex_converter.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_lookups.h"
#include "flavors/literal_escaping.h"
#include "text/case_folding.h"
#include "text/dbcs.h"
#include "text/encodings.h"

namespace vtq {

namespace {

// Whether the character has another case under the mode; exact matching
// folds nothing.
bool Cased(char16_t C, TCaseMode Mode) { return Mode != cmExact && IsCasedCharUnderMode(C, Mode); }

// Whether the character at I of an escaped text follows an escaping backslash.
bool FollowsBackslash(const std::u16string& S, size_t I) {
  // An odd run of backslashes means the last one escapes the character at I; in an even run they
  // escape each other. With one backslash before a letter the result is true, with two it is
  // false.
  size_t n = 0;
  while (n < I && S[I - 1 - n] == u'\\') ++n;
  return n % 2 == 1;
}

// The line breaks of a six-bit mask as a set the writer may keep.
TPatternChar* LineBreakSet(uint32_t Mask) {
  return TPatternChar::CreateChars(std::u16string(LineBreakSetChars(LineBreakCharsFromMask(Mask))));
}

// Uses the same bits as the kind-1 capabilities 0 to 5 that WriteDotNotLineBreak collects, so an
// option's mask and a flavor's mask can be compared directly: 1 is the line feed, 2 the carriage
// return, 63 all six.
uint32_t OptionLineBreakMask(TRegexOptionsMultiLineBreaks Option) {
  switch (Option) {
    case romlbLF: return 1;
    case romlbCR: return 2;
    case romlbCRLFonly:
    case romlbCRLF: return 3;
    default: return 63;
  }
}

// Class members that stand in for token 29 inside a class when the target lacks that shorthand.
constexpr char16_t kVerticalSpace[] = u"\n\v\f\r\u0085\u2028\u2029";

}  // namespace

uint8_t TRegexConverter::FoldMode(TRegexFlavor Flavor) {
  // Each flavor's folding as its regex tree reports it for a
  // case-insensitive regex, found once.
  static const std::vector<uint8_t> modes = [] {
    // One throwaway tree per flavor is asked for its mode. The static local is filled on the first
    // call and only read after that.
    std::vector<uint8_t> m(kRegexFlavorCount);
    for (int f = 0; f < kRegexFlavorCount; ++f) {
      TRegexTreeFlavored tree;
      auto options = std::make_unique<TRegexOptionsFlavored>();
      options->SetFlavorDefaults(TRegexFlavor(f));
      // Set after the flavor's defaults so that they cannot switch it off again.
      options->CaseInsensitive = true;
      tree.Options = std::move(options);
      tree.Flavor = TRegexFlavor(f);
      m[size_t(f)] = tree.CaseInsensitiveAt(nullptr);
    }
    return m;
  }();
  return int(Flavor) < kRegexFlavorCount ? modes[size_t(Flavor)] : uint8_t(cmExact);
}

// Returns the units that a case-insensitive C matches in this flavor. A mode that is not a Unicode
// one gives C alone, without even its ASCII counterpart, so the result is only meaningful for
// comparing folding beyond ASCII.
std::u16string TRegexConverter::FoldVariants(TRegexFlavor Flavor, char16_t C, bool InClass) {
  const uint8_t mode = FoldMode(Flavor);
  if (!IsUnicodeCaseMode(mode)) return std::u16string(1, C);
  // Plain Unicode folding takes in a class member's lower and upper case
  // (a literal too in Tcl's engine); a literal matches every unit whose
  // lower case agrees (the Kelvin sign and the dotted capital I fold to k
  // and i), found once; so does a class member in .NET's engine.
  if (mode != cmUnicode || (InClass && !RegexFlavorClassFoldsByLowerCase(Flavor)) ||
      RegexFlavorFoldsToLowerAndUpper(Flavor))
    return CaseVariants(C, TCaseMode(mode));
  static const std::unordered_map<char16_t, std::u16string> groups = [] {
    std::unordered_map<char16_t, std::u16string> g;
    // The counter is wider than char16_t because a 16-bit one would wrap at 0xFFFF and never end
    // the loop.
    for (uint32_t u = 0; u <= 0xFFFF; ++u) {
      const char16_t key = FoldCaseChar(char16_t(u), cmUnicode);
      // Units that fold to themselves are left out here, which keeps the map down to letters with
      // a real group; the key joins its own group in the next loop. K and the Kelvin sign are
      // collected under k, and then k is added.
      if (key != char16_t(u)) g[key] += char16_t(u);
    }
    for (auto& [key, members] : g) {
      if (FoldCaseChar(key, cmUnicode) == key) members += key;
      // Sorting gives each group one fixed order, which matters because FoldExtras compares
      // variants as plain strings.
      std::sort(members.begin(), members.end());
    }
    return g;
  }();
  const auto it = groups.find(FoldCaseChar(C, cmUnicode));
  return it == groups.end() ? std::u16string(1, C) : it->second;
}

bool TRegexConverter::FoldsBeyondAscii(TRegexFlavor Flavor, char16_t C, bool InClass) {
  for (char16_t v : FoldVariants(Flavor, C, InClass))
    if (v >= 0x80) return true;
  return false;
}

// Returns the units the source pairs with C but the target does not. Exact tells whether adding
// them as class members reproduces the source's matching; when it is false, WriteLiteral reports
// instead of adding. If the source has K, k and the Kelvin sign and the target only K and k, the
// result is the Kelvin sign.
std::u16string TRegexConverter::FoldExtras(char16_t C, bool InClass, bool& Exact) const {
  Exact = true;
  const std::u16string source = FoldVariants(SourceFlavor, C, InClass);
  const std::u16string target = FoldVariants(TargetFlavor, C, InClass);
  if (source == target) return {};
  // Written as class members, the source's units must fold in the target
  // to nothing beyond them. Only a target that folds by case classes folds
  // every member alike.
  Exact = IsClosureCaseMode(FoldMode(TargetFlavor));
  for (char16_t v : source)
    for (char16_t w : FoldVariants(TargetFlavor, v, true))
      if (source.find(w) == std::u16string::npos) Exact = false;
  std::u16string extras;
  for (char16_t v : source)
    if (target.find(v) == std::u16string::npos) extras += v;
  return extras;
}

// When both sides have the same number of variants but different ones, the source is named as the
// side that folds further.
void TRegexConverter::ReportFoldDifference(char16_t C, bool InClass) {
  // The side whose folding reaches further is the one named as folding
  // every Unicode letter.
  const bool targetFurther =
      FoldVariants(TargetFlavor, C, InClass).size() > FoldVariants(SourceFlavor, C, InClass).size();
  if (targetFurther)
    AddSidePair(Unsupported, msg::kCaseAsciiOnly, msg::kCaseAllUnicode);
  else
    AddSidePair(Unsupported, msg::kCaseAllUnicode, msg::kCaseAsciiOnly);
}

// A class in a flavor without capability (4, 1) counts as exact even when the regex ignores case,
// so the same letter can have one mode in a literal and another in a class.
TCaseMode TRegexConverter::CaseModeOf(const TRegexOptionsFlavored& Opts, TRegexFlavor Flavor, bool InClass) const {
  if (!Opts.CaseInsensitive) return cmExact;
  if (InClass && !RegexFlavorHas(Flavor, 4, 1)) return cmExact;
  return RegexFlavorHas(Flavor, 1, 12) ? cmUnicode : cmAscii;
}

// Reports at most one difference for the range, at the first character that shows it.
// CheckCaseRange changes no output text.
void TRegexConverter::CheckCaseRange(char16_t First, char16_t Last, bool InClass) {
  const TCaseMode a = CaseModeOf(SourceOptions(), SourceFlavor, InClass);
  const TCaseMode b = CaseModeOf(TargetOptions(), TargetFlavor, InClass);
  if (a == b && a == cmUnicode) {
    // Both fold beyond ASCII: the engines may still pair a letter with
    // different units (the Kelvin sign, the long s, the dotted and dotless i).
    for (uint32_t c = First; c <= Last; ++c) {
      if (!Cased(char16_t(c), a)) continue;
      bool exact = true;
      // The call has to come before the test of exact, since it sets that flag. No extras and an
      // exact result mean both engines match the same units for this character.
      if (FoldExtras(char16_t(c), InClass, exact).empty() && exact) continue;
      ReportFoldDifference(char16_t(c), InClass);
      return;
    }
    return;
  }
  if (a == b) return;
  for (uint32_t c = First; c <= Last; ++c) {
    // Only a character cased on one side matters. From ASCII folding to Unicode folding, a to z is
    // passed over because both sides fold it, while é is folded only by the target and triggers
    // the report.
    if (Cased(char16_t(c), a) == Cased(char16_t(c), b)) continue;
    if (a == cmExact)
      AddUnsupported(msg::kCaseOffMissing);
    else if (b == cmExact)
      AddUnsupported(msg::kCaseOnMissing);
    else if (b == cmUnicode)
      AddSidePair(Unsupported, msg::kCaseAsciiOnly, msg::kCaseAllUnicode);
    else
      AddSidePair(Unsupported, msg::kCaseAllUnicode, msg::kCaseAsciiOnly);
    return;
  }
}

bool TRegexConverter::FoldsToSeveralOnOneSide(std::u16string_view Text, bool InClass) const {
  if (RegexFlavorFoldsToSeveral(SourceFlavor) == RegexFlavorFoldsToSeveral(TargetFlavor)) return false;
  // A character that folds to several, or (outside a class) text whose
  // folding holds such a character's: "ss" matches the sharp s.
  std::u16string folded;
  for (char16_t c : Text) {
    if (FoldsToSeveral(c)) return true;
    folded += FullCaseFold(c);
  }
  // A class matches its members one by one, so neighbouring characters cannot combine into one
  // folding there. Fewer than two folded characters cannot hold such a combination either.
  if (InClass || folded.size() < 2) return false;
  for (char16_t u : UnitsFoldingToSeveral())
    if (folded.find(FullCaseFold(u)) != std::u16string::npos) return true;
  return false;
}

// Writes text as literal characters or hands it to the open class. The order matters: the text is
// escaped first, then case differences are reported or spelled out, then line breaks are
// protected, and the guard against extending the previous escape comes last, on the final text.
void TRegexConverter::WriteLiteral(const std::u16string& Text, bool InClass, bool CompareCase) {
  const TRegexOptionsFlavored& target = TargetOptions();
  std::u16string s = InClass ? Text : EscapeRegexLiteral(Text, TargetFlavor, target.FreeSpacing, target.StringSyntax);

  const TCaseMode a = CompareCase ? CaseModeOf(SourceOptions(), SourceFlavor, InClass) : cmExact;
  if (CompareCase) {
    const TCaseMode b = CaseModeOf(target, TargetFlavor, InClass);
    // The side whose engine folds the text to several characters is the one
    // named as folding every Unicode letter.
    if (a != cmExact && b != cmExact && FoldsToSeveralOnOneSide(Text, InClass)) {
      if (RegexFlavorFoldsToSeveral(SourceFlavor))
        AddSidePair(Unsupported, msg::kCaseAllUnicode, msg::kCaseAsciiOnly);
      else
        AddSidePair(Unsupported, msg::kCaseAsciiOnly, msg::kCaseAllUnicode);
    }
    // The wider of the two modes decides whether the text holds any letter worth comparing, so
    // digits and punctuation cause no case report.
    const TCaseMode w = (a == cmUnicode || b == cmUnicode) ? cmUnicode : (a == cmAscii || b == cmAscii) ? cmAscii : cmExact;
    if (a != b && w != cmExact && HasCasedChar(s, w)) {
      if (a == cmExact) {
        AddUnsupported(msg::kCaseOffMissing);
      } else if (b == cmUnicode) {
        // The source folds ASCII only here. A letter counts if just the target folds it, such as
        // é, or if the target also pairs it with a unit beyond ASCII, such as k with the Kelvin
        // sign. A character after an escaping backslash belongs to the escape and is skipped. One
        // report is enough, so the loop stops.
        for (size_t i = s.size(); i-- > 0;)
          if ((!Cased(s[i], a) && Cased(s[i], b)) ||
              (a == cmAscii && FoldsBeyondAscii(TargetFlavor, s[i], InClass) && (InClass || !FollowsBackslash(s, i)))) {
            AddSidePair(Unsupported, msg::kCaseAsciiOnly, msg::kCaseAllUnicode);
            break;
          }
      } else {
        if (a == cmUnicode && b == cmAscii)
          for (size_t i = s.size(); i-- > 0;)
            if (FoldsBeyondAscii(SourceFlavor, s[i], InClass) && (InClass || !FollowsBackslash(s, i))) {
              AddSidePair(Unsupported, msg::kCaseAllUnicode, msg::kCaseAsciiOnly);
              break;
            }
      }
      if (a != cmExact && b != cmUnicode && !InClass) {
        // Runs from the end because each replacement lengthens the string; the positions still to
        // be visited keep their indexes.
        for (size_t i = s.size(); i-- > 0;) {
          const char16_t c = s[i];
          if (!Cased(c, a) || Cased(c, b) || FollowsBackslash(s, i)) continue;
          // Spells out the folding the target will not do. With a target that matches case
          // exactly, a becomes [aA].
          s.replace(i, 1, std::u16string{u'[', c, InvertCaseChar(c, a), u']'});
        }
      }
    }
  }

  // Both sides fold beyond ASCII, each as its engine does: a letter the
  // source pairs with more units than the target takes them in beside it;
  // a letter the target pairs with more is reported.
  std::u16string classText = Text;
  if (CompareCase && a == cmUnicode && CaseModeOf(target, TargetFlavor, InClass) == cmUnicode) {
    bool reported = false;
    for (size_t i = s.size(); i-- > 0;) {
      const char16_t c = s[i];
      if (!Cased(c, a) || (!InClass && FollowsBackslash(s, i))) continue;
      bool exact = true;
      const std::u16string extras = FoldExtras(c, InClass, exact);
      if (!exact && !reported) {
        ReportFoldDifference(c, InClass);
        reported = true;
      }
      // If the target's class would match units the source does not, the letter stays as it is and
      // the report above has to do.
      if (!exact || extras.empty()) continue;
      if (InClass) {
        if (classText.find(extras) == std::u16string::npos) classText += extras;
      } else {
        // A k that the source pairs with the Kelvin sign and the target does not becomes a class
        // of those two; the target's own folding supplies K.
        s.replace(i, 1, u"[" + std::u16string(1, c) + extras + u"]");
      }
    }
  }

  if (InClass) {
    // Class members go in unescaped, together with the bracket, caret, backslash and hyphen held
    // back so far. The method returns here because the line-break handling, the guard and the
    // width below concern text outside a class.
    Generator.AddCharClassChars(classText, PendingBracket, PendingCaret, PendingBackslash, PendingHyphen, a);
    return;
  }

  // Line breaks the target reads as something else.
  if (T(2, 31)) {
    std::u16string r;
    for (char16_t c : s) r += c == u'\n' ? u"\\n" : c == u'\r' ? u"\\r" : std::u16string(1, c);
    s = r;
  } else if (T(1, 9) && (Nesting.empty() || T(1, 10) || T(1, 11))) {
    // In this target a bare line feed separates alternatives, at the top level and, with (1, 10)
    // or (1, 11), inside groups too. It is written as \n where that escape exists, and otherwise
    // as a class holding the line feed, which keeps it from splitting the regex.
    const bool escape = T(2, 23) || (target.StringSyntax && T(2, 27));
    std::u16string r;
    for (char16_t c : s) r += c != u'\n' ? std::u16string(1, c) : escape ? u"\\n" : u"[\n]";
    s = r;
  }

  // A character that would extend the escape written just before.
  size_t from = 0;
  // Applies only while the guard set by the last escape still sits at the very end of the output.
  // After a guarded hex escape, a literal hex digit would be read as part of it, so it is written
  // as an escape too. The loop goes on only if that escape left a new guard behind.
  while (from < s.size() && Generator.GuardedChars && Generator.GuardedPos == OutputLength() &&
         Generator.GuardedChars->Contains(s[from])) {
    Generator.WriteCodePointEscape(s[from], false, true);
    ++from;
  }
  Output.AppendString(s.substr(from));
  // Counts the characters of the original text, not the escaped form. ConvertQuotedText has
  // already counted its text and holds this back.
  if (!LiteralWidthHeld) AddWidth(static_cast<int32_t>(Text.size()));
}

void TRegexConverter::WriteClassNegation() {
  Output.AppendString(u"^");
  NegationEnd = OutputLength();
}

void TRegexConverter::WriteClassIntersection() {
  if (!Output.Text.empty() && Output.Text.back() == u'&') Output.InsertString(OutputLength() - 2, u"\\");
  Output.AppendString(u"&&");
}

// ---- dot and alternation ----

void TRegexConverter::ConvertDotOrAlternation(TRegexTreeToken* Token) {
  switch (Token->Aspect.Index) {
    case 0:
      if (SourceOptions().DotAll) {
        Generator.WriteAnyChar(true);
        AddWidth(1);
      } else {
        WriteDotNotLineBreak(true);
      }
      return;
    case 6:
      // Unlike the dot above, this token excludes line breaks whatever the source's dot-all option
      // says.
      WriteDotNotLineBreak(false);
      return;
    case 11:
      Token->TokenType = rttInvalid;
      [[fallthrough]];
    case 10:
    case 13:
    case 14:
      AddTokenError(Token);
      return;
    default:
      break;
  }
  if ((T(1, 14) || (T(1, 13) && !Token->Parent)) && (Token->StartsAlternative() || Token->EndsAlternative()))
    AddUnsupported(msg::kNoEmptyAlternative);
  // The source's own spelling comes first, then the other forms in turn. A newline separates
  // alternatives only outside groups here, so an alternation inside a group is reported and
  // nothing is written for it.
  if (T(1, Token->Aspect.Index)) {
    CopyToken(Token);
  } else if (T(1, 7)) {
    Output.AppendString(u"|");
  } else if (T(1, 8)) {
    Output.AppendString(u"\\|");
  } else if (!T(1, 9)) {
    Output.AppendString(u"|");
    AddUnsupported(msg::kNoAlternation);
  } else if (!Token->Parent) {
    Output.AppendString(u"\n");
  } else {
    AddUnsupported(msg::kNoGroupAlternation);
  }
  StartNextAlternative();
}

void TRegexConverter::StartNextAlternative() {
  CompareFlavorFlag(15, msg::kLongestAlternation, msg::kEagerAlternation);
  if (Nesting.empty()) {
    TopLevelAlternation = true;
  } else {
    // Must run before the widths are shifted, because it compares the alternative just finished
    // with the one before it. In a group ab|c|d, the first bar stores 2 in AltWidth and clears
    // Width; at the second bar, 1 is compared with 2.
    CheckAlternativeWidth();
    TNestDetails& e = *Nesting.back();
    e.AltWidth = e.Width;
    e.Width = 0;
    // The groups of the next alternative of a branch reset take the
    // numbers of the first one's again.
    if (e.Kind == 4) StartBranchAlternative();
  }
  FinishGroups();
}

void TRegexConverter::CheckAlternativeWidth() {
  if (Nesting.empty()) return;
  const TNestDetails& e = *Nesting.back();
  // A negative AltWidth means there is nothing to compare with yet.
  if (e.Width == e.AltWidth || e.AltWidth < 0) return;
  auto report = [this](const char16_t* Text, bool OnlyOuter) {
    if (T(6, 88))
      for (auto it = Nesting.rbegin(); it != Nesting.rend(); ++it)
        if ((*it)->Group) (*it)->Group->Problem = Text;
    // Walks from the innermost level outwards. A level of kind 1 ends the search without a report,
    // and one of kind 2 is the lookbehind the rule applies to. With OnlyOuter set, alternatives
    // directly inside that lookbehind may differ in length: (?<=ab|c) passes, but (?<=(?:ab|c)d)
    // is reported.
    for (auto it = Nesting.rbegin(); it != Nesting.rend(); ++it) {
      if ((*it)->Kind == 1) return;
      if ((*it)->Kind == 2) {
        if (!OnlyOuter || it != Nesting.rbegin()) AddUnsupported(Text);
        return;
      }
    }
  };
  if (T(6, 77) && !T(6, 78))
    report(msg::kLookbehindSameLength, false);
  else if (T(6, 77) && !T(6, 79))
    report(msg::kLookbehindFixedAlternatives, true);
  else
    CompareLookbehindDirection();
}

void TRegexConverter::CompareLookbehindDirection() {
  // Only worth checking when both flavors have (6, 79) without (6, 80) and they disagree on the
  // matching direction, (6, 84).
  if (!(S(6, 79) && !S(6, 80) && T(6, 79) && !T(6, 80)) || S(6, 84) == T(6, 84)) return;
  bool groupSeen = false;
  for (auto it = Nesting.rbegin(); it != Nesting.rend(); ++it) {
    const TNestDetails& e = **it;
    if (e.Kind == 2) {
      if (groupSeen) {
        const bool s = S(6, 84);
        Differences.Add(FormatMessage(s ? msg::kLookbehindLeftToRight : msg::kLookbehindRightToLeft, SourceName) +
                        u"  " +
                        FormatMessage(s ? msg::kLookbehindRightToLeft : msg::kLookbehindLeftToRight, TargetName) +
                        u"  " + msg::kLookbehindGroupsDiffer);
      }
      return;
    }
    if (e.Kind == 1 && !groupSeen) return;
    // Tested after the kinds, so the lookbehind level itself does not count as a group; only a
    // group found on the way out to it makes the direction matter.
    if (e.Group) groupSeen = true;
  }
}

void TRegexConverter::WriteDotNotLineBreak(bool DotToken) {
  auto flavorMask = [](TRegexFlavor F) {
    uint32_t m = 0;
    for (int bit = 0; bit <= 5; ++bit)
      if (RegexFlavorHas(F, 1, bit)) m |= 1u << bit;
    return m;
  };
  const TRegexOptionsFlavored& so = SourceOptions();
  const TRegexOptionsFlavored& to = TargetOptions();
  // An explicit option replaces the flavor's own set of line breaks. The same holds for the target
  // below, except that a dot-all target without \N gets an empty mask, because its dot excludes
  // nothing.
  const uint32_t s = so.MultiLineBreaks != romlbDefault ? OptionLineBreakMask(so.MultiLineBreaks) : flavorMask(SourceFlavor);
  const uint32_t t = to.DotAll && !T(1, 6) ? 0
                     : to.MultiLineBreaks != romlbDefault ? OptionLineBreakMask(to.MultiLineBreaks)
                                                          : flavorMask(TargetFlavor);
  if (s == t) {
    // Equal masks allow a short form. The dot is used when there is no \N, or when the token was a
    // dot and the target's dot-all is off; otherwise \N is needed, as a dot under dot-all would
    // match line breaks too.
    Output.AppendString(!T(1, 6) || (!to.DotAll && DotToken) ? u"." : u"\\N");
  } else {
    if (s == 2 && T(4, 3) && !to.DotAll) AddSidePair(Differences, msg::kDotMatchesLineFeedCROnly, msg::kNegatedClassLineBreaks);
    // A negated class of the source's breaks makes up for the difference: a source that stops only
    // at the line feed gets [^\n] in a target whose dot stops at more.
    Generator.WriteCharSet(LineBreakSet(s), true, 0, false, false);
  }
  AddWidth(1);
}

// ---- line-break tokens ----

void TRegexConverter::ConvertLineBreak(TRegexTreeToken* Token) {
  const int index = Token->Aspect.Index;
  // Token 31 is not copied into a free-spacing regex; it is rebuilt below from escapes or a class
  // instead.
  if (T(2, index) && !(index == 31 && TargetOptions().FreeSpacing)) {
    CopyToken(Token);
    CheckVariableWidth(false);
    return;
  }
  auto writeClass = [&] {
    if (index == 31)
      Generator.WriteCharsOrClass(u"\n\r", false, 0);
    else
      Generator.WriteCharSet(LineBreakSet(63), false, 0, false, false);
  };
  // Builds an alternation with the CRLF pair first and the single breaks second, so that a pair is
  // taken whole. The atomic group stops backtracking from giving up the pair and matching the
  // carriage return alone; with a plain group that can happen, hence the report.
  if (Generator.CanWriteAlternation(false)) {
    if (Generator.CanWriteAtomicGroup()) {
      Generator.WriteAtomicGroup();
    } else {
      AddUnsupported(msg::kNoCrLfUnit);
      Generator.WriteNonCapturingGroup();
    }
    Generator.WriteControlChar(u'\r', false, true);
    Generator.WriteControlChar(u'\n', false, true);
    Generator.WriteAlternation();
    writeClass();
    Generator.WriteGroupClose();
    CheckVariableWidth(false);
  } else {
    AddUnsupported(msg::kNoCrLfUnit);
    writeClass();
    // With no alternation available, one class member is matched at a time, so the width is fixed
    // at 1 instead of being checked as variable.
    AddWidth(1);
  }
}

// ---- characters and escapes ----

void TRegexConverter::ConvertCharacter(TRegexTreeToken*& Token, bool InClass) {
  const int index = Token->Aspect.Index;
  const char16_t c = Token->Char;
  switch (index) {
    case 4: case 9: case 11: case 12: case 13:
      WriteLiteral(std::u16string(1, c), InClass, true);
      return;
    case 14: case 15:
      ConvertQuotedText(Token, InClass);
      return;
    case 30: case 31:
      ConvertLineBreak(Token);
      return;
    case 35: {
      auto controlForms = [](TRegexFlavor F) {
        return (RegexFlavorHas(F, 2, 32) ? 1 : 0) | (RegexFlavorHas(F, 2, 33) ? 2 : 0) | (RegexFlavorHas(F, 2, 35) ? 4 : 0);
      };
      // Copied only when source and target accept the same set of control forms; otherwise the
      // character itself is written.
      if (c != u';' && controlForms(SourceFlavor) == controlForms(TargetFlavor))
        CopyToken(Token);
      else
        Generator.WriteChar(c, InClass);
      CheckCaseChar(c, InClass);
      return;
    }
    case 46:
      WriteLiteral(u"\\c", InClass, true);
      return;
    case 73: case 74: case 82: case 83:
    case 76: case 77: case 85: case 86: {
      const bool only177 = index == 76 || index == 77 || index == 85 || index == 86 || (!S(2, 75) && !S(2, 84));
      Errors.Add(FormatMessage(only177 ? msg::kNoOctalAbove177 : msg::kNoOctalAbove377, SourceName));
      Generator.WriteOctalEscape(c, InClass, NextCharIn(Token, *CharSetDigit()));
      CheckCaseChar(c, InClass);
      return;
    }
    default:
      break;
  }

  // Case of escapes.
  bool pairDue = false;
  const TRegexOptionsFlavored& so = SourceOptions();
  const TRegexOptionsFlavored& to = TargetOptions();
  if (!InClass && UpperCaseChar(c, cmUnicode) != LowerCaseChar(c, cmUnicode)) {
    const bool stringForm = index == 59 || index == 60 || index == 61 || (index >= 64 && index <= 70);
    const bool sourceFolds = so.CaseInsensitive && (S(2, 90) || stringForm);
    // The source folds this escape but the target folds only plain letters, so the character is
    // written as a literal to keep it case-insensitive.
    if (sourceFolds && to.CaseInsensitive && !T(2, 90)) {
      Generator.WriteChar(c, false);
      CheckCaseChar(c, false);
      return;
    }
    if (!sourceFolds && so.CaseInsensitive && to.CaseInsensitive) {
      if (T(2, 90))
        AddSidePair(Differences, msg::kEscapeCaseSensitive, msg::kEscapeCaseInsensitive);
      else
        pairDue = true;
    }
  }

  bool escaped = false;
  const TRegexAspect second = Token->ReasonAspect;
  if (index >= 71 && index <= 89) {
    const bool digitFollows = NextCharIn(Token, *CharSetDigit());
    if (!digitFollows && T(2, index) &&
        ((InClass && !T(4, 4)) || (!InClass && Generator.CanWriteOctalForm(uint8_t(index), c)))) {
      CopyToken(Token);
      escaped = true;
    } else {
      escaped = Generator.WriteOctalEscape(c, InClass, digitFollows);
    }
  } else if ((index >= 47 && index <= 49) || (index >= 52 && index <= 61) || (index >= 64 && index <= 70)) {
    const bool longForm = second.Kind == 2 && (second.Index == 50 || second.Index == 51 || second.Index == 62 ||
                                               second.Index == 63);
    if (T(2, index) && !longForm) {
      CopyToken(Token);
      escaped = true;
      const bool extended = (index == 47 && (T(2, 48) || T(2, 49))) ||
                            (index == 48 && (T(2, 49) || T(2, 50) || T(2, 51))) ||
                            (index == 49 && (T(2, 50) || T(2, 51))) || (index == 59 && (T(2, 60) || T(2, 61))) ||
                            (index == 60 && (T(2, 61) || T(2, 62) || T(2, 63))) ||
                            (index == 61 && (T(2, 62) || T(2, 63)));
      if (extended) Generator.SetGuardedChars(CharSetHex());
    } else {
      const bool byteEscape = index == 48 || index == 54 || index == 60 || index == 66;
      const bool targetHasByte = to.StringSyntax ? (T(2, 60) || T(2, 66)) : (T(2, 48) || T(2, 54));
      char16_t ch = c;
      if (byteEscape && !targetHasByte && c < 0x100) {
        const uint8_t b = uint8_t(c);
        int32_t used = 0;
        ch = MultiByteToUnicode(SystemAnsiEncoding(), &b, 1, used);
      }
      escaped = Generator.WriteCodePointEscape(ch, InClass, true);
    }
  } else if (T(2, index) && index != 36 && index != 37 && index != 40 && index != 41 && index != 44 && index != 45) {
    CopyToken(Token);
    escaped = true;
  } else {
    Generator.WriteChar(c, InClass);
  }
  if (pairDue && !escaped) AddSidePair(Differences, msg::kEscapeCaseSensitive, msg::kEscapeCaseInsensitive);
  CheckCaseChar(c, InClass);
}

void TRegexConverter::ConvertQuotedText(TRegexTreeToken*& Token, bool InClass) {
  if (InClass && S(2, 15) && !T(2, 15)) Errors.Add(FormatMessage(msg::kQuoteInClassWrong, SourceName));
  TRegexTreeToken* next = Token->Next.get();
  const bool isEnd = (Token->ReasonAspect.Kind == 8 && Token->ReasonAspect.Index == 16) || Token->Char == u'E';
  if (isEnd || !next) {
    if (Output.Text.empty() || !next) {
      if (Token->IsError()) AddTokenError(Token);
    } else if (!T(2, 14)) {
      AddUnsupported(msg::kNoQuote);
    }
    return;
  }
  auto endsQuote = [](const TRegexTreeToken* t, bool orEscape) {
    return t->Aspect.Kind == 2 && (t->Aspect.Index == 14 || t->Aspect.Index == 15 || (orEscape && t->Aspect.Index == 17));
  };
  if (endsQuote(next, false)) {
    const int32_t from = Token->StartPos;
    Token = next;
    if (Output.Text.empty() && !next->Next) {
      if (T(2, 14))
        CopySource(from, next->EndPos);
      else
        AddUnsupported(msg::kNoQuote);
    }
    return;
  }

  // The quoted text, up to its end token or the end of the sequence.
  std::u16string text;
  TRegexTreeToken* last = Token;
  TRegexTreeToken* end = nullptr;
  for (TRegexTreeToken* t = next; t; t = t->Next.get()) {
    if (endsQuote(t, true)) {
      end = t;
      break;
    }
    if (t->TokenType == rttLiteral || t->TokenType == rttClassLiteral) text += SourceRange(t->StartPos, t->EndPos);
    last = t;
  }
  const int32_t start = OutputLength();
  if (!InClass) AddWidth(static_cast<int32_t>(text.size()));

  bool quote;
  if (!T(2, 14)) {
    quote = false;
  } else if (InClass && !S(2, 15) && T(2, 15)) {
    quote = false;
  } else if (!S(2, 14)) {
    quote = true;
  } else if (!T(2, 16) && text.find(u"\\E") != std::u16string::npos) {
    quote = false;
  } else {
    size_t n = 0;
    while (n < text.size() && text[text.size() - 1 - n] == u'\\') ++n;
    if (n % 2 == 0)
      quote = true;
    else
      quote = end ? !T(2, 16) : !T(2, 17);
  }

  LiteralWidthHeld = true;
  if (quote)
    Output.AppendString(u"\\Q" + text);
  else
    WriteLiteral(text, InClass, true);

  if (!end) {
    LiteralWidthHeld = false;
    Token = last;
    return;
  }
  const int32_t mark = OutputLength();
  if (quote) Output.AppendString(u"\\E");
  const TRegexTreeToken* after = end->Next.get();
  if (!InClass && after && after->Aspect.Kind == 3 && text.size() > 1 && S(2, 15) != (quote && T(2, 15))) {
    if (!S(2, 15)) {
      const char16_t lastChar = text.back();
      Output.Delete(mark - 2, mark);
      WriteLiteral(std::u16string(1, lastChar), false, true);
    } else if (T(6, 31)) {
      Output.InsertString(start, u"(?:");
      Output.AppendString(u")");
    } else {
      NumberedGroup(nullptr);
      Output.InsertString(start, T(6, 1) ? u"\\(" : u"(");
      Output.AppendString(T(6, 1) ? u"\\)" : u")");
    }
  }
  LiteralWidthHeld = false;
  Token = end;
}

// ---- class items outside whole classes ----

void TRegexConverter::ConvertClassItem(TRegexTreeToken* Token, bool InClass) {
  const int index = Token->Aspect.Index;
  const std::u16string text = SourceRange(Token->StartPos, Token->EndPos);
  switch (index) {
    case 5:
      WriteLiteral(u"[", true, false);
      break;
    case 6:
      Generator.WriteControlChar(Token->Char, InClass, true);
      CheckCaseChar(Token->Char, InClass);
      return;
    case 7:
      WriteLiteral(u"E", true, true);
      break;
    case 8: case 12: case 22: case 30: case 31: case 35: case 36:
      ConvertShorthand(Token);
      break;
    case 29: {
      const bool negated = text.size() > 1 && text[1] == u'V';
      if (T(4, 29)) {
        CopyToken(Token);
      } else if (!InClass) {
        Generator.WriteCharSet(LineBreakSet(63), negated, 0, false, false);
      } else if (negated && (Token->PrevSignificant() || Token->NextSignificant())) {
        AddUnsupported(msg::kNoHVShorthand);
        CopyToken(Token);
      } else {
        if (negated) Generator.WriteCharClassNegation();
        Generator.WriteCharClassChars(kVerticalSpace, 0);
      }
      break;
    }
    case 32: {
      if (T(4, 32)) {
        CopyToken(Token);
        break;
      }
      const char16_t letter = text.size() > 1 ? text[1] : u'i';
      const std::u16string members = letter == u'c'   ? u"-._:A-Za-z0-9"
                                     : letter == u'C' ? u"^-._:A-Za-z0-9"
                                     : letter == u'i' ? u"_:A-Za-z"
                                                      : u"^_:A-Za-z";
      Output.AppendString(InClass ? members : u"[" + members + u"]");
      break;
    }
    case 52: case 53: case 54:
      Token->TokenType = rttInvalid;
      AddTokenError(Token);
      ConvertPosixClass(Token);
      break;
    case 37: case 39: case 40: case 42: case 48: case 49:
    case 55: case 56: case 57: case 59: case 65: case 66: case 67: case 68: case 69: case 71: case 77: case 78:
      ConvertPosixClass(Token);
      break;
    case 109:
      if (!T(4, 109)) AddUnsupported(msg::kNoCollating);
      CopyToken(Token);
      break;
    case 110:
      if (!T(4, 110)) AddUnsupported(T(4, 109) ? msg::kNoCollatingAsciiNames : msg::kNoCollating);
      CopyToken(Token);
      break;
    case 113:
      if (!T(4, 113)) AddUnsupported(msg::kNoEquivalents);
      CopyToken(Token);
      break;
    case 114:
      if (!T(4, 114)) AddUnsupported(T(4, 113) ? msg::kNoEquivalentAsciiNames : msg::kNoEquivalents);
      CopyToken(Token);
      break;
    case 123: case 124: case 125: case 126: case 127: case 128: case 136: case 138: case 151:
      if (T(4, 4))
        PendingHyphen = true;
      else
        Output.AppendString(u"\\-");
      break;
    case 145:
      WriteLiteral(u"&", true, false);
      break;
    case 152:
      if (TargetOptions().FreeSpacing && T(4, 152)) CopyToken(Token);
      break;
    case 153:
      if (!StripComments && TargetOptions().FreeSpacing && T(4, 153)) CopyToken(Token);
      break;
    case 154: case 155:
      AddTokenError(Token);
      break;
    default:
      break;
  }
  if (!InClass) AddWidth(1);
}

}  // namespace vtq
