#pragma once
// Running part of a test in a child process: for changes that must not reach
// the test process (dropped capabilities, resource limits).
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <string>

namespace vtq::testing_support {

// Runs Body in a forked child and returns what went wrong there: the text
// Body returns (empty when all went well), or how the child ended otherwise.
inline std::string RunInChild(const std::function<std::string()>& Body) {
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  const pid_t pid = ::fork();
  if (pid < 0) return "no fork";
  if (pid == 0) {
    ::close(fds[0]);
    std::string problems;
    try {
      problems = Body();
    } catch (...) {
      problems = "exception in the child";
    }
    size_t at = 0;
    while (at < problems.size()) {
      const ssize_t n = ::write(fds[1], problems.data() + at, problems.size() - at);
      if (n <= 0) break;
      at += static_cast<size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string out;
  char buf[512];
  ssize_t n;
  while ((n = ::read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += "child ended with status " + std::to_string(status);
  return out;
}

// Drops from the calling process the capabilities that let root pass over
// file permissions, so permissions bind it as they bind any user. True when
// none of them is left in effect.
inline bool DropPermissionOverride() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  const uint32_t mask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);
  data[0].effective &= ~mask;
  data[0].permitted &= ~mask;
  data[0].inheritable &= ~mask;
  if (::syscall(SYS_capset, &header, data) != 0) return false;
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  return (data[0].effective & mask) == 0;
}

}  // namespace vtq::testing_support
