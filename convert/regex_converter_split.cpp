// The split options of a split action: the limit translated to the target
// split flavor's reading, the empty-string and captured-text settings
// carried over, and what the two split flavors do differently with them.
#include <climits>

#include "convert/converter_messages.h"
#include "convert/regex_converter.h"
#include "pattern/regex_purposes.h"
#include "pattern/split_flavors.h"

namespace vtq {

namespace {

// The sentinel is itself negative, so a plain sign test would take it for a negative limit.
// LimitKind and ConvertSplitOptions therefore test for it before they look at the sign.
constexpr int32_t kNoLimit = -2147483647;

// The 64-bit one matters: flags up to bit 42 are read here, and shifting a plain int that far is
// undefined. n must lie in 0 to 63.
constexpr uint64_t Bit(int n) { return uint64_t{1} << n; }
// Both ends are included, so Bits(1, 3) is 2 + 4 + 8 = 14. A First above Last gives 0, and Last
// must stay below 64.
constexpr uint64_t Bits(int First, int Last) {
  uint64_t v = 0;
  for (int i = First; i <= Last; ++i) v |= Bit(i);
  return v;
}

// 0 no limit, 1 positive, 2 zero, 3 negative.
int LimitKind(int32_t L) {
  // The result is an offset into a family of four consecutive flags. Family 13, for example, uses
  // bit 13 for no limit, 14 for a positive limit, 15 for zero and 16 for a negative one.
  if (L == kNoLimit) return 0;
  if (L > 0) return 1;
  return L == 0 ? 2 : 3;
}

// The family's bits for the limit kinds the flavor accepts.
uint64_t SupportedLimitBits(int Family, uint64_t Flags) { return DropUnusedLimitKinds(Bits(Family, Family + 3), Flags); }

}  // namespace

// Tells whether a match can succeed without this group. The token's own answer comes first;
// otherwise an alternation at the top level is enough, as in a|(b), where matching a leaves the
// group unset. A null token gives false, so callers can pass the result of a failed lookup.
bool TRegexConverter::MayNotTakePart(const TRegexTreeToken* Token) {
  if (!Token) return false;
  if (Token->MayNotParticipate()) return true;
  // Only the outermost ancestor has the top-level alternation operators as siblings. They may
  // stand on either side of it, so the chain is searched in both directions.
  const TRegexTreeToken* top = Token;
  while (top->Parent) top = top->Parent;
  for (const TRegexTreeToken* t = top->Prev; t; t = t->Prev)
    if (t->IsAlternationOperator()) return true;
  for (const TRegexTreeToken* t = top->Next.get(); t; t = t->Next.get())
    if (t->IsAlternationOperator()) return true;
  return false;
}

// The text still holds its place for a flavor name. CompareSplitLimitFlag fills it in with the
// source or target name, which lets both sides share the same wording.
std::u16string TRegexConverter::SplitTrailingAddsText(int32_t Limit) {
  switch (LimitKind(Limit)) {
    case 0: return msg::kSplitAddsEndNoLimit;
    case 1: return msg::kSplitAddsEndPositive;
    case 2: return msg::kSplitAddsEndZero;
    default: return msg::kSplitAddsEndNegative;
  }
}

std::u16string TRegexConverter::SplitTrailingLacksText(int32_t Limit) {
  switch (LimitKind(Limit)) {
    case 0: return msg::kSplitNoEndNoLimit;
    case 1: return msg::kSplitNoEndPositive;
    case 2: return msg::kSplitNoEndZero;
    default: return msg::kSplitNoEndNegative;
  }
}

// Bits 1 to 3 are alternative readings of a positive limit, and none of them means that no limit
// can be given. Bit 1 is tested before bit 2, and what remains must be bit 3.
std::u16string TRegexConverter::SplitPositiveLimitText(TRegexSplitFlavor Flavor) const {
  const uint64_t f = SplitFlagsOf(Flavor);
  const char16_t* t = (f & Bits(1, 3)) == 0 ? msg::kSplitNoLimitAllowed
                      : (f & Bit(1))        ? msg::kSplitPositiveCountsStrings
                      : (f & Bit(2))        ? msg::kSplitPositiveCountsSplits
                                            : msg::kSplitPositiveDropsRest;
  return FormatMessage(t, SplitNameOf(Flavor));
}

// A zero limit can have a meaning of its own through bits 4 and 5. Without those it follows from
// the positive reading: with only bit 1 or 2 set the string is not split, and with bit 3 set the
// result is an empty array.
std::u16string TRegexConverter::SplitZeroLimitText(TRegexSplitFlavor Flavor) const {
  const uint64_t f = SplitFlagsOf(Flavor);
  const char16_t* t = (f & Bit(4))                                                  ? msg::kSplitZeroUnbounded
                      : (f & Bit(5)) || (!(f & Bit(3)) && (f & Bits(1, 3)) != 0) ? msg::kSplitZeroNoSplit
                      : (f & Bit(3))                                                ? msg::kSplitZeroEmptyArray
                                                                                    : msg::kSplitNoLimitAllowed;
  return FormatMessage(t, SplitNameOf(Flavor));
}

// Minus one is kept apart from other negative limits because bit 6 covers that single value. With
// bits 1 and 6 set and bits 7 and 9 clear, -1 is unbounded here, while SplitNegativeLimitText says
// for -2 that no negative limit is allowed.
std::u16string TRegexConverter::SplitMinusOneLimitText(TRegexSplitFlavor Flavor) const {
  const uint64_t f = SplitFlagsOf(Flavor);
  const char16_t* t = (f & Bit(7))               ? msg::kSplitNegativeUnbounded
                      : (f & Bit(6))             ? msg::kSplitMinusOneUnbounded
                      : (f & Bit(9))             ? msg::kSplitNegativeNoSplit
                      : (f & Bits(1, 3)) != 0 ? msg::kSplitNoNegativeAllowed
                                                 : msg::kSplitNoLimitAllowed;
  return FormatMessage(t, SplitNameOf(Flavor));
}

std::u16string TRegexConverter::SplitNegativeLimitText(TRegexSplitFlavor Flavor) const {
  const uint64_t f = SplitFlagsOf(Flavor);
  const char16_t* t = (f & Bit(7))               ? msg::kSplitNegativeUnbounded
                      : (f & Bit(9))             ? msg::kSplitNegativeNoSplit
                      : (f & Bits(1, 3)) != 0 ? msg::kSplitNoNegativeAllowed
                                                 : msg::kSplitNoLimitAllowed;
  return FormatMessage(t, SplitNameOf(Flavor));
}

// Bit 28 wins over bit 29, and a flavor with neither is described as not counting groups.
// ConvertSplitOptions asks for this text only when the two flavors differ in these bits.
std::u16string TRegexConverter::SplitGroupCountText(TRegexSplitFlavor Flavor) const {
  const uint64_t f = SplitFlagsOf(Flavor);
  const char16_t* t = (f & Bit(28)) ? msg::kSplitGroupsCount
                      : (f & Bit(29)) ? msg::kSplitGroupsCountFault
                                      : msg::kSplitGroupsDoNotCount;
  return FormatMessage(t, SplitNameOf(Flavor));
}

std::u16string TRegexConverter::SplitZeroLengthText(TRegexSplitFlavor Flavor) const {
  const uint64_t f = SplitFlagsOf(Flavor);
  const char16_t* t = (f & Bit(19)) ? msg::kSplitZeroLengthSplits
                      : (f & Bit(17)) ? msg::kSplitZeroLengthAborts
                                      : msg::kSplitZeroLengthIgnored;
  return FormatMessage(t, SplitNameOf(Flavor));
}

std::u16string TRegexConverter::SplitNonParticipatingText(TRegexSplitFlavor Flavor) const {
  const uint64_t f = SplitFlagsOf(Flavor);
  const char16_t* t = (f & Bit(36)) ? msg::kSplitUnsetStops
                      : (f & Bit(38)) ? msg::kSplitAddsUnsetGroups
                                      : msg::kSplitNoUnsetGroups;
  return FormatMessage(t, SplitNameOf(Flavor));
}

// The parameter Bit hides the helper function of that name, so the flags are read through
// SplitFlagSet. A number outside 0 to 63 counts as clear on both sides and reports nothing. True
// means a difference was added, which callers use to suppress more detailed comparisons.
bool TRegexConverter::CompareSplitFlag(int Bit, const std::u16string& Intro, const std::u16string& SecondIntro,
                                       const std::u16string& HasText, const std::u16string& HasNotText) {
  const bool s = Bit >= 0 && Bit < 64 && SplitFlagSet(SplitFlagsOf(SourceSplitFlavor), unsigned(Bit));
  const bool t = Bit >= 0 && Bit < 64 && SplitFlagSet(SplitFlagsOf(TargetSplitFlavor), unsigned(Bit));
  if (s == t) return false;
  AddSplitDifference(s, Intro, SecondIntro, HasText, HasNotText);
  return true;
}

// Each side is tested with its own limit, because translation may change the kind. With L = -1, E
// = 0 and family 13, source bit 16 is compared with target bit 15, so a translation that keeps the
// behavior reports nothing.
bool TRegexConverter::CompareSplitLimitFlag(int32_t SourceLimit, int32_t TargetLimit, int Family,
                                            const std::u16string& Intro, const std::u16string& SecondIntro) {
  const uint64_t sf = SplitFlagsOf(SourceSplitFlavor), tf = SplitFlagsOf(TargetSplitFlavor);
  const bool s = (sf & Bit(Family + LimitKind(SourceLimit))) != 0;
  const bool t = (tf & Bit(Family + LimitKind(TargetLimit))) != 0;
  if (s == t) return false;
  // If a flavor behaves alike for all the limit kinds it accepts, the general wording is used.
  // Otherwise the text names the kind of limit, since another kind would give another result.
  const uint64_t sSup = SupportedLimitBits(Family, sf), tSup = SupportedLimitBits(Family, tf);
  std::u16string text = Intro + u"  ";
  if (!SecondIntro.empty()) text += SecondIntro + u"  ";
  std::u16string sourcePart, targetPart;
  if (s) {
    sourcePart = (sf & sSup) == sSup ? std::u16string(msg::kSplitAddsEnd) : SplitTrailingAddsText(SourceLimit);
    targetPart = (tf & tSup) == 0 ? std::u16string(msg::kSplitNoEnd) : SplitTrailingLacksText(TargetLimit);
  } else {
    sourcePart = (sf & sSup) == 0 ? std::u16string(msg::kSplitNoEnd) : SplitTrailingLacksText(SourceLimit);
    targetPart = (tf & tSup) == tSup ? std::u16string(msg::kSplitAddsEnd) : SplitTrailingAddsText(TargetLimit);
  }
  text += FormatMessage(sourcePart, SourceSplitName) + u"  " + FormatMessage(targetPart, TargetSplitName);
  Differences.Add(text);
  return true;
}

// All three parameters are read as the source's settings and overwritten with the target's at the
// end. The early return leaves them as they came in.
void TRegexConverter::ConvertSplitOptions(int32_t& Limit, bool& Capture, bool& Empty) {
  // Nothing to compare.
  if (SourceSplitFlavor == TargetSplitFlavor && S(1, 19) == T(1, 19) && S(1, 20) == T(1, 20)) return;

  const uint64_t sf = SplitFlagsOf(SourceSplitFlavor), tf = SplitFlagsOf(TargetSplitFlavor);
  auto SB = [sf](int n) { return (sf & Bit(n)) != 0; };
  auto TB = [tf](int n) { return (tf & Bit(n)) != 0; };
  // Tells whether the target keeps a trailing empty piece under a candidate limit. The branches
  // below use it to prefer, among equivalent ways to write an unbounded split, one that treats the
  // end as the source does.
  auto TE = [&](int32_t V) { return TB(KeepTrailingEmptyPieceBit(V)); };
  const int32_t L = Limit;
  int32_t E = L;
  bool noSplit = false;

  // The target's way of not splitting; OneFirst: a limit of one string
  // before a zero limit that does not split.
  auto noSplitLimit = [&](bool OneFirst) {
    // Setting noSplit also skips the limit report and the comparisons of empty strings and
    // captured text, because an unsplit string has none of these differences. If the target has no
    // way to prevent splitting, it is reset and E keeps the source limit for the report. Where bit
    // 6 gives -1 its own unbounded meaning, -2 is used instead.
    noSplit = true;
    if (OneFirst && TB(1))
      E = 1;
    else if (TB(5))
      E = 0;
    else if (TB(1))
      E = 1;
    else if (TB(9))
      E = TB(6) ? -2 : -1;
    else
      noSplit = false;
  };

  // Translate the limit.
  if (L == kNoLimit) {
    // Without bit 0 the target needs an explicit limit, so an unbounded zero or -1 is tried. If
    // neither exists, E stays kNoLimit and is reported below as a missing limit.
    E = TB(0) ? kNoLimit : TB(4) ? 0 : TB(6) ? -1 : kNoLimit;
    // The first choice is replaced only if it handles the trailing piece differently and another
    // one agrees with the source. If source bit 13 is set and the chosen limit drops the piece, a
    // target with bits 4 and 15 gets 0.
    if (SB(0) && TE(E) != SB(13)) {
      if (TB(4) && SB(13) == TB(15))
        E = 0;
      else if (TB(6) && SB(13) == TB(16))
        E = -1;
    }
  } else if (L == 0 && SB(4)) {
    E = TB(4) ? 0 : TB(6) ? -1 : TB(0) ? kNoLimit : 0;
    if (TE(E) != SB(15)) {
      if (TB(6) && SB(15) == TB(16))
        E = -1;
      else if (TB(0) && SB(15) == TB(13))
        E = kNoLimit;
    }
  } else if (L == 0 && SB(5)) {
    noSplitLimit(false);
  } else if (L == 0) {
    E = 0;
  } else if (L > 0 && SB(1)) {
    // One string means no split at all. For larger values, a target that counts splits needs one
    // less: 5 strings are made by 4 splits, so 5 becomes 4.
    if (L == 1)
      noSplitLimit(true);
    else
      E = TB(2) ? L - 1 : L;
  } else if (L > 0) {
    // A limit of splits read as one of strings: one more, except at the
    // largest limit, where one more would turn negative.
    if (SB(2) && TB(1) && L < INT32_MAX) E = L + 1;
  } else if (SB(7) || (L == -1 && SB(6))) {
    // If no unbounded form is available, the negative limit itself is kept and checked in the
    // report below.
    E = TB(6) ? -1 : TB(4) ? 0 : TB(0) ? kNoLimit : L;
    if (TE(E) != SB(16)) {
      if (TB(4) && SB(16) == TB(15))
        E = 0;
      else if (TB(0) && SB(16) == TB(13))
        E = kNoLimit;
    }
  } else if (SB(9)) {
    noSplitLimit(false);
  }

  // Report the limit.
  if (!noSplit && E == L) {
    const uint64_t s = sf, t = tf;
    bool reported = false;
    if (L == kNoLimit) {
      if (!TB(0)) {
        Unsupported.Add(FormatMessage(msg::kSplitRequiresLimit, TargetSplitName));
        reported = true;
      }
    } else if ((t & Bits(1, 3)) == 0) {
      Unsupported.Add(FormatMessage(msg::kSplitNoLimitAllowed, TargetSplitName));
      reported = true;
    } else if (L < -1 && (t & Bits(7, 9)) == 0) {
      Unsupported.Add(FormatMessage(TB(6) ? msg::kSplitNoNegativeBelowMinusOne : msg::kSplitNoNegativeLimit,
                                    TargetSplitName));
      reported = true;
    } else if (L == -1 && (t & Bits(6, 9)) == 0) {
      Unsupported.Add(FormatMessage(msg::kSplitNoNegativeLimit, TargetSplitName));
      reported = true;
    }
    // A limit the target cannot accept has already been reported, and describing how it would be
    // read would only repeat the problem. Both texts stay empty when the source gives this limit
    // no meaning or the readings agree.
    if (!reported && L != kNoLimit) {
      auto differs = [&](uint64_t Mask) { return (s & Mask) != (t & Mask); };
      std::u16string sourceText, targetText;
      if (L < -1) {
        if ((s & Bits(7, 9)) != 0 && differs(Bits(7, 9))) {
          sourceText = SplitNegativeLimitText(SourceSplitFlavor);
          targetText = SplitNegativeLimitText(TargetSplitFlavor);
        }
      } else if (L == -1) {
        // When both flavors have bit 6 they agree on -1, whatever they do with other negative
        // values. Bits 7 to 9 matter only if the target lacks bit 6.
        if ((s & Bits(6, 9)) != 0 && (differs(Bit(6)) || (!TB(6) && differs(Bits(6, 9))))) {
          sourceText = SplitMinusOneLimitText(SourceSplitFlavor);
          targetText = SplitMinusOneLimitText(TargetSplitFlavor);
        }
      } else if (L == 0) {
        // Bits 4 and 5 decide the meaning of zero directly. Only without them in the target can a
        // difference in the positive reading matter, such as source bit 1 (no split) against
        // target bit 3 (empty array).
        if ((s & Bits(1, 5)) != 0 && (differs(Bits(4, 5)) || (!TB(4) && !TB(5) && differs(Bits(1, 5))))) {
          sourceText = SplitZeroLimitText(SourceSplitFlavor);
          targetText = SplitZeroLimitText(TargetSplitFlavor);
        }
      } else if ((s & Bits(1, 3)) != 0 && differs(Bits(1, 3))) {
        sourceText = SplitPositiveLimitText(SourceSplitFlavor);
        targetText = SplitPositiveLimitText(TargetSplitFlavor);
      }
      if (!sourceText.empty())
        Unsupported.Add(std::u16string(msg::kSplitLimitInterpreted) + u"  " + sourceText + u"  " + targetText);
    }
  }

  // Empty strings.
  bool M = Empty;
  // Bit 11 clear means empty strings are never kept, whatever the caller passed. Bit 11 without
  // bit 12 means they always are, and with both bits the option decides. The target's value is
  // worked out in the same way from M.
  if (!SB(11))
    M = false;
  else if (!SB(12))
    M = true;
  const bool targetEmpty = !TB(11) ? false : !TB(12) ? true : M;
  if ((M || targetEmpty) && !noSplit) {
    // The detailed comparisons run when both settings agree or the source had no option to begin
    // with. The other branch is for a source option whose chosen value the target cannot follow.
    if (targetEmpty == M || !SB(11) || !SB(12)) {
      CompareSplitFlag(10, msg::kSplitStartIntro, u"", msg::kSplitAddsStart, msg::kSplitNoStart);
      CompareSplitFlag(11, msg::kSplitAdjacentIntro, u"", msg::kSplitAddsAdjacent, msg::kSplitNoAdjacent);
      CompareSplitLimitFlag(L, E, 13, msg::kSplitEndIntro, u"");
      if (CanMatchEmpty) {
        // Zero-length matches.
        if (SB(17) == TB(17) && SB(19) == TB(19)) {
          (void)(CompareSplitFlag(18, msg::kSplitZeroLengthIntro, msg::kSplitZeroStartIntro, msg::kSplitAddsStart,
                                  msg::kSplitNoStart) ||
                 CompareSplitFlag(20, msg::kSplitZeroLengthIntro, msg::kSplitZeroAdjacentIntro,
                                  msg::kSplitAddsAdjacent, msg::kSplitNoAdjacent) ||
                 CompareSplitLimitFlag(L, E, 21, msg::kSplitZeroLengthIntro, msg::kSplitZeroEndIntro) ||
                 CompareFlavorFlag(19, msg::kZeroAdvanceOne, msg::kZeroSamePosition) ||
                 CompareFlavorFlag(20, msg::kZeroEndSkipAfterBefore, msg::kZeroEndFindAfterBefore) ||
                 CompareFlavorFlag(17, msg::kZeroEndSkipAfterEnd, msg::kZeroEndFindAfterEnd));
        } else {
          Differences.Add(std::u16string(msg::kSplitZeroLengthIntro) + u"  " + msg::kSplitZeroInsideIntro + u"  " +
                          SplitZeroLengthText(SourceSplitFlavor) + u"  " + SplitZeroLengthText(TargetSplitFlavor));
        }
      }
    } else {
      Differences.Add(FormatMessage(msg::kSplitEmptyOption, SourceSplitName) + u"  " +
                      FormatMessage(targetEmpty ? msg::kSplitAlwaysEmpty : msg::kSplitNeverEmpty, TargetSplitName));
    }
  }

  // Captured text.
  bool C = Capture;
  // Either of bits 25 and 26 means captured text can be added, and bit 27 makes that depend on the
  // option. The target's value follows the same rule.
  if (!SB(25) && !SB(26))
    C = false;
  else if (!SB(27))
    C = true;
  const bool targetCapture = !TB(25) && !TB(26) ? false : !TB(27) ? true : C;
  if ((C || targetCapture) && !noSplit && Tree.HasGroups()) {
    const std::u16string groupsIntro = msg::kSplitGroupsIntro;
    // The source option was set to something the target does not offer, so this is reported as
    // unsupported and no finer comparison is made.
    if (targetCapture != C && (SB(25) || SB(26)) && SB(27)) {
      Unsupported.Add(groupsIntro + u"  " +
                      FormatMessage(targetCapture ? msg::kSplitGroupsOptionOff : msg::kSplitGroupsOptionOn,
                                    SourceSplitName) +
                      u"  " +
                      FormatMessage(targetCapture ? msg::kSplitGroupsAlways : msg::kSplitGroupsNever, TargetSplitName));
    } else if (!CompareSplitFlag(27, groupsIntro, u"", msg::kSplitGroupsNever, msg::kSplitGroupsAlways) &&
               (TB(25) || TB(26))) {
      // The content of a group can match the empty string.
      auto contentCanBeEmpty = [](const TRegexTreeToken* G) {
        return G && TRegexTree::ListCanMatchZeroLength(G->FirstChild.get());
      };
      const TRegexTreeToken* first = Tree.GroupByNumber(1);
      const TRegexTreeToken* last = Tree.GroupByNumber(Tree.GroupCount);
      // With a single group, adding the highest group and adding all groups give the same result,
      // so bit 26 is compared only from two groups up. Once that difference is reported, the finer
      // ones are skipped.
      if (!(Tree.GroupCount > 1 && CompareSplitFlag(26, groupsIntro, u"", msg::kSplitHighestGroupOnly,
                                                    msg::kSplitAllGroups))) {
        // Whether groups use up the limit matters only where both flavors drop the rest of the
        // string. The source's L is tested here, not the translated E.
        if (L > 1 && SB(3) && TB(3) && (sf & Bits(28, 29)) != (tf & Bits(28, 29)))
          Differences.Add(groupsIntro + u"  " + msg::kSplitLimitInterpreted + u"  " +
                          SplitGroupCountText(SourceSplitFlavor) + u"  " + SplitGroupCountText(TargetSplitFlavor));
        // A general difference over empty groups covers the first and last group as well. Those
        // are compared only if bit 31 agrees, and only if the group's content can be empty.
        if (Tree.HasCaptureZeroLength() &&
            !CompareSplitFlag(31, msg::kSplitEmptyGroupsIntro, msg::kSplitEmptyGroupsSecondIntro,
                              msg::kSplitAddsEmptyGroups, msg::kSplitNoEmptyGroups)) {
          if (contentCanBeEmpty(first))
            CompareSplitFlag(30, msg::kSplitEmptyGroupsIntro, msg::kSplitEmptyFirstGroupIntro, msg::kSplitAddsStart,
                             msg::kSplitNoStart);
          if (contentCanBeEmpty(last))
            CompareSplitLimitFlag(L, E, 32, msg::kSplitEmptyGroupsIntro, msg::kSplitEmptyLastGroupIntro);
        }
        if (Tree.HasCaptureNonParticipating() || (Tree.TopAlternation && Tree.HasGroups())) {
          // Bit 36 is compared before bit 38 because SplitNonParticipatingText gives it precedence
          // too. The first and last group are looked at only when both bits agree.
          if (SB(36) != TB(36)) {
            Differences.Add(std::u16string(msg::kSplitUnsetGroupsIntro) + u"  " + msg::kSplitUnsetGroupsSecondIntro +
                            u"  " + SplitNonParticipatingText(SourceSplitFlavor) + u"  " +
                            SplitNonParticipatingText(TargetSplitFlavor));
          } else if (!CompareSplitFlag(38, msg::kSplitUnsetGroupsIntro, msg::kSplitUnsetGroupsSecondIntro,
                                       msg::kSplitAddsUnsetGroups, msg::kSplitNoUnsetGroups)) {
            if (MayNotTakePart(first))
              CompareSplitFlag(37, msg::kSplitUnsetGroupsIntro, msg::kSplitUnsetFirstGroupIntro,
                               msg::kSplitAddsStart, msg::kSplitNoStart);
            if (MayNotTakePart(last))
              CompareSplitLimitFlag(L, E, 39, msg::kSplitUnsetGroupsIntro, msg::kSplitUnsetLastGroupIntro);
          }
        }
      }
    }
  }

  // Written back last, because the comparisons above need the source's values. A limit reported as
  // unsupported can still be passed on unchanged.
  Limit = E;
  Capture = targetCapture;
  Empty = targetEmpty;
}

}  // namespace vtq
