// GroupInfoFetcher: fetches the information of given groups from the
// server: full information 50 groups a request, one request after the
// other; the public information for the groups whose full information the
// server refuses (10007); the owners' user IDs; and the fetch time as every
// result's last_update_time. One fetcher serves either normal groups or
// communities (the command's form).
//
// Owned by GroupInfoProvider; logic thread only. Tasks are dropped
// unanswered at logout.
#ifndef NEROVA_CORE_GROUP_INFO_GROUP_INFO_FETCHER_H_
#define NEROVA_CORE_GROUP_INFO_GROUP_INFO_FETCHER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/group/codec/group_info_codec.h"
#include "core/model/group_result/group_info_get_result.h"
#include "platform/base/weak_ptr.h"

class GroupInfoFetcher {
 public:
  using ResultsCallback = ModuleCallback<const std::vector<im::GroupInfoGetResult>&>;
  static constexpr size_t kMaxIDsPerRequest = 50;
  static constexpr int32_t kFullInfoRefusedCode = 10007;
  // At most this many requests a task: IDs the server asks for again cannot
  // keep it going for ever.
  static constexpr uint32_t kMaxRequests = 1000;

  GroupInfoFetcher();
  GroupInfoFetcher(const GroupInfoFetcher&) = delete;
  GroupInfoFetcher& operator=(const GroupInfoFetcher&) = delete;
  ~GroupInfoFetcher();

  // Results in group-ID order. Empty list: 6017; not logged in: 6014.
  void GetGroupsInfo(bool community, const std::vector<std::string>& group_ids, ResultsCallback callback);
  // Tasks started before the login step are the new session's: kept.
  void OnLogin() {}
  void OnLogout() { tasks_.clear(); }

 private:
  struct Task {
    std::vector<std::string> group_ids;
    std::vector<std::string> public_ids;
    bool community = false;
    uint32_t requests = 0;
    GroupInfoCodec::ResultMap results;
    ResultsCallback callback;
  };
  using Body = im::basic::NQCopyOnWriteBuffer;

  Task* Find(uint32_t task_id);
  void RequestBatch(uint32_t task_id);
  void RequestPublicBatch(uint32_t task_id);
  void HandleGroupInfoResponse(uint32_t task_id, int32_t code, const std::string& message, Body body);
  void HandleGroupPublicInfoResponse(uint32_t task_id, int32_t code, const std::string& message, Body body);
  void ResolveOwners(uint32_t task_id);
  void OnOwners(uint32_t task_id, const std::map<uint64_t, std::string>& user_ids);
  void Finish(uint32_t task_id, int32_t code, const std::string& message);

  uint32_t task_counter_ = 0;
  std::map<uint32_t, std::unique_ptr<Task>> tasks_;
  GroupInfoCodec codec_;
  base::WeakPtrFactory<GroupInfoFetcher> weak_factory_{this};
};

#endif  // NEROVA_CORE_GROUP_INFO_GROUP_INFO_FETCHER_H_
