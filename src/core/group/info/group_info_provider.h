// GroupInfoProvider: the server information of a list of groups: splits the
// IDs into communities and normal groups, asks one GroupInfoFetcher for each
// half at the same time and answers once with both halves' results (the
// half that answered first first, with the code of the later one).
//
// Owned by the group information logic; logic thread only.
#ifndef NEROVA_CORE_GROUP_INFO_GROUP_INFO_PROVIDER_H_
#define NEROVA_CORE_GROUP_INFO_GROUP_INFO_PROVIDER_H_

#include <memory>
#include <string>
#include <vector>

#include "core/group/info/group_info_fetcher.h"
#include "platform/base/weak_ptr.h"

class GroupInfoProvider {
 public:
  using ResultsCallback = GroupInfoFetcher::ResultsCallback;

  GroupInfoProvider();
  GroupInfoProvider(const GroupInfoProvider&) = delete;
  GroupInfoProvider& operator=(const GroupInfoProvider&) = delete;
  ~GroupInfoProvider();

  // Empty list: 6017 "invalid params".
  void GetGroupsInfo(const std::vector<std::string>& group_ids, ResultsCallback callback);
  void OnLogin();
  void OnLogout();

 private:
  struct Request;

  void HandleHalf(std::shared_ptr<Request> request, bool community, int32_t code, const std::string& message,
                  const std::vector<im::GroupInfoGetResult>& results);

  GroupInfoFetcher normal_fetcher_;
  GroupInfoFetcher community_fetcher_;
  base::WeakPtrFactory<GroupInfoProvider> weak_factory_{this};
};

#endif  // NEROVA_CORE_GROUP_INFO_GROUP_INFO_PROVIDER_H_
