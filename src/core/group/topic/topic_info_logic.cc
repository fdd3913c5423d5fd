/*
 * Answers reads of joined communities and topics from the nearest source that has them:
 * topic_cache_ in memory, then the table behind storage_, then the server through the fetchers,
 * whose answers go back into the table and the cache. community_records_ decides between table and
 * server: a topic listed there is expected to have a row. Created and deleted topics pass through
 * change_queue_ one at a time. Since answers arrive later, counters tell whether they still fit:
 * session_ and change_session_ rise at each login and logout, quit_count_ at each community left.
 * Callbacks of table reads wait in maps, so logout can answer them.
 */
#include "core/group/topic/topic_info_logic.h"

#include <algorithm>
#include <utility>

#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/format_string.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/group/codec/group_response_head.h"
#include "core/group/info/group_info_storage.h"
#include "core/services/words/sensitive_word_filter.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

constexpr char kTopicInfoLogicFile[] = "topic_info_logic";
constexpr uint32_t kGroupScene = 64;
constexpr int32_t kInvalidParamsCode = 6017;
constexpr int32_t kInternalErrorCode = 7012;
constexpr int32_t kTopicInfoLogicInterruptedCode = 7009;
constexpr uint32_t kTopicCreated = 1;
constexpr uint32_t kTopicsDeleted = 2;

void Log(int level, const char* function, const std::string& text) { Logger::Log(level, kTopicInfoLogicFile, function, 0, text); }

void TopicInfoLogicLogCode(const char* function, int32_t code, const std::string& message) {
  Log(kLogError, function, FormatString("error_code:%d|error_message:%s", code, message.c_str()));
}

std::string Join(const std::vector<std::string>& ids) {
  std::string joined;
  for (const std::string& id : ids) {
    if (!joined.empty()) joined += ",";
    joined += id;
  }
  return joined;
}

std::vector<im::GroupInfo> SucceededInfos(const std::vector<im::GroupInfoGetResult>& results) {
  std::vector<im::GroupInfo> infos;
  for (const im::GroupInfoGetResult& result : results) {
    if (result.result_code == 0) infos.push_back(result.group_info);
  }
  return infos;
}

}  // namespace

TopicInfoLogic::TopicInfoLogic() = default;

TopicInfoLogic::~TopicInfoLogic() {
  if (!listening_) return;
  NotifyCenter::GetInstance()->Unregister(kReconnectedEvent, this);
  NotifyCenter::GetInstance()->Unregister(kConfigChangedEvent, this);
}

// Raising both counters makes topic fetches under way stale, as their handlers compare the number
// they were bound with: a fetch begun at session_ 4 finds 5 and is turned away. change_in_flight_
// is cleared because the answer it stands for will be ignored. quit_count_ and the callbacks of
// table reads are not touched here.
void TopicInfoLogic::Reset() {
  joined_list_synced_ = false;
  joined_community_ids_.clear();
  change_queue_.clear();
  ++change_session_;
  ++session_;
  change_in_flight_ = false;
  topic_cache_.clear();
  community_records_.clear();
}

void TopicInfoLogic::OnLogin() {
  Reset();
  list_provider_.OnLogin();
  list_fetcher_.OnLogin();
  info_fetcher_.OnLogin();
  if (listening_) return;
  listening_ = true;
  // The listeners go at logout and destruction, so the plain pointer stays
  // valid while they are registered.
  NotifyCenter* events = NotifyCenter::GetInstance();
  events->Register(kReconnectedEvent, this,
                   base::BindRepeating([](TopicInfoLogic* self) { self->OnReconnected(); }, this));
  events->Register(kConfigChangedEvent, this,
                   base::BindRepeating([](TopicInfoLogic* self) { self->LoadConfig(); }, this));
}

void TopicInfoLogic::OnLogout() {
  // Has to come before the fetchers stop. info_fetcher_ answers its waiting requests with 7009,
  // and a topic change among them would otherwise be taken as finished and start the next queued
  // change during logout.
  Reset();
  AnswerReadsAtLogout();
  list_provider_.OnLogout();
  list_fetcher_.OnLogout();
  info_fetcher_.OnLogout();
  if (!listening_) return;
  listening_ = false;
  NotifyCenter::GetInstance()->Unregister(kReconnectedEvent, this);
  NotifyCenter::GetInstance()->Unregister(kConfigChangedEvent, this);
}

void TopicInfoLogic::LoadConfig() {
  const uint32_t configured =
      static_cast<uint32_t>(SystemConfig::GetInstance()->GetServerConfigUInt64("topic_info_cache_count_max"));
  // Zero means no limit is configured, not an unlimited cache. A lowered limit trims nothing now;
  // the cache shrinks the next time CacheResults runs.
  cache_limit_ = configured != 0 ? configured : kDefaultCacheLimit;
}

// ---- Joined communities ----

void TopicInfoLogic::GetJoinedCommunityList(CommunitiesCallback callback) {
  // After one successful server answer the community IDs are known, and only their rows are read
  // until a reconnection, login or logout clears the flag.
  if (joined_list_synced_) {
    if (storage_ == nullptr) {
      Log(kLogError, "GetJoinedCommunityList", "invalid group_info_storage_");
      return std::move(callback).Run(kInternalErrorCode, "invalid group_info_storage", {});
    }
    const std::vector<std::string> ids(joined_community_ids_.begin(), joined_community_ids_.end());
    return storage_->GetGroupsInfo(ids, base::BindOnce(&TopicInfoLogic::HandleJoinedCommunityListFromStorage,
                                                       weak_factory_.GetWeakPtr(),
                                                       KeepCommunityRead(std::move(callback))));
  }
  list_provider_.GetJoinedCommunityList(base::BindOnce(&TopicInfoLogic::HandleJoinedCommunityListFromServer,
                                                       weak_factory_.GetWeakPtr(), std::move(callback)));
}

void TopicInfoLogic::HandleJoinedCommunityListFromStorage(uint64_t read_id, int32_t code,
                                                          const std::string& message,
                                                          const std::vector<im::GroupInfo>& groups) {
  CommunitiesCallback callback = TakeCommunityRead(read_id);
  if (!callback) return;
  if (code != 0) TopicInfoLogicLogCode("HandleJoinedCommunityListFromStorage", code, message);
  std::move(callback).Run(code, message, groups);
}

void TopicInfoLogic::HandleJoinedCommunityListFromServer(CommunitiesCallback callback, int32_t code,
                                                         const std::string& message,
                                                         const std::vector<im::GroupInfo>& groups) {
  if (code != 0) {
    TopicInfoLogicLogCode("HandleJoinedCommunityListFromServer", code, message);
    return std::move(callback).Run(code, message, {});
  }
  joined_community_ids_.clear();
  for (const im::GroupInfo& group : groups) joined_community_ids_.insert(group.group_id);
  Log(kLogInfo, "HandleJoinedCommunityListFromServer", FormatString("community group count:%zu", groups.size()));
  // The rows are written before the flag is set, because from then on GetJoinedCommunityList reads
  // these groups from the table.
  if (storage_ != nullptr) {
    storage_->InsertGroupInfo(groups);
  } else {
    Log(kLogError, "HandleJoinedCommunityListFromServer", "invalid group_info_storage_");
  }
  joined_list_synced_ = true;
  std::move(callback).Run(0, message, groups);
}

// ---- Creating and deleting topics ----

void TopicInfoLogic::CreateTopic(im::GroupInfo topic, TopicIDCallback callback) {
  const std::string community_id = topic.community_id;
  if (community_id.empty() || !IsCommunityGroupID(community_id)) {
    Log(kLogError, "CreateTopic", "invalid group_id of Community");
    return std::move(callback).Run(kInvalidParamsCode, "invalid group_id of Community", "");
  }
  SensitiveWordFilter* filter = SensitiveWordFilter::GetInstance();
  if (filter->IsSceneEnabled(kGroupScene)) {
    for (std::string* text : {&topic.group_name, &topic.introduction, &topic.notification}) {
      // The name is checked even when empty; introduction and notification only when they have
      // text. FilterText gets pointers into this function's own copy of the topic, which is
      // encoded afterwards, so any change it makes to a text is what the server receives. The
      // first refusal ends the creation before anything is sent.
      if (text != &topic.group_name && text->empty()) continue;
      const int32_t code = filter->FilterText(text);
      if (code != 0) return std::move(callback).Run(code, "blocked by sensitive word", "");
    }
  }
  topic.group_type = "Community";
  SendLongConnectionRequest("million_group_open_svc.create_topic", codec_.EncodeCreateTopicRequest(topic),
                            base::BindOnce(&TopicInfoLogic::HandleCreateTopicResponse, weak_factory_.GetWeakPtr(),
                                           community_id, std::move(callback)));
}

void TopicInfoLogic::HandleCreateTopicResponse(std::string community_id, TopicIDCallback callback, int32_t code,
                                               const std::string& message, Body body) {
  if (code != 0) {
    TopicInfoLogicLogCode("HandleCreateTopicResponse", code, message);
    return std::move(callback).Run(code, message, "");
  }
  std::string topic_id;
  base::Value result = codec_.DecodeCreateTopicResponse(body, &topic_id);
  if (GroupResultCode(result) != 0) {
    TopicInfoLogicLogCode("HandleCreateTopicResponse", GroupResultCode(result), GroupResultMessage(result));
    return std::move(callback).Run(GroupResultCode(result), GroupResultMessage(result), "");
  }
  Log(kLogInfo, "HandleCreateTopicResponse", FormatString("CreateGroupTopic Success|group_id:%s", topic_id.c_str()));
  // The caller has the ID before the topic's info is known here: OnTopicCreated only queues a
  // change, which fetches the topic from the server and then stores it.
  std::move(callback).Run(0, "OK", topic_id);
  OnTopicCreated(community_id, topic_id);
}

void TopicInfoLogic::DeleteTopic(const std::string& community_id, const std::vector<std::string>& topic_ids,
                                 DeleteCallback callback) {
  if (community_id.empty()) {
    Log(kLogError, "DeleteTopic", "invalid params, community_id is empty");
    return std::move(callback).Run(kInvalidParamsCode, "invalid params, community_id is empty", {});
  }
  SendLongConnectionRequest("million_group_open_svc.destroy_topic",
                            codec_.EncodeDeleteTopicRequest(community_id, topic_ids),
                            base::BindOnce(&TopicInfoLogic::HandleDeleteTopicResponse, weak_factory_.GetWeakPtr(),
                                           community_id, std::move(callback)));
}

void TopicInfoLogic::HandleDeleteTopicResponse(std::string community_id, DeleteCallback callback, int32_t code,
                                               const std::string& message, Body body) {
  if (code != 0) {
    TopicInfoLogicLogCode("HandleDeleteTopicResponse", code, message);
    return std::move(callback).Run(code, message, {});
  }
  std::vector<im::GroupTopicOperationResult> results;
  base::Value result = codec_.DecodeDeleteTopicResponse(community_id, body, &results);
  if (GroupResultCode(result) != 0) {
    TopicInfoLogicLogCode("HandleDeleteTopicResponse", GroupResultCode(result), GroupResultMessage(result));
    return std::move(callback).Run(GroupResultCode(result), GroupResultMessage(result), {});
  }
  // The request as a whole can succeed while single topics fail. With three topics and one error,
  // the caller gets all three results and code 0, but only the two deleted ones are removed from
  // the table, the record and the cache.
  std::vector<std::string> deleted;
  for (const im::GroupTopicOperationResult& item : results) {
    if (item.error_code == 0) {
      deleted.push_back(item.topic_id);
      continue;
    }
    Log(kLogWarn, "HandleDeleteTopicResponse",
        FormatString("delete some topic fail|topic id:%s|error code:%d|error_message:%s", item.topic_id.c_str(),
                     item.error_code, item.error_message.c_str()));
  }
  std::move(callback).Run(0, "OK", results);
  if (!deleted.empty()) OnTopicsDeleted(community_id, deleted);
}

// ---- Reading topics: cache, table, server ----

void TopicInfoLogic::GetTopicInfoList(const std::string& community_id, const std::vector<std::string>& topic_ids,
                                      TopicsCallback callback) {
  // An empty topic_ids asks for all topics of the community. It skips the cache, which cannot tell
  // whether it holds them all, and passes an empty list on with the same meaning.
  Results cached;
  std::vector<std::string> missing;
  if (!topic_ids.empty()) {
    const uint64_t now = GetServerTimeMs();
    for (const std::string& topic_id : topic_ids) {
      auto found = topic_cache_.find(topic_id);
      if (found == topic_cache_.end()) {
        missing.push_back(topic_id);
        continue;
      }
      found->second.access_time = now;
      im::GroupInfoGetResult result;
      result.group_id = topic_id;
      result.result_code = 0;
      result.result_message = "OK";
      result.group_info = found->second.info;
      cached.push_back(std::move(result));
    }
    // Kept inside the check for a non-empty topic_ids, because an empty missing list has two
    // meanings: here everything was cached, below all topics are wanted.
    if (missing.empty()) return std::move(callback).Run(0, "OK", cached);
  }
  // Say A is cached and B is not: only B is asked, A waits in the bound list, and the answer holds
  // B and then A, whatever order was asked.
  InternalGetTopicInfoList(community_id, missing,
                           base::BindOnce(&TopicInfoLogic::HandleTopicInfoListResult, weak_factory_.GetWeakPtr(),
                                          quit_count_, std::move(cached), std::move(callback)));
}

void TopicInfoLogic::HandleTopicInfoListResult(uint64_t quits, Results cached, TopicsCallback callback, int32_t code,
                                               const std::string& message, const Results& results) {
  if (code != 0) return std::move(callback).Run(code, message, {});
  Results answer = results;
  answer.insert(answer.end(), cached.begin(), cached.end());
  std::move(callback).Run(0, "OK", answer);
  // The count is read after the callback, so that a community left inside it matters as well.
  // Leaving any community in the meantime keeps these results out of the cache, even if they
  // belong to another one; the cost is one more lookup later.
  if (quits == quit_count_) CacheResults(results);
}

void TopicInfoLogic::CacheResults(const Results& results) {
  const uint64_t now = GetServerTimeMs();
  for (const im::GroupInfoGetResult& result : results) {
    if (result.result_code != 0) continue;
    topic_cache_[result.group_id] = TopicCacheEntry{now, result.group_info};
  }
  // Cutting to half rather than to the limit spares a full sort at each new topic. With a limit of
  // 100, the 101st entry brings the cache down to 50, and the next sort comes after 51 more new
  // topics.
  if (topic_cache_.size() <= cache_limit_) return;
  // Least recently used first, down to half the limit.
  std::vector<std::pair<uint64_t, std::string>> by_age;
  by_age.reserve(topic_cache_.size());
  for (const auto& [topic_id, entry] : topic_cache_) by_age.emplace_back(entry.access_time, topic_id);
  std::sort(by_age.begin(), by_age.end());
  const size_t keep = cache_limit_ >> 1;
  for (const auto& [access_time, topic_id] : by_age) {
    if (topic_cache_.size() <= keep) break;
    topic_cache_.erase(topic_id);
  }
}

void TopicInfoLogic::InternalGetTopicInfoList(const std::string& community_id,
                                              const std::vector<std::string>& topic_ids, TopicsCallback callback) {
  auto record = community_records_.find(community_id);
  if (topic_ids.empty()) {
    // A record alone is not enough: HandleSpecifiedTopicInfoFromServer also makes records, which
    // hold just the topics asked for so far.
    if (record != community_records_.end() && record->second.all_topics_known) {
      Log(kLogInfo, "InternalGetTopicInfoList",
          FormatString("get all topic list from local, community_id:%s", community_id.c_str()));
      const std::vector<std::string> local(record->second.topic_ids.begin(), record->second.topic_ids.end());
      return GetTopicInfoListFromStorage(community_id, local, {}, std::move(callback));
    }
    Log(kLogInfo, "InternalGetTopicInfoList",
        FormatString("get all topic list from server, community_id:%s", community_id.c_str()));
    return list_fetcher_.GetTopicList(
        community_id, base::BindOnce(&TopicInfoLogic::HandleWholeTopicInfoListFromServer, weak_factory_.GetWeakPtr(),
                                     session_, community_id, quit_count_, std::move(callback)));
  }
  std::vector<std::string> local;
  std::vector<std::string> server;
  for (const std::string& topic_id : topic_ids) {
    // With A and B asked and only A in the record, A is looked up in the table and B goes to the
    // server. Should A have no row after all, HandleTopicInfoListFromStorage asks the server for
    // both.
    const bool known = record != community_records_.end() && record->second.topic_ids.count(topic_id) != 0;
    (known ? local : server).push_back(topic_id);
  }
  Log(kLogInfo, "InternalGetTopicInfoList",
      FormatString("get some topic list|community_id:%s|local_topic_id:%s|server_topic_id:%s", community_id.c_str(),
                   Join(local).c_str(), Join(server).c_str()));
  GetTopicInfoListFromStorage(community_id, std::move(local), std::move(server), std::move(callback));
}

void TopicInfoLogic::GetTopicInfoListFromStorage(const std::string& community_id, std::vector<std::string> local_ids,
                                                 std::vector<std::string> server_ids, TopicsCallback callback) {
  if (storage_ == nullptr) {
    Log(kLogError, "GetTopicInfoListFromStorage", "invalid group_info_storage_");
    return std::move(callback).Run(kInternalErrorCode, "invalid group_info_storage_", {});
  }
  // A copy, since local_ids is moved into the callback within the same call and the order in which
  // arguments are evaluated is not fixed; passing it directly could hand over an emptied list.
  const std::vector<std::string> ids = local_ids;
  storage_->GetGroupsInfo(ids, base::BindOnce(&TopicInfoLogic::HandleTopicInfoListFromStorage,
                                              weak_factory_.GetWeakPtr(), community_id, std::move(local_ids),
                                              std::move(server_ids), KeepTopicRead(std::move(callback))));
}

void TopicInfoLogic::HandleTopicInfoListFromStorage(std::string community_id, std::vector<std::string> local_ids,
                                                    std::vector<std::string> server_ids, uint64_t read_id,
                                                    int32_t code, const std::string& message,
                                                    const std::vector<im::GroupInfo>& rows) {
  TopicsCallback callback = TakeTopicRead(read_id);
  if (!callback) return;
  // A failed table read is logged, not passed on: topics without a row are asked from the server
  // below, so the caller may still get them.
  if (code != 0) TopicInfoLogicLogCode("HandleTopicInfoListFromStorage", code, message);
  Results row_results;
  std::set<std::string> found;
  for (const im::GroupInfo& row : rows) {
    im::GroupInfoGetResult result;
    result.group_id = row.group_id;
    result.result_code = 0;
    result.result_message = "OK";
    result.group_info = row;
    row_results.push_back(std::move(result));
    found.insert(row.group_id);
  }
  // Without a network the rows are the best answer there is. The code is 0 even if topics are left
  // out, so callers must look at which topics came back.
  if (!IsNetworkConnected()) return std::move(callback).Run(0, "OK", row_results);
  std::vector<std::string> ask = std::move(server_ids);
  for (const std::string& topic_id : local_ids) {
    if (found.count(topic_id) == 0) ask.push_back(topic_id);
  }
  if (ask.empty()) return std::move(callback).Run(0, "OK", row_results);
  info_fetcher_.GetTopicsInfo(community_id, ask,
                              base::BindOnce(&TopicInfoLogic::HandleSpecifiedTopicInfoFromServer,
                                             weak_factory_.GetWeakPtr(), session_, community_id,
                                             std::move(row_results), std::move(callback)));
}

void TopicInfoLogic::HandleSpecifiedTopicInfoFromServer(uint64_t session, std::string community_id,
                                                        Results row_results, TopicsCallback callback, int32_t code,
                                                        const std::string& message, const Results& results,
                                                        const MessageList& messages) {
  if (session != session_) {
    Log(kLogInfo, "HandleSpecifiedTopicInfoFromServer", "answer of an earlier login, dropped");
    return std::move(callback).Run(kTopicInfoLogicInterruptedCode, "interrupted by logout", {});
  }
  if (code != 0) {
    TopicInfoLogicLogCode("HandleSpecifiedTopicInfoFromServer", code, message);
    return std::move(callback).Run(code, message, {});
  }
  std::vector<im::GroupInfo> infos;
  for (const im::GroupInfoGetResult& result : results) {
    if (result.result_code != 0) continue;
    infos.push_back(result.group_info);
    if (community_id.empty()) community_id = GetCommunityIDFromTopicID(result.group_id);
    // Creates the record if there is none. all_topics_known is not set here, so knowing some
    // topics is not taken for knowing the whole list. A topic the server answered with an error is
    // not added.
    CommunityTopicRecord& record = community_records_[community_id];
    record.community_id = community_id;
    record.topic_ids.insert(result.group_id);
  }
  PostLastMessages(messages);
  if (storage_ != nullptr) {
    storage_->InsertGroupInfo(infos);
  } else {
    Log(kLogError, "HandleSpecifiedTopicInfoFromServer", "invalid group_info_storage_");
  }
  PostAtInfo(results);
  row_results.insert(row_results.end(), results.begin(), results.end());
  std::move(callback).Run(0, "OK", row_results);
}

void TopicInfoLogic::HandleWholeTopicInfoListFromServer(uint64_t session, std::string community_id, uint64_t quits,
                                                        TopicsCallback callback, int32_t code,
                                                        const std::string& message, const Results& results,
                                                        const MessageList& messages) {
  if (session != session_) {
    Log(kLogInfo, "HandleWholeTopicInfoListFromServer", "answer of an earlier login, dropped");
    return std::move(callback).Run(kTopicInfoLogicInterruptedCode, "interrupted by logout", {});
  }
  if (code != 0) {
    TopicInfoLogicLogCode("HandleWholeTopicInfoListFromServer", code, message);
    return std::move(callback).Run(code, message, {});
  }
  // The record is built anew rather than added to, so topics deleted on the server drop out of the
  // list.
  CommunityTopicRecord record;
  record.community_id = community_id;
  record.all_topics_known = true;
  for (const im::GroupInfoGetResult& result : results) {
    if (result.result_code == 0) record.topic_ids.insert(result.group_id);
  }
  const std::vector<std::string> ids(record.topic_ids.begin(), record.topic_ids.end());
  // A community left since the request began must not come back as a record. The count does not
  // say which one was left, so leaving another also discards this list, and the next request for
  // all topics may have to fetch it again.
  if (quits == quit_count_) {
    community_records_[community_id] = std::move(record);
  } else {
    Log(kLogInfo, "HandleWholeTopicInfoListFromServer",
        FormatString("a community was left meanwhile, list not kept|community_id:%s", community_id.c_str()));
  }
  PostLastMessages(messages);
  PostAtInfo(results);
  if (storage_ == nullptr) {
    // Answered all the same, so that no caller waits for ever.
    Log(kLogError, "HandleWholeTopicInfoListFromServer", "invalid group_info_storage_");
    return std::move(callback).Run(kInternalErrorCode, "invalid group_info_storage_", {});
  }
  // The fresh results are not stored yet. The rows may hold ignored unread sequences that an
  // overwrite would lose, so they are read first and merged in CompareServerTopicInfoToLocal.
  storage_->GetGroupsInfo(ids, base::BindOnce(&TopicInfoLogic::CompareServerTopicInfoToLocal,
                                              weak_factory_.GetWeakPtr(), results,
                                              KeepTopicRead(std::move(callback))));
}

void TopicInfoLogic::CompareServerTopicInfoToLocal(Results results, uint64_t read_id, int32_t code,
                                                   const std::string& message,
                                                   const std::vector<im::GroupInfo>& rows) {
  TopicsCallback callback = TakeTopicRead(read_id);
  if (!callback) return;
  if (code != 0) TopicInfoLogicLogCode("CompareServerTopicInfoToLocal", code, message);
  std::map<std::string, const im::GroupInfo*> stored;
  for (const im::GroupInfo& row : rows) stored[row.group_id] = &row;
  for (im::GroupInfoGetResult& result : results) {
    auto row = stored.find(result.group_id);
    if (row == stored.end()) continue;
    const std::set<uint64_t>& ignored = row->second->self_member_info.ignored_unread_sequence;
    // A union: if the server names {7} and the row holds {5, 7}, the result has {5, 7}. Without
    // it, writing the result back would make sequence 5 count as unread again.
    result.group_info.self_member_info.ignored_unread_sequence.insert(ignored.begin(), ignored.end());
  }
  if (storage_ != nullptr) storage_->InsertGroupInfo(SucceededInfos(results));
  std::move(callback).Run(code, message, results);
}

// The callback stays in the map and only its number is bound to the table read. Logout answers
// what is in the map, and a table answer that comes later finds no entry and stops. The counter is
// shared with the topic reads, so a number belongs to one read only.
uint64_t TopicInfoLogic::KeepCommunityRead(CommunitiesCallback callback) {
  community_reads_.emplace(++read_counter_, std::move(callback));
  return read_counter_;
}

uint64_t TopicInfoLogic::KeepTopicRead(TopicsCallback callback) {
  topic_reads_.emplace(++read_counter_, std::move(callback));
  return read_counter_;
}

TopicInfoLogic::CommunitiesCallback TopicInfoLogic::TakeCommunityRead(uint64_t read_id) {
  auto found = community_reads_.find(read_id);
  if (found == community_reads_.end()) return {};
  CommunitiesCallback callback = std::move(found->second);
  community_reads_.erase(found);
  return callback;
}

// Moving the callback out and erasing the entry keeps the answer single: whichever comes first,
// the table or the logout, takes it, and a table answer after that gets an empty callback.
TopicInfoLogic::TopicsCallback TopicInfoLogic::TakeTopicRead(uint64_t read_id) {
  auto found = topic_reads_.find(read_id);
  if (found == topic_reads_.end()) return {};
  TopicsCallback callback = std::move(found->second);
  topic_reads_.erase(found);
  return callback;
}

void TopicInfoLogic::AnswerReadsAtLogout() {
  // Both maps are emptied before any callback runs. A callback may start a new read, which then
  // goes into the fresh map and is not cut off by these loops. The clear calls are there because a
  // moved-from map need not be empty.
  std::map<uint64_t, CommunitiesCallback> communities = std::move(community_reads_);
  std::map<uint64_t, TopicsCallback> topics = std::move(topic_reads_);
  community_reads_.clear();
  topic_reads_.clear();
  for (auto& [read_id, callback] : communities) std::move(callback).Run(kTopicInfoLogicInterruptedCode, "interrupted by logout", {});
  for (auto& [read_id, callback] : topics) std::move(callback).Run(kTopicInfoLogicInterruptedCode, "interrupted by logout", {});
}

void TopicInfoLogic::PostLastMessages(const MessageList& messages) {
  if (!messages.empty()) NotifyCenter::GetInstance()->Post(kTopicLastMessageEvent, messages);
}

// Collects, for each group, the entries whose at_message_sequence lies beyond the read position.
// With a read position of 10, sequence 10 is read and 11 is reported. Groups with none are left
// out, and if no group remains nothing is posted.
void TopicInfoLogic::PostAtInfo(const Results& results) {
  std::map<std::string, std::vector<im::GroupAtInfo>> unread;
  for (const im::GroupInfoGetResult& result : results) {
    const im::GroupInfo& info = result.group_info;
    std::vector<im::GroupAtInfo> selected;
    for (const im::GroupAtInfo& at : info.group_at_info_list) {
      if (at.at_message_sequence > info.self_member_info.message_read_sequence) selected.push_back(at);
    }
    if (!selected.empty()) unread[info.group_id] = std::move(selected);
  }
  if (!unread.empty()) NotifyCenter::GetInstance()->Post(kGroupAtInfoEvent, unread, false);
}

// ---- Topic changes, one at a time ----

void TopicInfoLogic::OnTopicCreated(const std::string& community_id, const std::string& topic_id) {
  change_queue_.push_back(TopicChangeEvent{community_id, {topic_id}, kTopicCreated});
  ProcessTopicChanges();
}

void TopicInfoLogic::OnTopicsDeleted(const std::string& community_id, const std::vector<std::string>& topic_ids) {
  change_queue_.push_back(TopicChangeEvent{community_id, topic_ids, kTopicsDeleted});
  ProcessTopicChanges();
}

void TopicInfoLogic::ProcessTopicChanges() {
  // A loop rather than recursion: a fetcher that answers at once (not
  // logged in) must not nest one call per queued change.
  if (processing_changes_) return;
  processing_changes_ = true;
  // A creation stays at the front while its fetch is under way and is removed by
  // FinishTopicChange. Changes behind it wait, so a deletion of the same topic cannot be overtaken
  // by the earlier creation's answer.
  while (!change_queue_.empty() && !change_in_flight_) {
    // A reference into the queue: it dies with pop_front, so nothing may use it after that.
    const TopicChangeEvent& event = change_queue_.front();
    if (event.change_type == kTopicCreated) {
      const std::string topic_id = event.topic_id_list.empty() ? std::string() : event.topic_id_list.front();
      auto record = community_records_.find(event.community_id);
      if (record != community_records_.end() && record->second.topic_ids.count(topic_id) != 0) {
        change_queue_.pop_front();
        continue;
      }
      // Set before the call, as the fetcher may refuse at once. In that case FinishTopicChange has
      // cleared the flag and popped the event by the time the call returns, its own call to
      // ProcessTopicChanges came straight back, and this loop takes the next change. Setting the
      // flag afterwards would block the queue.
      change_in_flight_ = true;
      info_fetcher_.GetTopicsInfo(event.community_id, {topic_id},
                                  base::BindOnce(&TopicInfoLogic::HandleTopicGroupInfoResponse,
                                                 weak_factory_.GetWeakPtr(), change_session_));
      continue;
    }
    // Only topics of the named community: a notice about one community
    // never removes another's topics.
    std::vector<std::string> topic_ids;
    for (const std::string& topic_id : event.topic_id_list) {
      if (GetCommunityIDFromTopicID(topic_id) == event.community_id) topic_ids.push_back(topic_id);
    }
    if (storage_ != nullptr && !topic_ids.empty()) storage_->DeleteGroupInfo(topic_ids);
    auto record = community_records_.find(event.community_id);
    for (const std::string& topic_id : topic_ids) {
      if (record != community_records_.end()) record->second.topic_ids.erase(topic_id);
      topic_cache_.erase(topic_id);
    }
    change_queue_.pop_front();
  }
  processing_changes_ = false;
}

void TopicInfoLogic::HandleTopicGroupInfoResponse(uint64_t session, int32_t code, const std::string& message,
                                                  const Results& results, const MessageList&) {
  // Returns without FinishTopicChange: Reset has already emptied the queue and cleared the flag,
  // and finishing here would pop a change that belongs to the new login.
  if (session != change_session_) return;
  if (code != 0) {
    TopicInfoLogicLogCode("HandleTopicGroupInfoResponse", code, message);
  } else if (!results.empty()) {
    const im::GroupInfoGetResult& first = results.front();
    if (first.result_code != 0) {
      Log(kLogError, "HandleTopicGroupInfoResponse",
          FormatString("group_id:%s|error_code:%d|error_message:%s", first.group_id.c_str(), first.result_code,
                       first.result_message.c_str()));
    } else {
      if (storage_ != nullptr) storage_->InsertGroupInfo(first.group_info);
      auto record = community_records_.find(GetCommunityIDFromTopicID(first.group_id));
      // Only an existing record is extended. Without one the topic stays unlisted, and a later
      // read that misses the cache asks the server.
      if (record != community_records_.end()) record->second.topic_ids.insert(first.group_id);
    }
    // Trimmed here as well: notices alone must not grow the cache past its
    // limit.
    CacheResults(results);
  }
  // Reached on failure too: a topic that cannot be fetched is given up, not retried, so it does
  // not hold up the changes behind it.
  FinishTopicChange();
}

void TopicInfoLogic::FinishTopicChange() {
  change_in_flight_ = false;
  if (!change_queue_.empty()) change_queue_.pop_front();
  ProcessTopicChanges();
}

// ---- Cache updates and communities left ----

void TopicInfoLogic::UpdateCachedTopicInfo(const im::GroupInfoModifyParam& param) {
  using Flag = im::GroupInfoModifyParam::ModifyFlag;
  // Changes only a topic already cached; another is left to be read from the table or the server
  // when asked for. The update counts as a use, so it also puts off eviction.
  auto found = topic_cache_.find(param.group_info.group_id);
  if (found == topic_cache_.end()) return;
  found->second.access_time = GetServerTimeMs();
  im::GroupInfo& info = found->second.info;
  const im::GroupInfo& changed = param.group_info;
  const uint32_t flags = param.modify_flag;
  // Flags are bits and may be combined: with the name and notification bits set, those two fields
  // are copied, the rest keep their cached values, and what param holds in unflagged fields is
  // ignored.
  if (flags & Flag::kModifyGroupName) info.group_name = changed.group_name;
  if (flags & Flag::kModifyNotification) info.notification = changed.notification;
  if (flags & Flag::kModifyIntroduction) info.introduction = changed.introduction;
  if (flags & Flag::kModifyFaceUrl) info.face_url = changed.face_url;
  if (flags & Flag::kModifyAllShutup) info.is_all_shutup = changed.is_all_shutup;
  if (flags & Flag::kModifyCustomInfo) info.custom_info = changed.custom_info;
  if (flags & Flag::kModifyTopicCustomString) info.topic_custom_string = changed.topic_custom_string;
}

void TopicInfoLogic::UpdateCachedTopicSelfInfo(const im::GroupMemberInfoModifyParam& param) {
  using Flag = im::GroupMemberInfoModifyParam::ModifyFlag;
  auto found = topic_cache_.find(param.member_info.group_id);
  if (found == topic_cache_.end()) return;
  found->second.access_time = GetServerTimeMs();
  im::GroupMemberInfo& self = found->second.info.self_member_info;
  if (param.modify_flag & Flag::kModifyShutupTime) self.shutup_time = param.member_info.shutup_time;
  if (param.modify_flag & Flag::kModifyReceiveOption) {
    self.message_receive_option = param.member_info.message_receive_option;
  }
}

void TopicInfoLogic::OnCommunityQuit(const std::string& community_id) {
  // Tells answers still under way that they may describe a community the user has left:
  // HandleTopicInfoListResult and HandleWholeTopicInfoListFromServer compare the count before they
  // fill the cache or the record.
  ++quit_count_;
  joined_community_ids_.erase(community_id);
  community_records_.erase(community_id);
  for (auto entry = topic_cache_.begin(); entry != topic_cache_.end();) {
    if (GetCommunityIDFromTopicID(entry->first) == community_id) {
      entry = topic_cache_.erase(entry);
    } else {
      ++entry;
    }
  }
}

// ---- Reconnection ----

void TopicInfoLogic::OnReconnected() {
  // Changes may have been missed while the connection was down, so what was known as complete is
  // no longer taken as such. The joined list is fetched at the next call for it, the complete
  // topic lists right away below.
  joined_list_synced_ = false;
  joined_community_ids_.clear();
  std::vector<std::string> refresh;
  for (auto& [community_id, record] : community_records_) {
    if (!record.all_topics_known) continue;
    record.all_topics_known = false;
    // Emptied as well as unmarked, so that until the answer comes a read of named topics that
    // misses the cache asks the server too.
    record.topic_ids.clear();
    refresh.push_back(community_id);
  }
  // Asked in a second loop, because an answer writes into community_records_, which the first loop
  // walks.
  for (const std::string& community_id : refresh) {
    // No caller waits for these answers, hence the empty callback; the handler itself does the
    // work of rebuilding the record and the rows. A logout or a community left before the answer
    // is noticed through the bound session_ and quit_count_.
    list_fetcher_.GetTopicList(
        community_id,
        base::BindOnce(&TopicInfoLogic::HandleWholeTopicInfoListFromServer, weak_factory_.GetWeakPtr(), session_,
                       community_id, quit_count_, TopicsCallback(base::DoNothing())));
  }
}
