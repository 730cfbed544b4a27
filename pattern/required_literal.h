#pragma once
// The required literal of a compiled pattern: a run of characters that every
// match contains, read from the pattern's start program (the token graph
// flattened, start_program.h), not from the regex text. With it a search
// looks for the literal first (a rare unit of it, compared many units at a
// time, see literal_scan.h) and runs the backtracker only from the starts
// that can reach an occurrence of it:
//  - a match contains the literal at least MinBefore characters after its
//    start and at most MaxBefore characters after it (-1: any distance);
//  - every character between a match's start and the literal is one that a
//    token before the literal accepts (BeforeTokens; BeforeAny: any
//    character), so the start lies inside the run of such characters that
//    ends at the literal (the line for `[^\n]*error`, the word for
//    `\w+ing`).
// Every start the backtracker could match from meets these bounds, since the
// program holds every match the backtracker makes (and perhaps more).
//
// Callers outside the matcher (a file search, say) may read RequiredLiteral
// to pass over files or lines that cannot hold a match: no match exists in
// a subject where Find of the literal's TLiteralSearch finds nothing. (A
// literal that a lookaround requires may lie outside the match itself, up
// to the subject's edges.)
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pattern/pattern.h"

namespace vtq {

class TStartProgram;

struct TRequiredLiteral {
  // The units in order; Modes[i] is unit i's case mode (0 exact, otherwise
  // the TCaseMode whose fold of a subject unit has to equal Units[i]).
  std::u16string Units;
  std::vector<uint8_t> Modes;
  // Characters (as the matcher reads them) between a match's start and the
  // literal's first unit.
  int32_t MinBefore = 0;
  int32_t MaxBefore = -1;  // -1: unbounded
  // The tokens that may take a character before the literal; every one is a
  // single-unit token (single_unit_test.h) unless BeforeAny. They are the
  // pattern's own: the literal is valid while its pattern lives unchanged.
  std::vector<const TPatternToken*> BeforeTokens;
  bool BeforeAny = true;
  // The instruction of the start program the literal begins at (-1: a
  // literal of a lookaround's, read from another program).
  int32_t Pc = -1;
  // The tokens that may take a unit between a match's start and the
  // literal, literal texts among them (GapAny: some other token may, or
  // they were not worked out): a unit none of them takes lies between no
  // start and an occurrence that its match holds.
  std::vector<const TPatternToken*> GapTokens;
  bool GapAny = true;
  // A literal that a lookbehind at the match's start requires (Behind): it
  // ends at least AfterMin and at most AfterMax units before the start.
  // MinBefore, MaxBefore and the tokens before then say nothing.
  bool Behind = false;
  int32_t AfterMin = 0;
  int32_t AfterMax = 0;
  // A literal that a lookbehind after the match's start requires may begin
  // up to this many units before the start (MinBefore is then 0): the
  // search for it begins that far back.
  int32_t StartsBefore = 0;
  // In place of the units (left empty), a single-unit token that every
  // match takes a character with (a digit after letters): a class is looked
  // for by its units, not compared unit by unit (RequiredClassOf).
  const TPatternToken* Class = nullptr;

  // Whether c is a character that may lie between a match's start and the
  // literal.
  bool MayPrecede(char16_t c) const;
  // Whether c may lie between a match's start and the literal, as GapTokens
  // tell (true where they do not).
  bool MayLieBetween(char16_t c) const;
};

// The best required literal of a pattern's start program (the longest and
// rarest of the runs every match passes through), or nullptr when every
// match need not contain one (or the program is too large to look at).
std::unique_ptr<TRequiredLiteral> RequiredLiteralOf(const TStartProgram& program);
// The best of that and of the literals that the lookarounds at the
// pattern's top level require: a positive lookahead's content (seen from the
// match's start, through the tokens before it), a positive lookbehind's at
// the match's start (Behind) and one after it (read leftwards from where the
// tokens before it leave the match, StartsBefore where it may reach back
// before the start).
std::unique_ptr<TRequiredLiteral> RequiredLiteralOf(const TStartProgram& program, const TPattern& pattern);
// The same from the pattern: nullptr also for patterns without a start
// program (backreferences, calls, token events) and anchored ones.
std::unique_ptr<TRequiredLiteral> RequiredLiteral(const TPattern& pattern);

// Beside the literal first (of the same program): the best other required
// literal that lies a bounded way from the start and apart from first
// (wholly before or wholly after the characters first may lie in), or
// nullptr. A start from which no occurrence of it lies in its bounds has
// no match, whatever first says.
std::unique_ptr<TRequiredLiteral> CompanionLiteralOf(const TStartProgram& program, const TRequiredLiteral& first);

// The literals every match begins with, where no one literal is required
// (an alternation of words): each of two to kMaxPrefixUnits units, the
// first units of the paths from the program's entry; a match begins with
// one of them, so the starts where none lies are passed over.
struct TRequiredPrefixes {
  static constexpr size_t kMaxPrefixUnits = 3;
  static constexpr size_t kMaxPrefixes = 64;
  std::vector<std::u16string> Units;
  std::vector<std::vector<uint8_t>> Modes;
};
std::unique_ptr<TRequiredPrefixes> RequiredPrefixesOf(const TStartProgram& program);

// Where no literal is required: the rarest single-unit token that every
// match takes a character with (the "\d" of "[a-z]+?\d"), with its places
// before as for a literal (Class set, Units empty), or nullptr where no such
// token accepts few enough of the common units (ClassCommonness) to pay.
std::unique_ptr<TRequiredLiteral> RequiredClassOf(const TStartProgram& program);
// How common the characters a single-unit token accepts are together, in
// UnitCommonness's scale (each doubling of the units' share adds 16); and
// whether it may accept a unit from 256 up.
int ClassCommonness(const TPatternToken* t);
bool ClassTakesHigh(const TPatternToken* t);

// How common a unit is in ordinary text, 0 (never) to 255 (the space): the
// literal search looks for its rarest units.
int UnitCommonness(char16_t c);

}  // namespace vtq
