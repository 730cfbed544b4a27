#pragma once
// A compiled pattern as the matcher runs it: the token chains, the chain of
// capture groups (group 0 is the whole match), the groups it shares with
// other patterns, extra group names, the characters a match can start with
// and the switches through which each flavor's matching rules are expressed.
// A pattern belongs to one matcher at a time; a thread that matches runs its
// own Clone.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pattern/block_pool.h"
#include "platform/exception.h"
#include "platform/string_list_types.h"
#include "pattern/pattern_char.h"
#include "pattern/pattern_group.h"
#include "pattern/pattern_token.h"

namespace vtq {

// Raised when a name is added twice to a pattern's extra group names: the
// string list's own duplicate error, with its text.
VTQ_DECLARE_EXCEPTION(EPatternDuplicateName, EStringListError);

class TPattern {
 public:
  // One per compile: from the block pool.
  VTQ_BLOCK_POOL_OPERATORS

  TPatternGroup* Groups = nullptr;          // owned chain; group 0 first
  std::vector<TPatternGroup*> SharedGroups;  // the list is owned, the groups are not
  TPatternToken* Start = nullptr;            // owned chain
  TPatternToken* PostMatch = nullptr;        // owned chain
  std::vector<TPatternToken*> ExtraChains;   // each owned
  TPatternChar* FirstChars = nullptr;        // owned unless Shared
  bool FirstCharsSkip = false;
  bool Anchored = false;
  // The flavor's matching rules.
  bool SkipZeroLength = false;
  bool CheckEmptyMatch = true;
  bool LongestMatch = false;
  // The shortest match at the leftmost start, the first found among equally
  // short ones (Tcl's regexes whose first quantifier is lazy).
  bool ShortestMatch = false;
  bool AllowEmptyAfterMatch = false;
  bool NoEmptyAfterMatchAtEnd = true;
  bool AdvanceAfterEmpty = true;
  bool NoEmptyAtEndAfterEmpty = false;
  bool ResetInnerCaptures = false;
  bool FailEmptyIteration = false;
  // With FailEmptyIteration: only a repetition that may run zero times fails
  // an empty iteration; one with a minimum takes it (Tcl's engine: "(a*)+"
  // over "aaa" ends with an empty iteration, "(a*)*" does not).
  bool FailEmptyIterationOnlyOptional = false;
  // An iteration that consumed nothing, once the minimum is reached, ends
  // the repetition with its captures: no further iteration starts at the
  // same place (Perl: "(c??|x){1,2}" over "x" where the match must not be
  // empty gives group 1 the empty second iteration).
  bool EmptyIterationEndsRepeat = false;
  // With EmptyIterationEndsRepeat: also below the minimum (Java:
  // "(c{0,2}\b(.?)){2,}" over "1b" matches the empty string at 0).
  bool EmptyIterationEndsRepeatBelowMinimum = false;
  // A repetition with a maximum goes on after an iteration that consumed
  // nothing, up to its maximum, as if each iteration were a copy of the
  // group (PCRE: "(a*?){0,2}" over "a" where the match must not be empty
  // gives group 1 "a" from the second iteration).
  bool BoundedRepeatTakesEmptyIterations = false;
  // The engine works on code points: no match starts between the two units
  // of a surrogate pair.
  bool CodePoints = false;
  // The three stack switches of bodies that matched (atomic groups, positive
  // lookarounds, possessive repetitions) are kept with the flavor's rules and
  // read by the optimizer; the matcher keeps a matched body's capture undo on
  // its stack under every value, so no capture made inside is lost.
  bool AtomicCompactsStack = true;
  bool LookaroundCompactsStack = true;
  bool NegativeUndoAtOnce = true;
  bool PossessiveCompactsStack = true;
  bool BackrefUnsetMatchesEmpty = false;
  bool SearchStartIsEdge = false;
  // The subject's start also holds at the start of a later search that a
  // line feed precedes: Tcl's "regexp -all" and "regsub -all" search on from
  // there as in a new string that begins a line.
  bool SearchStartAfterLineFeedIsStart = false;
  // A search over a UTF-16 string first makes sure that a character every
  // match has to contain (the last single character of the pattern's main
  // chain) occurs from the attempt start on; where it does not, the search
  // ends with no match at once, even where trying every start would have run
  // into the step limit. Set for the patterns compiled from regex text.
  bool RequiredCharCheck = false;
  // Extra names that resolve to groups: sorted, case-sensitive, no duplicates.
  std::unique_ptr<std::map<std::u16string, TPatternGroup*>> GroupNames;

  TPattern();
  ~TPattern();
  TPattern(const TPattern&) = delete;
  TPattern& operator=(const TPattern&) = delete;

  void AddGroup(TPatternGroup* group);
  void AddSharedGroup(TPatternGroup* group);

  // Simplifies the token graph, anchors it and computes the first-character
  // set, keeping every match and group number (all optimizer passes).
  void OptimizeAll();
  // Drops the captures of groups that nothing references or calls.
  void OptimizeUnusedCapture();
  int SharedGroupCount() const { return int(SharedGroups.size()); }
  TPatternGroup* GetSharedGroups(int index) const;
  void CreateGroupNames();
  // Adds an extra name (creating the table on demand); a name that is there
  // already raises EPatternDuplicateName.
  void AddGroupName(const std::u16string& name, TPatternGroup* group);
  TPatternGroup* FindGroupByName(const std::u16string& name) const;
  void AnchorWhole();
  bool CanMatchLineBreak() const;
  bool IsLiteral(uint8_t& caseMode, bool adopt) const;
  std::u16string LiteralText() const;
  // Deep copy; tokens that refer to groups of sourceShared (another pattern's
  // chain) are pointed at the groups of targetShared at the same place.
  TPattern* Clone(TPatternGroup* sourceShared, TPatternGroup* targetShared,
                  const TPatternTokenCopyEvent& copyEvent = nullptr) const;
  // Walks a chain (sub-chains included, stopping at a link into an outer
  // chain) and hands the first token that has an Alternative to merge; the
  // walk of that chain ends there.
  static void WalkAlternations(TPatternToken* chain, const std::function<void(TPatternToken*)>& merge);
  bool ChainsCallGroup(const TPatternGroup* group) const;
};

}  // namespace vtq
