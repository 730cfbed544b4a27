/*
 * Builds the callback that brings the result of a colouring pass to Context's thread, calling
 * Ended directly when already there and queueing it otherwise.
 */
#include "syntax/syntax_pass_qt.h"

#include <QThread>

namespace vtq {

TSyntaxParsedEvent PassReportTo(QObject* Context, std::function<void(int32_t, int32_t, uint8_t)> Ended,
                                std::function<void(uint8_t)> OnColoringThread) {
  return [Context, Ended = std::move(Ended), OnColoringThread = std::move(OnColoringThread)](
             int32_t ChangedFrom, int32_t ChangedTo, int32_t, uint8_t Result) {
    if (QThread::currentThread() == Context->thread()) {
      Ended(ChangedFrom, ChangedTo, Result);
      return;
    }
    if (OnColoringThread) OnColoringThread(Result);
    // Captured by value, since Ended runs after this callback returns; Qt drops the call if
    // Context is destroyed first.
    QMetaObject::invokeMethod(
        Context, [Ended, ChangedFrom, ChangedTo, Result] { Ended(ChangedFrom, ChangedTo, Result); },
        Qt::QueuedConnection);
  };
}

}  // namespace vtq
