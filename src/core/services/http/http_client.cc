#include "core/services/http/http_client.h"

#include <atomic>
#include <memory>
#include <utility>

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/log_level.h"
#include "core/foundation/log/log_rate_limiter.h"
#include "core/foundation/log/logger.h"
#include "core/services/http/http_transfer_engine.h"
#include "core/services/http/http_url.h"
#include "platform/base/bind.h"
#include "platform/base/thread_task_runner_handle.h"

namespace {

std::atomic<uint32_t> g_next_client_id{1};

}  // namespace

HttpClient::HttpClient() : client_id_(g_next_client_id.fetch_add(1)) {}

HttpClient::~HttpClient() {
  if (running_transfer_id_ != 0) HttpTransferEngine::GetInstance()->Cancel(running_transfer_id_);
}

void HttpClient::Get(const std::string& url, ProgressCallback progress, CompletionCallback completion) {
  Start(url, false, im::basic::NQCopyOnWriteBuffer(), std::move(progress), std::move(completion));
}

void HttpClient::Post(const std::string& url, const im::basic::NQCopyOnWriteBuffer& body, ProgressCallback progress,
                      CompletionCallback completion) {
  Start(url, true, body, std::move(progress), std::move(completion));
}

void HttpClient::Start(const std::string& url, bool is_post, const im::basic::NQCopyOnWriteBuffer& body,
                       ProgressCallback progress, CompletionCallback completion) {
  if (running_transfer_id_ != 0) {
    NEROVA_LOG(kLogError, "current http client is running");
    std::move(completion).Run(kHttpErrorClientRunning, im::common::HttpHeaders(), im::basic::NQCopyOnWriteBuffer());
    return;
  }
  HttpUrl parsed(url);
  if (!parsed.IsValid()) {
    // The URL may carry keys or signatures in its query: only its shape is
    // logged.
    NEROVA_LOG_LIMITED(kLogError, "http request url invalid!url:%s", parsed.ToLogText().c_str());
    std::move(completion).Run(kHttpErrorInvalidUrl, im::common::HttpHeaders(), im::basic::NQCopyOnWriteBuffer());
    return;
  }
  scoped_refptr<base::SingleThreadTaskRunner> reply_runner = base::ThreadTaskRunnerHandle::Get();
  if (!reply_runner) {
    // The transfer's end would be posted to a runner that does not exist.
    NEROVA_LOG(kLogError, "http request on a thread without task runner|url:%s", parsed.ToLogText().c_str());
    std::move(completion).Run(kHttpErrorTransferFailed, im::common::HttpHeaders(),
                              im::basic::NQCopyOnWriteBuffer());
    return;
  }

  HttpTransfer::Options options;
  options.url = url;
  options.is_post = is_post;
  options.body = body;
  options.headers = headers_;
  options.timeout_ms = timeout_ms_;
  options.direct_ip_mode = direct_ip_mode_ == 1;
  options.collect_statistics = statistics_enabled_;
  options.max_answer_bytes = kMaxAnswerBytes;

  // The transfer's id is only known once it exists; the callbacks find it
  // through this shared slot.
  auto id_slot = std::make_shared<uint64_t>(0);
  HttpTransfer::DoneCallback done = base::BindOnce(
      [](base::WeakPtr<HttpClient> client, std::shared_ptr<uint64_t> id, HttpTransferResult result) {
        if (client) client->OnTransferDone(*id, std::move(result));
      },
      weak_factory_.GetWeakPtr(), id_slot);
  HttpTransfer::ProgressCallback transfer_progress;
  if (progress) {
    transfer_progress = base::BindRepeating(
        [](base::WeakPtr<HttpClient> client, std::shared_ptr<uint64_t> id, uint64_t current, uint64_t total) {
          if (client) client->OnTransferProgress(*id, current, total);
        },
        weak_factory_.GetWeakPtr(), id_slot);
  }
  auto transfer = std::make_unique<HttpTransfer>(std::move(options), std::move(reply_runner), std::move(done),
                                                 std::move(transfer_progress));
  *id_slot = transfer->id();
  std::string error;
  if (!transfer->Prepare(&error)) {
    NEROVA_LOG_LIMITED(kLogError, "http request prepare failed|error:%s|url:%s", error.c_str(),
                       parsed.ToLogText().c_str());
    std::move(completion).Run(kHttpErrorTransferFailed, im::common::HttpHeaders(),
                              im::basic::NQCopyOnWriteBuffer());
    return;
  }
  running_transfer_id_ = transfer->id();
  completion_ = std::move(completion);
  progress_ = std::move(progress);
  HttpTransferEngine::GetInstance()->Start(std::move(transfer));
}

void HttpClient::Cancel() {
  if (running_transfer_id_ == 0) {
    NEROVA_LOG(kLogWarn, "current http client is not running");
    return;
  }
  HttpTransferEngine::GetInstance()->Cancel(running_transfer_id_);
  running_transfer_id_ = 0;
  completion_.Reset();
  progress_.Reset();
}

void HttpClient::OnTransferDone(uint64_t transfer_id, HttpTransferResult result) {
  // A transfer that was cancelled may still have finished on "http".
  if (transfer_id != running_transfer_id_) return;
  running_transfer_id_ = 0;
  progress_.Reset();
  statistics_ = result.statistics;
  if (result.code < 0) {
    NEROVA_LOG_LIMITED(kLogWarn, "http request failed|code:%d|error:%s", result.code, result.error_message.c_str());
  }
  CompletionCallback completion = std::move(completion_);
  std::move(completion).Run(result.code, result.headers, result.body);
}

void HttpClient::OnTransferProgress(uint64_t transfer_id, uint64_t current, uint64_t total) {
  if (transfer_id != running_transfer_id_ || !progress_) return;
  progress_.Run(current, total);
}
