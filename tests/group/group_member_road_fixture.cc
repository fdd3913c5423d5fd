/*
 * Builds the member service on top of what the base fixture sets up, and keeps a flag from each
 * configuration change so that teardown knows whether to clear it.
 */
#include "tests/group/group_member_road_fixture.h"

#include <cstdio>

#include "core/storage/config/system_config.h"

namespace group_test {

void GroupMemberRoadTest::SetUp() {
  GroupRoadTest::SetUp();
  // Takes pointers the base SetUp provides, so it must come second.
  members_ = std::make_unique<nerova::testing::GroupMemberService>(service_.get(), &messages_->groups(), groups_.get());
}

void GroupMemberRoadTest::TearDown() {
  // The system configuration is process-wide: the next test of this
  // process starts without the values this one set.
  if (server_config_set_ && engine_ != nullptr) {
    SetServerConfig("{}");
  }
  GroupRoadTest::TearDown();
  members_.reset();
}

std::vector<std::string> GroupMemberRoadTest::AddUsers(int count, int first) {
  std::vector<std::string> users;
  for (int i = first; i < first + count; ++i) {
    char name[16];
    // Pads to three digits: first 5, count 2 gives "u005" and "u006".
    std::snprintf(name, sizeof(name), "u%03d", i);
    nerova::testing::TestUser added = login_->AddUser(name, std::string(name) + "-sig");
    // Registers the login account's own tiny ID, so both services agree on the user.
    ids_->AddUser(name, added.tiny_id);
    users.push_back(name);
  }
  return users;
}

void GroupMemberRoadTest::SetServerConfig(const std::string& json_object) {
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] {
    SystemConfig* config = SystemConfig::GetInstance();
    config->SetServerConfig(config->GetServerConfigVersion() + 1, json_object,
                            config->GetServerConfigExpiredInterval());
  }));
  // A failed ASSERT above returns before this, leaving the flag unchanged.
  server_config_set_ = true;
}

}  // namespace group_test
