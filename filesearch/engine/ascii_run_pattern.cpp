/*
 * Decides from the compiled tokens alone whether a pattern can match nothing but ASCII:
 * MatchesAsciiRunsOnly walks them from Start and asks TakesOnlyAscii about each, where one refusal
 * settles the answer as no.
 */
#include "filesearch/engine/ascii_run_pattern.h"

#include <algorithm>

#include "pattern/pattern.h"
#include "pattern/pattern_token.h"
#include "pattern/single_unit_test.h"

namespace vtq {

namespace {

bool TakesOnlyAscii(const TPatternToken& T) {
  if (T.OnMatch || T.OnFail || T.Data || T.BalanceGroup || T.Backward || T.IsCondition) return false;
  switch (T.Kind) {
    case tkEmpty:
    case tkFail:
    case tkCaptureOpen:
      return true;
    case tkGroup:
      return !T.ZeroWidth && !T.Negative && T.CallGroup == nullptr;
    case tkText:
      return T.Caseless == 0 && std::all_of(T.Text.begin(), T.Text.end(), [](char16_t C) { return C < 0x80; });
    default:
      break;
  }
  // An accepted unit from 0x80 up, inside the 256-entry table or beyond it, rules the token out.
  if (!IsSingleUnitKind(T.Kind) || SingleUnitMayAcceptHigh(&T)) return false;
  bool low[256];
  SingleUnitLow(&T, low);
  return std::none_of(low + 0x80, low + 256, [](bool Accepted) { return Accepted; });
}

}  // namespace

bool MatchesAsciiRunsOnly(const TPattern& Pattern) {
  if (Pattern.Anchored || Pattern.PostMatch != nullptr || !Pattern.ExtraChains.empty()) return false;
  // The callback answers true for an offending token, hence the negation.
  return !ForEachToken(Pattern.Start, [](const TPatternToken* T) { return !TakesOnlyAscii(*T); });
}

}  // namespace vtq
