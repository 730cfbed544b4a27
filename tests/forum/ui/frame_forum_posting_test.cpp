// The forum panel's writing actions and attachments against the fake forum
// server: permissions by role, drafts, sending, edits, attachments from
// files, streams and the clipboard.
#include <QBuffer>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <fstream>

#include "forum/forum_thread_locks.h"
#include "forum/ui/messages.h"
#include "editor/controls/editor_control_qt.h"
#include "forum_panel_fixture.h"

namespace vtq {
namespace {

using namespace test;

// Drives the forum panel's writing actions as a user would and checks what they leave behind:
// warning texts gathered in boxes_, list rows, request slots and the one-letter status of
// messages, conversations and attachments. A test logs in with a role, usually makes a message
// current by clicking it or starting a draft, and then triggers an action. In these tests 'E'
// marks a draft, 'S' something handed over for sending and 'd' a deletion that went through. Lock
// scopes on the forum data close before the next action is triggered.
class ForumPosting : public ForumPanelTest {
 protected:
  TForumClientMessage* Current() { return CurrentForumMessage(); }
  // The read lock lasts until the status has been copied out, so a test can call this between two
  // actions without holding a lock itself.
  char16_t StatusOf(TForumClientMessage* message) {
    TForumDataRead read;
    return message->Status;
  }
};

TEST_F(ForumPosting, EachRefusalOnlyForAUserWhoLacksThePermission) {
  enum Action { EditOthers, DeleteOthersMessage, DeleteConversation, DeleteOthersAttachment, AttachToOthers };
  struct Case {
    const char* role;
    Action action;
    const char16_t* refusal;  // nullptr: allowed
  };
  // Editing and attaching to another user's message are refused to every role listed for them,
  // while the deletions depend on the role. The allowed rows are therefore all deletions, which is
  // why 'd' is the one status an allowed case has to show.
  const Case cases[] = {
      {"u", EditOthers, kForumEditOthers},
      {"m", EditOthers, kForumEditOthers},
      {"j", EditOthers, kForumEditOthers},
      {"u", DeleteOthersMessage, kForumDeleteOthersMessage},
      {"m", DeleteOthersMessage, nullptr},
      {"j", DeleteOthersMessage, nullptr},
      {"u", DeleteConversation, kForumDeleteOthersConversation},
      {"m", DeleteConversation, nullptr},
      {"u", DeleteOthersAttachment, kForumDeleteOthersAttachment},
      {"j", DeleteOthersAttachment, nullptr},
      {"u", AttachToOthers, kForumAttachOthers},
      {"j", AttachToOthers, kForumAttachOthers},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.role) + " action " + std::to_string(c.action));
    // Each case works on a frame of its own, numbered "0", "1" and so on, so that a 'd' set by an
    // earlier deletion is not taken for this case's result. The boxes are emptied too, because a
    // refusal is checked as exactly one box.
    NewFrame(std::to_string(n++));
    boxes_.clear();
    LogInToConversation(c.role, "p");
    ClickMessage(8);
    ASSERT_NE(Current(), nullptr);
    ASSERT_EQ(Current()->Id, 8);
    // Stays 0 for AttachToOthers, which passes the status checks below without proving anything;
    // that case checks the count of new attachments instead.
    char16_t status = 0;
    switch (c.action) {
      case EditOthers:
        frame_->ActionEditMessage->trigger();
        status = StatusOf(Current());
        break;
      case DeleteOthersMessage:
        frame_->ActionDeleteMessage->trigger();
        // Message 8 is read through its list row, so the check does not depend on which message is
        // current after the deletion.
        status = StatusOf(frame_->MessageOf(frame_->ListMessages->topLevelItem(1)));
        break;
      case DeleteConversation: {
        frame_->ActionDeleteConversation->trigger();
        // The lock covers the lookup as well as the read. The conversation must still be found
        // after an allowed deletion, since deleting marks it 'd' and leaves it in the group.
        TForumDataRead read;
        status = CurrentForumGroup()->FindConversation(25)->Status;
        break;
      }
      case DeleteOthersAttachment:
        ASSERT_EQ(frame_->ListAttachments->topLevelItemCount(), 1);
        frame_->ActionDeleteAttachment->trigger();
        {
          // Like the conversation, a deleted attachment remains in its message with status 'd', so
          // index 0 is still valid here.
          TForumDataRead read;
          status = Current()->GetAttachment(0)->Status;
        }
        break;
      case AttachToOthers:
        frame_->AttachStream(std::make_unique<TMemoryStream>(), u"x.txt", 1, u"");
        EXPECT_EQ(Current()->NewAttachmentCount(), 0);
        break;
    }
    if (c.refusal) {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0], c.refusal);
      EXPECT_NE(status, u'd');
    } else {
      EXPECT_TRUE(boxes_.empty());
      EXPECT_EQ(status, u'd');
    }
    // The check against 'd' says nothing about editing: a refused edit must also not have turned
    // the current message into a draft.
    if (c.action == EditOthers) {
      EXPECT_NE(status, u'E');
    }
  }
}

TEST_F(ForumPosting, NewConversationsOnlyWhereTheUserMayStartOne) {
  struct Case {
    const char* role;
    const char* groupStatus;
    bool allowed;
  };
  int n = 0;
  // The group status "p" is what lets the plain role "u" start a conversation; "j" may do so
  // without it, and "m" may not.
  for (const Case& c : {Case{"u", "", false}, Case{"m", "", false}, Case{"j", "", true}, Case{"u", "p", true}}) {
    SCOPED_TRACE(std::string(c.role) + "/" + c.groupStatus);
    NewFrame(std::to_string(n++));
    boxes_.clear();
    LogInToConversation(c.role, c.groupStatus);
    frame_->ActionNewConversation->trigger();
    if (!c.allowed) {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0], kForumAnnouncementsOnly);
      // Still the one conversation from the login: the refusal comes before a draft is added.
      EXPECT_EQ(frame_->ListConversations->topLevelItemCount(), 1);
      continue;
    }
    EXPECT_TRUE(boxes_.empty());
    // The draft goes first, with its first message current and writable.
    ASSERT_EQ(frame_->ListConversations->topLevelItemCount(), 2);
    // A draft conversation has Id 0, unlike a posted one such as 25.
    EXPECT_EQ(frame_->ConversationOf(frame_->ListConversations->currentItem())->Id, 0);
    ASSERT_NE(Current(), nullptr);
    EXPECT_EQ(StatusOf(Current()), u'E');
    EXPECT_FALSE(frame_->EditMessage->ReadOnly());
    EXPECT_EQ(frame_->ListMessages->topLevelItemCount(), 1);
  }
}

TEST_F(ForumPosting, SendingNeedsASummaryOrAShortText) {
  LogInToConversation("u", "p");
  struct Case {
    std::u16string summary, text;
    bool sent;
  };
  // A summary that is not blank is enough for a text of any tested length, here 500 characters.
  // With no summary the text may have up to 100 characters: 100 is sent and 101 refused. Spaces do
  // not count as a summary, and an empty text does not make up for that.
  const Case cases[] = {
      {u"", std::u16string(100, u'x'), true},
      {u"", std::u16string(101, u'x'), false},
      {u"  ", u"", false},
      {u" Hello ", std::u16string(500, u'x'), true},
  };
  for (const Case& c : cases) {
    boxes_.clear();
    frame_->ActionNewConversation->trigger();
    // The pointer is kept through typing and sending, and the status is read through it
    // afterwards, so the draft object has to survive the send action.
    TForumClientMessage* draft = Current();
    ASSERT_NE(draft, nullptr);
    {
      // The write lock ends with this block, before the editor and the send action work on the
      // same draft.
      TForumDataWrite write;
      draft->Summary = c.summary;
    }
    // The text is typed into the editor.
    frame_->EditMessage->setFocus();
    // The new text has to reach the draft by itself; the test makes no separate call to store it
    // before comparing.
    frame_->EditMessage->SetText(c.text);
    {
      TForumDataRead read;
      EXPECT_EQ(draft->Text, c.text);
    }
    frame_->ActionSendMessage->trigger();
    if (c.sent) {
      EXPECT_TRUE(boxes_.empty());
      EXPECT_EQ(StatusOf(draft), u'S');
      // A sent message occupies a post slot, and its editor is locked so that the text cannot
      // change any more. A refused one stays an editable draft.
      EXPECT_TRUE(SlotHolds(fslPostMessage));
      EXPECT_TRUE(frame_->EditMessage->ReadOnly());
    } else {
      ASSERT_EQ(boxes_.size(), 1u);
      EXPECT_EQ(boxes_[0], kForumNeedSummary);
      EXPECT_EQ(StatusOf(draft), u'E');
      frame_->ActionDeleteMessage->trigger();  // drops the draft conversation
    }
  }
}

TEST_F(ForumPosting, AnEditDraftTakesThePlaceOfItsMessageUntilDeleted) {
  LogInToConversation("u", "p");
  ClickMessage(7);
  frame_->ActionEditMessage->trigger();
  ASSERT_NE(Current(), nullptr);
  TForumClientMessage* draft = Current();
  // The draft carries the Id of the message it edits, so only the status or the pointer tells the
  // two apart.
  EXPECT_EQ(draft->Id, 7);
  EXPECT_EQ(StatusOf(draft), u'E');
  ASSERT_EQ(frame_->ListMessages->topLevelItemCount(), 2);
  // Drafts sort first; the posted message 7 is not listed beside it.
  EXPECT_EQ(frame_->MessageOf(frame_->ListMessages->topLevelItem(0)), draft);
  // Two rows before and after: the draft replaces message 7 in the list instead of adding a row.
  EXPECT_EQ(frame_->MessageOf(frame_->ListMessages->topLevelItem(1))->Id, 8);
  // The draft took the attachment over.
  EXPECT_EQ(frame_->ListAttachments->topLevelItemCount(), 1);
  QTest::keyClicks(frame_->EditMessage, "more");
  {
    TForumDataRead read;
    EXPECT_EQ(draft->Text, u"more");
  }
  frame_->ActionDeleteMessage->trigger();
  ASSERT_EQ(frame_->ListMessages->topLevelItemCount(), 2);
  // The message is looked up by Id because its row after the draft is gone is not part of what is
  // tested.
  TForumClientMessage* posted = nullptr;
  for (int i = 0; i < 2; ++i)
    if (frame_->MessageOf(frame_->ListMessages->topLevelItem(i))->Id == 7)
      posted = frame_->MessageOf(frame_->ListMessages->topLevelItem(i));
  ASSERT_NE(posted, nullptr);
  EXPECT_EQ(posted->Summary, u"Mine");
  // The attachment that the draft had taken over is back with the posted message.
  EXPECT_EQ(posted->AttachmentCount(), 1);
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ForumPosting, AttachmentsWaitForADraftAndGoAtOnceOnAPostedMessage) {
  LogInToConversation("u", "p");
  ClickMessage(7);
  // The characters ':' and '?' are dropped from the file name, so "no:te?s.txt" becomes
  // "notes.txt". Message 7 is already posted, so the attachment goes straight to 'S' and into a
  // slot.
  frame_->AttachStream(std::make_unique<TMemoryStream>(), u"no:te?s.txt", 1, u"");
  TForumClientAttachment* posted = CurrentForumAttachment();
  ASSERT_NE(posted, nullptr);
  EXPECT_EQ(posted->FileName, u"notes.txt");
  EXPECT_EQ(posted->Status, u'S');
  EXPECT_TRUE(SlotHolds(fslPostAttachment));
  EXPECT_EQ(frame_->ListAttachments->topLevelItemCount(), 2);

  frame_->ActionReplyConversation->trigger();
  ASSERT_NE(Current(), nullptr);
  EXPECT_EQ(StatusOf(Current()), u'E');
  // The name has 116 + 4 = 120 characters. It is cut to 100 from the stem, not the end: 96 times
  // 'n' and then ".vql", so the extension survives.
  const std::u16string longName = std::u16string(116, u'n') + u".vql";
  frame_->AttachStream(std::make_unique<TMemoryStream>(), longName, 103, u"");
  TForumClientAttachment* waiting = CurrentForumAttachment();
  ASSERT_NE(waiting, nullptr);
  // The reply is still a draft, so its attachment waits with 'E' instead of being posted on its
  // own.
  EXPECT_EQ(waiting->Status, u'E');
  EXPECT_EQ(waiting->FileName.size(), 100u);
  EXPECT_EQ(waiting->FileName.substr(96), u".vql");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ForumPosting, FilesGiveOneAttachmentEachWithTheKindOfTheirExtension) {
  LogInToConversation("u", "p");
  ClickMessage(7);
  const std::string folder = kForumTestRoot + "/tmp/attach";
  std::filesystem::create_directories(folder);
  // Each stream is a temporary that closes at the end of its statement, so the files are complete
  // on disk before they are attached.
  for (const char* name : {"a.TXT", "b.ini", "c.vqa"}) std::ofstream(folder + "/" + name) << "data " << name;
  frame_->AttachFiles({QString::fromStdString(folder + "/a.TXT"), QString::fromStdString(folder + "/b.ini"),
                       QString::fromStdString(folder + "/c.vqa")});
  TForumDataRead read;
  TForumClientMessage* message = Current();
  ASSERT_EQ(message->NewAttachmentCount(), 3);
  // The extension is matched without regard to case, as "a.TXT" gets kind 1, while the name keeps
  // its capitals. The extension ".ini" gets kind 0.
  const std::pair<std::u16string, int32_t> expected[] = {{u"a.TXT", 1}, {u"b.ini", 0}, {u"c.vqa", 102}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(message->GetNewAttachment(i)->FileName, expected[i].first);
    EXPECT_EQ(message->GetNewAttachment(i)->Kind, expected[i].second);
    EXPECT_EQ(message->GetNewAttachment(i)->Status, u'S');
    EXPECT_TRUE(message->GetNewAttachment(i)->HasData());
  }
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(ForumPosting, AFileThatCannotBeReadLeavesNoAttachment) {
  LogInToConversation("u", "p");
  ClickMessage(7);
  frame_->AttachFiles({QString::fromStdString(kForumTestRoot + "/tmp/missing.txt")});
  EXPECT_EQ(boxes_.size(), 1u);
  TForumDataRead read;
  EXPECT_EQ(Current()->NewAttachmentCount(), 0);
  // The one row is the attachment message 7 had from the start; the unreadable file adds a warning
  // but no row.
  EXPECT_EQ(frame_->ListAttachments->topLevelItemCount(), 1);
}

TEST_F(ForumPosting, ClipboardTextAndBitmaps) {
  LogInToConversation("u", "p");
  ClickMessage(7);
  QApplication::clipboard()->setText(QStringLiteral("a\nb"));
  frame_->ActionAttachClipboard->trigger();
  {
    TForumDataRead read;
    ASSERT_EQ(Current()->NewAttachmentCount(), 1);
    TForumClientAttachment* text = Current()->GetNewAttachment(0);
    EXPECT_EQ(text->FileName, u"Clipboard.txt");
    EXPECT_EQ(text->Kind, 1);
    EXPECT_EQ(text->Details, u"utf16le");
    // The line feed becomes CR LF, so "a\nb" is stored as four UTF-16 units, 8 bytes, low byte
    // first and without a byte order mark. The explicit length is needed because the zero bytes
    // would otherwise end the literal.
    EXPECT_EQ(text->Data->DataString(), std::string("a\0\r\0\n\0b\0", 8));
  }
  QImage image(4, 3, QImage::Format_ARGB32);
  image.fill(Qt::red);
  QApplication::clipboard()->setImage(image);
  frame_->ActionAttachClipboard->trigger();
  {
    TForumDataRead read;
    ASSERT_EQ(Current()->NewAttachmentCount(), 2);
    TForumClientAttachment* picture = Current()->GetNewAttachment(1);
    EXPECT_EQ(picture->FileName, u"Clipboard.png");
    EXPECT_EQ(picture->Kind, 3);
    const std::string bytes = picture->Data->DataString();
    // The PNG signature contains no zero byte, so a plain literal can be compared with the first 8
    // bytes. Decoding the data then shows that the whole picture was stored.
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(bytes)).size(), QSize(4, 3));
  }
  // The main window's data goes first.
  frame_->OnAttachClipboard = [](int32_t& kind, std::u16string& details) {
    // The kind set by the callback decides the extension: 102 gives "Clipboard.vqa", the same
    // pairing as for attached files.
    kind = 102;
    details.clear();
    auto stream = std::make_unique<TMemoryStream>();
    stream->Write("<a/>", 4);
    return stream;
  };
  frame_->ActionAttachClipboard->trigger();
  TForumDataRead read;
  ASSERT_EQ(Current()->NewAttachmentCount(), 3);
  // The clipboard still holds the red image, so a name ending in ".png" here would mean that the
  // callback was not asked first.
  EXPECT_EQ(Current()->GetNewAttachment(2)->FileName, u"Clipboard.vqa");
  EXPECT_EQ(Current()->GetNewAttachment(2)->Kind, 102);
}

}  // namespace
}  // namespace vtq
