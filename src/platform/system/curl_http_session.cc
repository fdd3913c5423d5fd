/*
 * Runs a libcurl multi loop on one detached thread, fed through two queues. Start and Cancel only
 * append under mutex_ and wake the loop, which swaps the queues out, so running_ needs no lock.
 * Each turn takes commands, moves the transfers on, collects the finished ones and then sleeps
 * until there is activity, a timer or a wake-up.
 */
#include "platform/system/curl_http_session.h"

#include <pthread.h>

#include <utility>

namespace platform {

namespace {

// Longest wait for socket activity before libcurl's own timers are served.
constexpr int kMaxPollMs = 1000;

std::mutex& CaBundleMutex() {
  static std::mutex mutex;
  return mutex;
}

std::string& CaBundlePath() {
  // Never freed, so a thread still running at process exit can read it.
  static std::string* path = new std::string();
  return *path;
}

}  // namespace

CurlHttpSession* CurlHttpSession::GetInstance() {
  static CurlHttpSession* session = new CurlHttpSession();
  return session;
}

void CurlHttpSession::SetCaBundlePath(const std::string& path) {
  std::lock_guard<std::mutex> lock(CaBundleMutex());
  CaBundlePath() = path;
}

std::string CurlHttpSession::GetCaBundlePath() {
  std::lock_guard<std::mutex> lock(CaBundleMutex());
  return CaBundlePath();
}

CurlHttpSession::CurlHttpSession() {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  // Must be set before the thread starts, since Run uses it at once.
  multi_ = curl_multi_init();
  thread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "http");
    Run();
  });
  thread_.detach();
}

void CurlHttpSession::Start(std::unique_ptr<CurlHttpTask> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    to_start_.push_back(std::move(task));
  }
  // This libcurl call is allowed from other threads. If the loop is not polling just now, its next
  // poll returns at once, so the command does not wait.
  curl_multi_wakeup(multi_);
}

void CurlHttpSession::Cancel(uint64_t id) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    to_cancel_.push_back(id);
  }
  curl_multi_wakeup(multi_);
}

void CurlHttpSession::TakeCommands() {
  std::vector<std::unique_ptr<CurlHttpTask>> starts;
  std::vector<uint64_t> cancels;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    starts.swap(to_start_);
    cancels.swap(to_cancel_);
  }
  // Starts first: a Cancel queued right after its Start finds the task.
  for (std::unique_ptr<CurlHttpTask>& task : starts) {
    if (curl_multi_add_handle(multi_, task->easy()) != CURLM_OK) {
      // Posts the failure; the task itself is destroyed with the local list.
      task->Finish(CURLE_FAILED_INIT);
      continue;
    }
    uint64_t id = task->id();
    running_.emplace(id, std::move(task));
  }
  for (uint64_t id : cancels) {
    auto it = running_.find(id);
    if (it == running_.end()) continue;
    // Removing an unfinished transfer closes its connection.
    curl_multi_remove_handle(multi_, it->second->easy());
    running_.erase(it);
  }
}

void CurlHttpSession::CollectFinished() {
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    CURL* easy = message->easy_handle;
    // Copied out first, because removing the handle below invalidates the message.
    CURLcode result = message->data.result;
    CurlHttpTask* task = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &task);
    curl_multi_remove_handle(multi_, easy);
    if (task == nullptr) continue;
    auto it = running_.find(task->id());
    if (it == running_.end()) continue;
    // Finish must come before the erase, which destroys the task and its easy handle.
    it->second->Finish(result);
    running_.erase(it);
  }
}

void CurlHttpSession::Run() {
  for (;;) {
    TakeCommands();
    int still_running = 0;
    curl_multi_perform(multi_, &still_running);
    CollectFinished();
    long timeout_ms = -1;
    curl_multi_timeout(multi_, &timeout_ms);
    // libcurl gives -1 when it has no timer; that and 5000 both become 1000, while 20 stays 20.
    if (timeout_ms < 0 || timeout_ms > kMaxPollMs) timeout_ms = kMaxPollMs;
    curl_multi_poll(multi_, nullptr, 0, static_cast<int>(timeout_ms), nullptr);
  }
}

}  // namespace platform
