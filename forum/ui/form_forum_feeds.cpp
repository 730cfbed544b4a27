/*
 * Builds one feed address from two groups of radio buttons and shows it in two forms, one per
 * scheme. The button ids, 0 to 4 in each group, are passed straight to ForumFeedAddress, so their
 * order must agree with what that function expects. Showing the dialog or clicking a choice
 * rebuilds both fields, and the copy and open buttons work on the text of those fields.
 */
#include "forum/ui/form_forum_feeds.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include "settings/prefs_base.h"
#include "ui_form_forum_feeds.h"

namespace vtq {

TFormForumFeeds::TFormForumFeeds(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::FormForumFeeds>()) {
  ui_->setupUi(this);
  QRadioButton* conversations[] = {ui_->RadioConversations0, ui_->RadioConversations1, ui_->RadioConversations2,
                                   ui_->RadioConversations3, ui_->RadioConversations4};
  QRadioButton* items[] = {ui_->RadioItems0, ui_->RadioItems1, ui_->RadioItems2, ui_->RadioItems3, ui_->RadioItems4};
  for (int i = 0; i < 5; ++i) {
    conversations_.addButton(conversations[i], i);
    items_.addButton(items[i], i);
  }
  // Both groups need a checked button from the start, since RadioClick does nothing while one has
  // none.
  ui_->RadioConversations0->setChecked(true);
  ui_->RadioItems3->setChecked(true);
  ui_->LabelPortable->setVisible(PortableMode());
  // The buttons look this member up at the time of the click, so a replacement set after
  // construction takes effect.
  OpenAddress = [](const QString& address) { QDesktopServices::openUrl(QUrl(address)); };
  connect(&conversations_, &QButtonGroup::idClicked, this, [this] { RadioClick(); });
  connect(&items_, &QButtonGroup::idClicked, this, [this] { RadioClick(); });
  connect(ui_->BtnCopyFeed, &QPushButton::clicked, this, [this] { Copy(ui_->EditFeed->text()); });
  connect(ui_->BtnCopyHTTP, &QPushButton::clicked, this, [this] { Copy(ui_->EditHTTP->text()); });
  connect(ui_->BtnOpenFeed, &QPushButton::clicked, this, [this] { OpenAddress(ui_->EditFeed->text()); });
  connect(ui_->BtnOpenHTTP, &QPushButton::clicked, this, [this] { OpenAddress(ui_->EditHTTP->text()); });
  connect(ui_->BtnHelp, &QPushButton::clicked, this, [this] { emit HelpRequested(QString::fromLatin1(kHelpTopic)); });
  connect(ui_->BtnClose, &QPushButton::clicked, this, &QDialog::accept);
}

// Defined here because the unique_ptr needs the complete Ui class to delete it.
TFormForumFeeds::~TFormForumFeeds() = default;

void TFormForumFeeds::showEvent(QShowEvent* event) {
  // Inputs is filled in after construction, and checking a button in code does not emit idClicked,
  // so the addresses are built here.
  RadioClick();
  QDialog::showEvent(event);
}

void TFormForumFeeds::RadioClick() {
  // checkedId is -1 when a group has no checked button.
  if (conversations_.checkedId() < 0 || items_.checkedId() < 0) return;
  const QString address =
      QString::fromStdU16String(ForumFeedAddress(Inputs, conversations_.checkedId(), items_.checkedId()));
  ui_->EditFeed->setText(QStringLiteral("feed:") + address);
  ui_->EditHTTP->setText(QStringLiteral("http://") + address);
  // The start of an address says most: show it, not the end.
  ui_->EditFeed->setCursorPosition(0);
  ui_->EditHTTP->setCursorPosition(0);
}

void TFormForumFeeds::Copy(const QString& text) {
  // The clipboard belongs to Qt and must not be deleted here.
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->clear();
  clipboard->setText(text);
}

}  // namespace vtq
