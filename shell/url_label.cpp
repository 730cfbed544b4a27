/*
 * Opens an address on a click and shows the mouse state through the palette's text colour.
 * Entering saves the current colour in normal_; leaving, or releasing outside, puts it back.
 */
#include "shell/url_label.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

namespace vtq {

TURLLabel::TURLLabel(QWidget* Parent) : QLabel(Parent) {
  setCursor(Qt::PointingHandCursor);
  setTextFormat(Qt::PlainText);
  normal_ = FontColor();
}

QColor TURLLabel::FontColor() const { return palette().color(QPalette::WindowText); }

void TURLLabel::SetFontColor(const QColor& Colour) {
  QPalette p = palette();
  p.setColor(QPalette::WindowText, Colour);
  setPalette(p);
}

void TURLLabel::enterEvent(QEnterEvent* Event) {
  QLabel::enterEvent(Event);
  // Must come before the next line, or the hover colour would be saved as the normal one.
  normal_ = FontColor();
  SetFontColor(pressed_ ? PressedColor : HoverColor);
}

void TURLLabel::leaveEvent(QEvent* Event) {
  QLabel::leaveEvent(Event);
  SetFontColor(normal_);
}

void TURLLabel::mousePressEvent(QMouseEvent* Event) {
  QLabel::mousePressEvent(Event);
  pressed_ = true;
  SetFontColor(PressedColor);
}

void TURLLabel::mouseReleaseEvent(QMouseEvent* Event) {
  QLabel::mouseReleaseEvent(Event);
  const QPoint at = Event->position().toPoint();
  // Qt sends the release to the label that got the press, wherever the pointer is, so dragging off
  // the label cancels the click.
  if (at.x() < 0 || at.y() < 0 || at.x() > width() || at.y() > height()) {
    SetFontColor(normal_);
  } else {
    if (pressed_) {
      const QString address = URL.empty() ? text() : QString::fromStdU16String(URL);
      QDesktopServices::openUrl(QUrl::fromUserInput(address));
    }
    SetFontColor(HoverColor);
  }
  pressed_ = false;
}

}  // namespace vtq
