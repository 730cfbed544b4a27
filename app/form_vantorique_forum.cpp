// The forum panel's tool bars in the main window: the filter box of the
// conversation bar, whose designed text is a hint that the first entry
// removes, and the delete-message button whose link the forum panel keeps.
#include <QAction>
#include <QEvent>
#include <QLayout>
#include <QLineEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <functional>

#include "app/dm_images.h"
#include "app/form_vantorique.h"
#include "app/messages.h"
#include "app/qt_text.h"
#include "forum/ui/frame_forum_uni.h"
#include "settings/prefs_base.h"
#include "forum/ui/messages.h"

namespace vtq {

namespace {

// Runs a handler whenever the watched widget takes the focus; deleting the
// hook removes the handler.
class TFocusInHook : public QObject {
 public:
  TFocusInHook(QWidget* Watched, std::function<void()> Handler) : QObject(Watched), handler_(std::move(Handler)) {
    Watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::FocusIn) handler_();
    return false;
  }

 private:
  std::function<void()> handler_;
};

}  // namespace

void TFormVantorique::CreateForumBars() {
  QWidget* page = panels_[pForum]->widget();
  auto* layout = static_cast<QVBoxLayout*>(page->layout());
  for (int i = layout->count() - 1; i >= 0; --i)
    if (layout->itemAt(i)->spacerItem()) delete layout->takeAt(i);
  int index = 0;
  auto new_bar = [&](const char* Name) {
    auto* bar = new QToolBar(page);
    bar->setObjectName(QString::fromLatin1(Name));
    layout->insertWidget(index++, bar);
    return bar;
  };
  QToolBar* conversations = new_bar("BarForumConversation");
  QToolBar* messages = new_bar("BarForumMessage");
  QToolBar* attachments = new_bar("BarForumAttachment");

  edit_forum_filter_ = new QLineEdit(ToQString(kForumFilterHint), conversations);
  edit_forum_filter_->setObjectName(QStringLiteral("EditForumFilter"));
  conversations->addWidget(edit_forum_filter_)->setObjectName(QStringLiteral("EditForumFilterItem"));
  auto* enter = new TFocusInHook(edit_forum_filter_, [this] { EditForumFilterEnter(); });
  enter->setObjectName(QStringLiteral("EditForumFilterEnter"));
  connect(edit_forum_filter_, &QLineEdit::textChanged, this, [this] { EditForumFilterCurChange(); });
  connect(edit_forum_filter_, &QLineEdit::editingFinished, this, [this] { EditForumFilterChange(); });

  // The button that deletes a message, or cancels the editing of one.
  QAction* delete_message = messages->addAction(ToQString(kForumMessageDelete));
  delete_message->setObjectName(QStringLiteral("BtnForumMessageDelete"));
  delete_message->setEnabled(false);

  frame_forum_ = new TFrameForumDXUni(page);
  layout->addWidget(frame_forum_, 1);
  frame_forum_->GroupIcons = {iiKavrel, iiVantorique, iiMarvisquel, iiBrontavel, iiPagrune, iiSnivrel, iiOstrevaline, -1};
  frame_forum_->ErrorIcon = iiError;
  {
    const QList<QIcon> images = SharedImageList();
    frame_forum_->Images.assign(images.begin(), images.end());
  }
  frame_forum_->DefaultGroupId = 1000;
  frame_forum_->ProductNameText = u"Vantorique";
  frame_forum_->LinkScheme = u"vantorique";
  frame_forum_->User().Product = u"vtq";
  frame_forum_->User().ProductVersion = 450;
  frame_forum_->StoreFolder = PortableMode() ? u"" : u"Kavrel\\Vantorique 4";
  // The panel's actions on the window's forum tool bars; the window's own
  // delete button deletes through the panel.
  conversations->addActions({frame_forum_->ActionLogin, frame_forum_->ActionRefresh, frame_forum_->ActionFeeds,
                             frame_forum_->ActionNewConversation, frame_forum_->ActionReplyConversation,
                             frame_forum_->ActionDeleteConversation});
  messages->addActions({frame_forum_->ActionEditMessage, frame_forum_->ActionSendMessage});
  messages->addSeparator();
  messages->addActions({frame_forum_->ActionMsgTextCut, frame_forum_->ActionMsgTextCopy,
                        frame_forum_->ActionMsgTextPaste, frame_forum_->ActionMsgTextSelectAll});
  connect(delete_message, &QAction::triggered, frame_forum_->ActionDeleteMessage, &QAction::trigger);
  attachments->addActions({frame_forum_->ActionAddAttachment, frame_forum_->ActionAttachClipboard,
                            frame_forum_->ActionOpenAttachment, frame_forum_->ActionDownloadAttachment,
                            frame_forum_->ActionDeleteAttachment});
  CreateForumAttachMenu(attachments);
  OpenForumLink = [this](const std::u16string& Link) { frame_forum_->OpenForumLink(Link); };
  DockingLayoutMenuLayoutLoaded();
}

// The forum panel finds the delete-message button on its tool bar again.
void TFormVantorique::DockingLayoutMenuLayoutLoaded() {
  QToolBar* bar = Bar("BarForumMessage");
  if (frame_forum_ && bar)
    frame_forum_->SetDeleteMessageLink(bar->findChild<QAction*>(QStringLiteral("BtnForumMessageDelete")), bar);
}

// The designed text is a hint: entering the box empties it.
void TFormVantorique::EditForumFilterEnter() {
  TUpdatingOptionsScope clearing(FClearingForumFilter);
  edit_forum_filter_->clear();
}

void TFormVantorique::EditForumFilterCurChange() {
  if (FClearingForumFilter) return;
  // A line edit has one text: what is typed is already the box's text.
  frame_forum_->SetSearchFilter(edit_forum_filter_->text().toStdU16String());
  // What the user typed stays when the box is entered again.
  delete edit_forum_filter_->findChild<QObject*>(QStringLiteral("EditForumFilterEnter"));
}

void TFormVantorique::EditForumFilterChange() {
  frame_forum_->SetSearchFilter(edit_forum_filter_->text().toStdU16String());
}

}  // namespace vtq
