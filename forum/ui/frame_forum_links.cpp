// The forum panel's links: opening a forum path once the lists are loaded,
// the meta question, and copying links of conversations and messages.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeWidget>

#include "forum/forum_database.h"
#include "forum/forum_thread_locks.h"
#include "forum/ui/frame_forum_uni.h"
#include "forum/ui/messages.h"

namespace vtq {

namespace {

// The digits and the minus sign are ASCII, so widening char by char gives valid UTF-16.
std::u16string Decimal(int32_t n) {
  const std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

}  // namespace

// Stores the target and starts the login if needed; the lists are not touched here. The jump
// itself is made by NavigateToLink, once CheckPendingForumLink finds the list threads idle. A path
// that doesn't parse leaves an earlier target in place.
void TFrameForumUni::OpenForumLink(const std::u16string& Path) {
  TForumLinkParts parts;
  if (!ParseForumLink(Path, parts)) return;
  ForumLink = parts;
  // The link waits for the lists when it names a group and, within it, a conversation or a meta
  // topic. A path with a group alone is stored but doesn't wait.
  LinkWaiting = ForumLink.GroupId != 0 && (ForumLink.ConversationId != 0 || !ForumLink.Meta.empty());
  if (!LoggedIn()) ActionLoginExecute();
  CheckPendingForumLink();
}

void TFrameForumUni::CheckPendingForumLink() {
  if (!LinkWaiting) return;
  std::lock_guard lock(ForumThreadSlotsLock());
  TForumThread* conversations = ForumThreadSlots()[fslListConversations];
  TForumThread* messages = ForumThreadSlots()[fslListMessages];
  // Both list threads must exist and be idle, otherwise the lists may still be filling and the
  // target could be missed. A message is posted instead of calling NavigateToLink here, where the
  // slots lock is held.
  if (conversations && messages && conversations->State() == ftsIdle && messages->State() == ftsIdle)
    PostPanelMessage(kForumMsgOpenLink, 0);
}

// Returns 1 to discuss this topic, 5 to discuss another one and 2 when the box is cancelled;
// NavigateToLink depends on these numbers.
int TFrameForumUni::AskMetaTopic(const std::u16string& Subject) {
  std::u16string text = kForumMetaQuestion;
  const size_t at = text.find(u"%s");
  if (at != std::u16string::npos) text.replace(at, 2, Subject);
  QMessageBox box(QMessageBox::Question, QString::fromUtf16(kForumMetaCaption), QString::fromStdU16String(text),
                  QMessageBox::NoButton, this);
  QPushButton* discuss = box.addButton(QStringLiteral("讨论这个问题"), QMessageBox::AcceptRole);
  QPushButton* other = box.addButton(QStringLiteral("讨论另一个问题"), QMessageBox::ActionRole);
  box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
  box.setDefaultButton(discuss);
  box.exec();
  if (box.clickedButton() == discuss) return 1;
  if (box.clickedButton() == other) return 5;
  return 2;
}

// Looks the whole target up under one read lock, then selects group, conversation and message from
// the top down with the lock released, because the refresh methods run in between. A meta topic
// without a conversation ends in a question and perhaps a new draft.
void TFrameForumUni::NavigateToLink() {
  TForumClientGroup* group = nullptr;
  TForumClientConversation* conversation = nullptr;
  TForumClientMessage* message = nullptr;
  bool askMeta = false;
  {
    TForumDataRead read;
    if (ForumLink.GroupId == 0) return;
    group = ForumDatabase() ? ForumDatabase()->FindGroup(ForumLink.GroupId) : nullptr;
    // A group with status 'h' is treated like one that doesn't exist: the link is dropped without
    // a message.
    if (!group || group->Status == u'h') {
      ForumLink.GroupId = 0;
      LinkWaiting = false;
      return;
    }
    if (ForumLink.ConversationId == 0) {
      if (!ForumLink.Meta.empty()) {
        conversation = group->FindConversationByTopic(ForumLink.Meta);
        // No conversation has this topic yet, so the user is asked below, after the lock is
        // released.
        askMeta = conversation == nullptr;
      }
    } else {
      conversation = group->FindConversation(ForumLink.ConversationId);
      if (!conversation) {
        ForumLink.GroupId = 0;
        LinkWaiting = false;
        return;
      }
      if (ForumLink.MessageId != 0) message = conversation->FindMessage(ForumLink.MessageId);
    }
    // The target is used up before the lists are refreshed, so a second call finds no group and
    // returns. Meta and MetaSubject stay, as the question and the draft still need them.
    ForumLink.GroupId = 0;
    LinkWaiting = false;
  }
  if (group != CurrentForumGroup()) {
    CurrentForumGroup() = group;
    RefreshGroups();
    // If the refresh settled on another group, the conversation found above doesn't belong to what
    // is shown, so the jump ends here.
    if (CurrentForumGroup() != group) return;
    RefreshConversations(false);
  }
  if (conversation) {
    if (conversation != CurrentForumConversation()) {
      CurrentForumConversation() = conversation;
      RefreshConversations(false);
      if (CurrentForumConversation() != conversation) return;
      ConversationSelected();
    }
    // A message id that wasn't found leaves message null; the conversation is then open without a
    // jump to a message.
    if (message && message != CurrentForumMessage()) {
      CurrentForumMessage() = message;
      RefreshMessages(false);
      ShowCurrentMessage();
      RefreshAttachments();
    }
  }
  if (!askMeta) return;
  const int answer = AskMetaTopic(ForumLink.MetaSubject);
  if (answer != 1 && answer != 5) return;
  // For another question the draft starts without topic and subject. The empty topic matters:
  // MayEditCaption refuses to edit the subject of a conversation that has one.
  if (answer == 5) {
    ForumLink.Meta.clear();
    ForumLink.MetaSubject.clear();
  }
  {
    TForumDataWrite write;
    // The box ran without the lock, so the group is checked again before a draft is added to it.
    if (CurrentForumGroup() != group || group->Status != u'p') return;
    TForumClientConversation* made = group->NewConversation();
    made->Topic = ForumLink.Meta;
    made->Subject = ForumLink.MetaSubject;
  }
  // With a topic the subject is already set, so the focus goes to the message list; without one it
  // goes to the conversation list, where the subject is still to be typed.
  if (!ForumLink.Meta.empty()) {
    RefreshConversations(false);
    ListMessages->setFocus();
    RefreshMessages(true);
  } else {
    ListConversations->setFocus();
    RefreshConversations(true);
    RefreshMessages(false);
  }
  UpdateActions();
}

void TFrameForumUni::CopyConversationReference(bool AsLink) {
  if (!ForumDataLock()) return;
  std::u16string text;
  {
    TForumDataRead read;
    const TForumClientConversation* conversation = CurrentForumConversation();
    const TForumClientGroup* group = CurrentForumGroup();
    if (!conversation || !group) return;
    // The plain form is the subject with the id, for example "Printing (42)" for conversation 42.
    text = AsLink ? ForumConversationLink(LinkScheme, group->Id, conversation->Id)
                  : conversation->Subject + u" (" + Decimal(conversation->Id) + u")";
  }
  QApplication::clipboard()->setText(QString::fromStdU16String(text));
}

void TFrameForumUni::CopyMessageLink() {
  if (!ForumDataLock()) return;
  std::u16string text;
  {
    TForumDataRead read;
    const TForumClientMessage* message = CurrentForumMessage();
    const TForumClientConversation* conversation = CurrentForumConversation();
    const TForumClientGroup* group = CurrentForumGroup();
    if (!message || !conversation || !group) return;
    text = ForumMessageLink(LinkScheme, group->Id, conversation->Id, message->Id);
  }
  QApplication::clipboard()->setText(QString::fromStdU16String(text));
}

// Handles the copy and archive keys of the two lists before the lists see them. Returning true
// swallows a key; the rest goes on to the base class.
bool TFrameForumUni::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() != QEvent::KeyPress || (Watched != ListConversations && Watched != ListMessages))
    return QWidget::eventFilter(Watched, Event);
  const auto* key = static_cast<QKeyEvent*>(Event);
  // Other modifier bits, such as the keypad's, are masked out so that the exact comparisons below
  // still match.
  const Qt::KeyboardModifiers modifiers = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if (Watched == ListConversations) {
    // While a subject is typed the list's keys do nothing.
    if (EditingConversationCaption)
      return (key->key() == Qt::Key_C && (modifiers == Qt::ControlModifier ||
                                          modifiers == (Qt::ControlModifier | Qt::ShiftModifier))) ||
             (key->key() == Qt::Key_A && modifiers == Qt::ControlModifier);
    if (key->key() == Qt::Key_C && modifiers == Qt::ControlModifier) {
      CopyConversationReference(true);
      return true;
    }
    if (key->key() == Qt::Key_C && modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
      CopyConversationReference(false);
      return true;
    }
    // For a role other than 'j' the key isn't taken here and goes on to the list as usual.
    if (key->key() == Qt::Key_A && modifiers == Qt::ControlModifier && ForumUserRole().load() == u'j') {
      ArchiveConversation();
      return true;
    }
  } else if (key->key() == Qt::Key_C && modifiers == Qt::ControlModifier) {
    CopyMessageLink();
    return true;
  }
  return QWidget::eventFilter(Watched, Event);
}

}  // namespace vtq
