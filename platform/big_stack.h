#pragma once
// Running a deeply recursive piece of work on a thread with a large stack.
// The caller waits until it is done; an exception thrown by the work is
// rethrown in the caller. The stack is address space: the system commits
// only the pages the work touches.
#include <cstddef>
#include <functional>

namespace vtq {

inline constexpr size_t kBigStackSize = size_t(256) << 20;  // 256 MiB

void RunOnBigStack(const std::function<void()>& Work, size_t StackSize = kBigStackSize);

}  // namespace vtq
