// In-place editing of a draft's subject and summary in the conversation and
// message lists. The editor of a caption opens only on the current draft; its
// end writes the text into the data under the write lock and fills the other
// caption when that one is still empty. No box and no dialog runs from here,
// and the focus moves to the message text only after the edit has closed.
#include <QAbstractItemView>
#include <QLineEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>

#include "forum/forum_thread_locks.h"
#include "editor/controls/editor_control_qt.h"
#include "forum/ui/frame_forum_uni.h"

namespace vtq {

class TForumCaptionDelegate : public QStyledItemDelegate {
 public:
  TForumCaptionDelegate(TFrameForumUni& Frame, QTreeWidget& List) : QStyledItemDelegate(&List), frame_(Frame), list_(List) {
    connect(this, &QAbstractItemDelegate::closeEditor, this, [this](QWidget* Editor) {
      if (Editor == editor_) Closed();
    });
  }

  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    if (Index.column() != 0 || !frame_.MayEditCaption(&list_, list_.itemFromIndex(Index))) return nullptr;
    auto* editor = qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(Parent, Option, Index));
    if (!editor) return nullptr;
    editor->setObjectName(QStringLiteral("CaptionEditor"));
    editor_ = editor;
    frame_.CaptionEditStarted(&list_);
    return editor;
  }

  void setEditorData(QWidget* Editor, const QModelIndex& Index) const override {
    QStyledItemDelegate::setEditorData(Editor, Index);
    if (auto* edit = qobject_cast<QLineEdit*>(Editor); edit && !kept_text_.isNull()) {
      edit->setText(kept_text_);
      kept_text_ = QString();
    }
  }

  // The data gets the text; the item shows what the data keeps of it.
  void setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& Index) const override {
    auto* edit = qobject_cast<QLineEdit*>(Editor);
    if (!edit || Editor != editor_) return;
    frame_.CaptionEdited(&list_, list_.itemFromIndex(Index), edit->text().toStdU16String());
  }

  QLineEdit* Editor() const { return editor_; }
  // The text of an editor that goes with its list's items (a rebuild).
  void KeepText(const QString& Text) { kept_text_ = Text; }

  // Stores and closes the open edit.
  void Finish() {
    if (QLineEdit* editor = editor_) {
      emit commitData(editor);
      emit closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
  }

 private:
  void Closed() {
    editor_ = nullptr;
    frame_.CaptionEditEnded(&list_);
  }

  TFrameForumUni& frame_;
  QTreeWidget& list_;
  mutable QPointer<QLineEdit> editor_;
  mutable QString kept_text_;
};

std::u16string TFrameForumUni::CutCaption(const std::u16string& Text) {
  return Text.size() > kCaptionLength ? Text.substr(0, kCaptionLength - 3) + u"..." : Text;
}

void TFrameForumUni::MakeCaptionEditing() {
  conversation_captions_ = new TForumCaptionDelegate(*this, *ListConversations);
  message_captions_ = new TForumCaptionDelegate(*this, *ListMessages);
  ListConversations->setItemDelegateForColumn(0, conversation_captions_);
  ListMessages->setItemDelegateForColumn(0, message_captions_);
  for (QTreeWidget* list : {ListConversations, ListMessages})
    list->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
}

bool TFrameForumUni::MayEditCaption(QTreeWidget* List, QTreeWidgetItem* Item) const {
  if (!Item) return false;
  TForumDataRead read;
  if (List == ListConversations) {
    const TForumClientConversation* conversation = ConversationOf(Item);
    return conversation && conversation == CurrentForumConversation() && conversation->Status == u'E' &&
           conversation->Topic.empty();
  }
  const TForumClientMessage* message = MessageOf(Item);
  return message && message == CurrentForumMessage() && message->Status == u'E';
}

void TFrameForumUni::CaptionEditStarted(QTreeWidget* List) {
  (List == ListConversations ? EditingConversationCaption : EditingMessageCaption) = true;
}

void TFrameForumUni::CaptionEditEnded(QTreeWidget* List) {
  (List == ListConversations ? EditingConversationCaption : EditingMessageCaption) = false;
  // After the editor has gone: moving the focus inside the end of an edit
  // would end it a second time.
  QTimer::singleShot(0, this, [this] {
    if (EditMessage->isEnabled() && EditMessage->isVisible()) EditMessage->setFocus();
  });
}

void TFrameForumUni::CaptionEdited(QTreeWidget* List, QTreeWidgetItem* Item, const std::u16string& Text) {
  const std::u16string caption = CutCaption(Text);
  QTreeWidget* other = List == ListConversations ? ListMessages : ListConversations;
  bool fillOther = false;
  {
    TForumDataWrite write;
    TForumClientMessage* message = CurrentForumMessage();
    TForumClientConversation* conversation = CurrentForumConversation();
    if (!message || !conversation) return;
    // An editor left from an item that is no longer current stores nothing.
    if (!Item || (List == ListConversations ? ConversationOf(Item) != conversation : MessageOf(Item) != message))
      return;
    if (List == ListConversations) {
      if (message->Summary.empty() || message->Summary == conversation->Subject) {
        message->Summary = caption;
        fillOther = true;
      }
      conversation->Subject = caption;
    } else {
      if (conversation->Subject.empty()) {
        conversation->Subject = caption;
        fillOther = true;
      }
      message->Summary = caption;
    }
  }
  Item->setText(0, QString::fromStdU16String(caption));
  if (fillOther)
    if (QTreeWidgetItem* selected = other->currentItem()) selected->setText(0, QString::fromStdU16String(caption));
}

void TFrameForumUni::OpenCaptionEditor(QTreeWidget* List, QTreeWidgetItem* Item, const QString& KeptText) {
  TForumCaptionDelegate* delegate = List == ListConversations ? conversation_captions_ : message_captions_;
  delegate->KeepText(KeptText);
  List->editItem(Item, 0);
  delegate->KeepText(QString());
}

QString TFrameForumUni::OpenCaptionText(QTreeWidget* List) const {
  const TForumCaptionDelegate* delegate = List == ListConversations ? conversation_captions_ : message_captions_;
  return delegate && delegate->Editor() ? delegate->Editor()->text() : QString();
}

QLineEdit* TFrameForumUni::CaptionEditor(QTreeWidget* List) const {
  const TForumCaptionDelegate* delegate = List == ListConversations ? conversation_captions_ : message_captions_;
  return delegate ? delegate->Editor() : nullptr;
}

void TFrameForumUni::FinishCaptionEdits() {
  for (TForumCaptionDelegate* delegate : {conversation_captions_, message_captions_})
    if (delegate) delegate->Finish();
}

}  // namespace vtq
