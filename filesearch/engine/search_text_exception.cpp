/*
 * Builds the exception for a text that does not compile in two forms: one finds the help topic
 * from the fault kind and leaves the message empty, the other takes both from the caller and sets
 * kind 5.
 */
#include "filesearch/engine/search_text_exception.h"

namespace vtq {

namespace {

// A kind other than 3 or 4 gets the terms topic, so a new kind with its own help page needs a
// branch here.
std::u16string TopicOfKind(uint8_t Kind) {
  if (Kind == 3) return u"actionsection.html";
  if (Kind == 4) return u"actioncontext.html";
  return u"actionterms.html";
}

}  // namespace

ESearchTextException::ESearchTextException(uint8_t Kind_, uint8_t MatcherKind_, bool InReplacement_,
                                           int32_t TermIndex_, int32_t SelStart_, int32_t SelEnd_)
    : Exception(u""),
      Kind(Kind_),
      HelpTopic(TopicOfKind(Kind_)),
      MatcherKind(MatcherKind_),
      InReplacement(InReplacement_),
      TermIndex(TermIndex_),
      SelStart(SelStart_),
      SelEnd(SelEnd_) {}

ESearchTextException::ESearchTextException(std::u16string Message, std::u16string HelpTopic_, uint8_t MatcherKind_,
                                           bool InReplacement_, int32_t TermIndex_, int32_t SelStart_,
                                           int32_t SelEnd_)
    : Exception(std::move(Message)),
      Kind(5),
      HelpTopic(std::move(HelpTopic_)),
      MatcherKind(MatcherKind_),
      InReplacement(InReplacement_),
      TermIndex(TermIndex_),
      SelStart(SelStart_),
      SelEnd(SelEnd_) {}

}  // namespace vtq
