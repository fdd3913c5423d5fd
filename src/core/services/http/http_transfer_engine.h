// HttpTransferEngine: the one process-wide "http" thread that runs every
// HttpTransfer with libcurl's multi interface, so requests of all clients
// proceed side by side without blocking the threads that asked. Created and
// started on first use, never destroyed (transfers may be in flight at exit).
// Start and Cancel may be called from any thread; they queue a command and
// wake the thread.
#ifndef NEROVA_CORE_SERVICES_HTTP_HTTP_TRANSFER_ENGINE_H_
#define NEROVA_CORE_SERVICES_HTTP_HTTP_TRANSFER_ENGINE_H_

#include <curl/curl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/services/http/http_transfer.h"

class HttpTransferEngine {
 public:
  static HttpTransferEngine* GetInstance();

  HttpTransferEngine(const HttpTransferEngine&) = delete;
  HttpTransferEngine& operator=(const HttpTransferEngine&) = delete;

  // Runs a prepared |transfer|; its done callback is posted once it ends.
  void Start(std::unique_ptr<HttpTransfer> transfer);
  // Aborts the transfer |id| (its connection is closed) and destroys it
  // without calling its done callback. Unknown or finished ids are ignored.
  void Cancel(uint64_t id);

 private:
  HttpTransferEngine();
  ~HttpTransferEngine() = delete;

  void Run();
  void TakeCommands();
  void CollectFinished();

  CURLM* multi_ = nullptr;

  std::mutex mutex_;
  std::vector<std::unique_ptr<HttpTransfer>> to_start_;  // guarded by mutex_
  std::vector<uint64_t> to_cancel_;                      // guarded by mutex_

  // "http" thread only.
  std::map<uint64_t, std::unique_ptr<HttpTransfer>> running_;

  std::thread thread_;
};

#endif  // NEROVA_CORE_SERVICES_HTTP_HTTP_TRANSFER_ENGINE_H_
