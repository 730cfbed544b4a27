/*
 * Turns forum paths into numbers and texts and builds the links in the other direction. The parser
 * splits the path at its slashes, lets the first part choose the form and checks the count of
 * parts before it reads them.
 */
#include "forum/forum_links.h"

#include <vector>

#include "text/case_conversion.h"
#include "text/text_escaping.h"

namespace vtq {

namespace {

// Starts with one empty part, so parts[0] exists even for an empty path. "view/5/" gives "view",
// "5" and "", and ReadNumber then refuses the empty last part.
std::vector<std::u16string> SplitSlashes(const std::u16string& text) {
  std::vector<std::u16string> parts(1);
  for (char16_t c : text) {
    if (c == u'/')
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

// A number of one or more decimal digits that fits the forum's numbers.
bool ReadNumber(const std::u16string& text, int32_t& number) {
  if (text.empty()) return false;
  int64_t value = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') return false;
    value = value * 10 + (c - u'0');
    // Checked after each digit, so the 64-bit value cannot overflow however long the text is:
    // 2147483647 passes, 2147483648 does not.
    if (value > INT32_MAX) return false;
  }
  number = static_cast<int32_t>(value);
  return true;
}

std::u16string Decimal(int32_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

}  // namespace

bool ParseForumLink(const std::u16string& Path, TForumLinkParts& Parts) {
  const std::vector<std::u16string> parts = SplitSlashes(Path);
  const std::u16string kind = UnicodeLowerCase(parts[0]);
  TForumLinkParts parsed;
  if (kind == u"view") {
    if (parts.size() < 2 || parts.size() > 4) return false;
    if (!ReadNumber(parts[1], parsed.GroupId)) return false;
    if (parts.size() > 2 && !ReadNumber(parts[2], parsed.ConversationId)) return false;
    if (parts.size() > 3 && !ReadNumber(parts[3], parsed.MessageId)) return false;
  } else if (kind == u"meta") {
    if (parts.size() != 4 || parts[2].empty() || parts[3].empty()) return false;
    if (!ReadNumber(parts[1], parsed.GroupId)) return false;
    // Decoding comes after the split, so an encoded slash in the key or subject does not count as
    // a separator.
    parsed.Meta = UrlDecode(parts[2]);
    parsed.MetaSubject = UrlDecode(parts[3]);
  } else {
    return false;
  }
  // Parts is assigned once everything has been read, which keeps it untouched on each refusal
  // above.
  Parts = parsed;
  return true;
}

std::u16string ForumConversationLink(const std::u16string& Scheme, int32_t GroupId, int32_t ConversationId) {
  return Scheme + u":forum/view/" + Decimal(GroupId) + u"/" + Decimal(ConversationId);
}

std::u16string ForumMessageLink(const std::u16string& Scheme, int32_t GroupId, int32_t ConversationId,
                                int32_t MessageId) {
  return ForumConversationLink(Scheme, GroupId, ConversationId) + u"/" + Decimal(MessageId);
}

}  // namespace vtq
