// TopicInfoLogic: what the group module knows of the communities the login
// user has joined and of their topics. It answers the joined community
// list, creates and deletes topics, and answers topic information from a
// memory cache (at most the configured count, trimmed to half of it least
// recently used first), then the groupinfo table, then the server through
// the two topic fetchers. Per community it keeps the topic IDs it knows and
// whether that list is complete; topic-created and topic-deleted changes
// are applied one at a time; after a reconnection the complete lists are
// fetched again. Topic last messages (event 10031) and unread mentions
// (10030) go to the conversation side.
//
// Owned by GroupManager for the life of the engine; logic thread only.
#ifndef NEROVA_CORE_GROUP_TOPIC_TOPIC_INFO_LOGIC_H_
#define NEROVA_CORE_GROUP_TOPIC_TOPIC_INFO_LOGIC_H_

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/group/codec/topic_info_codec.h"
#include "core/group/list/group_list_provider.h"
#include "core/group/topic/topic_info_fetcher.h"
#include "core/group/topic/topic_list_fetcher.h"
#include "core/model/group_change/group_info_modify_param.h"
#include "core/model/group_change/group_member_info_modify_param.h"
#include "core/model/group_result/group_topic_operation_result.h"
#include "platform/base/weak_ptr.h"

class GroupInfoStorage;

class TopicInfoLogic {
 public:
  using CommunitiesCallback = ModuleCallback<const std::vector<im::GroupInfo>&>;
  using TopicIDCallback = ModuleCallback<const std::string&>;
  using DeleteCallback = ModuleCallback<const std::vector<im::GroupTopicOperationResult>&>;
  using TopicsCallback = ModuleCallback<const std::vector<im::GroupInfoGetResult>&>;

  static constexpr uint32_t kDefaultCacheLimit = 200;
  static constexpr int32_t kConfigChangedEvent = 10023;
  static constexpr int32_t kReconnectedEvent = 10029;
  static constexpr int32_t kGroupAtInfoEvent = 10030;
  static constexpr int32_t kTopicLastMessageEvent = 10031;

  TopicInfoLogic();
  TopicInfoLogic(const TopicInfoLogic&) = delete;
  TopicInfoLogic& operator=(const TopicInfoLogic&) = delete;
  ~TopicInfoLogic();

  void OnLogin();
  void OnLogout();
  void SetGroupInfoStorage(std::shared_ptr<GroupInfoStorage> storage) { storage_ = std::move(storage); }

  // From the table once fetched since login or the last reconnection.
  void GetJoinedCommunityList(CommunitiesCallback callback);
  // |topic|: its community ID set; the topic ID when the caller chose one.
  void CreateTopic(im::GroupInfo topic, TopicIDCallback callback);
  void DeleteTopic(const std::string& community_id, const std::vector<std::string>& topic_ids,
                   DeleteCallback callback);
  // Empty |topic_ids|: every topic of the community. Answers the fetched
  // results first, then those served from the cache.
  void GetTopicInfoList(const std::string& community_id, const std::vector<std::string>& topic_ids,
                        TopicsCallback callback);

  // Topic changes, applied one at a time in arrival order.
  void OnTopicCreated(const std::string& community_id, const std::string& topic_id);
  void OnTopicsDeleted(const std::string& community_id, const std::vector<std::string>& topic_ids);

  void UpdateCachedTopicInfo(const im::GroupInfoModifyParam& param);
  void UpdateCachedTopicSelfInfo(const im::GroupMemberInfoModifyParam& param);
  void AddJoinedCommunity(const std::string& community_id) { joined_community_ids_.insert(community_id); }
  void OnCommunityQuit(const std::string& community_id);

  // For tests.
  uint32_t cache_limit() const { return cache_limit_; }
  size_t cache_size() const { return topic_cache_.size(); }
  bool IsCached(const std::string& topic_id) const { return topic_cache_.count(topic_id) != 0; }
  size_t pending_changes() const { return change_queue_.size(); }

 private:
  struct TopicChangeEvent {
    std::string community_id;
    std::vector<std::string> topic_id_list;
    uint32_t change_type = 0;  // 1 created, 2 deleted
  };
  struct TopicCacheEntry {
    uint64_t access_time = 0;
    im::GroupInfo info;
  };
  struct CommunityTopicRecord {
    std::string community_id;
    bool all_topics_known = false;
    std::set<std::string> topic_ids;
  };
  using Body = im::basic::NQCopyOnWriteBuffer;
  using Results = std::vector<im::GroupInfoGetResult>;

  void Reset();
  void LoadConfig();
  void OnReconnected();

  void HandleJoinedCommunityListFromStorage(uint64_t read_id, int32_t code, const std::string& message,
                                            const std::vector<im::GroupInfo>& groups);
  void HandleJoinedCommunityListFromServer(CommunitiesCallback callback, int32_t code, const std::string& message,
                                           const std::vector<im::GroupInfo>& groups);
  void HandleCreateTopicResponse(std::string community_id, TopicIDCallback callback, int32_t code,
                                 const std::string& message, Body body);
  void HandleDeleteTopicResponse(std::string community_id, DeleteCallback callback, int32_t code,
                                 const std::string& message, Body body);

  void HandleTopicInfoListResult(uint64_t quits, Results cached, TopicsCallback callback, int32_t code,
                                 const std::string& message, const Results& results);
  void InternalGetTopicInfoList(const std::string& community_id, const std::vector<std::string>& topic_ids,
                                TopicsCallback callback);
  void GetTopicInfoListFromStorage(const std::string& community_id, std::vector<std::string> local_ids,
                                   std::vector<std::string> server_ids, TopicsCallback callback);
  void HandleTopicInfoListFromStorage(std::string community_id, std::vector<std::string> local_ids,
                                      std::vector<std::string> server_ids, uint64_t read_id, int32_t code,
                                      const std::string& message, const std::vector<im::GroupInfo>& rows);
  void HandleSpecifiedTopicInfoFromServer(uint64_t session, std::string community_id, Results row_results,
                                          TopicsCallback callback, int32_t code, const std::string& message,
                                          const Results& results, const MessageList& messages);
  void HandleWholeTopicInfoListFromServer(uint64_t session, std::string community_id, uint64_t quits,
                                          TopicsCallback callback, int32_t code, const std::string& message,
                                          const Results& results, const MessageList& messages);
  void CompareServerTopicInfoToLocal(Results results, uint64_t read_id, int32_t code, const std::string& message,
                                     const std::vector<im::GroupInfo>& rows);
  // The storage drops its reads under way at logout unanswered, so a call
  // waiting on one is kept here by a read ID and answered 7009 at logout;
  // Take*Read gives it back once (empty when logout answered it).
  uint64_t KeepCommunityRead(CommunitiesCallback callback);
  uint64_t KeepTopicRead(TopicsCallback callback);
  CommunitiesCallback TakeCommunityRead(uint64_t read_id);
  TopicsCallback TakeTopicRead(uint64_t read_id);
  void AnswerReadsAtLogout();
  void PostLastMessages(const MessageList& messages);
  void PostAtInfo(const Results& results);
  void CacheResults(const Results& results);

  void ProcessTopicChanges();
  void HandleTopicGroupInfoResponse(uint64_t session, int32_t code, const std::string& message,
                                    const Results& results, const MessageList& messages);
  void FinishTopicChange();

  bool joined_list_synced_ = false;
  std::set<std::string> joined_community_ids_;
  GroupListProvider list_provider_;
  std::shared_ptr<GroupInfoStorage> storage_;
  TopicListFetcher list_fetcher_;
  TopicInfoFetcher info_fetcher_;
  std::deque<TopicChangeEvent> change_queue_;
  // The change being fetched belongs to this session of the queue; a
  // cleared queue starts a new one, and a late answer is ignored.
  uint64_t change_session_ = 0;
  // The login session, counted at each login and logout. A topic fetch
  // still on the wire at logout comes back in a later session: its topics
  // are the user's who left, so they are neither stored, cached nor
  // reported, and its caller hears 7009.
  uint64_t session_ = 0;
  bool change_in_flight_ = false;
  bool processing_changes_ = false;
  std::map<std::string, TopicCacheEntry> topic_cache_;
  uint32_t cache_limit_ = kDefaultCacheLimit;
  std::map<std::string, CommunityTopicRecord> community_records_;
  // Communities left so far. A fetch started before a community was left
  // may carry its topics: its answer still goes to the caller, but it no
  // longer fills the cache or marks a topic list as complete, which would
  // outlive the community and be served after a later join.
  uint64_t quit_count_ = 0;
  bool listening_ = false;
  uint64_t read_counter_ = 0;
  std::map<uint64_t, CommunitiesCallback> community_reads_;
  std::map<uint64_t, TopicsCallback> topic_reads_;
  TopicInfoCodec codec_;
  base::WeakPtrFactory<TopicInfoLogic> weak_factory_{this};
};

#endif  // NEROVA_CORE_GROUP_TOPIC_TOPIC_INFO_LOGIC_H_
