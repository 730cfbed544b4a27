#pragma once
// The details of one match as the test result pane shows them after Find
// first/next, Show previous/next and a click on a highlighted match: a header
// (the match's place among the highlighted matches, when it has one), the
// match with its start and length, the replacement, and every capture group
// with its range or the note that it took no part; a group with a capture
// history lists each capture as an iteration inside a fold.
//
// Offsets and lengths count code units of the subject; numbers are
// right-aligned to the width of the subject's length (at least 6).
#include <cstdint>
#include <memory>
#include <string>

#include "buffer/file_store.h"
#include "editor/core/text_folding.h"
#include "panels/test_result_syntax.h"
#include "pattern/pattern_group.h"

namespace vtq {

class IRegexTestResultPane;

struct TMatchDetails {
  std::unique_ptr<TKVEditorFile> Text;
  std::unique_ptr<TSyntaxDataTestResult> Runs;
  TTextFoldingChars Folds;
  int32_t Number = -1;
  int32_t Count = -1;
  int32_t LabelWidth = 0;   // the widest label with the header's characters
  int32_t TextWidth = 0;    // the widest match, group or capture text in characters
  int32_t NumberWidth = 6;  // digits of the subject's length in code units, at least 6
};

// Groups: group 0 first (a TPatternGroupSavedHistory chain keeps every
// capture). HasReplacement: the matcher owns a compiled replacement, whose
// text for this match is Replacement. StatusMessage (not empty) is appended
// for a matcher that stopped on a failure.
TMatchDetails BuildMatchDetails(TKVEditorData& Subject, const TPatternGroupSaved* Groups, bool HasReplacement,
                                const std::u16string& Replacement, int32_t Number, int32_t Count,
                                const std::u16string& StatusMessage);

// A copy of a snapshot chain, capture histories included.
TPatternGroupSavedOwner CopySavedGroups(const TPatternGroupSaved* Groups);

// Replaces what the pane shows by the details.
void ShowMatchDetailsIn(IRegexTestResultPane& Pane, TMatchDetails Details);

}  // namespace vtq
