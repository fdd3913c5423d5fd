/*
 * Runs each fetch as a shared request that keeps its unasked IDs, results and callback until it is
 * answered. GetTopicsInfo queues it, ProcessRequests starts as many as the limit allows,
 * RequestPage sends one page, and HandleTopicInfoResponse either asks the next page or ends in
 * Finish, which answers the caller and lets ProcessRequests fill the free slot. Waiting and
 * running requests share requests_, told apart by in_flight. Login and logout empty that list, but
 * a request on the wire lives on in its bound callback.
 */
#include "core/group/topic/topic_info_fetcher.h"

#include <algorithm>
#include <utility>

#include "core/engine/util/long_connection_request.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/group/codec/group_response_head.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr char kTopicInfoFetcherFile[] = "topic_info_fetcher";
constexpr char kCommand[] = "million_group_open_tcp_svc.get_topic";
constexpr uint32_t kLoggedIn = 1;
constexpr int32_t kTopicInfoFetcherInterruptedCode = 7009;

void LogError(const char* function, const std::string& text) { Logger::Log(kLogError, kTopicInfoFetcherFile, function, 0, text); }

void TopicInfoFetcherLogCode(const char* function, int32_t code, const std::string& message) {
  LogError(function, FormatString("error_code:%d|error_message:%s", code, message.c_str()));
}

}  // namespace

TopicInfoFetcher::TopicInfoFetcher() = default;

TopicInfoFetcher::~TopicInfoFetcher() {
  if (listening_) NotifyCenter::GetInstance()->Unregister(kConfigChangedEvent, this);
}

void TopicInfoFetcher::OnLogin() {
  DropRequests();
  LoadConfig();
  if (listening_) return;
  listening_ = true;
  // The fetcher outlives the listener: it goes at logout and destruction.
  NotifyCenter::GetInstance()->Register(
      kConfigChangedEvent, this, base::BindRepeating([](TopicInfoFetcher* self) { self->LoadConfig(); }, this));
}

void TopicInfoFetcher::OnLogout() {
  DropRequests();
  if (!listening_) return;
  listening_ = false;
  NotifyCenter::GetInstance()->Unregister(kConfigChangedEvent, this);
}

void TopicInfoFetcher::LoadConfig() {
  const uint64_t configured =
      SystemConfig::GetInstance()->GetServerConfigUInt64("request_topics_info_concurrency_count_max");
  // Zero counts as not configured. A new limit touches no running request and starts no waiting
  // one; it is read at the next ProcessRequests.
  concurrency_limit_ = configured != 0 ? configured : kDefaultConcurrency;
}

void TopicInfoFetcher::DropRequests() {
  // Requests with a page on the wire answer when it comes back; the waiting
  // ones are answered here, so that no caller waits for ever.
  std::list<Request> dropped;
  // The list is emptied before any callback runs, so a callback that calls GetTopicsInfo adds to
  // the new list and is not caught up in this loop.
  dropped.swap(requests_);
  for (const Request& request : dropped) {
    // Its slot is freed all the same: out of requests_, it no longer counts as running, and the
    // later remove in Finish finds nothing.
    if (request->in_flight) continue;
    TopicFetchCallback callback = std::move(request->callback);
    if (callback) std::move(callback).Run(kTopicInfoFetcherInterruptedCode, "interrupted by logout", {}, {});
  }
}

void TopicInfoFetcher::GetTopicsInfo(const std::string& community_id, const std::vector<std::string>& topic_ids,
                                     TopicFetchCallback callback) {
  // Uses up the callback it captured by reference, so each check must return right after calling
  // it. The answer is given before GetTopicsInfo returns, which callers have to be ready for.
  auto refuse = [&](int32_t code, const char* text) {
    LogError("GetTopicsInfo", text);
    std::move(callback).Run(code, text, {}, {});
  };
  if (community_id.empty()) return refuse(6017, "community_id is empty");
  if (topic_ids.empty()) return refuse(6017, "topic_id_list is empty");
  if (GetSelfLoginStatus() != kLoggedIn) return refuse(6014, "not login");
  auto request = std::make_shared<TopicInfoRequest>();
  request->request_id = ++request_counter_;
  request->community_id = community_id;
  request->pending_ids = topic_ids;
  request->callback = std::move(callback);
  requests_.push_back(std::move(request));
  ProcessRequests();
}

void TopicInfoFetcher::ProcessRequests() {
  uint64_t running = static_cast<uint64_t>(
      std::count_if(requests_.begin(), requests_.end(), [](const Request& request) { return request->in_flight; }));
  // Copied: starting a request does not change the list, but keep the walk
  // independent of what the sends do.
  const std::vector<Request> waiting(requests_.begin(), requests_.end());
  for (const Request& request : waiting) {
    // With a limit of 3, one request running and four waiting, the first two waiting ones start
    // and the other two stay for a later Finish.
    if (running >= concurrency_limit_) break;
    if (request->in_flight) continue;
    ++running;
    RequestPage(request);
  }
}

void TopicInfoFetcher::RequestPage(Request request) {
  // Stays set for the request's whole run, not per page: between pages the request keeps its slot,
  // and ProcessRequests does not start it a second time.
  request->in_flight = true;
  ++request->pages;
  // 120 IDs go out as pages of 50, 50 and 20. The page is cut off pending_ids before sending, so
  // whatever is left there when the answer comes still has to be asked.
  const size_t count = std::min(request->pending_ids.size(), kMaxIDsPerRequest);
  std::vector<std::string> page(request->pending_ids.begin(),
                                request->pending_ids.begin() + static_cast<std::ptrdiff_t>(count));
  request->pending_ids.erase(request->pending_ids.begin(),
                             request->pending_ids.begin() + static_cast<std::ptrdiff_t>(count));
  auto body = codec_.EncodeGetTopicInfoRequest(request->community_id, page);
  SendLongConnectionRequest(kCommand, std::move(body),
                            base::BindOnce(&TopicInfoFetcher::HandleTopicInfoResponse, weak_factory_.GetWeakPtr(),
                                           std::move(request)));
}

void TopicInfoFetcher::HandleTopicInfoResponse(Request request, int32_t code, const std::string& message, Body body) {
  if (code != 0) {
    TopicInfoFetcherLogCode("HandleTopicInfoResponse", code, message);
    return Finish(std::move(request), code, message);
  }
  std::vector<std::string> more;
  base::Value result = codec_.DecodeGetTopicInfoResponse(body, &request->results, &request->messages, &more);
  const int32_t result_code = GroupResultCode(result);
  if (result_code != 0) {
    const std::string result_message = GroupResultMessage(result);
    TopicInfoFetcherLogCode("HandleTopicInfoResponse", result_code, result_message);
    return Finish(std::move(request), result_code, result_message);
  }
  request->pending_ids.insert(request->pending_ids.end(), more.begin(), more.end());
  if (!request->pending_ids.empty()) {
    // At the page limit the request is not failed: it logs what is left and goes on below to
    // answer with the topics it has.
    if (request->pages < kMaxPages) return RequestPage(std::move(request));
    LogError("HandleTopicInfoResponse", FormatString("too many pages, %zu topic ids left",
                                                     request->pending_ids.size()));
  }
  if (request->messages.empty()) return Finish(std::move(request), 0, "");
  MessageList messages = request->messages;
  ConvertMessageTinyIDToUserID(messages, base::BindOnce(
                                             [](base::WeakPtr<TopicInfoFetcher> self, Request request,
                                                const MessageList&) {
                                               // Without the fetcher there is no list to leave and
                                               // no slot to free, so the caller is answered here
                                               // directly, in the same form Finish would use.
                                               if (self) return self->Finish(std::move(request), 0, "");
                                               TopicFetchCallback callback = std::move(request->callback);
                                               if (callback) {
                                                 std::move(callback).Run(0, "", TopicResultsOf(request->results),
                                                                         request->messages);
                                               }
                                             },
                                             weak_factory_.GetWeakPtr(), std::move(request)));
}

void TopicInfoFetcher::Finish(Request request, int32_t code, const std::string& message) {
  request->in_flight = false;
  // Taken out before the callback runs, so a GetTopicsInfo made inside it already finds this slot
  // free.
  requests_.remove(request);
  TopicResults results;
  if (code == 0) results = TopicResultsOf(request->results);
  TopicFetchCallback callback = std::move(request->callback);
  if (callback) std::move(callback).Run(code, message, results, request->messages);
  ProcessRequests();
}
