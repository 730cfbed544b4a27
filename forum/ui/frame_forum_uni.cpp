#include "forum/ui/frame_forum_uni.h"

#include <QAction>
#include <QToolBar>
#include <QToolButton>

#include "forum/ui/messages.h"
#include "text/case_conversion.h"

namespace vtq {

TFrameForumUni::TFrameForumUni(QWidget* Parent) : QWidget(Parent) {
  setObjectName(QStringLiteral("FrameForum"));
  TimerFilter.setInterval(kFilterInterval);
  connect(&TimerFilter, &QTimer::timeout, this, [this] { TimerFilterTimer(); });
}

TFrameForumUni::~TFrameForumUni() = default;

void TFrameForumUni::SetSearchFilter(const std::u16string& Text) {
  size_t from = 0, to = Text.size();
  while (from < to && Text[from] <= u' ') ++from;
  while (to > from && Text[to - 1] <= u' ') --to;
  const std::u16string filter = UnicodeLowerCase(std::u16string_view(Text).substr(from, to - from));
  if (filter == search_filter_) return;
  search_filter_ = filter;
  if (CurrentForumGroup()) {
    FilterTicks = 0;
    TimerFilter.start();
  }
}

void TFrameForumUni::TimerFilterTimer() {
  if (++FilterTicks < kFilterTicks) return;
  TimerFilter.stop();
  if (CurrentForumGroup()) RefreshConversations(false);
}

// The conversation list comes with the forum panel's lists.
void TFrameForumUni::RefreshConversations(bool /*EditCaption*/) {}

TFrameForumDXUni::TFrameForumDXUni(QWidget* Parent) : TFrameForumUni(Parent) {}

void TFrameForumDXUni::SetDeleteMessageLink(QAction* Button, QToolBar* Bar) {
  delete_link_ = nullptr;
  if (Button && Bar) delete_link_ = qobject_cast<QToolButton*>(Bar->widgetForAction(Button));
}

// No message is current until the panel lists messages, so none is being edited.
void TFrameForumDXUni::UpdateMessageTools() {
  if (delete_link_) delete_link_->setText(QString::fromStdU16String(kForumMessageDelete));
}

}  // namespace vtq
