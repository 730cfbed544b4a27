#pragma once
// The forum panel. TFrameForumUni is the frame with the forum's lists and
// their logic; TFrameForumDXUni adds what the main window's forum tool bars
// need of it. So far the frame keeps the search filter that the tool bar's
// filter box sets, with the timer that refreshes the conversation list once
// the typing pauses, and the delete-message button's link; the lists, the
// worker threads and the store come with the forum panel.
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <string>

#include "forum/forum_globals.h"

class QAction;
class QToolBar;
class QToolButton;

namespace vtq {

class TFrameForumUni : public QWidget {
  Q_OBJECT

 public:
  explicit TFrameForumUni(QWidget* Parent = nullptr);
  ~TFrameForumUni() override;

  // The filter of the conversation list: lower-cased and trimmed; empty for
  // no filter.
  const std::u16string& SearchFilter() const { return search_filter_; }
  // Trims Text (characters up to the space at both ends), lower-cases it and
  // makes it the filter when it differs; with a current group the filter
  // timer starts again, so the conversation list follows 300 ms after the
  // last change.
  void SetSearchFilter(const std::u16string& Text);

  // The filter timer: kFilterInterval ms a tick; at kFilterTicks ticks after
  // the last change it stops and the conversations are refreshed.
  static constexpr int kFilterInterval = 50;
  static constexpr int32_t kFilterTicks = 6;
  QTimer TimerFilter;
  int32_t FilterTicks = 0;
  void TimerFilterTimer();
  // Rebuilds the conversation list of the current group (EditCaption: the
  // current conversation's subject is then edited in place).
  virtual void RefreshConversations(bool EditCaption);

  // Updates the message tool bar's buttons for the current message.
  virtual void UpdateMessageTools() = 0;

 private:
  std::u16string search_filter_;
};

class TFrameForumDXUni : public TFrameForumUni {
  Q_OBJECT

 public:
  explicit TFrameForumDXUni(QWidget* Parent = nullptr);

  // Remembers the button that shows Button on Bar (none when Bar does not
  // show it), forgetting the one remembered before.
  void SetDeleteMessageLink(QAction* Button, QToolBar* Bar);
  QToolButton* DeleteMessageLink() const { return delete_link_; }
  // The remembered button reads "取消" while the current message is being
  // edited and "删除" otherwise; without a remembered button nothing changes.
  void UpdateMessageTools() override;

 private:
  QToolButton* delete_link_ = nullptr;
};

}  // namespace vtq
