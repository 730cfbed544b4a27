// Forum paths: view and meta paths, what they hold, and what is refused.
#include <gtest/gtest.h>

#include "forum/forum_links.h"

namespace vtq {
namespace {

// Runs paths through ParseForumLink and compares its answer and the parts it fills, then checks
// the links built for conversations and messages. Those links end in the same view form that the
// first test parses.
TEST(ForumLinks, PathsAndTheirParts) {
  struct Case {
    std::u16string path;
    bool ok;
    int32_t group = 0, conversation = 0, message = 0;
    std::u16string meta = u"", subject = u"";
  };
  // The first word matches in either case. A view path takes one to three numbers; a meta path
  // takes exactly a number, a key and a subject. In the meta texts + becomes a space and escapes
  // are read as UTF-8, so %E4%BD%A0 is one character. 99999999999 does not fit an int32_t and is
  // refused.
  const Case cases[] = {
      {u"view/1000", true, 1000, 0, 0, u"", u""},
      {u"view/1000/25", true, 1000, 25, 0, u"", u""},
      {u"view/1000/25/7", true, 1000, 25, 7, u"", u""},
      {u"VIEW/1000/25", true, 1000, 25, 0, u"", u""},
      {u"meta/1000/k/a+b", true, 1000, 0, 0, u"k", u"a b"},
      {u"Meta/5/key%20x/%E4%BD%A0", true, 5, 0, 0, u"key x", u"你"},
      {u"view/", false, 0, 0, 0, u"", u""},
      {u"view/x", false, 0, 0, 0, u"", u""},
      {u"view/1000/", false, 0, 0, 0, u"", u""},
      {u"view/1000/25/7/1", false, 0, 0, 0, u"", u""},
      {u"view/99999999999", false, 0, 0, 0, u"", u""},
      {u"meta/1000/k", false, 0, 0, 0, u"", u""},
      {u"meta/1000//s", false, 0, 0, 0, u"", u""},
      {u"meta/1000/k/s/t", false, 0, 0, 0, u"", u""},
      {u"edit/1000", false, 0, 0, 0, u"", u""},
      {u"", false, 0, 0, 0, u"", u""},
  };
  for (const Case& c : cases) {
    TForumLinkParts parts;
    // No row expects -1, so finding it again after a refused path shows that the parser did not
    // write the group.
    parts.GroupId = -1;
    EXPECT_EQ(ParseForumLink(c.path, parts), c.ok) << std::string(c.path.begin(), c.path.end());
    if (!c.ok) {
      EXPECT_EQ(parts.GroupId, -1);  // untouched
      continue;
    }
    EXPECT_EQ(parts.GroupId, c.group);
    EXPECT_EQ(parts.ConversationId, c.conversation);
    EXPECT_EQ(parts.MessageId, c.message);
    EXPECT_EQ(parts.Meta, c.meta);
    EXPECT_EQ(parts.MetaSubject, c.subject);
  }
}

TEST(ForumLinks, LinksOfConversationsAndMessages) {
  EXPECT_EQ(ForumConversationLink(u"vantorique", 1000, 25), u"vantorique:forum/view/1000/25");
  EXPECT_EQ(ForumMessageLink(u"vantorique", 1000, 25, 7), u"vantorique:forum/view/1000/25/7");
}

}  // namespace
}  // namespace vtq
