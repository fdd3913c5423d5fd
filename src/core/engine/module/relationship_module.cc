#include "core/engine/module/relationship_module.h"

void RelationshipModule::GetUsersBriefInfo(const std::vector<std::string>&, bool, BriefUserInfoCallback callback) {
  std::move(callback).Run(0, "OK", BriefUserInfoMap());
}

BriefUserInfoMap RelationshipModule::GetCachedUsersBriefInfo(const std::vector<std::string>&) { return {}; }

void RelationshipModule::FetchUsersBriefInfo(const std::vector<std::string>&, BriefUserInfoCallback callback) {
  std::move(callback).Run(0, "OK", BriefUserInfoMap());
}

ReceiveMessageOptionMap RelationshipModule::GetUserReceiveMessageOption(const std::set<std::string>& user_ids) {
  ReceiveMessageOptionMap options;
  for (const std::string& user_id : user_ids) options[user_id] = im::kMessageReceiveOptionAutoReceive;
  return options;
}
