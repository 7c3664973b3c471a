// A process id that no process has, for the temporaries of a writer that has ended.
#pragma once

#include <sys/types.h>

#include <fstream>

namespace apfel::testing {

// The system's limit: process ids stay below it. 0 when it cannot be read.
inline pid_t endedProcess() {
  std::ifstream limit("/proc/sys/kernel/pid_max");
  pid_t pid = 0;
  limit >> pid;
  return pid;
}

}  // namespace apfel::testing
