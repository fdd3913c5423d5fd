/*
 * Runs the transfers on one detached thread that loops over the same four steps: take queued
 * commands, let libcurl move data, hand out finished results, then sleep until a socket, a timer
 * or a wake-up needs it. Other threads touch just the two mutex-guarded queues and the wake-up
 * call. A transfer is owned by the start queue, then by the running map, and is destroyed on the
 * thread when it ends or is cancelled.
 */
#include "core/services/http/http_transfer_engine.h"

#include <pthread.h>

#include <utility>

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/log_level.h"
#include "core/foundation/log/logger.h"

namespace {

// Longest wait for socket activity before libcurl's own timers are served.
constexpr long kMaxPollMs = 1000;

}  // namespace

HttpTransferEngine* HttpTransferEngine::GetInstance() {
  static HttpTransferEngine* engine = new HttpTransferEngine();
  return engine;
}

HttpTransferEngine::HttpTransferEngine() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  multi_ = curl_multi_init();
  // Started last, since Run uses multi_ at once.
  thread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "http");
    Run();
  });
  thread_.detach();
}

void HttpTransferEngine::Start(std::unique_ptr<HttpTransfer> transfer) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    to_start_.push_back(std::move(transfer));
  }
  // Ends a poll in progress. When the thread is not polling, libcurl makes its next poll return at
  // once, so the command does not wait.
  curl_multi_wakeup(multi_);
}

void HttpTransferEngine::Cancel(uint64_t id) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    to_cancel_.push_back(id);
  }
  curl_multi_wakeup(multi_);
}

void HttpTransferEngine::TakeCommands() {
  // Swapped out under the lock and worked on after it, so Start and Cancel never wait for libcurl.
  std::vector<std::unique_ptr<HttpTransfer>> starts;
  std::vector<uint64_t> cancels;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    starts.swap(to_start_);
    cancels.swap(to_cancel_);
  }
  // Starts first: a Cancel queued right after its Start finds the transfer.
  for (std::unique_ptr<HttpTransfer>& transfer : starts) {
    CURLMcode rc = curl_multi_add_handle(multi_, transfer->easy());
    if (rc != CURLM_OK) {
      Logger::Log(kLogError, __FILE__, __func__, __LINE__,
                  FormatString("add transfer failed|error:%s", curl_multi_strerror(rc)));
      // The caller still gets its done callback; the transfer never enters running_ and is
      // destroyed with this batch.
      transfer->Finish(CURLE_FAILED_INIT);
      continue;
    }
    // Read before the move, which leaves transfer null.
    uint64_t id = transfer->id();
    running_.emplace(id, std::move(transfer));
  }
  for (uint64_t id : cancels) {
    auto it = running_.find(id);
    if (it == running_.end()) continue;
    // Removing an unfinished transfer closes its connection.
    curl_multi_remove_handle(multi_, it->second->easy());
    running_.erase(it);
  }
}

void HttpTransferEngine::CollectFinished() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    // Copied now because the message does not outlive removal of the handle.
    CURLcode result = message->data.result;
    HttpTransfer* transfer = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &transfer);
    curl_multi_remove_handle(multi_, easy);
    if (transfer == nullptr) continue;
    auto it = running_.find(transfer->id());
    if (it == running_.end()) continue;
    it->second->Finish(result);
    running_.erase(it);
  }
}

void HttpTransferEngine::Run() {
  for (;;) {
    TakeCommands();
    int still_running = 0;
    curl_multi_perform(multi_, &still_running);
    CollectFinished();
    long timeout_ms = -1;
    curl_multi_timeout(multi_, &timeout_ms);
    // No timer (-1) or 2500 gives 1000; 40 stays 40.
    if (timeout_ms < 0 || timeout_ms > kMaxPollMs) timeout_ms = kMaxPollMs;
    curl_multi_poll(multi_, nullptr, 0, static_cast<int>(timeout_ms), nullptr);
  }
}
