/*
 * Fetches a community's topics from the server in pages, going on while responses name further
 * topic IDs. A call joins the queued request for its community or appends a new one, and only the
 * head of the queue is on the wire. Each response either sends the next page of the same request
 * or completes it, which takes it off the queue, has its callers answered with the same results
 * and starts the new head.
 */
#include "core/group/topic/topic_list_fetcher.h"

#include <algorithm>
#include <utility>

#include "core/engine/util/long_connection_request.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/group/codec/group_response_head.h"
#include "platform/base/bind.h"

namespace {

constexpr char kTopicListFetcherFile[] = "topic_list_fetcher";
constexpr char kTopicListFetcherCommand[] = "million_group_open_tcp_svc.get_topic";
constexpr uint32_t kTopicListFetcherLoggedIn = 1;
constexpr int32_t kTopicListFetcherInterruptedCode = 7009;

void TopicListFetcherLogError(const char* function, const std::string& text) { Logger::Log(kLogError, kTopicListFetcherFile, function, 0, text); }

void TopicListFetcherLogCode(const char* function, int32_t code, const std::string& message) {
  TopicListFetcherLogError(function, FormatString("error_code:%d|error_message:%s", code, message.c_str()));
}

}  // namespace

TopicListFetcher::TopicListFetcher() = default;
TopicListFetcher::~TopicListFetcher() = default;

// Waiting callers hear 7009 here. A request on the wire leaves the queue too, but its callers are
// answered when its own response completes it.
void TopicListFetcher::DropRequests() {
  std::deque<Request> dropped;
  // Emptying queue_ before any callback runs means that a callback calling GetTopicList adds to
  // the live queue, not to the one being walked.
  dropped.swap(queue_);
  for (const Request& request : dropped) {
    if (request->in_flight) continue;
    std::vector<TopicFetchCallback> callbacks = std::move(request->callbacks);
    for (TopicFetchCallback& callback : callbacks) {
      if (callback) std::move(callback).Run(kTopicListFetcherInterruptedCode, "interrupted by logout", {}, {});
    }
  }
}

void TopicListFetcher::GetTopicList(const std::string& community_id, TopicFetchCallback callback) {
  auto refuse = [&](int32_t code, const char* text) {
    TopicListFetcherLogError("GetTopicList", text);
    std::move(callback).Run(code, text, {}, {});
  };
  if (community_id.empty()) return refuse(6017, "invalid params");
  if (GetSelfLoginStatus() != kTopicListFetcherLoggedIn) return refuse(6014, "not login");
  // The request stays queued between pages, so a caller arriving halfway still joins it and gets
  // the whole result.
  for (const Request& queued : queue_) {
    if (queued->community_id == community_id) {
      queued->callbacks.push_back(std::move(callback));
      return;
    }
  }
  auto request = std::make_shared<TopicListRequest>();
  request->community_id = community_id;
  request->callbacks.push_back(std::move(callback));
  queue_.push_back(request);
  // Size 1 means nothing is ahead. Otherwise StartHead sends the request once those before it
  // complete.
  if (queue_.size() == 1) RequestPage(std::move(request));
}

void TopicListFetcher::RequestPage(Request request) {
  request->in_flight = true;
  ++request->pages;
  // A new request has no pending IDs, so its first page carries the community ID alone; later
  // pages take IDs from the front.
  const size_t count = std::min(request->pending_ids.size(), kMaxIDsPerRequest);
  std::vector<std::string> page(request->pending_ids.begin(),
                                request->pending_ids.begin() + static_cast<std::ptrdiff_t>(count));
  request->pending_ids.erase(request->pending_ids.begin(),
                             request->pending_ids.begin() + static_cast<std::ptrdiff_t>(count));
  auto body = codec_.EncodeGetTopicInfoRequest(request->community_id, page);
  SendLongConnectionRequest(kTopicListFetcherCommand, std::move(body),
                            base::BindOnce(&TopicListFetcher::HandleTopicListResponse, weak_factory_.GetWeakPtr(),
                                           std::move(request)));
}

void TopicListFetcher::HandleTopicListResponse(Request request, int32_t code, const std::string& message,
                                               Body body) {
  if (code != 0) {
    TopicListFetcherLogCode("HandleTopicListResponse", code, message);
    return Complete(std::move(request), code, message);
  }
  std::vector<std::string> more;
  base::Value result = codec_.DecodeGetTopicInfoResponse(body, &request->results, &request->messages, &more);
  const int32_t result_code = GroupResultCode(result);
  const std::string result_message = GroupResultMessage(result);
  // A code of 0 from the connection can still bring an error in the decoded result. Either one
  // ends the fetch, and callers get the code along with what earlier pages gathered.
  if (result_code != 0) {
    TopicListFetcherLogCode("HandleTopicListResponse", result_code, result_message);
    return Complete(std::move(request), result_code, result_message);
  }
  request->pending_ids.insert(request->pending_ids.end(), more.begin(), more.end());
  if (!request->pending_ids.empty()) {
    if (request->pages < kMaxPages) return RequestPage(std::move(request));
    TopicListFetcherLogError("HandleTopicListResponse",
             FormatString("too many pages, %zu topic ids left", request->pending_ids.size()));
  }
  Complete(std::move(request), 0, result_message);
}

void TopicListFetcher::Complete(Request request, int32_t code, const std::string& message) {
  // The request may no longer be the head. Say A is on the wire when DropRequests runs and C is
  // queued and sent afterwards: A's completion finds C in front, leaves it there, and StartHead
  // returns because C is in flight.
  request->in_flight = false;
  // The request leaves the queue at once; its callers are answered once the
  // last messages name their users.
  if (!queue_.empty() && queue_.front() == request) queue_.pop_front();
  auto answer = [](Request request, int32_t code, std::string message, const MessageList&) {
    const TopicResults results = TopicResultsOf(request->results);
    std::vector<TopicFetchCallback> callbacks = std::move(request->callbacks);
    for (TopicFetchCallback& callback : callbacks) {
      if (callback) std::move(callback).Run(code, message, results, request->messages);
    }
  };
  if (request->messages.empty()) {
    answer(std::move(request), code, message, {});
  } else {
    // Copied first because the request is moved away in the call below.
    MessageList messages = request->messages;
    ConvertMessageTinyIDToUserID(messages, base::BindOnce(answer, std::move(request), code, message));
  }
  // Runs after the callbacks, which may have queued and sent a new head themselves; the in_flight
  // check in StartHead keeps it from being sent twice.
  StartHead();
}

void TopicListFetcher::StartHead() {
  if (queue_.empty() || queue_.front()->in_flight) return;
  RequestPage(queue_.front());
}
