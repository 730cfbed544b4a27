#pragma once
// TResizeHook: runs a handler whenever the watched widget is resized (the
// panels' size rules). It is a child of the widget and goes with it.
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <functional>

namespace vtq {

class TResizeHook : public QObject {
 public:
  TResizeHook(QWidget* Watched, std::function<void()> Handler) : QObject(Watched), handler_(std::move(Handler)) {
    Watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Resize) handler_();
    return false;
  }

 private:
  std::function<void()> handler_;
};

}  // namespace vtq
