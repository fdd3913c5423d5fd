// TopicListFetcher: fetches every topic of a community from the server
// ("million_group_open_tcp_svc.get_topic" without topic IDs, then pages of
// at most 50 of the further IDs each answer names). One community is
// fetched at a time; callers who ask for a community already queued share
// its fetch and are answered in call order with the same results. A failed
// page answers the failure together with what earlier pages gathered.
//
// Owned by TopicInfoLogic; logic thread only. Requests waiting at login or
// logout are answered 7009; one with a page on the wire answers when the
// page does.
#ifndef NEROVA_CORE_GROUP_TOPIC_TOPIC_LIST_FETCHER_H_
#define NEROVA_CORE_GROUP_TOPIC_TOPIC_LIST_FETCHER_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/group/codec/topic_info_codec.h"
#include "core/group/topic/topic_fetch_types.h"
#include "platform/base/weak_ptr.h"

class TopicListFetcher {
 public:
  static constexpr size_t kMaxIDsPerRequest = 50;
  static constexpr uint32_t kMaxPages = 1000;

  TopicListFetcher();
  TopicListFetcher(const TopicListFetcher&) = delete;
  TopicListFetcher& operator=(const TopicListFetcher&) = delete;
  ~TopicListFetcher();

  // Empty community ID: 6017 "invalid params"; not logged in: 6014.
  void GetTopicList(const std::string& community_id, TopicFetchCallback callback);
  void OnLogin() { DropRequests(); }
  void OnLogout() { DropRequests(); }

 private:
  struct TopicListRequest {
    std::string community_id;
    bool in_flight = false;
    uint32_t pages = 0;
    std::vector<std::string> pending_ids;
    TopicInfoCodec::ResultMap results;
    MessageList messages;
    std::vector<TopicFetchCallback> callbacks;
  };
  using Request = std::shared_ptr<TopicListRequest>;
  using Body = im::basic::NQCopyOnWriteBuffer;

  void DropRequests();
  void RequestPage(Request request);
  void HandleTopicListResponse(Request request, int32_t code, const std::string& message, Body body);
  void Complete(Request request, int32_t code, const std::string& message);
  void StartHead();

  std::deque<Request> queue_;
  TopicInfoCodec codec_;
  base::WeakPtrFactory<TopicListFetcher> weak_factory_{this};
};

#endif  // NEROVA_CORE_GROUP_TOPIC_TOPIC_LIST_FETCHER_H_
