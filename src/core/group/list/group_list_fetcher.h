// GroupListFetcher: one paged fetch of one kind of joined-group list (0
// normal groups, 1 community groups, 2 joined communities). Collects the
// pages, fills in the owners' user IDs and answers every caller that asked
// while it ran, in the order they asked.
//
// Owned by a GroupListProvider; logic thread only. Answers bound to a weak
// pointer are dropped when it is gone.
#ifndef NEROVA_CORE_GROUP_LIST_GROUP_LIST_FETCHER_H_
#define NEROVA_CORE_GROUP_LIST_GROUP_LIST_FETCHER_H_

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/engine/module/module_callbacks.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/group/codec/group_info_codec.h"
#include "core/model/group/group_info.h"
#include "platform/base/weak_ptr.h"

class GroupListFetcher {
 public:
  using ListCallback = ModuleCallback<const std::vector<im::GroupInfo>&>;

  enum Type : int { kNormalGroups = 0, kCommunityGroups = 1, kJoinedCommunities = 2 };
  static constexpr uint32_t kDefaultPageSize = 500;
  static constexpr uint32_t kSmallPageSize = 100;
  static constexpr int32_t kPageTooLargeCode = 10018;
  static constexpr int32_t kInterruptedCode = 7009;
  // At most this many pages a fetch: a server that never says "finished"
  // cannot keep the fetch going for ever.
  static constexpr uint32_t kMaxPages = 1000;

  GroupListFetcher();
  GroupListFetcher(const GroupListFetcher&) = delete;
  GroupListFetcher& operator=(const GroupListFetcher&) = delete;
  ~GroupListFetcher();

  // Queues |callback| and starts a fetch of |type| unless one is running.
  void FetchJoinedGroupList(int type, ListCallback callback);
  // Drops the fetch under way (its answers are ignored) and answers the
  // queued callbacks with 7009.
  void Reset();

  // The page size of "max_request_count_when_fetching_joined_group_list":
  // below 100 (absent included) gives 500.
  static uint32_t PageSize();

 private:
  void SendPage(int type, uint64_t offset, uint32_t page_size);
  void HandleJoinedGroupListResponse(uint64_t generation, int type, uint64_t offset, uint32_t page_size, int32_t code,
                                     const std::string& message, im::basic::NQCopyOnWriteBuffer body);
  void ResolveOwners(uint64_t generation);
  void OnOwners(uint64_t generation, const std::map<uint64_t, std::string>& user_ids);
  void Answer(int32_t code, const std::string& message);

  bool busy_ = false;
  // Bumped by Reset and at each answer: a page of an older fetch is ignored.
  uint64_t generation_ = 0;
  uint32_t pages_ = 0;
  std::vector<ListCallback> pending_;
  std::map<std::string, im::GroupInfo> collected_;
  GroupInfoCodec codec_;
  base::WeakPtrFactory<GroupListFetcher> weak_factory_{this};
};

#endif  // NEROVA_CORE_GROUP_LIST_GROUP_LIST_FETCHER_H_
