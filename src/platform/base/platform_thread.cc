#include "platform/base/platform_thread.h"

#include <pthread.h>
#include <unistd.h>

namespace base {

PlatformThreadId PlatformThread::CurrentId() { return static_cast<PlatformThreadId>(gettid()); }

void PlatformThread::SetName(const std::string& name) {
  // The kernel refuses names of 16 bytes or more (with the terminator).
  pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
}

std::string PlatformThread::GetName() {
  char buffer[16] = {};
  if (pthread_getname_np(pthread_self(), buffer, sizeof(buffer)) != 0) return std::string();
  return buffer;
}

}  // namespace base
