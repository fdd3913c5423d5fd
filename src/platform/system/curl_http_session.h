// CurlHttpSession: the platform HTTP session. One process-wide "http" thread
// runs every CurlHttpTask with one libcurl multi handle, so the requests of
// all callers proceed side by side, reuse kept-alive connections to the same
// server, and never block the threads that asked. Created and started on
// first use, never destroyed (tasks may be in flight at exit). Start and
// Cancel may be called from any thread; they queue a command and wake the
// thread.
#ifndef NEROVA_PLATFORM_SYSTEM_CURL_HTTP_SESSION_H_
#define NEROVA_PLATFORM_SYSTEM_CURL_HTTP_SESSION_H_

#include <curl/curl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/curl_http_task.h"

namespace platform {

class CurlHttpSession {
 public:
  static CurlHttpSession* GetInstance();

  CurlHttpSession(const CurlHttpSession&) = delete;
  CurlHttpSession& operator=(const CurlHttpSession&) = delete;

  // The file of CA certificates that HTTPS servers are verified against;
  // empty (the default) means the system's. Applies to tasks prepared
  // afterwards. Any thread.
  static void SetCaBundlePath(const std::string& path);
  static std::string GetCaBundlePath();

  // Runs a prepared |task|; its result is posted once it ends.
  void Start(std::unique_ptr<CurlHttpTask> task);
  // Aborts the task |id| (its connection is closed) and destroys it without
  // posting its result. Unknown or finished ids are ignored.
  void Cancel(uint64_t id);

 private:
  CurlHttpSession();
  ~CurlHttpSession() = delete;

  void Run();
  void TakeCommands();
  void CollectFinished();

  CURLM* multi_ = nullptr;

  std::mutex mutex_;
  std::vector<std::unique_ptr<CurlHttpTask>> to_start_;  // guarded by mutex_
  std::vector<uint64_t> to_cancel_;                      // guarded by mutex_

  // "http" thread only.
  std::map<uint64_t, std::unique_ptr<CurlHttpTask>> running_;

  std::thread thread_;
};

}  // namespace platform

#endif  // NEROVA_PLATFORM_SYSTEM_CURL_HTTP_SESSION_H_
