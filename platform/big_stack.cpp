/*
 * Runs a callable on a pthread with the requested stack size and joins it. The callable and any
 * exception travel through a struct in the caller's frame.
 */
#include "platform/big_stack.h"

#include <pthread.h>

#include <exception>
#include <system_error>

namespace vtq {

namespace {

struct TBigStackCall {
  const std::function<void()>* Work;
  std::exception_ptr Error;
};

void* RunBigStackCall(void* Arg) {
  auto* call = static_cast<TBigStackCall*>(Arg);
  try {
    (*call->Work)();
  } catch (...) {
    // The exception must not leave the thread's start function, so it is kept here for the caller.
    call->Error = std::current_exception();
  }
  return nullptr;
}

}  // namespace

void RunOnBigStack(const std::function<void()>& Work, size_t StackSize) {
  TBigStackCall call{&Work, nullptr};
  pthread_attr_t attr;
  if (int e = pthread_attr_init(&attr)) throw std::system_error(e, std::generic_category(), "pthread_attr_init");
  int e = pthread_attr_setstacksize(&attr, StackSize);
  pthread_t thread;
  if (!e) e = pthread_create(&thread, &attr, RunBigStackCall, &call);
  pthread_attr_destroy(&attr);
  if (e) {
    // No thread with that stack: run the work here rather than not at all.
    Work();
    return;
  }
  // The thread uses call, which lives in this frame, so the join must come before any return.
  pthread_join(thread, nullptr);
  if (call.Error) std::rethrow_exception(call.Error);
}

}  // namespace vtq
