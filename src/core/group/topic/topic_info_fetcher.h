// TopicInfoFetcher: fetches given topics of a community from the server
// ("million_group_open_tcp_svc.get_topic"), 50 topic IDs a page, with the
// further IDs an answer names asked in the next pages. Requests run side
// by side up to a limit (3, or the server configuration
// "request_topics_info_concurrency_count_max"); the others wait in arrival
// order. Each request answers once: with its results in topic-ID order, or
// with the first failure and no results.
//
// Owned by TopicInfoLogic; logic thread only. A request waiting at logout is
// answered 7009; one with a page on the wire answers when the page does.
#ifndef NEROVA_CORE_GROUP_TOPIC_TOPIC_INFO_FETCHER_H_
#define NEROVA_CORE_GROUP_TOPIC_TOPIC_INFO_FETCHER_H_

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/group/codec/topic_info_codec.h"
#include "core/group/topic/topic_fetch_types.h"
#include "platform/base/weak_ptr.h"

class TopicInfoFetcher {
 public:
  static constexpr size_t kMaxIDsPerRequest = 50;
  static constexpr uint64_t kDefaultConcurrency = 3;
  // Pages one request may ask: IDs the server names again and again cannot
  // keep it going for ever.
  static constexpr uint32_t kMaxPages = 1000;
  static constexpr int32_t kConfigChangedEvent = 10023;

  TopicInfoFetcher();
  TopicInfoFetcher(const TopicInfoFetcher&) = delete;
  TopicInfoFetcher& operator=(const TopicInfoFetcher&) = delete;
  ~TopicInfoFetcher();

  // Empty community ID or topic list: 6017; not logged in: 6014.
  void GetTopicsInfo(const std::string& community_id, const std::vector<std::string>& topic_ids,
                     TopicFetchCallback callback);
  void OnLogin();
  void OnLogout();

  uint64_t concurrency_limit() const { return concurrency_limit_; }

 private:
  struct TopicInfoRequest {
    uint64_t request_id = 0;
    bool in_flight = false;
    uint32_t pages = 0;
    std::string community_id;
    std::vector<std::string> pending_ids;
    TopicInfoCodec::ResultMap results;
    MessageList messages;
    TopicFetchCallback callback;
  };
  using Request = std::shared_ptr<TopicInfoRequest>;
  using Body = im::basic::NQCopyOnWriteBuffer;

  void LoadConfig();
  void DropRequests();
  void ProcessRequests();
  void RequestPage(Request request);
  void HandleTopicInfoResponse(Request request, int32_t code, const std::string& message, Body body);
  void Finish(Request request, int32_t code, const std::string& message);

  uint64_t request_counter_ = 0;
  std::list<Request> requests_;
  uint64_t concurrency_limit_ = kDefaultConcurrency;
  bool listening_ = false;
  TopicInfoCodec codec_;
  base::WeakPtrFactory<TopicInfoFetcher> weak_factory_{this};
};

#endif  // NEROVA_CORE_GROUP_TOPIC_TOPIC_INFO_FETCHER_H_
