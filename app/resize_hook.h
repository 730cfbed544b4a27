#pragma once
// TResizeHook: runs a handler whenever the watched widget is resized (the
// panels' size rules), or receives another event of the given type. It is a
// child of the widget and goes with it.
#include <QEvent>
#include <QObject>
#include <QWidget>
#include <functional>

namespace vtq {

class TResizeHook : public QObject {
 public:
  TResizeHook(QWidget* Watched, std::function<void()> Handler, QEvent::Type Type = QEvent::Resize)
      : QObject(Watched), handler_(std::move(Handler)), type_(Type) {
    Watched->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == type_) handler_();
    return false;
  }

 private:
  std::function<void()> handler_;
  const QEvent::Type type_;
};

}  // namespace vtq
