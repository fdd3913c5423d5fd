// Facts about OS threads: the kernel thread id and the thread name that tools
// (top -H, gdb, /proc/<pid>/task/<tid>/comm) show. Static functions, safe on
// any thread; each acts on the calling thread.
#ifndef NEROVA_PLATFORM_BASE_PLATFORM_THREAD_H_
#define NEROVA_PLATFORM_BASE_PLATFORM_THREAD_H_

#include <sys/types.h>

#include <string>

namespace base {

using PlatformThreadId = pid_t;

class PlatformThread {
 public:
  // The kernel id (gettid) of the calling thread.
  static PlatformThreadId CurrentId();
  // Names the calling thread. Linux keeps 15 characters; longer names are cut.
  static void SetName(const std::string& name);
  // The calling thread's name as the kernel holds it.
  static std::string GetName();
};

}  // namespace base

#endif  // NEROVA_PLATFORM_BASE_PLATFORM_THREAD_H_
