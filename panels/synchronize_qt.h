#pragma once
// Has the Qt event loop run the calls that worker threads queue for the main
// thread (TThread::Synchronize, TThread::Queue): every queued call posts one
// CheckSynchronize to the application object. The main window installs it
// once the application object exists.
namespace vtq {

void InstallQtSynchronizeHook();

}  // namespace vtq
