#pragma once
// ESearchTextException: a search or replacement text of an action part that
// does not compile, with the span at fault and the help topic that explains
// the part. Kinds 0 to 4 are the terms' own faults (empty term, missing or
// unclosed replacement delimiter, a section or context replacement that
// changes the text) and carry no message; kind 5 carries the compiler's
// message and help topic.
#include <cstdint>
#include <string>

#include "platform/exception.h"

namespace vtq {

class ESearchTextException : public Exception {
 public:
  // Kinds 0 to 4.
  ESearchTextException(uint8_t Kind, uint8_t MatcherKind, bool InReplacement, int32_t TermIndex, int32_t SelStart,
                       int32_t SelEnd);
  // Kind 5: a compiler's error.
  ESearchTextException(std::u16string Message, std::u16string HelpTopic, uint8_t MatcherKind, bool InReplacement,
                       int32_t TermIndex, int32_t SelStart, int32_t SelEnd);

  uint8_t Kind = 5;
  std::u16string HelpTopic;
  uint8_t MatcherKind = 0;
  bool InReplacement = false;
  int32_t TermIndex = -1;
  int32_t SelStart = 0, SelEnd = 0;
  int32_t StepIndex = -1;
};

}  // namespace vtq
