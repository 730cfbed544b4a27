/*
 * Paints a progress bar with percentage, caption and remaining time, and mirrors the progress on
 * the taskbar button. Setters store a value, keep each range at least 1 wide, and call
 * UpdateDisplay, which asks for a repaint only when a change is large enough to matter. The
 * percentage and time texts come from the shown_ copies taken there, whereas bar length, colour
 * and caption use the current values at painting time.
 */
#include "shell/bront_progress.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "shell/taskbar_list.h"
#include "platform/format.h"

namespace vtq {
namespace {

// To - From without overflow, for ranges that span most of the integers.
double Span(int32_t From, int32_t To) { return static_cast<double>(To) - static_cast<double>(From); }

}  // namespace

TBrontProgress::TBrontProgress(QWidget* Parent) : QWidget(Parent) {
  // Qt then does not erase the background first, so paintEvent must fill the whole widget, as its
  // first fillRect does.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TBrontProgress::SetCaption(const std::u16string& Value) {
  caption_ = Value;
  caption_changed_ = true;
  UpdateDisplay();
}

// Keeps min below max, because the range is a divisor later on. A minimum of 100 with a maximum of
// 100 moves the maximum to 101; at INT32_MAX there is no room above, so the minimum steps down by
// one instead.
void TBrontProgress::SetMinValue(int32_t Value) {
  min_value_ = Value;
  if (progress_ < Value) progress_ = Value;
  if (Value >= max_value_) {
    if (Value == INT32_MAX) min_value_ = progress_ = --Value;
    max_value_ = Value + 1;
  }
  UpdateDisplay();
  SendTaskbarValue();
}

// Mirror image of SetMinValue: a maximum of 0 with a minimum of 0 moves the minimum to -1.
void TBrontProgress::SetMaxValue(int32_t Value) {
  max_value_ = Value;
  if (progress_ > Value) progress_ = Value;
  if (min_value_ >= Value) {
    if (Value == INT32_MIN) max_value_ = progress_ = ++Value;
    min_value_ = Value - 1;
  }
  UpdateDisplay();
  SendTaskbarValue();
}

void TBrontProgress::SetProgress(int32_t Value) {
  progress_ = std::clamp(Value, min_value_, max_value_);
  if (seconds_done_ >= 0) Estimate();
  UpdateDisplay();
  SendTaskbarValue();
}

void TBrontProgress::SetMinSpeed(int32_t Value) {
  min_speed_ = Value;
  if (speed_ < Value) speed_ = Value;
  if (Value >= max_speed_) {
    if (Value == INT32_MAX) min_speed_ = speed_ = --Value;
    max_speed_ = Value + 1;
  }
  UpdateDisplay();
}

void TBrontProgress::SetMaxSpeed(int32_t Value) {
  max_speed_ = Value;
  if (speed_ > Value) speed_ = Value;
  if (min_speed_ >= Value) {
    if (Value == INT32_MIN) max_speed_ = speed_ = ++Value;
    min_speed_ = Value - 1;
  }
  UpdateDisplay();
}

void TBrontProgress::SetSpeed(int32_t Value) {
  speed_ = std::clamp(Value, min_speed_, max_speed_);
  UpdateDisplay();
}

// A negative value turns estimating off and leaves the last remaining time in place.
void TBrontProgress::SetSecondsDone(int32_t Value) {
  seconds_done_ = Value;
  if (Value < 0) return;
  Estimate();
  UpdateDisplay();
}

void TBrontProgress::SetSecondsLeft(int32_t Value) {
  seconds_left_ = Value;
  // Marks the time as given by the caller, so that SetProgress does not replace it with an
  // estimate.
  seconds_done_ = -1;
  UpdateDisplay();
}

void TBrontProgress::SetPaused(bool Value) {
  if (paused_ == Value) return;
  paused_ = Value;
  Repaint();
  if (!isHidden()) {
    if (paused_)
      TaskbarProgressPaused();
    else
      TaskbarProgressNormal();
  }
}

// Scales the time used so far to the work left: 30 seconds for 25 of 100 gives 30 / 25 * 75 = 90.
// Without elapsed time or progress the result is -1, for unknown, which also avoids a division by
// zero. The clamp keeps the cast within int32_t.
void TBrontProgress::Estimate() {
  if (seconds_done_ > 0 && progress_ > min_value_)
    seconds_left_ = static_cast<int32_t>(std::clamp(
        std::round(static_cast<double>(seconds_done_) / Span(min_value_, progress_) * Span(progress_, max_value_)),
        -1.0, 2147483647.0));
  else
    seconds_left_ = -1;
}

void TBrontProgress::UpdateDisplay() {
  const auto percent = static_cast<int32_t>(Span(min_value_, progress_) / Span(min_value_, max_value_) * 100);
  bool repaint = false;
  if (percent != shown_percent_) {
    shown_percent_ = percent;
    repaint = true;
  }
  // While estimating, at most one new time is accepted per value of seconds_done_, so many
  // progress steps within a second do not make the text flicker.
  if (estimate_taken_at_ != seconds_done_ || seconds_done_ < 0) {
    const double s = shown_seconds_left_;
    const double l = seconds_left_;
    // Small changes are held back, rises more than drops. With 100 shown, 94 and 111 are taken
    // over, but 96 and 109 are not.
    if (l < s - 5 || s * 0.95 > l || (l > s + 2 && l > s * 1.1)) {
      shown_seconds_left_ = seconds_left_;
      estimate_taken_at_ = seconds_done_;
      shown_speed_ = speed_;
      repaint = true;
    }
  }
  // With 100 as the last value, 112 and 90 cause a repaint, while 111 and 91 do not.
  if (speed_ * 0.9 > shown_speed_ || shown_speed_ > speed_ * 1.1) {
    shown_speed_ = speed_;
    repaint = true;
  }
  // A caption change held back here stays pending for a later call, but any other repaint shows it
  // at once, since paintEvent reads caption_ itself.
  if (caption_changed_) {
    const auto now = std::chrono::steady_clock::now();
    if (!caption_repainted_ || now - *caption_repainted_ > std::chrono::seconds(100)) {
      caption_changed_ = false;
      caption_repainted_ = now;
      repaint = true;
    }
  }
  if (repaint) Repaint();
}

void TBrontProgress::Repaint() {
  ++repaints_;
  update();
}

void TBrontProgress::SendTaskbarValue() {
  if (isHidden() || progress_ == taskbar_progress_) return;
  // Sends the distance from the minimum and the length of the range: 15 in -10 to 90 goes out as
  // 25 of 100. Widening to 64 bits comes before subtracting, as the difference may not fit in 32.
  TaskbarSetProgress(static_cast<uint64_t>(static_cast<int64_t>(progress_) - min_value_),
                     static_cast<uint64_t>(static_cast<int64_t>(max_value_) - min_value_));
  taskbar_progress_ = progress_;
}

void TBrontProgress::setVisible(bool Visible) {
  // The old visibility must be compared before the base call changes it; showing a visible bar
  // again leaves the taskbar alone.
  if (Visible != !isHidden()) {
    if (Visible) {
      TaskbarInit();
      TaskbarProgressNormal();
    } else {
      TaskbarProgressNone();
    }
  }
  QWidget::setVisible(Visible);
}

// Runs from light red over yellow to light green. In a speed range of 0 to 100, 0 gives (255, 128,
// 128), 25 gives (255, 191, 128), 50 gives (255, 255, 128) and 75 gives (191, 255, 128).
QColor TBrontProgress::AutoColor() const {
  const int64_t r = static_cast<int64_t>(max_speed_) - min_speed_;
  const int64_t d = static_cast<int64_t>(speed_) - min_speed_;
  const int64_t h = (r + 1) / 2;
  if (d < h) {
    // A range of 1 has no half to divide by: the slow end stays at 128.
    const int64_t green = r / 2 == 0 ? 128 : 128 + d * 127 / (r / 2);
    return QColor(255, static_cast<int>(std::clamp<int64_t>(green, 0, 255)), 128);
  }
  return QColor(static_cast<int>(std::clamp<int64_t>(128 + (r - d) * 127 / h, 0, 255)), 255, 128);
}

std::u16string TBrontProgress::PercentText() const { return Format(u"%d%%", {shown_percent_}); }

// 45 gives 45", 75 gives 1'15" and 3725 gives 1h02'05"; an unknown time gives no text.
std::u16string TBrontProgress::TimeText() const {
  const int32_t s = shown_seconds_left_;
  if (s < 0) return {};
  if (s < 60) return Format(u"%d\"", {s});
  if (s >= 3600) return Format(u"%dh%.2d'%.2d\"", {s / 3600, s / 60 % 60, s % 60});
  return Format(u"%d'%.2d\"", {s / 60, s % 60});
}

// Leaves room for three times the wider of the two other texts. Each round drops the part after
// the last separator together with earlier dots, so "copy dir/file" becomes "copy dir..." and then
// "copy..."; if that is still too wide, no caption is shown.
std::u16string TBrontProgress::ShownCaption() const {
  if (caption_.empty()) return {};
  const QFontMetrics fm(font());
  auto width = [&](const std::u16string& t) { return fm.horizontalAdvance(QString::fromStdU16String(t)); };
  int w = width(PercentText());
  const std::u16string time = TimeText();
  if (!time.empty()) w = std::max(w, width(time));
  std::u16string text = caption_;
  while (!text.empty() && width(text) > this->width() - 3 * w) {
    const size_t cut = text.find_last_of(u";,\\/ \"'");
    if (cut == std::u16string::npos || cut == 0) return {};
    text = text.substr(0, cut) + u"...";
  }
  return text;
}

void TBrontProgress::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor automatic = AutoColor();
  QColor back = paused_ ? ColorPausedBack
                        : ColorBack.isValid() ? ColorBack
                                              : QColor(automatic.red() / 2, automatic.green() / 2, automatic.blue() / 2);
  p.fillRect(rect(), back);
  const int filled = static_cast<int>(width() / Span(min_value_, max_value_) * Span(min_value_, progress_));
  p.fillRect(QRect(0, 0, filled, height()), paused_ ? ColorPausedFront : ColorFront.isValid() ? ColorFront : automatic);

  const QFontMetrics fm(font());
  // drawText takes the baseline, hence the ascent on top of the centred offset: height 20, font
  // height 14 and ascent 11 give 3 + 11 = 14.
  const int y = (height() - fm.height()) / 2 + fm.ascent();
  auto draw = [&](int x, const std::u16string& text) {
    const QString t = QString::fromStdU16String(text);
    // White text over a black copy one pixel lower and to the right stays readable on both the
    // filled and the empty part.
    p.setPen(Qt::black);
    p.drawText(x, y, t);
    p.setPen(Qt::white);
    p.drawText(x - 1, y - 1, t);
  };
  draw(3, PercentText());
  const std::u16string time = TimeText();
  if (!time.empty()) draw(width() - fm.horizontalAdvance(QString::fromStdU16String(time)) - 3, time);
  const std::u16string caption = ShownCaption();
  if (!caption.empty())
    draw((width() - fm.horizontalAdvance(QString::fromStdU16String(caption)) + 1) / 2, caption);
}

}  // namespace vtq
