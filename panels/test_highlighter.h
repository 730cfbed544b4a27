#pragma once
// The Test panel's live highlighter: a threaded colourer that runs the
// current regex over the test subject on the subject's colouring thread,
// records every match (TSyntaxDataVantoTest) and colours matches in two
// alternating colours, with one chosen capture group inside each match in
// two alternating group colours. The recorded matches serve the panel's
// next/previous-match commands and the details of a clicked match.
//
// Locking: the match list is guarded by the syntax data's critical section.
// The colouring thread takes it only inside AppendMatch, DropMatchesFrom,
// ClearMatches and MatchSpan, never across ContinuePass or Synchronize; the
// main thread's finders and ClickAt hold it while they search and while
// ShowMatchDetails copies the match.
//
// The list knows up to where it is complete (SearchedTo): an edit, an
// invalidation or an aborted search lowers it, and the next pass searches
// again from the scope unit holding it, keeping the matches before.
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "data/test_scopes.h"
#include "pattern/pattern_split.h"
#include "platform/persistent.h"
#include "syntax/syntax_threaded.h"

namespace vtq {

class TSyntaxDataVantoTestMatch : public TObject {
 public:
  std::u16string ClassName() const override { return u"TSyntaxDataVantoTestMatch"; }
  // Group 0 (the whole match) first, then every capture group in pattern
  // order; a history chain when the highlighter keeps capture history.
  TPatternGroupSavedOwner Groups;
  std::u16string ReplacementText;
  // The matcher's state when the match was found, so that the debugger can
  // replay exactly this match.
  int32_t FoundOffset = -1;
  int32_t SearchStartOffset = 0;
  int32_t PrevMatchEnd = 0;
  bool RejectEmptyAtPrev = false;

  int32_t Start() const { return Groups ? Groups->Start : -1; }
  int32_t Stop() const { return Groups ? Groups->Stop : -1; }
  bool Empty() const { return Start() >= Stop(); }
};

class TSyntaxDataVantoTest : public TSyntaxDataThreaded {
 public:
  static constexpr int32_t kSearchComplete = std::numeric_limits<int32_t>::max();

  ~TSyntaxDataVantoTest() override;

  // -1: back to one plain run and no matches; -2: one plain run, the matches
  // stay (the next pass colours from them without searching).
  void Reset(int32_t Value) override;
  // Also marks the match list incomplete from Position.
  void InvalidateFrom(int32_t Position) override;

  int32_t MatchCount() const;
  // The record at Index; the caller holds the data's lock while using it. A
  // record stays where it is until it is dropped.
  const TSyntaxDataVantoTestMatch* Match(int32_t Index) const;
  // Appends a record unless the list was cleared by Reset since Generation.
  bool AppendMatch(TSyntaxDataVantoTestMatch&& Record, uint32_t Generation);
  void ClearMatches();
  // Frees records from the end while their start is at or after Offset.
  void DropMatchesFrom(int32_t Offset);
  // start <= Offset < stop; -1 and nullptr when no match holds Offset.
  int32_t FindMatchAt(int32_t Offset, const TSyntaxDataVantoTestMatch*& Record) const;
  // The first match starting at or after Offset (past an empty match at Offset).
  int32_t FindNextMatch(int32_t Offset, const TSyntaxDataVantoTestMatch*& Record) const;
  // The last match stopping before Offset.
  int32_t FindPrevMatch(int32_t Offset, const TSyntaxDataVantoTestMatch*& Record) const;

  // Match Index's span, and the span of the first of its groups after group 0
  // that Number (> 0) or Name (not empty) selects (-1, -1 when none); false
  // past the end of the list.
  bool MatchSpan(int32_t Index, int32_t Number, const std::u16string& Name, int32_t& Start, int32_t& Stop,
                 int32_t& GroupStart, int32_t& GroupStop) const;

  // The list is complete before this offset (kSearchComplete: everywhere).
  int32_t SearchedTo() const;
  void SetSearchedTo(int32_t Value);
  // Bumped whenever Reset or ClearMatches empties the list from outside a pass.
  uint32_t Generation() const;

 private:
  void ClearMatchesLocked();
  // Records in place, a block of them per allocation; appending and dropping
  // at the end leave the others where they are.
  std::deque<TSyntaxDataVantoTestMatch> matches_;
  int32_t searched_to_ = 0;
  uint32_t generation_ = 0;
};

// Records the matcher's current match in Data.
void AddTestMatch(TSyntaxDataVantoTest& Data, TPatternMatcherReplacerSplitter& Matcher, bool KeepHistory,
                  uint32_t Generation);

class TSyntaxParserVantoTest : public TSyntaxParserThreaded {
 public:
  TSyntaxParserVantoTest();
  ~TSyntaxParserVantoTest() override;
  std::u16string ClassName() const override { return u"TSyntaxParserVantoTest"; }

  std::unique_ptr<TSyntaxColor> PlainColor;     // 0: outside matches
  std::unique_ptr<TSyntaxColor> MatchColor;     // 1: first, third ... match
  std::unique_ptr<TSyntaxColor> AltMatchColor;  // 2: second, fourth ... match
  std::unique_ptr<TSyntaxColor> GroupColor;     // 3: the group inside a colour-1 match
  std::unique_ptr<TSyntaxColor> AltGroupColor;  // 4: the group inside a colour-2 match
  // The matcher of the passes; owns its pattern and replacement.
  std::unique_ptr<TPatternMatcherReplacerSplitter> Matcher;
  TTestScope Scope = tsFile;
  bool KeepHistory = false;
  bool ClickEnabled = false;
  int32_t HighlightGroupNumber = 0;
  std::u16string HighlightGroupName;

  // Copies of the pattern and of the replacement (group references moved to
  // the copy); nullptr clears both. Callers stop the colouring thread first.
  void SetPattern(const TPattern* Pattern, const TPatternReplacement* Replacement, bool AKeepHistory);
  // Takes the pattern and the replacement over.
  void SetPatternOwned(std::unique_ptr<TPattern> Pattern, std::unique_ptr<TPatternReplacement> Replacement,
                       bool AKeepHistory);
  bool HasPattern() const { return Matcher && Matcher->Pattern; }
  // The highlight menu's choice of a group: the group highlighted already
  // switches group highlighting off; a named group is chosen by name, a
  // numbered one by number. The caller restarts colouring with -2.
  void ToggleHighlightGroup(int32_t Number, const std::u16string& Name);

  int32_t GetColorCount() override { return 5; }
  TSyntaxColor* GetSyntaxColors(int32_t Index) override;
  std::u16string GetSyntaxColorNames(int32_t) override { return {}; }
  void ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool Brackets,
                  bool Flag) override;
  // With ClickEnabled: the details of the match holding Position.
  bool ClickAt(TKVLinearEditor* Editor, int32_t Position) override;
  bool HintAt(TKVLinearEditor*, int32_t) override { return false; }
  void StopThread() override;
  std::unique_ptr<TSyntaxData> CreateSyntaxData() override;
  // Colours come only through ApplyColors.
  void SetDefaultColors() override {}
  // Entries 0, 2, 4, 3 and 5 of a TSyntaxColorsVantorique; EInvalidCast otherwise.
  void ApplyColors(const TSyntaxColors& Scheme) override;
  void AbortPass() override;

 private:
  // Searches unit by unit from UnitStart; false when the search was cut short.
  bool SearchMatches(TSyntaxDataVantoTest& D, PosKVEdit UnitStart, uint32_t Generation);
  // Shows a matcher failure in the result pane when the pane is empty.
  void ReportMatcherError(const std::u16string& Message);
};

}  // namespace vtq
