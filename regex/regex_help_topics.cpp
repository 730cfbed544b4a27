// The help topic of a parse-tree token: a page of the help file, optionally
// followed by "#" and an anchor.
#include <cstdint>
#include <iterator>

#include "regex/regex_feature_names.h"
#include "regex/regex_tree.h"

namespace vtq {

namespace {

#include "regex/regex_help_topics.inc"

bool RuleHolds(const HelpTopicRule& rule, uint8_t index, const TRegexTreeToken& token) {
  switch (rule.condition) {
    case 1:
      if (token.Categories == 0) return false;
      break;
    case 2:
      if (token.Script == 0) return false;
      break;
    case 3:
      if (token.Block == 0) return false;
      break;
    default:
      break;
  }
  if (rule.rangeCount == 0) return true;
  for (int r = rule.firstRange; r < rule.firstRange + rule.rangeCount; ++r)
    if (index >= kHelpTopicRanges[r][0] && index <= kHelpTopicRanges[r][1]) return true;
  return false;
}

}  // namespace

std::u16string TRegexTreeToken::HelpTopic() const {
  if (TokenType < std::size(kHelpTopicByType) && kHelpTopicByType[TokenType]) return kHelpTopicByType[TokenType];
  // An empty group takes the topic of the group kind its reason names.
  const uint8_t index = (Aspect == faEmptyGroup) ? ReasonAspect.Index : Aspect.Index;
  for (const HelpTopicRule& rule : kHelpTopicRules)
    if (rule.kind == Aspect.Kind && RuleHolds(rule, index, *this)) return rule.topic;
  return std::u16string();  // a kind outside 0 to 9
}

}  // namespace vtq
