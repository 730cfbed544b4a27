// The forum panel's writing actions and attachments: drafts of conversations,
// replies and edits, sending, deleting and archiving, attaching files,
// clipboard data and streams, and saving and opening attachments. Every
// action decides under ForumDataLock and shows its box after releasing it.
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileDialog>
#include <QImage>
#include <QMimeData>
#include <QTreeWidget>

#include "forum/forum_thread_locks.h"
#include "editor/controls/editor_control_qt.h"
#include "forum/ui/frame_forum_uni.h"
#include "forum/ui/messages.h"
#include "platform/streams.h"
#include "platform/utf.h"

namespace vtq {

namespace {

QString Q(const std::u16string& text) { return QString::fromStdU16String(text); }

// Queues a job on the thread of its slot, making the thread when the slot
// is empty. Called with ForumDataLock held.
template <class T, int Slot, class... Args>
void QueueOn(Args... args) {
  // The slots lock is taken inside the data lock. Code that took the two in the opposite order
  // could deadlock with this. Holding it through Enqueue keeps the slot from changing between the
  // lookup and the queueing.
  std::lock_guard lock(ForumThreadSlotsLock());
  T* thread = dynamic_cast<T*>(ForumThreadSlots()[Slot]);
  if (!thread) thread = CreateForumThreadInSlot<T>();
  thread->Enqueue(args...);
}

// Roles 'j' and 'm' may delete what others wrote; the delete actions below ask this before they
// queue a job.
bool MayDeleteOthers() {
  const char16_t role = ForumUserRole().load();
  return role == u'j' || role == u'm';
}

// A lasting status outranks the mark of a pending job and is left as it is.
void MarkUnlessLasting(char16_t& status, char16_t mark) {
  if (!IsLastingStatus(status)) status = mark;
}

std::unique_ptr<TMemoryStream> StreamOf(const QByteArray& bytes) {
  auto stream = std::make_unique<TMemoryStream>();
  stream->Write(bytes.constData(), bytes.size());
  // Writing leaves the position at the end, so the stream is rewound for its reader.
  stream->Seek(0, soBeginning);
  return stream;
}

}  // namespace

bool TFrameForumUni::LoggedIn() const {
  // The login has a lock of its own, separate from the data lock.
  std::lock_guard lock(ForumLoginLock());
  return CurrentForumLogin() != nullptr;
}

// Moves the selection one row down after an action, so that repeating the action works through the
// list. On the last row, or without a selection, nothing changes.
void TFrameForumUni::SelectNext(QTreeWidget* List) {
  QTreeWidgetItem* current = List->currentItem();
  if (!current) return;
  if (QTreeWidgetItem* next = List->itemBelow(current)) List->setCurrentItem(next);
}

// --- drafts ---

void TFrameForumUni::ActionNewConversationExecute() {
  bool refused = false;
  {
    TForumDataWrite write;
    TForumClientGroup* group = CurrentForumGroup();
    if (!group) return;
    // Everybody may start conversations in a group with status 'p'; in other groups it takes role
    // 'j'.
    if (group->Status == u'p' || ForumUserRole().load() == u'j')
      group->NewConversation();
    else
      refused = true;
  }
  // The box is modal, so it waits until the write lock is released; otherwise the threads that
  // need the data would stand still until the user answers.
  if (refused) {
    ShowBox(TForumBox::Error, kForumAnnouncementsOnly);
    return;
  }
  ListConversations->setFocus();
  RefreshConversations(true);
  RefreshMessages(false);
  // The draft's own (empty) attachments replace those of the message before.
  RefreshAttachments();
  UpdateActions();
}

void TFrameForumUni::ActionReplyConversationExecute() {
  TForumClientMessage* draft = nullptr;
  {
    TForumDataWrite write;
    TForumClientConversation* conversation = CurrentForumConversation();
    if (!conversation) return;
    // An existing draft is taken up again instead of adding a second one, so pressing reply twice
    // leads back to the same text.
    if (conversation->NewMessageCount() > 0) {
      draft = conversation->GetNewMessage(0);
      draft->Status = u'E';
      // 'R' marks a draft in a conversation that already has posted messages, 'E' one in a
      // conversation that has none. MayEditCaption accepts 'E' alone for the subject, so a reply
      // can't rename the conversation.
      conversation->Status = conversation->PostedMessageCount() > 0 ? u'R' : u'E';
      CurrentForumMessage() = draft;
    } else {
      draft = conversation->NewMessage();
    }
  }
  ListMessages->setFocus();
  RefreshConversations(false);
  // Set again because RefreshConversations ran in between; the message list has to be built with
  // the draft as the current message.
  CurrentForumMessage() = draft;
  RefreshMessages(true);
  ShowCurrentMessage();
  RefreshAttachments();
  UpdateActions();
}

void TFrameForumUni::ActionEditMessageExecute() {
  bool others = false;
  {
    TForumDataWrite write;
    TForumClientMessage* message = CurrentForumMessage();
    TForumClientConversation* conversation = CurrentForumConversation();
    if (!message || !conversation) return;
    // Only the user's own messages can be edited. One that is already a draft is used as it is;
    // for a posted one BeginEdit supplies the message that becomes current.
    if (!message->Mine) {
      others = true;
    } else if (!conversation->IsNewMessage(message)) {
      CurrentForumMessage() = conversation->BeginEdit(message);
    }
  }
  if (others) {
    ShowBox(TForumBox::Error, kForumEditOthers);
    return;
  }
  RefreshMessages(true);
  ShowCurrentMessage();
  RefreshAttachments();
  UpdateActions();
}

void TFrameForumUni::ActionSendMessageExecute() {
  // A caption being typed is stored first.
  if (EditingConversationCaption || EditingMessageCaption) {
    // Finishing the edits writes the typed caption into the data, so the check of the summary
    // below sees it.
    FinishCaptionEdits();
    EditMessage->setFocus();
  }
  bool refused = false;
  {
    TForumDataRead read;
    TForumClientMessage* message = CurrentForumMessage();
    TForumClientConversation* conversation = CurrentForumConversation();
    TForumClientGroup* group = CurrentForumGroup();
    // Only drafts can be sent; on a posted message the action does nothing.
    if (!message || !conversation || !group || !conversation->IsNewMessage(message)) return;
    // The trimming works on a copy and serves the check alone: a summary of blanks counts as
    // empty, while the message keeps its text as typed.
    std::u16string summary = message->Summary;
    while (!summary.empty() && summary.back() <= u' ') summary.pop_back();
    while (!summary.empty() && summary.front() <= u' ') summary.erase(summary.begin());
    // A message without a summary may go if its text is short. With 60 UTF-16 units of text it is
    // sent; with 101 units, or with no text at all, it is refused.
    const bool may = !summary.empty() || (!message->Text.empty() && message->Text.size() <= 100);
    if (may) {
      QueueOn<TForumThreadPostMessage, fslPostMessage>(group, conversation, message);
    } else {
      refused = true;
    }
  }
  if (refused) {
    ShowBox(TForumBox::Error, kForumNeedSummary);
    ListMessages->setFocus();
    // After the refusal the summary's editor opens at once. The null kept text makes it start with
    // the summary the item shows.
    if (QTreeWidgetItem* item = ListMessages->currentItem()) OpenCaptionEditor(ListMessages, item, QString());
    return;
  }
  {
    // The marks are written under the write lock: the threads read them.
    TForumDataWrite write;
    if (TForumClientConversation* conversation = CurrentForumConversation()) conversation->Status = u'S';
    if (TForumClientMessage* message = CurrentForumMessage()) message->Status = u'S';
  }
  // The icons are set on the current items directly, which shows the sending state without
  // rebuilding the lists.
  if (QTreeWidgetItem* item = ListConversations->currentItem()) item->setIcon(0, ActionSendMessage->icon());
  if (QTreeWidgetItem* item = ListMessages->currentItem()) item->setIcon(0, ActionSendMessage->icon());
  ShowCurrentMessage();
}

// Removes a draft conversation from the current group. The edit flags are cleared first, as an
// open caption editor goes with the draft. It takes the write lock itself, so callers carry the
// draft out of their own locked block before they call it.
void TFrameForumUni::DropDraftConversation(TForumClientConversation* Conversation) {
  EditingConversationCaption = false;
  EditingMessageCaption = false;
  TForumDataWrite write;
  if (TForumClientGroup* group = CurrentForumGroup()) group->RemoveNewConversation(Conversation);
}

void TFrameForumUni::ActionDeleteConversationExecute() {
  TForumClientConversation* draft = nullptr;
  bool others = false;
  {
    TForumDataWrite write;
    TForumClientConversation* conversation = CurrentForumConversation();
    TForumClientGroup* group = CurrentForumGroup();
    if (!conversation || !group) return;
    // A draft is dropped locally, without a job. A posted conversation with messages of others
    // needs one of the deleting roles; otherwise the deletion is queued and the conversation
    // marked 'd' until the job has run.
    if (group->IsNewConversation(conversation)) {
      draft = conversation;
    } else if (!MayDeleteOthers() && conversation->HasOthersMessages()) {
      others = true;
    } else {
      QueueOn<TForumThreadDeleteConversation, fslDeleteConversation>(group, conversation);
      MarkUnlessLasting(conversation->Status, u'd');
      if (QTreeWidgetItem* item = ListConversations->currentItem()) item->setIcon(0, StatusIcon(u'd'));
    }
  }
  if (others) {
    ShowBox(TForumBox::Error, kForumDeleteOthersConversation);
    return;
  }
  if (draft) {
    DropDraftConversation(draft);
    RefreshConversations(false);
  } else {
    SelectNext(ListConversations);
  }
  UpdateActions();
}

// Drops a draft just as the delete action does, and queues a job for a posted conversation. The
// role isn't checked here; the key handler in eventFilter does that before it calls.
void TFrameForumUni::ArchiveConversation() {
  TForumClientConversation* draft = nullptr;
  {
    TForumDataWrite write;
    TForumClientConversation* conversation = CurrentForumConversation();
    TForumClientGroup* group = CurrentForumGroup();
    if (!conversation || !group) return;
    if (group->IsNewConversation(conversation)) {
      draft = conversation;
    } else {
      QueueOn<TForumThreadArchiveConversation, fslArchiveConversation>(group, conversation);
      conversation->Status = u'a';
    }
  }
  if (draft) {
    DropDraftConversation(draft);
    RefreshConversations(false);
  } else {
    SelectNext(ListConversations);
  }
}

void TFrameForumUni::ActionDeleteMessageExecute() {
  // The outcome is decided under the lock and acted on after it, because the box and the refreshes
  // must run with the lock released.
  enum { Nothing, Others, DroppedConversation, DroppedMessage, Queued } outcome = Nothing;
  {
    TForumDataWrite write;
    TForumClientMessage* message = CurrentForumMessage();
    TForumClientConversation* conversation = CurrentForumConversation();
    TForumClientGroup* group = CurrentForumGroup();
    if (!message || !conversation || !group) return;
    if (conversation->IsNewMessage(message)) {
      // A draft message in a draft conversation takes the conversation with it. In a posted
      // conversation just the message is discarded, and the conversation's own edit flag is left
      // alone.
      if (group->IsNewConversation(conversation)) {
        EditingConversationCaption = false;
        EditingMessageCaption = false;
        group->RemoveNewConversation(conversation);
        outcome = DroppedConversation;
      } else {
        EditingMessageCaption = false;
        conversation->DiscardNewMessage(message);
        outcome = DroppedMessage;
      }
    } else if (!MayDeleteOthers() && !message->Mine) {
      outcome = Others;
    } else {
      // The job is queued and the mark set under the same write lock, so a reader that takes the
      // data lock sees both or neither.
      QueueOn<TForumThreadDeleteMessage, fslDeleteMessage>(group, conversation, message);
      MarkUnlessLasting(message->Status, u'd');
      outcome = Queued;
    }
  }
  switch (outcome) {
    case Others: ShowBox(TForumBox::Error, kForumDeleteOthersMessage); return;
    case DroppedConversation: RefreshConversations(false); break;
    case DroppedMessage:
      RefreshConversations(false);
      RefreshMessages(false);
      break;
    // The message stays in the list, marked, while its job is pending, so the selection moves on
    // instead of the list being rebuilt.
    case Queued: SelectNext(ListMessages); break;
    default: break;
  }
  UpdateActions();
}

// --- attachments ---

bool TFrameForumUni::CanAttach() { return LoggedIn() && CurrentForumMessage(); }

// Queues the current attachment for posting. The caller holds the write lock and has just added
// the attachment; it isn't passed in, so it has to be the current one.
void TFrameForumUni::QueuePostAttachment() {
  TForumClientMessage* message = CurrentForumMessage();
  TForumClientConversation* conversation = CurrentForumConversation();
  TForumClientAttachment* attachment = CurrentForumAttachment();
  if (!message || !attachment) return;
  // A draft's attachments go after the draft itself.
  if (conversation && conversation->IsNewMessage(message)) return;
  // The mark is set before the job is queued, so a status the job sets later isn't overwritten
  // here.
  attachment->Status = u'S';
  QueueOn<TForumThreadPostAttachment, fslPostAttachment>(message, attachment);
}

void TFrameForumUni::ActionDeleteAttachmentExecute() {
  bool others = false;
  {
    TForumDataWrite write;
    TForumClientAttachment* attachment = CurrentForumAttachment();
    TForumClientMessage* message = CurrentForumMessage();
    if (!attachment || !message) return;
    // An attachment that was not posted yet is simply removed; a posted one needs a job, and the
    // user's own message or a deleting role.
    if (message->IsNewAttachment(attachment)) {
      message->RemoveNewAttachment(attachment);
    } else if (!MayDeleteOthers() && !message->Mine) {
      others = true;
    } else {
      QueueOn<TForumThreadDeleteAttachment, fslDeleteAttachment>(message, attachment);
      MarkUnlessLasting(attachment->Status, u'd');
    }
  }
  if (others) {
    ShowBox(TForumBox::Error, kForumDeleteOthersAttachment);
    return;
  }
  RefreshAttachments();
  SelectNext(ListAttachments);
}

QStringList TFrameForumUni::ChooseAttachmentFiles() {
  return QFileDialog::getOpenFileNames(this, QStringLiteral("添加附件"), QString(), QStringLiteral("Any file (*)"));
}

void TFrameForumUni::ActionAddAttachmentExecute() {
  bool own;
  {
    TForumDataRead read;
    if (!CurrentForumMessage()) return;
    own = CurrentForumMessage()->Mine;
  }
  if (!own) {
    ShowBox(TForumBox::Error, kForumAttachOthers);
    return;
  }
  // The file dialog runs without the lock. The current message may change meanwhile, so
  // AttachFiles looks it up again; a cancelled dialog gives an empty list and adds nothing.
  AttachFiles(ChooseAttachmentFiles());
}

// The lock is taken anew for every file, so other threads get at the data between two files. The
// first failure ends the loop; files attached before it stay attached.
void TFrameForumUni::AttachFiles(const QStringList& Files) {
  std::u16string failure;
  for (const QString& file : Files) {
    TForumDataWrite write;
    TForumClientMessage* message = CurrentForumMessage();
    if (!message) break;
    TForumClientAttachment* attachment = message->NewAttachment();
    try {
      attachment->LoadFromFile(file.toStdU16String());
    } catch (const std::exception& e) {
      // An attachment without data is never posted: it goes again.
      message->RemoveNewAttachment(attachment);
      failure = Utf8ToUtf16(e.what());
      break;
    }
    QueuePostAttachment();
  }
  // The list is refreshed before the box, so the files that did succeed are visible behind it.
  RefreshAttachments();
  if (!failure.empty()) ShowBox(TForumBox::Error, failure);
}

void TFrameForumUni::ActionAttachClipboardExecute() {
  bool own;
  {
    TForumDataRead read;
    if (!CurrentForumMessage()) return;
    own = CurrentForumMessage()->Mine;
  }
  if (!own) {
    ShowBox(TForumBox::Error, kForumAttachOthers);
    return;
  }
  int32_t kind = 0;
  std::u16string details;
  std::unique_ptr<TMemoryStream> stream;
  // The handler of the program gets the first chance and sets kind and details itself. If it gives
  // no stream, the clipboard is read here, an image before text.
  if (OnAttachClipboard) stream = OnAttachClipboard(kind, details);
  if (!stream) {
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (mime && mime->hasImage()) {
      // Format_RGB32 has no alpha channel, so the PNG is written without transparency.
      const QImage image = qvariant_cast<QImage>(mime->imageData()).convertToFormat(QImage::Format_RGB32);
      QByteArray png;
      QBuffer buffer(&png);
      buffer.open(QIODevice::WriteOnly);
      image.save(&buffer, "PNG");
      stream = StreamOf(png);
      kind = 3;
      // The handler may have filled in details before it declined, so they are cleared.
      details.clear();
    } else if (mime && mime->hasText()) {
      // The text with CR LF line breaks, in UTF-16 (little-endian).
      QString text = mime->text();
      // Line breaks are first reduced to LF, then widened. Without the first step an existing CR
      // LF would turn into CR CR LF. "a\r\nb\rc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
      text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
      text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
      QByteArray bytes;
      for (const QChar c : text) {
        // The low byte goes first whatever the byte order of the machine: U+20AC gives AC, then
        // 20. No byte order mark is written.
        bytes.append(static_cast<char>(c.unicode() & 0xFF));
        bytes.append(static_cast<char>(c.unicode() >> 8));
      }
      stream = StreamOf(bytes);
      kind = 1;
      details = u"utf16le";
    } else {
      return;
    }
  }
  {
    // The data is converted before the lock is taken, so a large image doesn't hold up the
    // threads.
    TForumDataWrite write;
    TForumClientMessage* message = CurrentForumMessage();
    if (!message) return;
    message->NewAttachment()->SetData(std::move(stream), u"Clipboard", kind, details);
    QueuePostAttachment();
  }
  RefreshAttachments();
}

// Takes over the stream. If there is no current message, or it belongs to someone else, the stream
// is freed on return and nothing is attached.
void TFrameForumUni::AttachStream(std::unique_ptr<TMemoryStream> Stream, const std::u16string& FileName,
                                  int32_t Kind, const std::u16string& Details) {
  bool others = false;
  {
    TForumDataWrite write;
    TForumClientMessage* message = CurrentForumMessage();
    if (!message) return;
    if (!message->Mine) {
      others = true;
    } else {
      TForumClientAttachment* attachment = message->NewAttachment();
      attachment->SetData(std::move(Stream), TForumClientAttachment::CleanFileName(FileName), Kind, Details);
      QueuePostAttachment();
    }
  }
  if (others) {
    ShowBox(TForumBox::Error, kForumAttachOthers);
    return;
  }
  RefreshAttachments();
}

QString TFrameForumUni::ChooseDownloadFile(const QString& Proposed) {
  return QFileDialog::getSaveFileName(this, QStringLiteral("保存附件"), Proposed, QStringLiteral("All files (*)"));
}

void TFrameForumUni::ActionDownloadAttachmentExecute() {
  QString proposed;
  {
    TForumDataRead read;
    TForumClientAttachment* attachment = CurrentForumAttachment();
    if (!attachment) return;
    // An attachment without a name is proposed as a dot and the extension of its kind, leaving the
    // name to the user.
    proposed = attachment->FileName.empty() ? QStringLiteral(".") + Q(attachment->KindExtension())
                                            : Q(attachment->FileName);
  }
  const QString file = ChooseDownloadFile(proposed);
  if (file.isEmpty()) return;
  std::u16string failure;
  {
    TForumDataWrite write;
    // The file dialog ran without the lock, so the attachment is looked up again instead of
    // keeping a pointer across it.
    TForumClientAttachment* attachment = CurrentForumAttachment();
    if (!attachment) return;
    if (attachment->HasData()) {
      try {
        attachment->SaveToFile(file.toStdU16String());
        // Saving a copy that is already loaded settles a pending mark; a lasting status stays.
        if (!IsLastingStatus(attachment->Status)) attachment->Status = 0;
      } catch (const std::exception& e) {
        failure = Utf8ToUtf16(e.what());
      }
    } else {
      // Without data the chosen path goes along with the job, and the mark 'D' shows that the
      // download is under way.
      QueueOn<TForumThreadDownloadAttachment, fslDownloadAttachment>(file.toStdU16String(), attachment);
      MarkUnlessLasting(attachment->Status, u'D');
    }
  }
  if (!failure.empty()) ShowBox(TForumBox::Error, failure);
  RefreshAttachments();
  SelectNext(ListAttachments);
}

void TFrameForumUni::ActionOpenAttachmentExecute() {
  TForumClientAttachment* ready = nullptr;
  {
    TForumDataWrite write;
    TForumClientAttachment* attachment = CurrentForumAttachment();
    if (!attachment) return;
    if (attachment->HasData()) {
      ready = attachment;
    } else {
      // The empty path tells this job apart from a download to a chosen file, as does the mark 'O'
      // instead of 'D'.
      QueueOn<TForumThreadDownloadAttachment, fslDownloadAttachment>(std::u16string(), attachment);
      MarkUnlessLasting(attachment->Status, u'O');
    }
  }
  // The opening takes locks of its own and may show boxes, so it starts after the block above has
  // released the lock.
  if (ready) OpenAttachment(ready);
  SelectNext(ListAttachments);
}

// Copies what opening needs while the caller holds the write lock. Without data the copy's
// Attachment isn't set, which OpenCopy takes as nothing to open.
TFrameForumUni::TOpenCopy TFrameForumUni::TakeOpenCopy(TForumClientAttachment* Attachment) {
  TOpenCopy copy;
  if (!IsLastingStatus(Attachment->Status)) Attachment->Status = 0;
  TMemoryStream* data = Attachment->GetData();
  if (!data) return copy;
  copy.Attachment = Attachment;
  copy.Kind = Attachment->Kind;
  copy.FileName = Attachment->FileName;
  copy.Details = Attachment->Details;
  copy.Data = std::make_unique<TMemoryStream>();
  // The bytes are duplicated, so the handler can read them without the lock even if the attachment
  // is removed meanwhile.
  const std::string bytes = data->DataString();
  copy.Data->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  copy.Data->Seek(0, soBeginning);
  return copy;
}

// Offers the copy to the program's own handler first and falls back to Attachment->Open(). While
// the handler ran, the attachment may have gone, so its pointer is just compared with those of the
// current message and used once it has been found there.
void TFrameForumUni::OpenCopy(TOpenCopy& Copy) {
  if (!Copy.Attachment) return;
  // Opening inside the program may show boxes or apply settings: no lock here.
  const bool handled = OnOpenAttachment && OnOpenAttachment(Copy.Kind, Copy.FileName, Copy.Details, *Copy.Data);
  bool current;
  {
    TForumDataWrite write;
    // Only an attachment still listed under the current message is touched again.
    current = CurrentForumMessage() &&
              (CurrentForumMessage()->Contains(Copy.Attachment) || CurrentForumMessage()->IsNewAttachment(Copy.Attachment));
    if (!handled && current) Copy.Attachment->Open();
  }
  // Asks for the refresh by a message, after the lock is released, and skips it when another
  // message is current by now.
  if (current) PostPanelMessage(kForumMsgAttachments, 0);
}

// Opens in two steps: the copy is taken under the write lock, and OpenCopy then works from it with
// the lock released.
void TFrameForumUni::OpenAttachment(TForumClientAttachment* Attachment) {
  TOpenCopy copy;
  {
    TForumDataWrite write;
    copy = TakeOpenCopy(Attachment);
  }
  OpenCopy(copy);
}

}  // namespace vtq
