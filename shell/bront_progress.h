#pragma once
// TBrontProgress: a painted progress bar for long runs. Besides the filled
// part it shows the percentage, an estimate of the time left and an optional
// caption, in colours that tell how fast the run goes (light red when slow,
// light green when fast). While shown it mirrors its progress on the
// program's launcher entry (taskbar_list.h).
#include <QColor>
#include <QWidget>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace vtq {

class TBrontProgress : public QWidget {
  Q_OBJECT

 public:
  explicit TBrontProgress(QWidget* Parent = nullptr);

  const std::u16string& Caption() const { return caption_; }
  void SetCaption(const std::u16string& Value);
  int32_t MinValue() const { return min_value_; }
  void SetMinValue(int32_t Value);
  int32_t MaxValue() const { return max_value_; }
  void SetMaxValue(int32_t Value);
  int32_t Progress() const { return progress_; }
  void SetProgress(int32_t Value);
  int32_t MinSpeed() const { return min_speed_; }
  void SetMinSpeed(int32_t Value);
  int32_t MaxSpeed() const { return max_speed_; }
  void SetMaxSpeed(int32_t Value);
  int32_t Speed() const { return speed_; }
  void SetSpeed(int32_t Value);
  int32_t SecondsDone() const { return seconds_done_; }
  void SetSecondsDone(int32_t Value);
  int32_t SecondsLeft() const { return seconds_left_; }
  void SetSecondsLeft(int32_t Value);
  bool Paused() const { return paused_; }
  void SetPaused(bool Value);
  // An invalid colour is "none": the colour then follows the speed.
  QColor ColorFront, ColorBack;
  QColor ColorPausedFront{192, 192, 192};
  QColor ColorPausedBack{128, 128, 128};

  // What the bar shows now.
  int32_t ShownPercent() const { return shown_percent_; }
  int32_t ShownSecondsLeft() const { return shown_seconds_left_; }
  std::u16string PercentText() const;
  // The time left as shown ("59\"", "1'01\"", "1h02'05\""); empty when none.
  std::u16string TimeText() const;
  // The caption as it fits between the percentage and the time.
  std::u16string ShownCaption() const;
  // The colour the speed gives the filled part.
  QColor AutoColor() const;
  // Times the display update asked for a repaint.
  int32_t RepaintCount() const { return repaints_; }

  void setVisible(bool Visible) override;

 protected:
  void paintEvent(QPaintEvent* Event) override;

 private:
  void UpdateDisplay();
  void Estimate();
  void SendTaskbarValue();
  void Repaint();

  std::u16string caption_;
  int32_t min_value_ = 0, max_value_ = 100, progress_ = 0;
  int32_t min_speed_ = 0, max_speed_ = 100, speed_ = 50;
  int32_t seconds_done_ = -1, seconds_left_ = -1;
  bool paused_ = false;

  int32_t shown_percent_ = 0;
  int32_t shown_seconds_left_ = 0;
  int32_t estimate_taken_at_ = 0;
  int32_t shown_speed_ = 0;
  int32_t taskbar_progress_ = 0;
  bool caption_changed_ = false;
  std::optional<std::chrono::steady_clock::time_point> caption_repainted_;
  int32_t repaints_ = 0;
};

}  // namespace vtq
