// Community topics through the engine against the local test service:
// topics created and listed in pages, then from the table and the cache;
// the owner's and administrators' rights; deletion; the refresh after a
// reconnection; topic information joined with its conversation; and the
// topic logic's cache limit and change queue on their own.
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "core/engine/util/module_util.h"
#include "core/group/info/group_info_storage.h"
#include "core/group/topic/topic_info_logic.h"
#include "core/storage/config/system_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "tests/group/group_road_fixture.h"
#include "tests/group/group_topic_road_fixture.h"
#include "testing/support/engine_waiter.h"

namespace group_test {
namespace {

using Topics = std::vector<im::GroupTopicInfo>;
using TopicOperationResults = std::vector<im::GroupTopicOperationResult>;

std::vector<std::string> TopicIdsOf(const Topics& topics) {
  std::vector<std::string> ids;
  for (const im::GroupTopicInfo& topic : topics) ids.push_back(topic.topic_info.group_id);
  return ids;
}

class TopicRoadTest : public GroupTopicRoadTest {
 protected:
  Answer<const Topics&> GetTopics(const std::vector<std::string>& ids) {
    return Call<const Topics&>([&](auto cb) { engine_->GetGroupTopics(kCommunity, ids, cb); });
  }
  Answer<const std::string&> Create(const std::string& community_id, const std::string& name) {
    im::GroupInfo topic;
    topic.community_id = community_id;
    topic.group_name = name;
    return Call<const std::string&>([&](auto cb) { engine_->CreateGroupTopic(topic, cb); });
  }
  bool WaitForRequests(size_t count) {
    return nerova::testing::EngineWaiters().WaitUntil([&] { return topics_->Requests(kGetTopic) >= count; });
  }
};

TEST_F(TopicRoadTest, CreatedTopicsAreListedInPagesThenFromTheTableAndTheCache) {
  std::vector<std::string> ids = MakeCommunity({"alice", "bob"}, 60);
  Login("alice");
  auto created = Create(kCommunity, "new");
  ASSERT_EQ(created.code, 0) << created.message;
  const std::string topic_id = std::get<0>(created.results);
  EXPECT_TRUE(topics_->HasTopic(topic_id));
  EXPECT_EQ(topics_->NameOf(topic_id), "new");
  // The new topic is fetched once on its own.
  ASSERT_TRUE(WaitForRequests(1));

  auto all = GetTopics({});
  ASSERT_EQ(all.code, 0) << all.message;
  ids.push_back(topic_id);
  EXPECT_EQ(Sorted(TopicIdsOf(std::get<0>(all.results))), Sorted(ids));
  for (const im::GroupTopicInfo& topic : std::get<0>(all.results)) {
    EXPECT_EQ(topic.error_code, 0);
    ASSERT_NE(topic.conversation, nullptr);
    EXPECT_EQ(topic.conversation->group_id, topic.topic_info.group_id);
  }
  // The whole list: a first page without IDs, then the 11 further ones.
  std::vector<size_t> pages;
  for (const auto& page : topics_->AskedTopics()) pages.push_back(page.size());
  EXPECT_EQ(pages, (std::vector<size_t>{1, 0, 11}));

  // Known whole now: the table answers, and named topics come from the
  // cache in the order asked.
  const size_t asked = topics_->Requests(kGetTopic);
  all = GetTopics({});
  ASSERT_EQ(all.code, 0);
  EXPECT_EQ(std::get<0>(all.results).size(), 61u);
  auto some = GetTopics({topic_id, ids[3]});
  ASSERT_EQ(some.code, 0);
  EXPECT_EQ(TopicIdsOf(std::get<0>(some.results)), (std::vector<std::string>{topic_id, ids[3]}));
  EXPECT_EQ(std::get<0>(some.results)[0].topic_info.group_name, "new");
  EXPECT_EQ(topics_->Requests(kGetTopic), asked);
}

TEST_F(TopicRoadTest, OnlyOwnersAndAdministratorsChangeTopicsAndOnlyMembersReadThem) {
  std::vector<std::string> ids = MakeCommunity({"alice", "bob"}, 1);
  Login("bob");
  auto created = Create(kCommunity, "mine");
  EXPECT_EQ(created.code, static_cast<int32_t>(nerova::testing::GroupTopicService::kPermissionCode));
  EXPECT_TRUE(std::get<0>(created.results).empty());
  auto deleted = Call<const TopicOperationResults&>([&](auto cb) { engine_->DeleteGroupTopic(kCommunity, ids, cb); });
  EXPECT_EQ(deleted.code, static_cast<int32_t>(nerova::testing::GroupTopicService::kPermissionCode));
  im::GroupInfoModifyParam change;
  change.group_info.group_id = ids[0];
  change.group_info.group_name = "renamed";
  change.modify_flag = im::GroupInfoModifyParam::kModifyGroupName;
  auto changed = Call<>([&](auto cb) { engine_->SetGroupTopicInfo(change, cb); });
  EXPECT_EQ(changed.code, static_cast<int32_t>(nerova::testing::GroupTopicService::kPermissionCode));
  EXPECT_EQ(topics_->NameOf(ids[0]), "topic 0");
  // A member reads.
  auto read = GetTopics({});
  ASSERT_EQ(read.code, 0) << read.message;
  EXPECT_EQ(TopicIdsOf(std::get<0>(read.results)), ids);

  // Refused before anything is sent: a create outside a community, a
  // delete without a community.
  const size_t creates = topics_->Requests("million_group_open_svc.create_topic");
  created = Create("@TGS#1", "x");
  EXPECT_EQ(created.code, 6017);
  EXPECT_EQ(created.message, "invalid group_id of Community");
  deleted = Call<const TopicOperationResults&>([&](auto cb) { engine_->DeleteGroupTopic("", ids, cb); });
  EXPECT_EQ(deleted.code, 6017);
  EXPECT_EQ(topics_->Requests("million_group_open_svc.create_topic"), creates);

  ASSERT_EQ(nerova::testing::CallEngineAndWait([&](im::IMCallback cb) { engine_->Logout(std::move(cb)); }), 0);
  Login("carol");
  read = GetTopics({});
  EXPECT_EQ(read.code, static_cast<int32_t>(nerova::testing::GroupTopicService::kNotMemberCode));
  EXPECT_TRUE(std::get<0>(read.results).empty());
}

TEST_F(TopicRoadTest, ADeleteAnswersEachTopicAndRemovesOnlyTheDeletedOnes) {
  std::vector<std::string> ids = MakeCommunity({"alice"}, 3);
  Login("alice");
  ASSERT_EQ(GetTopics({}).code, 0);
  const std::string unknown = std::string(kCommunity) + "@TOPIC#_gone";
  auto deleted =
      Call<const TopicOperationResults&>([&](auto cb) { engine_->DeleteGroupTopic(kCommunity, {ids[0], unknown}, cb); });
  ASSERT_EQ(deleted.code, 0) << deleted.message;
  EXPECT_EQ(deleted.message, "OK");
  const TopicOperationResults& results = std::get<0>(deleted.results);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].topic_id, ids[0]);
  EXPECT_EQ(results[0].error_code, 0);
  EXPECT_EQ(results[0].group_id, kCommunity);
  EXPECT_EQ(results[1].topic_id, unknown);
  EXPECT_EQ(results[1].error_code, static_cast<int32_t>(nerova::testing::GroupTopicService::kNotFoundCode));
  EXPECT_FALSE(topics_->HasTopic(ids[0]));

  // The list, known whole, no longer holds it and is read from the table.
  const size_t asked = topics_->Requests(kGetTopic);
  auto all = GetTopics({});
  ASSERT_EQ(all.code, 0);
  EXPECT_EQ(TopicIdsOf(std::get<0>(all.results)), (std::vector<std::string>{ids[1], ids[2]}));
  EXPECT_EQ(topics_->Requests(kGetTopic), asked);
  // Asked by name, it is neither cached nor stored: the server answers it
  // as not found, with no conversation.
  auto gone = GetTopics({ids[0]});
  ASSERT_EQ(gone.code, 0);
  ASSERT_EQ(std::get<0>(gone.results).size(), 1u);
  EXPECT_NE(std::get<0>(gone.results)[0].error_code, 0);
  EXPECT_EQ(std::get<0>(gone.results)[0].conversation, nullptr);
}

TEST_F(TopicRoadTest, AReconnectionFetchesCompleteListsAgainWithoutAnAnswer) {
  std::vector<std::string> ids = MakeCommunity({"alice"}, 2);
  Login("alice");
  auto communities = Call<const std::vector<im::GroupInfo>&>([&](auto cb) { engine_->GetJoinedCommunityList(cb); });
  ASSERT_EQ(communities.code, 0) << communities.message;
  ASSERT_EQ(std::get<0>(communities.results).size(), 1u);
  EXPECT_EQ(std::get<0>(communities.results)[0].group_id, kCommunity);
  ASSERT_EQ(GetTopics({}).code, 0);
  const size_t asked = topics_->Requests(kGetTopic);

  nerova::testing::GroupTopicService::Topic later;
  later.name = "later";
  const std::string added = std::string(kCommunity) + "@TOPIC#_later";
  topics_->AddTopic(kCommunity, added, later);
  const int reconnected = reconnects();
  service_->ResetConnections();
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil(
      [&] { return reconnects() > reconnected && topics_->Requests(kGetTopic) > asked; }));

  // The list was asked for again with nobody asking (above); it holds the
  // new topic, and once complete again the table answers alone. (A refresh
  // that failed on a loaded machine leaves the next read to fetch it.)
  auto all = GetTopics({});
  ASSERT_EQ(all.code, 0);
  ids.push_back(added);
  EXPECT_EQ(Sorted(TopicIdsOf(std::get<0>(all.results))), Sorted(ids));
  const size_t refreshed = topics_->Requests(kGetTopic);
  all = GetTopics({});
  ASSERT_EQ(all.code, 0);
  EXPECT_EQ(std::get<0>(all.results).size(), ids.size());
  EXPECT_EQ(topics_->Requests(kGetTopic), refreshed);
  // The joined communities are asked of the server again.
  const size_t lists = groups_->Requests("million_group_open_tcp_svc.get_group_list");
  communities = Call<const std::vector<im::GroupInfo>&>([&](auto cb) { engine_->GetJoinedCommunityList(cb); });
  ASSERT_EQ(communities.code, 0);
  EXPECT_GT(groups_->Requests("million_group_open_tcp_svc.get_group_list"), lists);
}

TEST_F(TopicRoadTest, TopicInformationCarriesItsConversation) {
  std::vector<std::string> ids = MakeCommunity({"alice", "bob"}, 2);
  // Topic 0: nothing local yet, 10 messages of which alice read 7, and a
  // mention at 9.
  topics_->SetNextSequence(ids[0], 11);
  topics_->SetReadSequence(ids[0], "alice", 7);
  nerova::testing::GroupTopicService::Topic mentioned;
  mentioned.name = "topic 0";
  mentioned.at_infos = {{9, 1}, {5, 2}};
  topics_->AddTopic(kCommunity, ids[0], mentioned);
  Login("alice");

  // A message into topic 1 changes its conversation: the app hears the
  // topic with that conversation.
  Deliver("bob", ids[1], "hello topic", {"alice", "bob"});
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] {
    for (const auto& changed : recorder_->changed()) {
      if (changed.topic.topic_info.group_id == ids[1] && changed.topic.conversation != nullptr &&
          changed.topic.conversation->last_message != nullptr) {
        return true;
      }
    }
    return false;
  }));
  const auto changed = recorder_->changed().back();
  EXPECT_EQ(changed.community_id, kCommunity);
  EXPECT_EQ(changed.topic.topic_info.group_name, "topic 1");

  auto topics = GetTopics({ids[0], ids[1]});
  ASSERT_EQ(topics.code, 0) << topics.message;
  const Topics& got = std::get<0>(topics.results);
  ASSERT_EQ(got.size(), 2u);
  for (const im::GroupTopicInfo& topic : got) {
    ASSERT_NE(topic.conversation, nullptr) << topic.topic_info.group_id;
    if (topic.topic_info.group_id == ids[0]) {
      // Built from the topic: 10 - 7 unread, only the mention past the
      // read position.
      EXPECT_EQ(topic.conversation->unread_message_count, 3u);
      ASSERT_EQ(topic.conversation->group_at_info_list.size(), 1u);
      EXPECT_EQ(topic.conversation->group_at_info_list[0].at_message_sequence, 9u);
    } else {
      EXPECT_EQ(topic.conversation->unread_message_count, 1u);
      ASSERT_NE(topic.conversation->last_message, nullptr);
      EXPECT_EQ(topic.conversation->last_message->sender_user_id, "bob");
    }
  }
}

// The topic logic on its own, over the login user's table.
class TopicLogicRoadTest : public TopicRoadTest {
 protected:
  void MakeLogic() {
    OnLogicThread([&] {
      storage_ = std::make_shared<GroupInfoStorage>();
      storage_->OnLogin();
      logic_ = std::make_unique<TopicInfoLogic>();
      logic_->SetGroupInfoStorage(storage_);
      logic_->OnLogin();
    });
  }
  void TearDown() override {
    OnLogicThread([&] {
      logic_.reset();
      storage_.reset();
    });
    TopicRoadTest::TearDown();
  }
  int32_t Read(const std::vector<std::string>& ids) {
    auto answer = Call<const std::vector<im::GroupInfoGetResult>&>([&](auto cb) {
      OnLogicThread([&] { logic_->GetTopicInfoList(kCommunity, ids, base::BindOnce(cb)); });
    });
    return answer.code;
  }

  std::shared_ptr<GroupInfoStorage> storage_;
  std::unique_ptr<TopicInfoLogic> logic_;
};

TEST_F(TopicLogicRoadTest, AnOverflowTrimsTheCacheToHalfTheLimitLeastRecentlyUsedFirst) {
  std::vector<std::string> ids = MakeCommunity({"alice"}, 6);
  Login("alice");
  MakeLogic();
  OnLogicThread([&] {
    SystemConfig::GetInstance()->SetServerConfig(1000, R"({"topic_info_cache_count_max":"4"})", 0);
    NotifyCenter::GetInstance()->Post(TopicInfoLogic::kConfigChangedEvent);
  });
  EXPECT_EQ(logic_->cache_limit(), 4u);
  ASSERT_EQ(Read({ids[0], ids[1], ids[2]}), 0);
  ASSERT_EQ(Read({ids[0]}), 0);  // now the most recently used of the three
  ASSERT_EQ(Read({ids[3], ids[4]}), 0);
  // Five entries: down to two, the ones used last.
  std::vector<bool> cached;
  OnLogicThread([&] {
    EXPECT_EQ(logic_->cache_size(), 2u);
    for (const std::string& id : ids) cached.push_back(logic_->IsCached(id));
  });
  EXPECT_EQ(cached, (std::vector<bool>{false, false, false, true, true, false}));

  // A value of 0 is the default.
  OnLogicThread([&] {
    SystemConfig::GetInstance()->SetServerConfig(1001, R"({"topic_info_cache_count_max":"0"})", 0);
    NotifyCenter::GetInstance()->Post(TopicInfoLogic::kConfigChangedEvent);
  });
  EXPECT_EQ(logic_->cache_limit(), TopicInfoLogic::kDefaultCacheLimit);
}

TEST_F(TopicLogicRoadTest, OfflineOnlyTopicsAlreadyKnownAreAnswered) {
  std::vector<std::string> ids = MakeCommunity({"alice"}, 3);
  Login("alice");
  MakeLogic();
  // A cache of two: the whole list (three topics) leaves one cached, the
  // others in the table.
  OnLogicThread([&] {
    SystemConfig::GetInstance()->SetServerConfig(1000, R"({"topic_info_cache_count_max":"2"})", 0);
    NotifyCenter::GetInstance()->Post(TopicInfoLogic::kConfigChangedEvent);
  });
  ASSERT_EQ(Read({}), 0);
  const size_t asked = topics_->Requests(kGetTopic);
  service_->SetResetOnAccept(true);
  service_->ResetConnections();
  bool offline = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!offline && std::chrono::steady_clock::now() < deadline) {
    OnLogicThread([&] { offline = !IsNetworkConnected(); });
  }
  ASSERT_TRUE(offline);

  const std::string unknown = std::string(kCommunity) + "@TOPIC#_unknown";
  auto answer = Call<const std::vector<im::GroupInfoGetResult>&>([&](auto cb) {
    OnLogicThread([&] { logic_->GetTopicInfoList(kCommunity, {ids[0], unknown, ids[1], ids[2]}, base::BindOnce(cb)); });
  });
  ASSERT_EQ(answer.code, 0);
  std::vector<std::string> answered;
  for (const auto& result : std::get<0>(answer.results)) {
    EXPECT_EQ(result.result_code, 0);
    answered.push_back(result.group_id);
  }
  EXPECT_EQ(Sorted(answered), ids);
  EXPECT_EQ(topics_->Requests(kGetTopic), asked);
  // Online again, so that the logout at the end need not wait for the
  // server.
  service_->SetResetOnAccept(false);
  bool online = false;
  while (!online && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(30)) {
    OnLogicThread([&] { online = IsNetworkConnected(); });
  }
}

TEST_F(TopicLogicRoadTest, TopicChangesAreAppliedOneAtATime) {
  std::vector<std::string> ids = MakeCommunity({"alice"}, 3);
  Login("alice");
  MakeLogic();
  ASSERT_EQ(Read({}), 0);  // the community's list, known whole
  const size_t asked = topics_->Requests(kGetTopic);
  nerova::testing::GroupTopicService::Topic added;
  added.name = "added";
  const std::string new_a = std::string(kCommunity) + "@TOPIC#_na";
  const std::string new_b = std::string(kCommunity) + "@TOPIC#_nb";
  topics_->AddTopic(kCommunity, new_a, added);
  topics_->AddTopic(kCommunity, new_b, added);
  topics_->Hold(true);
  OnLogicThread([&] {
    // A topic already known asks nothing; two new ones, one after the other;
    // a deletion waits behind them.
    logic_->OnTopicCreated(kCommunity, ids[1]);
    logic_->OnTopicCreated(kCommunity, new_a);
    logic_->OnTopicCreated(kCommunity, new_b);
    logic_->OnTopicsDeleted(kCommunity, {ids[0]});
    // A notice about another community leaves this one's topics alone.
    logic_->OnTopicsDeleted("@QRV#_other", {ids[2]});
  });
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return topics_->Held() == 1; }));
  EXPECT_EQ(topics_->Requests(kGetTopic), asked + 1);
  topics_->Hold(false);
  ASSERT_TRUE(WaitForRequests(asked + 2));
  // The queue empties once the second topic's answer and the deletions
  // behind it are applied: asked of the logic thread until it does.
  bool done = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done && std::chrono::steady_clock::now() < deadline) {
    OnLogicThread([&] { done = logic_->pending_changes() == 0; });
  }
  ASSERT_TRUE(done);
  std::vector<std::vector<std::string>> pages = topics_->AskedTopics();
  ASSERT_EQ(pages.size(), asked + 2);
  EXPECT_EQ(pages[asked], std::vector<std::string>{new_a});
  EXPECT_EQ(pages[asked + 1], std::vector<std::string>{new_b});

  // The complete list now holds the new topics and not the deleted one,
  // from the table alone.
  auto all = Call<const std::vector<im::GroupInfoGetResult>&>(
      [&](auto cb) { OnLogicThread([&] { logic_->GetTopicInfoList(kCommunity, {}, base::BindOnce(cb)); }); });
  ASSERT_EQ(all.code, 0);
  std::vector<std::string> listed;
  for (const auto& result : std::get<0>(all.results)) listed.push_back(result.group_id);
  EXPECT_EQ(Sorted(listed), Sorted({ids[1], ids[2], new_a, new_b}));
  EXPECT_EQ(topics_->Requests(kGetTopic), asked + 2);
}

TEST_F(TopicLogicRoadTest, TableReadsUnderWayAtLogoutAreAnsweredOnce) {
  MakeCommunity({"alice"}, 2);
  Login("alice");
  MakeLogic();
  // The joined communities and the community's whole topic list are known:
  // both are answered from the table from now on.
  auto communities = Call<const std::vector<im::GroupInfo>&>(
      [&](auto cb) { OnLogicThread([&] { logic_->GetJoinedCommunityList(base::BindOnce(cb)); }); });
  ASSERT_EQ(communities.code, 0) << communities.message;
  ASSERT_EQ(Read({}), 0);

  auto answers = std::make_shared<std::vector<std::string>>();
  auto record = [answers](const std::string& call, int32_t code) {
    answers->push_back(call + ":" + std::to_string(code));
  };
  // Both reads are still in the table when the storage and the logic log
  // out (in the same turn): the storage drops them, the logic answers.
  OnLogicThread([&] {
    logic_->GetJoinedCommunityList(base::BindOnce(
        [](decltype(record) record, int32_t code, const std::string&, const std::vector<im::GroupInfo>&) {
          record("communities", code);
        },
        record));
    logic_->GetTopicInfoList(kCommunity, {},
                             base::BindOnce(
                                 [](decltype(record) record, int32_t code, const std::string&,
                                    const std::vector<im::GroupInfoGetResult>&) { record("topics", code); },
                                 record));
    storage_->OnLogout();
    logic_->OnLogout();
  });
  // The rows of the dropped reads bring no second answer: a later read of
  // the table comes back behind them.
  OnLogicThread([&] {
    storage_->OnLogin();
    logic_->OnLogin();
  });
  auto later = Call<const std::vector<im::GroupInfo>&>(
      [&](auto cb) { OnLogicThread([&] { storage_->GetGroupsInfo({kCommunity}, base::BindOnce(cb)); }); });
  ASSERT_TRUE(later.answered);
  std::vector<std::string> heard;
  OnLogicThread([&] { heard = *answers; });
  EXPECT_EQ(heard, (std::vector<std::string>{"communities:7009", "topics:7009"}));
}

TEST_F(TopicLogicRoadTest, AListFetchedWhileTheCommunityIsLeftIsNotKeptForALaterJoin) {
  std::vector<std::string> ids = MakeCommunity({"alice"}, 2);
  Login("alice");
  MakeLogic();
  // The whole list is on its way when the user leaves the community.
  topics_->Hold(true);
  // Answers counted on the logic thread, looked at there.
  auto codes = std::make_shared<std::vector<int32_t>>();
  auto answers = std::make_shared<std::atomic<int>>(0);
  OnLogicThread([&] {
    logic_->GetTopicInfoList(kCommunity, {},
                             base::BindOnce(
                                 [](std::shared_ptr<std::vector<int32_t>> codes,
                                    std::shared_ptr<std::atomic<int>> answers, int32_t code, const std::string&,
                                    const std::vector<im::GroupInfoGetResult>&) {
                                   codes->push_back(code);
                                   ++*answers;
                                   nerova::testing::EngineWaiters().Changed();
                                 },
                                 codes, answers));
  });
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return topics_->Held() == 1; }));
  OnLogicThread([&] { logic_->OnCommunityQuit(kCommunity); });
  topics_->Hold(false);
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return answers->load() > 0; }));
  // The caller still has its answer; the list it brought is not kept.
  std::vector<bool> cached;
  OnLogicThread([&] {
    EXPECT_EQ(*codes, std::vector<int32_t>{0});
    for (const std::string& id : ids) cached.push_back(logic_->IsCached(id));
  });
  EXPECT_EQ(cached, (std::vector<bool>{false, false}));

  // Topics made while the user was out are not told to it: after joining
  // again the whole list comes from the server, new topic included.
  nerova::testing::GroupTopicService::Topic added;
  added.name = "added";
  const std::string new_topic = std::string(kCommunity) + "@TOPIC#_new";
  topics_->AddTopic(kCommunity, new_topic, added);
  OnLogicThread([&] { logic_->AddJoinedCommunity(kCommunity); });
  auto all = Call<const std::vector<im::GroupInfoGetResult>&>(
      [&](auto cb) { OnLogicThread([&] { logic_->GetTopicInfoList(kCommunity, {}, base::BindOnce(cb)); }); });
  ASSERT_EQ(all.code, 0);
  std::vector<std::string> listed;
  for (const auto& result : std::get<0>(all.results)) listed.push_back(result.group_id);
  EXPECT_EQ(Sorted(listed), Sorted({ids[0], ids[1], new_topic}));
}

TEST_F(TopicLogicRoadTest, TopicsFetchedForAnEarlierLoginAreNeitherStoredNorKept) {
  std::vector<std::string> ids = MakeCommunity({"alice"}, 2);
  Login("alice");
  MakeLogic();
  // A whole list and one named topic are on the wire when the user logs
  // out; the next login begins before they come back.
  topics_->Hold(true);
  auto answers = std::make_shared<std::atomic<int>>(0);
  auto codes = std::make_shared<std::vector<std::string>>();
  auto recorder = [codes, answers](const char* call) {
    return base::BindOnce(
        [](std::shared_ptr<std::vector<std::string>> codes, std::shared_ptr<std::atomic<int>> answers,
           const char* call, int32_t code, const std::string&, const std::vector<im::GroupInfoGetResult>& results) {
          codes->push_back(std::string(call) + ":" + std::to_string(code) + ":" + std::to_string(results.size()));
          ++*answers;
          nerova::testing::EngineWaiters().Changed();
        },
        codes, answers, call);
  };
  OnLogicThread([&] {
    logic_->GetTopicInfoList(kCommunity, {}, recorder("all"));
    logic_->GetTopicInfoList(kCommunity, {ids[0]}, recorder("one"));
  });
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return topics_->Held() == 2; }));
  OnLogicThread([&] {
    logic_->OnLogout();
    storage_->OnLogout();
    storage_->OnLogin();
    logic_->OnLogin();
  });
  topics_->Hold(false);
  ASSERT_TRUE(nerova::testing::EngineWaiters().WaitUntil([&] { return answers->load() == 2; }));
  std::vector<std::string> heard;
  std::vector<bool> cached;
  OnLogicThread([&] {
    heard = *codes;
    for (const std::string& id : ids) cached.push_back(logic_->IsCached(id));
  });
  EXPECT_EQ(Sorted(heard), (std::vector<std::string>{"all:7009:0", "one:7009:0"}));
  EXPECT_EQ(cached, (std::vector<bool>{false, false}));
  // Nothing of theirs reached the table, and the list is not taken as
  // known: the next whole read asks the server.
  auto rows = Call<const std::vector<im::GroupInfo>&>(
      [&](auto cb) { OnLogicThread([&] { storage_->GetGroupsInfo(ids, base::BindOnce(cb)); }); });
  ASSERT_EQ(rows.code, 0);
  EXPECT_TRUE(std::get<0>(rows.results).empty());
  const size_t asked = topics_->Requests(kGetTopic);
  ASSERT_EQ(Read({}), 0);
  EXPECT_GT(topics_->Requests(kGetTopic), asked);
}

}  // namespace
}  // namespace group_test
