// BriefUserInfoProvider: how a module of one area gets the short profiles of
// users (nickname, face, friend remark) and their receive-message options
// without calling the relationship module itself. The engine implements it
// and hands itself to the modules that need it; they hold a plain pointer.
//
// Called on the logic thread; callbacks run there. A request with an empty
// list or an empty callback is dropped: the callback is destroyed unrun.
#ifndef NEROVA_CORE_ENGINE_PROVIDER_BRIEF_USER_INFO_PROVIDER_H_
#define NEROVA_CORE_ENGINE_PROVIDER_BRIEF_USER_INFO_PROVIDER_H_

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/engine/record/brief_user_info.h"
#include "core/model/enums/message_receive_option.h"
#include "platform/base/callback.h"

using BriefUserInfoMap = std::map<std::string, BriefUserInfo>;
using BriefUserInfoCallback =
    base::OnceCallback<void(int32_t code, const std::string& message, const BriefUserInfoMap& infos)>;
using ReceiveMessageOptionMap = std::map<std::string, im::MessageReceiveOption>;

class BriefUserInfoProvider {
 public:
  virtual ~BriefUserInfoProvider() = default;

  // |friend_query| true: the friend profiles, with friend remarks; false:
  // the user profiles, fresh from the cache or else from the server.
  virtual void GetUsersBriefInfo(const std::vector<std::string>& user_ids, bool friend_query,
                                 BriefUserInfoCallback callback) = 0;
  // At once: the cached users (whatever the entry's age) and the logged-in
  // user; an empty list gives an empty map.
  virtual BriefUserInfoMap GetCachedUsersBriefInfo(const std::vector<std::string>& user_ids) = 0;
  // Cached users whatever their age, the logged-in user, the rest loaded.
  virtual void FetchUsersBriefInfo(const std::vector<std::string>& user_ids, BriefUserInfoCallback callback) = 0;
  // At once: every listed user; 1 (receive normally) when none is cached.
  virtual ReceiveMessageOptionMap GetCachedReceiveMessageOptions(const std::set<std::string>& user_ids) = 0;
};

#endif  // NEROVA_CORE_ENGINE_PROVIDER_BRIEF_USER_INFO_PROVIDER_H_
