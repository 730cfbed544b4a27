#pragma once
// Caseless text under full case folding, as engines that fold a character to
// several (Perl) match it: the sharp s matches "ss" and "SS", "ss" matches the
// sharp s, "ffi" the ffi ligature, and the ligature "ff" followed by "i". A
// text matches every run of subject characters whose full folding equals the
// text's; the run starts and ends between characters. The tokens built here
// are the pattern's ordinary ones: characters folded by a closure case mode,
// classes of the characters that fold to several, and groups of alternatives.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vtq {

class TPatternToken;

// Tokens linked by Next that match text caselessly under full folding, with
// mode folding each single character; nullptr when text holds no character
// that folds to several and no run that one character folds to (ordinary
// caseless tokens match it as well), or when the alternatives would take more
// than a few hundred tokens (a long run of such letters; ordinary tokens are
// left to match it by simple folding then).
//
// With wholeCharacters (Ruby's engine), a run of the folding matches one
// character that folds to it only where the run is a whole character of the
// text that folds to several, lies inside one, or is whole characters of the
// text that each fold to one: "ss" and the sharp s match each other, the ff
// ligature followed by i does not match the ffi ligature.
TPatternToken* CreateFullFoldText(std::u16string_view text, uint8_t mode, bool wholeCharacters = false);

// The full foldings of several characters of the units of text (in the order
// of the text, each once): what a caseless class holding those units matches
// beside its single characters.
std::vector<std::u16string> SeveralCharacterFolds(std::u16string_view text);

}  // namespace vtq
