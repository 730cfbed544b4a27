#pragma once
// One probe case: a regex of a flavor run over a subject, as the conformance
// suites and the differential tests ask it of this system's engine. The
// result holds the compile error (aspect and position), or every match with
// the span of each group in UTF-16 code units, the replaced text and the
// items of a split.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pattern/pattern_split.h"
#include "tools/probe/json_lines.h"

namespace vtq {

struct TProbeCase {
  std::u16string Flavor;         // flavor identifier, e.g. "pcre1020"
  std::u16string ReplaceFlavor;  // replacement-flavor identifier; empty: the flavor's first
  // Options a case sets; one left unset keeps the flavor's default (Tcl's dot
  // matches a line break unless told otherwise).
  std::optional<bool> CaseInsensitive;
  std::optional<bool> MultiLine;
  std::optional<bool> DotAll;
  std::optional<bool> FreeSpacing;
  std::u16string Regex;
  std::u16string Subject;
  std::optional<std::u16string> Replace;
  // A split of the subject: the split flavor (empty: the flavor's first) and
  // the limit (kSplitNoLimit for none).
  bool Split = false;
  std::u16string SplitFlavor;
  int32_t SplitLimit = kSplitNoLimit;
  bool All = false;  // every match instead of the first
  // The search's step allowance that does not grow with the subject; 0: the
  // matcher's own. Suites lower it so that a runaway case ends quickly.
  int64_t StepBase = 0;
};

using TProbeSpan = std::pair<int32_t, int32_t>;  // (-1,-1): the group took no part

struct TProbeResult {
  bool Compiled = false;
  std::u16string Error;      // the compiler's message
  int32_t ErrorAspectKind = -1;   // the aspect (kind, index) of the faulty token; -1 when none
  int32_t ErrorAspectIndex = -1;
  int32_t ReasonAspectKind = -1;  // why the token is in error; -1 when not given
  int32_t ReasonAspectIndex = -1;
  int32_t ErrorPosition = -1;  // 0-based start of the faulty text
  std::vector<std::vector<TProbeSpan>> Matches;  // groups 0..n of each match
  std::optional<std::u16string> Replaced;
  std::optional<std::vector<std::u16string>> SplitItems;  // unset when the split stopped early
  std::u16string SplitStatus;  // why the split stopped early
  std::u16string Status;  // the matcher's status message when it stopped early
};

// Raises vtq::Exception for an unknown flavor or a malformed case.
TProbeCase ProbeCaseFromJson(const TJsonObject& object);
TProbeResult RunProbeCase(const TProbeCase& probe);
TJsonObject ProbeResultToJson(const TProbeResult& result);

}  // namespace vtq
