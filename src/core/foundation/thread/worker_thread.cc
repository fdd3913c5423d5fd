#include "core/foundation/thread/worker_thread.h"

base::Thread* GetWorkerThread() {
  // A function-local static is created once even when several threads make
  // the first call together.
  static base::Thread* worker = [] {
    auto* thread = new base::Thread("im_worker_thread");
    thread->Start();
    return thread;
  }();
  return worker;
}
