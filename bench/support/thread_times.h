// Processor time of the threads of this process, for benchmarks that split
// a wall time between the threads that did the work (a client and the
// local test service running in one process, for example).
//
// A thread is known by its kernel id (from /proc/self/task) and read
// through the kernel's clock of that thread: a clock_gettime costs well
// under a microsecond, so a snapshot of a few dozen threads can be taken
// inside a timed region. A thread that has ended reads as absent.
#ifndef NEROVA_BENCH_SUPPORT_THREAD_TIMES_H_
#define NEROVA_BENCH_SUPPORT_THREAD_TIMES_H_

#include <dirent.h>
#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace nerova::bench {

// The ids of the threads of this process now.
inline std::vector<pid_t> ThreadIds() {
  std::vector<pid_t> ids;
  DIR* dir = opendir("/proc/self/task");
  if (dir == nullptr) return ids;
  while (dirent* entry = readdir(dir)) {
    const long id = std::strtol(entry->d_name, nullptr, 10);
    if (id > 0) ids.push_back(static_cast<pid_t>(id));
  }
  closedir(dir);
  return ids;
}

// The name of thread |id| (at most 15 bytes); empty when it is gone.
inline std::string ThreadName(pid_t id) {
  const std::string path = "/proc/self/task/" + std::to_string(id) + "/comm";
  FILE* file = std::fopen(path.c_str(), "r");
  if (file == nullptr) return {};
  char buffer[32] = {};
  const size_t read = std::fread(buffer, 1, sizeof(buffer) - 1, file);
  std::fclose(file);
  std::string name(buffer, read);
  while (!name.empty() && name.back() == '\n') name.pop_back();
  return name;
}

// Processor time of thread |id| of this process so far, in nanoseconds;
// nullopt when it is gone. The clock id is the kernel's encoding of a
// per-thread scheduler clock, the one pthread_getcpuclockid makes from a
// thread's kernel id.
inline std::optional<int64_t> ThreadCpuNs(pid_t id) {
  const clockid_t clock = static_cast<clockid_t>((~static_cast<unsigned>(id) << 3) | 6u);
  timespec now{};
  if (clock_gettime(clock, &now) != 0) return std::nullopt;
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// Processor time of the calling thread so far, in nanoseconds.
inline int64_t OwnThreadCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

}  // namespace nerova::bench

#endif  // NEROVA_BENCH_SUPPORT_THREAD_TIMES_H_
