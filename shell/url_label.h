#pragma once
// TURLLabel: a label that opens a web or mail address when clicked. Blue
// while the pointer is over it, red while a button is held on it.
#include <QColor>
#include <QLabel>
#include <string>

namespace vtq {

class TURLLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TURLLabel(QWidget* Parent = nullptr);

  // The address to open; the caption when empty.
  std::u16string URL;
  bool ShowAccelChar = false;
  QColor HoverColor{Qt::blue};
  QColor PressedColor{Qt::red};
  bool Pressed() const { return pressed_; }
  QColor FontColor() const;

 protected:
  void enterEvent(QEnterEvent* Event) override;
  void leaveEvent(QEvent* Event) override;
  void mousePressEvent(QMouseEvent* Event) override;
  void mouseReleaseEvent(QMouseEvent* Event) override;

 private:
  void SetFontColor(const QColor& Colour);

  QColor normal_;
  bool pressed_ = false;
};

}  // namespace vtq
