// GroupListProvider: the lists of groups the login user has joined, from
// the server: the joined-group list (normal groups and community groups,
// fetched side by side and answered together) and the joined communities.
// Callers that ask while a fetch runs share its answer.
//
// Owned by the group logic that needs the lists; logic thread only.
#ifndef NEROVA_CORE_GROUP_LIST_GROUP_LIST_PROVIDER_H_
#define NEROVA_CORE_GROUP_LIST_GROUP_LIST_PROVIDER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/group/list/group_list_fetcher.h"
#include "platform/base/weak_ptr.h"

class GroupListProvider {
 public:
  using ListCallback = GroupListFetcher::ListCallback;
  // A community list that fails with this code counts as empty.
  static constexpr int32_t kNoCommunityCode = 11000;

  GroupListProvider();
  GroupListProvider(const GroupListProvider&) = delete;
  GroupListProvider& operator=(const GroupListProvider&) = delete;
  ~GroupListProvider();

  void GetJoinedGroupList(ListCallback callback);
  void GetJoinedCommunityList(ListCallback callback);
  void OnLogin();
  void OnLogout();

 private:
  void HandleJoinedCommunityGroupList(int32_t code, const std::string& message,
                                      const std::vector<im::GroupInfo>& groups);
  void HandleJoinedNormalGroupList(int32_t code, const std::string& message,
                                   const std::vector<im::GroupInfo>& groups);
  void Complete();

  bool busy_ = false;
  bool community_answered_ = false;
  bool normal_answered_ = false;
  int32_t community_code_ = 0;
  int32_t normal_code_ = 0;
  GroupListFetcher normal_fetcher_;
  GroupListFetcher community_group_fetcher_;
  GroupListFetcher community_fetcher_;
  std::vector<im::GroupInfo> collected_;
  std::vector<ListCallback> pending_;
  base::WeakPtrFactory<GroupListProvider> weak_factory_{this};
};

#endif  // NEROVA_CORE_GROUP_LIST_GROUP_LIST_PROVIDER_H_
