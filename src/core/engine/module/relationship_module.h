// RelationshipModule: the engine's view of the relationship module (friends,
// profiles, blacklist, user status, receive-message options): its login and
// logout steps, the receive-option synchronisation after login, and what the
// brief-user-info provider forwards to it.
//
// The bodies here are the stand-in the engine runs while no relationship
// module is installed (EngineModuleFactory): the steps do nothing and the
// queries answer empty. The module overrides them. Logic thread only; owned
// by the engine.
#ifndef NEROVA_CORE_ENGINE_MODULE_RELATIONSHIP_MODULE_H_
#define NEROVA_CORE_ENGINE_MODULE_RELATIONSHIP_MODULE_H_

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/engine/observer/im_relationship_observer.h"
#include "core/engine/provider/brief_user_info_provider.h"

class RelationshipModule {
 public:
  virtual ~RelationshipModule() = default;

  virtual void SetObserver(std::weak_ptr<im::IMRelationshipObserver> /*observer*/) {}
  virtual void OnLogin() {}
  virtual void OnLogout() {}
  virtual void SynchronizeReceiveMessageOption() {}

  // The brief-user-info provider's requests (the engine has checked them).
  virtual void GetUsersBriefInfo(const std::vector<std::string>& user_ids, bool friend_query,
                                 BriefUserInfoCallback callback);
  virtual BriefUserInfoMap GetCachedUsersBriefInfo(const std::vector<std::string>& user_ids);
  virtual void FetchUsersBriefInfo(const std::vector<std::string>& user_ids, BriefUserInfoCallback callback);
  // Users without a stored option get 1 (receive normally).
  virtual ReceiveMessageOptionMap GetUserReceiveMessageOption(const std::set<std::string>& user_ids);
};

#endif  // NEROVA_CORE_ENGINE_MODULE_RELATIONSHIP_MODULE_H_
