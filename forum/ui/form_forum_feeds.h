#pragma once
// The forum's RSS feed dialog: two choices (which conversations, what one
// item is) give the feed's address for a feed reader ("feed:") and for a
// browser ("http://"), which the user copies or opens. The panel sets the
// inputs (the login, the selected group and conversation, AllGroups and the
// forum's web host) before showing it.
#include <QButtonGroup>
#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

#include "forum/forum_feed.h"

namespace Ui {
class FormForumFeeds;
}

namespace vtq {

class TFormForumFeeds : public QDialog {
  Q_OBJECT

 public:
  explicit TFormForumFeeds(QWidget* parent = nullptr);
  ~TFormForumFeeds() override;

  TForumFeedInputs Inputs;

  // Hands an address to the desktop (QDesktopServices::openUrl unless a
  // test replaces it).
  std::function<void(const QString& address)> OpenAddress;

  static constexpr const char* kHelpTopic = "forum feeds";

  // Rebuilds both addresses from the choices and the inputs.
  void RadioClick();

 signals:
  void HelpRequested(const QString& topic);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Copy(const QString& text);

  std::unique_ptr<Ui::FormForumFeeds> ui_;
  QButtonGroup conversations_;
  QButtonGroup items_;
};

}  // namespace vtq
