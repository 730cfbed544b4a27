#pragma once
// The matcher's state for its required-literal prefilter (literal_prefilter.cpp):
// the pattern's required literal (required_literal.h), its search
// (literal_scan.h), the last occurrence found and what it bounds, and the
// counts that tell whether the prefilter still pays.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "buffer/edit_data.h"
#include "pattern/literal_scan.h"
#include "pattern/required_literal.h"
#include "pattern/unit_scan.h"

namespace vtq {

class TKVEditorDataUnicodeString;

// A check before a run from a start (the match automaton's): whether an
// occurrence of a literal lies between MinBefore and MaxBefore units after
// the start, where every match from there holds one. The first occurrence
// at or after the last place looked from is kept, so that the checks of
// starts in order read the units once.
struct TLiteralWindow {
  // (nullptr: no literal a bounded way on is checked, only AtStart.)
  const TLiteralSearch* Search = nullptr;
  // A literal of two units or more that every match begins with, checked
  // first (nullptr: none).
  const TLiteralSearch* AtStart = nullptr;
  int32_t MinBefore = 0;
  int32_t MaxBefore = 0;
  // While Known: the first occurrence at or after From is At (npos: none
  // before the end the checks were given).
  bool Known = false;
  size_t From = 0;
  size_t At = 0;
  // The same for AtStart.
  bool StartKnown = false;
  size_t StartFrom = 0;
  size_t StartAt = 0;
  // The units below 128 that no token between a start and the literal
  // takes (TRequiredLiteral::MayLieBetween), where there are such (Gap).
  // No such unit lies in [ClearFrom, ClearTo), while Known.
  TUnitFilter Refused;
  bool Gap = false;
  size_t ClearFrom = 0;
  size_t ClearTo = 0;
  // start where the literal may lie in its window (units[start + MinBefore ..
  // start + MaxBefore + length), the units up to end) with no refused unit
  // between start and it; otherwise a later start, before which no start
  // has such an occurrence (the first whose window holds one, or the one
  // after a refused unit), or npos where none from start on does. Starts
  // before the one returned have no match.
  size_t NextStart(const char16_t* units, size_t start, size_t end);
  // Checks and starts refused since the checks began in this search (or
  // were given another literal); where they refuse too few, they stand down
  // for the rest of the search (On).
  int64_t Checks = 0;
  int64_t Refusals = 0;
  bool On = true;
  const void* For = nullptr;
  // A new literal to check (Known, the counts and On start again).
  void Take(const TLiteralSearch* search, const TRequiredLiteral* literal, const TLiteralSearch* atStart);
  // What the checks learnt of the subject's units is forgotten.
  void Forget() {
    Known = StartKnown = false;
    ClearFrom = ClearTo = 0;
  }
};

struct TLiteralPrefilter {
  std::unique_ptr<TRequiredLiteral> Literal;
  std::optional<TLiteralSearch> Search;
  // Where no one literal is required: the literals every match begins with
  // (over bytes where every unit they may begin with is a byte of its own).
  std::optional<TLiteralSetSearch> SetSearch;
  // Where Literal is a required class (its Class set, no Search): the units
  // the class may accept, looked for by ranges in registers; a unit from 256
  // up that it lets through is tested by the class itself. Over the bytes
  // of a single-byte or UTF-8 subject, ClassBytes: the bytes that are
  // characters of their own the class accepts, and (in UTF-8) the lead bytes
  // of longer characters it may accept, each then read whole. (Elsewhere,
  // and over UTF-8 where the class may accept a lone continuation byte, the
  // prefilter stands down.)
  TUnitFilter ClassUnits;
  TUnitFilter ClassBytes;
  // MayPrecede for the units below 256.
  std::array<bool, 256> BeforeLow{};
  // Per byte of the subject's encoding (made with the bytes' tables), for
  // the walk back from an occurrence: a character of its own that may
  // precede the literal, one that may not, or a byte read otherwise.
  static constexpr uint8_t kByteRead = 0, kBytePrecedes = 1, kByteRefused = 2;
  std::array<uint8_t, 256> BeforeBytes{};
  // The bytes below 128 that precede, per low half the high halves (bit h),
  // for the walk back sixteen bytes at a time (where the processor has the
  // byte shuffles: PrecedesNibbled).
  std::array<uint8_t, 16> PrecedesNibbles{};
  bool PrecedesNibbled = false;
  // Whether the literal (or a literal of the set) may begin with unit c;
  // FirstLow holds it for the units below 256.
  std::array<bool, 256> FirstLow{};
  bool MayBegin(char16_t c) const;
  // Whether the bytes' search tables were made for the subject's current
  // encoding (and which), and whether they apply to it.
  const TKVEditorData* BytesFor = nullptr;
  EncodingId BytesEncoding = 0;
  bool BytesSearch = false;
  // The subject as a UTF-16 string store, when it is one.
  const TKVEditorData* TextFor = nullptr;
  const TKVEditorDataUnicodeString* Text = nullptr;
  // A literal besides Literal that every match holds a bounded way after
  // its start (CompanionLiteralOf), and its search; the check of the
  // starts the match automaton runs from.
  std::unique_ptr<TRequiredLiteral> Companion;
  std::optional<TLiteralSearch> CompanionSearch;
  // The checks where the automaton's own scans find the starts, and where
  // the prefilter gives them.
  std::array<TLiteralWindow, 2> Windows;
  // The last occurrence: the first at or after From (Found false: none up
  // to the subject's end), and the earliest start that may reach it (Bound,
  // -1 not known yet; BoundPos its cursor).
  bool Cached = false;
  int32_t From = 0;
  bool Found = false;
  PosKVEdit At;
  int32_t Bound = -1;
  PosKVEdit BoundPos;
  // Over UTF-8 bytes: the span (its bytes) in which no overlong form begins
  // from offset FreeFrom up to FreeTo, as this find has seen.
  const uint8_t* FreeIn = nullptr;
  int32_t FreeSpanFirst = -1;
  int64_t FreeFrom = -1;
  int64_t FreeTo = -1;
  // Calls since the prefilter (last) came on in this search and the units
  // they passed over; it stands down for a stretch when they pass over too
  // little.
  int64_t Calls = 0;
  int64_t Passed = 0;
  // Characters read backwards from the occurrences to their bounds, since
  // then: where they outgrow what the starts passed over, the prefilter
  // stands down for the rest of the search.
  int64_t Walked = 0;
  bool On = true;
  // Where it stood down for want of payoff: the offset from which it comes
  // back (-1: it does not), and the stretch of units it stood down for then
  // (0: none yet in this search).
  int32_t ResumeAt = -1;
  int64_t ResumeUnits = 0;
  // Whether this search asked yet if the match automaton's own scans find
  // the starts as well (LeftToAutomaton), and the automaton whose first
  // units were compared with the literal's (AutomatonAlike: they were no
  // more than the literal's).
  bool AutomatonAsked = false;
  const void* ComparedWith = nullptr;
  bool AutomatonAlike = false;
  // The pattern the literal and its searches were made from, and what the
  // matcher's PrefilterKnown was then: a matcher whose pattern is fixed
  // keeps them for its later searches (StartSearch).
  const void* MadeFor = nullptr;
  int8_t MadeKnown = 0;
  // Everything but what was made from the pattern back to where a new
  // prefilter starts. The bytes' search tables stay (BytesFor and
  // BytesEncoding then tell which encoding they were made for: they
  // depend on nothing else).
  void StartSearch() {
    TextFor = nullptr;
    Text = nullptr;
    Cached = false;
    From = 0;
    Found = false;
    At = PosKVEdit{};
    Bound = -1;
    BoundPos = PosKVEdit{};
    FreeIn = nullptr;
    FreeSpanFirst = -1;
    FreeFrom = FreeTo = -1;
    Calls = Passed = Walked = 0;
    On = true;
    ResumeAt = -1;
    ResumeUnits = 0;
    AutomatonAsked = false;
    for (TLiteralWindow& w : Windows) w.For = nullptr;
  }
};

}  // namespace vtq
