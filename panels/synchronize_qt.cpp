/*
 * Posts one queued CheckSynchronize to the Qt application object for each wakeup, and does nothing
 * while no application object exists.
 */
#include "panels/synchronize_qt.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "platform/threads.h"

namespace vtq {

void InstallQtSynchronizeHook() {
  SetSynchronizeWakeup([] {
    if (QCoreApplication* App = QCoreApplication::instance())
      QMetaObject::invokeMethod(App, [] { CheckSynchronize(); }, Qt::QueuedConnection);
  });
}

}  // namespace vtq
