// The forum panel against the fake forum server: log on, the group list and
// its default group, the cascade of conversations, messages, text and
// attachments, keyboard and mouse on the lists, the progress rows, log off,
// and a store held by another instance.
#include "editor/controls/editor_control_qt.h"
#include "forum_panel_fixture.h"

#include <QHeaderView>

namespace vtq {
namespace {

using namespace test;

class ForumPanel : public ForumPanelTest {};

// Both cases run on one panel and one store: log on, check the chosen group, log off, then log on
// again.
TEST_F(ForumPanel, AfterLogOnGroup1000IsSelectedWhenListedElseTheFirst) {
  struct Case {
    std::vector<std::string> groups;
    QString selected;
    int32_t id;
  };
  // Each list is a count followed by id, name and status letter per group. In the first case group
  // 1000 is the second of three and is still chosen; in the second it is missing, so group 5 at
  // the top is chosen.
  const Case cases[] = {
      {{"3", "5", "Other", "p", "1000", "Vantorique help", "p", "1200", "Kavrel news", ""}, "Vantorique help", 1000},
      {{"2", "5", "Other", "p", "1200", "Kavrel news", ""}, "Other", 5},
  };
  for (const Case& c : cases) {
    server_->Reset();
    // Cleared for the second case too, or the wait below could take an earlier listing for the new
    // one.
    ForumGroupsListed() = false;
    std::vector<std::string> groups{"2", "LISTGROUPS"};
    groups.insert(groups.end(), c.groups.begin(), c.groups.end());
    server_->Script({{"LOGIN", {Reply({"2", "LOGIN", "12", kTime, "u"})}},
                     {"LISTGROUPS", {Reply(groups)}},
                     {"LISTCONVERSATIONS", {EmptyList("LISTCONVERSATIONS")}},
                     {"LISTMESSAGES", {EmptyList("LISTMESSAGES")}},
                     {"LISTATTACHMENTS", {EmptyList("LISTATTACHMENTS")}}});
    LogIn();
    EXPECT_EQ(frame_->LoginDialogs, 1);
    // The second case starts from the first one's store: its group 1000 is
    // hidden once the list comes.
    const int count = std::stoi(c.groups[0]);
    // The flag tells that the server's list has come, the row count that the panel shows it: 3
    // rows in the first case, then 2, because the stored group 1000 no longer counts.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ForumGroupsListed().load() && frame_->ListGroups->topLevelItemCount() == count; }, 20000));
    EXPECT_EQ(Text(frame_->ListGroups->currentItem()), c.selected);
    ASSERT_NE(CurrentForumGroup(), nullptr);
    EXPECT_EQ(CurrentForumGroup()->Id, c.id);
    frame_->LogOff();
    EXPECT_FALSE(LoggedIn());
    EXPECT_EQ(frame_->ListGroups->topLevelItemCount(), 0);
    EXPECT_EQ(CurrentForumGroup(), nullptr);
    EXPECT_EQ(frame_->ListProgress->topLevelItemCount(), 0);
    frame_->LoginDialogs = 0;
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ForumPanel, GroupsNamingAProductShowItsIcon) {
  // An image list of eight coloured squares; the words point at them in reverse.
  const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::cyan, Qt::magenta, Qt::yellow, Qt::gray, Qt::black};
  frame_->Images.clear();
  for (const QColor& colour : colours) {
    QPixmap square(16, 16);
    square.fill(colour);
    frame_->Images.emplace_back(square);
  }
  // The entries follow the order of the product words in the cases below. Reversed, no entry
  // equals its own position (0 gives 7, 3 gives 4), so taking the position itself as the image
  // would show a wrong colour.
  frame_->GroupIcons = {7, 6, 5, 4, 3, 2, 1, -1};
  server_->Reset();
  ForumGroupsListed() = false;
  server_->Script({{"LOGIN", {Reply({"2", "LOGIN", "12", kTime, "u"})}},
                   {"LISTGROUPS",
                    {Reply({"2", "LISTGROUPS", "9", "5", "Kavrel news", "p", "1000", "Vantorique help", "p", "1001",
                            "Marvisquel", "p", "1002", "Brontavel files", "p", "1003", "Pagrune", "p", "1004",
                            "Snivrel", "p", "1005", "Ostrevaline", "p", "1006", "Off topic", "p", "1007",
                            "vantorique lower case", ""})}},
                   {"LISTCONVERSATIONS", {EmptyList("LISTCONVERSATIONS")}},
                   {"LISTMESSAGES", {EmptyList("LISTMESSAGES")}},
                   {"LISTATTACHMENTS", {EmptyList("LISTATTACHMENTS")}}});
  LogIn();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return ForumGroupsListed().load() && frame_->ListGroups->topLevelItemCount() == 9; }, 20000));
  // The last two names expect no icon: one holds no product word, the other holds one in lower
  // case, so the match has to be case-sensitive.
  const struct {
    const char* group;
    int image;
  } cases[] = {{"Kavrel news", 7},  {"Vantorique help", 6}, {"Marvisquel", 5},  {"Brontavel files", 4},
               {"Pagrune", 3},      {"Snivrel", 2},         {"Ostrevaline", 1}, {"Off topic", -1},
               {"vantorique lower case", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.group);
    const QList<QTreeWidgetItem*> found = frame_->ListGroups->findItems(QString::fromUtf8(c.group), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    const QIcon icon = found[0]->icon(0);
    if (c.image < 0) {
      EXPECT_TRUE(icon.isNull());
    } else {
      ASSERT_FALSE(icon.isNull());
      // Each square has a single colour, so one pixel from the middle tells which image was used.
      EXPECT_EQ(icon.pixmap(16, 16).toImage().pixelColor(8, 8), colours[c.image]);
    }
  }
  frame_->ListGroups->grab().save(QStringLiteral("/tmp/vtq_forum_group_icons.png"));
  frame_->LogOff();
}

TEST_F(ForumPanel, TheCascadeFromGroupsToAttachmentsWithKeyboardAndMouse) {
  // All three lists arrive in the reverse of the order expected on screen: 26 before 25, 8 before
  // 7, notes.txt before Alpha.ini. The order checked below therefore comes from the panel's
  // sorting and not from the server.
  server_->Script(
      {{"LOGIN", {Reply({"2", "LOGIN", "12", kTime, "u"})}},
       {"LISTGROUPS", {Reply({"2", "LISTGROUPS", "1", "1000", "Vantorique help", "p"})}},
       {"LISTCONVERSATIONS",
        {Reply(Lines({"2", "LISTCONVERSATIONS", "0", "-1", kTime},
                     {ConversationRecord(26, "Older topic", "1899-12-30 00:00:00"),
                      ConversationRecord(25, "Newer topic", "2024-12-20 00:00:00")})),
         EmptyList("LISTCONVERSATIONS")}},
       {"LISTMESSAGES",
        {Reply(Lines({"2", "LISTMESSAGES", "0", "-1", kTime},
                     {MessageRecord(8, 25, "Second", "2024-12-20 00:00:00"),
                      MessageRecord(7, 25, "First", "2024-12-19 00:00:00"),
                      MessageRecord(6, 26, "Only", "2024-12-02 00:00:00")})),
         EmptyList("LISTMESSAGES")}},
       {"LISTATTACHMENTS",
        {Reply(Lines({"2", "LISTATTACHMENTS", "0", "-1", kTime},
                     {AttachmentRecord(3, 25, 7, "notes.txt"), AttachmentRecord(4, 25, 7, "Alpha.ini")})),
         EmptyList("LISTATTACHMENTS")}},
       {"DOWNLOADCONVERSATION",
        {Reply({"2", "DOWNLOADCONVERSATION", kTime, "2", "8", "1000", "25", "Ann", "0", "450", "2024-12-20 00:00:00",
                "2024-12-20 00:00:00", "Second", "0", "", "1", "second text", "7", "1000", "25", "Ann", "0", "450",
                "2024-12-19 00:00:00", "2024-12-19 00:00:00", "First", "0", "", "1", "first text"})}}});
  LogIn();
  QTreeWidget* conversations = frame_->ListConversations;
  QTreeWidget* messages = frame_->ListMessages;
  ASSERT_TRUE(QTest::qWaitFor([&] { return conversations->topLevelItemCount() == 2; }, 20000));
  // Sort mode 3: the latest reply first, and the first item is selected.
  EXPECT_EQ(Text(conversations->topLevelItem(0)), "Newer topic");
  EXPECT_EQ(Text(conversations->currentItem()), "Newer topic");
  EXPECT_EQ(Text(conversations->topLevelItem(0), 1), "2");
  // Three messages were sent, but number 6 belongs to conversation 26, so the selected
  // conversation 25 shows two.
  ASSERT_TRUE(QTest::qWaitFor([&] { return messages->topLevelItemCount() == 2; }, 20000));
  // Mode 0: the oldest posting first.
  EXPECT_EQ(Text(messages->topLevelItem(0)), "First");
  EXPECT_EQ(Text(messages->topLevelItem(0), 1), "Ann");
  // The message list reply carries no text; that comes with DOWNLOADCONVERSATION, so the editor
  // needs a wait of its own.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QString::fromStdU16String(frame_->EditMessage->GetText()).contains("text"); }, 20000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame_->ListAttachments->topLevelItemCount() == 2; }, 20000));
  EXPECT_TRUE(frame_->EditMessage->ReadOnly());
  // Attachments by file name without case; the kind's description first.
  EXPECT_EQ(Text(frame_->ListAttachments->topLevelItem(0), 1), "Alpha.ini");
  EXPECT_EQ(Text(frame_->ListAttachments->topLevelItem(1), 1), "notes.txt");
  // The list threads stay with an idle row each.
  ASSERT_TRUE(QTest::qWaitFor([&] { return frame_->ListProgress->topLevelItemCount() >= 3; }, 20000));
  // One idle row is enough, since the other threads may still be busy at this moment.
  bool idleRow = false;
  for (int i = 0; i < frame_->ListProgress->topLevelItemCount(); ++i)
    idleRow |= Text(frame_->ListProgress->topLevelItem(i), 1) == QStringLiteral("空闲");
  EXPECT_TRUE(idleRow);
  QApplication::processEvents();
  Grab("cascade");

  // The mouse on the second message shows its text.
  const QRect second = messages->visualItemRect(messages->topLevelItem(1));
  // The checks follow without a wait: the one download reply brought the texts of both messages,
  // and the selection is handled during the click.
  QTest::mouseClick(messages->viewport(), Qt::LeftButton, {}, second.center());
  ASSERT_NE(CurrentForumMessage(), nullptr);
  EXPECT_EQ(CurrentForumMessage()->Id, 8);
  EXPECT_TRUE(QString::fromStdU16String(frame_->EditMessage->GetText()).startsWith("second text"));
  // Both attachments belong to message 7, so choosing message 8 empties the list and leaves no
  // current attachment.
  EXPECT_EQ(frame_->ListAttachments->topLevelItemCount(), 0);
  EXPECT_EQ(CurrentForumAttachment(), nullptr);

  // The keyboard moves to the other conversation: its one message follows.
  conversations->setFocus();
  // Row 0 is conversation 25, so Down goes to 26, whose only message is number 6.
  QTest::keyClick(conversations, Qt::Key_Down);
  ASSERT_NE(CurrentForumConversation(), nullptr);
  EXPECT_EQ(CurrentForumConversation()->Id, 26);
  ASSERT_EQ(messages->topLevelItemCount(), 1);
  EXPECT_EQ(Text(messages->currentItem()), "Only");

  // A click on a column header turns the order once logged in.
  const int before = frame_->SortConversations;
  // Section positions are in the coordinates of the header's viewport, so the click goes there,
  // ten pixels into column 0.
  QTest::mouseClick(conversations->header()->viewport(), Qt::LeftButton, {},
                    QPoint(conversations->header()->sectionViewportPosition(0) + 10, 5));
  EXPECT_EQ(frame_->SortConversations, 4);
  EXPECT_NE(before, 4);
  EXPECT_EQ(Text(conversations->topLevelItem(0)), "Newer topic");
  // Sorting again must keep the selected conversation, although it is not the one in the first
  // row.
  EXPECT_EQ(CurrentForumConversation()->Id, 26);

  frame_->LogOff();
  EXPECT_EQ(conversations->topLevelItemCount(), 0);
  EXPECT_EQ(messages->topLevelItemCount(), 0);
  EXPECT_TRUE(QString::fromStdU16String(frame_->EditMessage->GetText()).isEmpty());
  EXPECT_EQ(CurrentForumConversation(), nullptr);
  // The store was saved and let go: another holder may open it now.
  TForumDataBase other(store_folder_);
  // The panel still exists here, so a successful Open shows that LogOff itself released the store,
  // not the panel's destructor.
  EXPECT_TRUE(other.Open());
  EXPECT_TRUE(boxes_.empty()) << (boxes_.empty() ? "" : Utf16ToUtf8(boxes_[0]));
}

TEST_F(ForumPanel, AStoreHeldByAnotherInstanceKeepsThePanelLoggedOut) {
  TForumDataBase other(store_folder_);
  // This is the folder the panel is set to use; holding it open until the end of the test makes
  // the panel's own attempt fail.
  ASSERT_TRUE(other.Open());
  // Called directly and not through LogIn, which would wait up to 20 seconds for a login that
  // never comes.
  frame_->ActionLoginExecute();
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0],
            u"论坛不能被打开。请注意，虽然您可以运行多个实例的 Vantorique，只能有一个实例可以连接到论坛在同一时间。");
  // No dialog was counted, so the store is tried before the user is asked to log in.
  EXPECT_EQ(frame_->LoginDialogs, 0);
  EXPECT_FALSE(LoggedIn());
  // The log-on slot is empty, so no log-on is under way, and the action stays enabled for another
  // try.
  EXPECT_TRUE(test::SlotEmpty(fslLogin));
  EXPECT_TRUE(frame_->ActionLogin->isEnabled());
}

}  // namespace
}  // namespace vtq
