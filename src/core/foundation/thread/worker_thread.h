// The process-wide "im_worker_thread", which takes slow, self-contained jobs
// off the logic thread (hashing and preparing files before an upload,
// parsing the sensitive-word store). Tasks run one after another in posting
// order; results go back to their caller's thread by posting.
//
// Created and started on the first call (thread-safe), never stopped or
// destroyed. Post to GetWorkerThread()->task_runner().
#ifndef NEROVA_CORE_FOUNDATION_THREAD_WORKER_THREAD_H_
#define NEROVA_CORE_FOUNDATION_THREAD_WORKER_THREAD_H_

#include "platform/base/thread.h"

base::Thread* GetWorkerThread();

#endif  // NEROVA_CORE_FOUNDATION_THREAD_WORKER_THREAD_H_
