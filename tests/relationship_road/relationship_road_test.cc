// The relationship module through the real engine and the local test
// service: profiles by freshness, the own profile, the friend list in pages
// for callers waiting together, friend information in batches, remarks,
// the local search, and the engine's refusals. The engine is process-wide:
// every test of this binary runs in a process of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <ctime>
#include <future>
#include <memory>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/conversation/manager/conversation_module_factory.h"
#include "core/engine/im_engine.h"
#include "core/engine/util/module_util.h"
#include "core/model/notify_element/receive_message_option_element.h"
#include "core/relationship/manager/relationship_manager.h"
#include "core/relationship/manager/relationship_module_factory.h"
#include "core/storage/database/database.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"
#include "core/storage/config/system_config.h"
#include "testing/support/engine_waiter.h"
#include "testing/support/in_process_service_host.h"
#include "testing/support/task_runner_hold.h"
#include "testing/support/temp_dir.h"

namespace {

using nerova::testing::EngineWaiters;
using nerova::testing::RelationshipService;

// The same tag addresses a text on the test service and in the items handed to the engine, so a
// value set on one side can be checked on the other.
constexpr char kNick[] = "Tag_Profile_IM_Nick";
constexpr char kRemark[] = "Tag_SNS_IM_Remark";

// One engine answer: filled on the logic thread, read by the test.
template <typename... Results>
struct Answer {
  // Guards the four members below, which the logic thread writes while the test thread polls
  // Done(). The tests read them without the lock, which holds because they do so after Wait() has
  // seen done set and the callback writes once.
  std::mutex mutex;
  bool done = false;
  // Stays -1 until the engine answers, so a wait that ran out also fails the test's check of the
  // code.
  int32_t code = -1;
  std::string message;
  // Decayed copies, since many results arrive as const references that need not outlive the
  // callback: a const std::vector<im::UserInfo>& is kept as a plain vector.
  std::tuple<std::decay_t<Results>...> results;

  bool Done() {
    std::lock_guard<std::mutex> lock(mutex);
    return done;
  }
  // The callback holds a share of the answer, so one that comes after the test gave up waiting
  // still writes into live memory. The caller passes the same pointer the method is called on.
  im::IMResultCallback<Results...> Callback(std::shared_ptr<Answer> self) {
    return [self](int32_t code, const std::string& message, Results... results) {
      {
        std::lock_guard<std::mutex> lock(self->mutex);
        self->code = code;
        self->message = message;
        self->results = std::tuple<std::decay_t<Results>...>(results...);
        self->done = true;
      }
      // Outside the answer's lock: the waiter's check takes that lock while
      // holding its own.
      EngineWaiters().Changed();
    };
  }
};

// Hands the operation its callback and returns without waiting, so that a test can have several
// calls under way. Results must be spelled out exactly as the engine's callback has them, because
// nothing in the arguments lets the compiler deduce them; Operation is deduced.
template <typename... Results, typename Operation>
std::shared_ptr<Answer<Results...>> Start(Operation operation) {
  auto answer = std::make_shared<Answer<Results...>>();
  operation(answer->Callback(answer));
  return answer;
}

// A wait that runs out is recorded as a failure but does not stop the test; the reference returned
// then still carries code -1 and default results.
template <typename A>
A& Wait(const std::shared_ptr<A>& answer) {
  EXPECT_TRUE(EngineWaiters().WaitUntil([&] { return answer->Done(); }));
  return *answer;
}

// Start and Wait in one. It blocks the calling thread, so it must not be used on the logic thread,
// which has to run the callback it waits for.
template <typename... Results, typename Operation>
std::shared_ptr<Answer<Results...>> Ask(Operation operation) {
  auto answer = Start<Results...>(operation);
  Wait(answer);
  return answer;
}

using FriendList = Answer<const std::vector<im::FriendInfo>&>;
using FriendResults = Answer<const std::vector<im::FriendInfoGetResult>&>;
using Users = Answer<const std::vector<im::UserInfo>&>;

// Makes an item of the string type; the type has to agree with the member that is filled, here
// string_value.
im::UserInfoItem Item(const std::string& tag, const std::string& text) {
  im::UserInfoItem item;
  item.tag = tag;
  item.value_type = im::UserInfoItem::kValueTypeString;
  item.string_value = text;
  return item;
}

// The module the engine makes, kept for the tests that ask it what the
// other modules ask (on the logic thread).
RelationshipManager* g_manager = nullptr;

// Lets the engine build its usual module and notes the pointer on the way. Ownership goes to the
// engine, so g_manager is good only as long as the engine keeps the module, and its methods are
// called inside tasks on the logic thread.
class RecordingFactory : public RelationshipModuleFactory {
 public:
  RecordingFactory() : RelationshipModuleFactory(std::make_unique<ConversationModuleFactory>()) {}
  std::unique_ptr<RelationshipModule> CreateRelationship() override {
    std::unique_ptr<RelationshipModule> module = RelationshipModuleFactory::CreateRelationship();
    // The unchecked cast relies on the base factory making a RelationshipManager; if that changes,
    // this has to change with it.
    g_manager = static_cast<RelationshipManager*>(module.get());
    return module;
  }
};

class RelationshipRoadTest : public ::testing::Test {
 protected:
  // The factory is put in place before Init, so that the module made for this engine goes through
  // it, and the service is started first because its key, port and app ID go into the engine's
  // settings.
  void SetUp() override {
    EngineModuleFactory::SetForProcess(std::make_unique<RecordingFactory>());
    ASSERT_TRUE(host_.Start());
    // These are the accounts the service can convert to tiny IDs. Login() relies on the same
    // "-sig" pattern for the signature. "nobody" and "ghost" are left out on purpose in the tests
    // below, which use them as IDs that do not convert.
    for (const char* user : {"alice", "bob", "carol", "dave", "erin", "frank"}) {
      host_.AddUser(user, std::string(user) + "-sig");
    }
    engine_ = im::IMEngine::GetInstance();
    // The service's own key pair, as the scriptable client is given it.
    im::ServerInfoSetting server;
    server.server_type = 255;
    server.server_public_key = host_.world().public_key_hex();
    server.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", host_.world().sso_port())};
    engine_->SetCustomServerInfo(server);
    im::SDKConfig config;
    config.sdk_app_id = host_.world().sdk_app_id();
    config.sdk_init_path = dir_.Child("data");
    config.log_setting.log_file_path = dir_.Child("log");
    config.log_setting.enable_console_log = false;
    config.network_info.network_status = 2;
    engine_->Init(config);
  }
  // The engine goes down while the service is still there to talk to; the service stops after it.
  // A null engine_ means that the test has shut the engine down itself.
  void TearDown() override {
    if (engine_ != nullptr) { EXPECT_TRUE(nerova::testing::ShutDownEngine(engine_)); }
    host_.world().Stop();
  }

  // A failed ASSERT leaves this helper, not the test that called it. The profile count is not
  // reset here, so a second login in one test finds the wait already met by the first login's
  // request.
  void Login(const std::string& user) {
    ASSERT_EQ(nerova::testing::CallEngineAndWait(
                  [&](im::IMCallback cb) { engine_->Login(user, user + "-sig", std::move(cb)); }),
              0);
    // The login fetches the user's own profile: seen before the test counts.
    ASSERT_TRUE(EngineWaiters().WaitUntil([&] { return Requests(RelationshipService::kGetProfilesCommand) >= 1; }));
  }
  // Returns after the function has run, which is why the tests can fill their locals by reference
  // and read them on the next line.
  void OnLogicThread(std::function<void()> fn) {
    ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, std::move(fn)));
  }
  RelationshipService& relationships() { return host_.messages().relationships(); }
  size_t Requests(const std::string& command) { return relationships().requests(command); }

  std::shared_ptr<Users> GetUsers(const std::vector<std::string>& ids) {
    return Ask<const std::vector<im::UserInfo>&>([&](auto cb) { engine_->GetUsersInfo(ids, {}, cb); });
  }
  // "<absent>" tells a user left out of the results from one who is there with an empty nickname.
  static std::string NickOf(Users& users, const std::string& id) {
    for (const im::UserInfo& info : std::get<0>(users.results)) {
      if (info.user_id == id) return info.nick_name;
    }
    return "<absent>";
  }
  std::shared_ptr<FriendList> GetFriendList() {
    return Ask<const std::vector<im::FriendInfo>&>([&](auto cb) { engine_->GetFriendList(cb); });
  }
  std::shared_ptr<FriendResults> GetFriendsInfo(const std::vector<std::string>& ids) {
    return Ask<const std::vector<im::FriendInfoGetResult>&>([&](auto cb) { engine_->GetFriendsInfo(ids, cb); });
  }

  nerova::testing::InProcessServiceHost host_;
  nerova::testing::TempDir dir_;
  im::IMEngine* engine_ = nullptr;
};

// Follows one stored profile through its freshness window. The service's nickname is changed
// behind the engine's back, so the nickname returned shows where the answer came from, and the
// request count confirms it.
TEST_F(RelationshipRoadTest, ProfilesComeFromTheStoreWhileFreshAndFromTheServerAfter) {
  ASSERT_TRUE(relationships().SetProfileText("bob", kNick, "Bob"));
  Login("alice");
  // Taken after Login(), which has waited for the own profile's request; otherwise that one could
  // be counted as bob's.
  const size_t before = Requests(RelationshipService::kGetProfilesCommand);
  // The repeated ID gives one result and one request.
  auto first = GetUsers({"bob", "bob"});
  ASSERT_EQ(first->code, 0);
  ASSERT_EQ(std::get<0>(first->results).size(), 1u);
  EXPECT_EQ(NickOf(*first, "bob"), "Bob");
  EXPECT_EQ(Requests(RelationshipService::kGetProfilesCommand), before + 1);

  // Fresh in the store: no request, the stored nickname.
  ASSERT_TRUE(relationships().SetProfileText("bob", kNick, "Bobby"));
  auto fresh = GetUsers({"bob"});
  EXPECT_EQ(NickOf(*fresh, "bob"), "Bob");
  EXPECT_EQ(Requests(RelationshipService::kGetProfilesCommand), before + 1);

  // With no freshness window the stored copy is stale at once.
  OnLogicThread([] { SystemConfig::GetInstance()->SetUserInfoExpiredSeconds(0); });
  // An ID that does not convert fails the call only when there is nothing else to answer: here bob
  // is returned with code 0 and "nobody" is left out, while "nobody" alone below gets 70107.
  auto stale = GetUsers({"bob", "nobody"});
  EXPECT_EQ(stale->code, 0);
  EXPECT_EQ(NickOf(*stale, "bob"), "Bobby");
  EXPECT_EQ(NickOf(*stale, "nobody"), "<absent>");
  EXPECT_EQ(Requests(RelationshipService::kGetProfilesCommand), before + 2);
  // Back to a window of 180 seconds, as the setting is a process-wide one and would otherwise keep
  // making stored rows stale.
  OnLogicThread([] { SystemConfig::GetInstance()->SetUserInfoExpiredSeconds(180); });

  // Nobody known: neither stored nor convertible.
  auto unknown = GetUsers({"nobody"});
  EXPECT_EQ(unknown->code, 70107);
}

// Sets the own profile and looks for it in three places: on the service, in the logic thread's own
// user info and in a profile read.
TEST_F(RelationshipRoadTest, OwnProfileIsSetOnTheServerThenKeptLocally) {
  Login("alice");
  auto set = Ask<>([&](auto cb) { engine_->SetSelfInfo({Item(kNick, "Alice A.")}, cb); });
  ASSERT_EQ(set->code, 0);
  EXPECT_EQ(relationships().ProfileText("alice", kNick), "Alice A.");
  std::string self_nick;
  OnLogicThread([&] { self_nick = GetSelfUserInfo().nick_name; });
  EXPECT_EQ(self_nick, "Alice A.");
  auto read = GetUsers({"alice"});
  EXPECT_EQ(NickOf(*read, "alice"), "Alice A.");

  // An empty item list is refused as a bad parameter.
  auto empty = Ask<>([&](auto cb) { engine_->SetSelfInfo({}, cb); });
  EXPECT_EQ(empty->code, 6017);

  // Custom fields set one call at a time all stay in the stored own row,
  // which answers while it is fresh.
  const size_t fetches = Requests(RelationshipService::kGetProfilesCommand);
  // Each call carries one field, so the second must be merged into the stored map: replacing the
  // map would leave "team" alone. The prefix "Tag_Profile_Custom_" is 19 characters long, so
  // substr(19) makes the value "city" for the first tag and "team" for the second.
  for (const char* tag : {"Tag_Profile_Custom_city", "Tag_Profile_Custom_team"}) {
    ASSERT_EQ(Ask<>([&](auto cb) { engine_->SetSelfInfo({Item(tag, std::string(tag).substr(19))}, cb); })->code, 0);
  }
  auto custom = GetUsers({"alice"});
  // The unchanged count shows that the fields come from the stored row, not from a fresh copy of
  // the server's profile.
  EXPECT_EQ(Requests(RelationshipService::kGetProfilesCommand), fetches);
  ASSERT_EQ(std::get<0>(custom->results).size(), 1u);
  EXPECT_EQ(std::get<0>(custom->results)[0].custom_info_string,
            (std::map<std::string, std::string>{{"Tag_Profile_Custom_city", "city"},
                                                {"Tag_Profile_Custom_team", "team"}}));
  EXPECT_EQ(NickOf(*custom, "alice"), "Alice A.");
}

// Two callers ask while nothing is stored yet, and one series of pages has to serve both; later
// calls and the search then work on the stored list.
TEST_F(RelationshipRoadTest, FriendListPagesServeEveryWaitingCaller) {
  for (const char* user : {"bob", "carol", "dave", "erin", "frank"}) {
    ASSERT_TRUE(relationships().MakeFriends("alice", user));
  }
  ASSERT_TRUE(relationships().SetProfileText("carol", kNick, "Carol"));
  // Five friends at two a page make three pages of 2, 2 and 1, which start at 0, 2 and 4.
  relationships().SetPageSize(2);
  Login("alice");
  // Both calls are on the logic thread before the first page answers.
  auto one = Start<const std::vector<im::FriendInfo>&>([&](auto cb) { engine_->GetFriendList(cb); });
  auto two = Start<const std::vector<im::FriendInfo>&>([&](auto cb) { engine_->GetFriendList(cb); });
  Wait(one);
  Wait(two);
  ASSERT_EQ(one->code, 0);
  ASSERT_EQ(two->code, 0);
  std::vector<std::string> ids;
  std::string carol_nick;
  for (const im::FriendInfo& info : std::get<0>(one->results)) {
    ids.push_back(info.user_id);
    if (info.user_id == "carol") carol_nick = info.nick_name;
  }
  // Sorted because the test does not depend on the order in which the engine returns friends.
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(ids, (std::vector<std::string>{"bob", "carol", "dave", "erin", "frank"}));
  EXPECT_EQ(carol_nick, "Carol");
  EXPECT_EQ(std::get<0>(two->results).size(), 5u);
  using R = RelationshipService;
  // Three requests for two callers: the second joined the first one's fetch. The first request has
  // no markers yet and sends zeros; the later ones send back the two markers the service gave.
  EXPECT_EQ(relationships().friend_list_requests(),
            (std::vector<std::vector<uint64_t>>{{0, 0, 0}, {2, R::kFirstMarker, R::kSecondMarker},
                                                {4, R::kFirstMarker, R::kSecondMarker}}));

  // Synchronised: the next call reads the store.
  auto stored = GetFriendList();
  EXPECT_EQ(stored->code, 0);
  EXPECT_EQ(std::get<0>(stored->results).size(), 5u);
  // Still the three page requests from before, so this call sent nothing.
  EXPECT_EQ(Requests(RelationshipService::kGetFriendListCommand), 3u);

  // The local search finds stored friends by nickname, any case.
  im::FriendSearchParam param;
  // The spaces around "caR" are trimmed and the case is ignored, so it matches "Carol". The blank
  // keyword must not widen the search: a keyword that matched everything would bring the other
  // friends in too.
  param.keyword_list = {"  caR ", " "};
  param.search_field_list = {2};
  auto found = Ask<const std::vector<im::FriendInfoGetResult>&>([&](auto cb) { engine_->SearchFriends(param, cb); });
  ASSERT_EQ(found->code, 0);
  ASSERT_EQ(std::get<0>(found->results).size(), 1u);
  EXPECT_EQ(std::get<0>(found->results)[0].user_id, "carol");
  // A search field the engine does not accept is refused with 6017; it is not treated as a search
  // that finds nothing.
  param.search_field_list = {8};
  auto refused = Ask<const std::vector<im::FriendInfoGetResult>&>([&](auto cb) { engine_->SearchFriends(param, cb); });
  EXPECT_EQ(refused->code, 6017);
}

// With 120 users the request has to be split into 100 and 20, and the answers joined into one
// result list again.
TEST_F(RelationshipRoadTest, FriendInformationGoesOutAHundredUsersARequest) {
  std::vector<std::string> ids;
  for (int i = 0; i < 120; ++i) {
    char id[12];
    // The leading zeros make text order and number order the same, so results[7] is "user007"
    // whether the results follow the request or are sorted by ID. The eight bytes with the
    // terminator fit the buffer.
    std::snprintf(id, sizeof(id), "user%03d", i);
    host_.AddUser(id, std::string(id) + "-sig");
    ids.push_back(id);
  }
  ASSERT_TRUE(relationships().MakeFriends("alice", "user007"));
  ASSERT_TRUE(relationships().SetProfileText("user050", kNick, "Fifty"));
  Login("alice");
  auto info = GetFriendsInfo(ids);
  ASSERT_EQ(info->code, 0);
  const std::vector<im::FriendInfoGetResult>& results = std::get<0>(info->results);
  ASSERT_EQ(results.size(), 120u);
  EXPECT_EQ(results[7].user_id, "user007");
  // Relation type 3 is a friendship listed on both sides; 0, as for user050 below, is no relation.
  // A stranger still comes back with his profile.
  EXPECT_EQ(results[7].relation_type, 3u);
  EXPECT_EQ(results[50].friend_info.nick_name, "Fifty");
  EXPECT_EQ(results[50].relation_type, 0u);
  const auto requests = relationships().friends_info_requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].size(), 100u);
  EXPECT_EQ(requests[1].size(), 20u);

  // Fetched since login: a friend is answered from the store.
  auto again = GetFriendsInfo({"user007"});
  ASSERT_EQ(std::get<0>(again->results).size(), 1u);
  // The count stays at the two batches of the first call.
  EXPECT_EQ(relationships().friends_info_requests().size(), 2u);
}

// A remark has to reach the server's friend record and the stored one; the second GetFriendList()
// reads the store.
TEST_F(RelationshipRoadTest, RemarksAreSetOnTheServerAndInTheStore) {
  ASSERT_TRUE(relationships().MakeFriends("alice", "bob"));
  Login("alice");
  // Brings bob's record into the store and marks the list as synchronised, so that the read after
  // the change is a local one.
  ASSERT_EQ(GetFriendList()->code, 0);
  auto set = Ask<>([&](auto cb) { engine_->SetFriendInfo("bob", {Item(kRemark, "pal")}, cb); });
  ASSERT_EQ(set->code, 0);
  EXPECT_EQ(relationships().FriendText("alice", "bob", kRemark), "pal");
  auto stored = GetFriendList();
  ASSERT_EQ(std::get<0>(stored->results).size(), 1u);
  EXPECT_EQ(std::get<0>(stored->results)[0].remark, "pal");

  // Two different failures: carol has an account but is not a friend, so the server refuses and
  // its code is passed on unchanged; "nobody" has no tiny ID and gets the engine's own 6011.
  auto not_friend = Ask<>([&](auto cb) { engine_->SetFriendInfo("carol", {Item(kRemark, "x")}, cb); });
  EXPECT_EQ(not_friend->code, static_cast<int32_t>(RelationshipService::kNotFriendCode));
  auto unknown = Ask<>([&](auto cb) { engine_->SetFriendInfo("nobody", {Item(kRemark, "x")}, cb); });
  EXPECT_EQ(unknown->code, 6011);
}

// Adds, checks, deletes and answers an application in turn. Each step starts from the lists the
// previous one left, so the order matters.
TEST_F(RelationshipRoadTest, FriendshipCommandsChangeTheServersListsAndAnswerPerUser) {
  Login("alice");
  im::AddFriendParam add;
  add.user_id = "bob";
  add.add_type = im::kFriendTypeBoth;
  add.add_wording = "hello";
  auto added = Ask<const im::FriendOperationResult&>([&](auto cb) { engine_->AddFriend(add, cb); });
  ASSERT_EQ(added->code, 0);
  EXPECT_EQ(std::get<0>(added->results).user_id, "bob");
  EXPECT_EQ(std::get<0>(added->results).result_code, 0u);
  EXPECT_TRUE(relationships().IsListed("alice", "bob"));
  EXPECT_TRUE(relationships().IsListed("bob", "alice"));
  EXPECT_EQ(relationships().add_wordings(), std::vector<std::string>{"hello"});

  add.user_id = "nobody";
  auto unknown = Ask<const im::FriendOperationResult&>([&](auto cb) { engine_->AddFriend(add, cb); });
  EXPECT_EQ(unknown->code, 6011);
  // The user is still "nobody", yet the code is now 6017 and not 6011: the add type is checked
  // before the user ID is converted.
  add.add_type = 0;
  EXPECT_EQ((Ask<const im::FriendOperationResult&>([&](auto cb) { engine_->AddFriend(add, cb); })->code), 6017);

  auto checked = Ask<const std::vector<im::FriendCheckResult>&>(
      [&](auto cb) { engine_->CheckFriends({"carol", "bob", "nobody"}, im::kFriendTypeBoth, cb); });
  ASSERT_EQ(checked->code, 0);
  const std::vector<im::FriendCheckResult>& checks = std::get<0>(checked->results);
  // "nobody" does not convert and is left out without failing the call.
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_EQ(checks[0].user_id, "bob");  // in user ID order
  EXPECT_EQ(checks[0].relation_type, 3);
  EXPECT_EQ(checks[1].user_id, "carol");
  EXPECT_EQ(checks[1].relation_type, 0);

  // One way: bob keeps alice; carol was never listed and comes back
  // refused, named, so that the caller can tell whose delete failed.
  auto deleted = Ask<const std::vector<im::FriendOperationResult>&>(
      [&](auto cb) { engine_->DeleteFriends({"carol", "bob", "bob"}, im::kFriendTypeSingle, cb); });
  // The call as a whole succeeds although carol's delete was refused; callers have to look at each
  // result code. The repeated "bob" is deleted once and reported once.
  ASSERT_EQ(deleted->code, 0);
  const std::vector<im::FriendOperationResult>& results = std::get<0>(deleted->results);
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].user_id, "bob");
  EXPECT_EQ(results[0].result_code, 0u);
  EXPECT_EQ(results[1].user_id, "carol");
  EXPECT_EQ(results[1].result_code, RelationshipService::kNotFriendCode);
  EXPECT_FALSE(relationships().IsListed("alice", "bob"));
  EXPECT_TRUE(relationships().IsListed("bob", "alice"));

  // The one-way delete above took bob off alice's list, so finding him there again at the end is
  // the work of this answer.
  im::FriendResponse response;
  response.user_id = "bob";
  response.response_type = 2;  // agree and add
  auto responded =
      Ask<const im::FriendOperationResult&>([&](auto cb) { engine_->RespondFriendApplication(response, cb); });
  ASSERT_EQ(responded->code, 0);
  EXPECT_EQ(std::get<0>(responded->results).user_id, "bob");
  EXPECT_TRUE(relationships().IsListed("alice", "bob"));
}

// Unlike the friend list, a blacklist fetch is not shared: a second call made while one runs is
// turned away.
TEST_F(RelationshipRoadTest, BlacklistIsFetchedInPagesWithFriendRecordsOneFetchAtATime) {
  ASSERT_TRUE(relationships().SetProfileText("carol", kNick, "Carol"));
  // One entry a page makes the two users take two requests, which exercises the paging.
  relationships().SetBlackPageSize(1);
  Login("alice");
  using Results = const std::vector<im::FriendOperationResult>&;
  auto added = Ask<Results>([&](auto cb) { engine_->AddToBlackList({"carol", "bob", "nobody"}, cb); });
  ASSERT_EQ(added->code, 0);
  ASSERT_EQ(std::get<0>(added->results).size(), 2u);
  EXPECT_EQ(std::get<0>(added->results)[0].user_id, "bob");
  EXPECT_EQ(std::get<0>(added->results)[1].user_id, "carol");
  EXPECT_TRUE(relationships().IsBlacklisted("alice", "carol"));
  // An empty list is a bad parameter (6017); a list in which no ID converts is 6011. A list with
  // some good IDs goes ahead with those, as above.
  EXPECT_EQ(Ask<Results>([&](auto cb) { engine_->AddToBlackList({}, cb); })->code, 6017);
  EXPECT_EQ(Ask<Results>([&](auto cb) { engine_->AddToBlackList({"nobody"}, cb); })->code, 6011);

  auto first = Start<const std::vector<im::FriendInfo>&>([&](auto cb) { engine_->GetBlackList(cb); });
  auto second = Start<const std::vector<im::FriendInfo>&>([&](auto cb) { engine_->GetBlackList(cb); });
  Wait(first);
  Wait(second);
  // The second caller is refused at once with 6015 while the first still gets the whole list.
  EXPECT_EQ(second->code, 6015);
  ASSERT_EQ(first->code, 0);
  std::vector<std::string> ids;
  std::string carol_nick;
  for (const im::FriendInfo& info : std::get<0>(first->results)) {
    ids.push_back(info.user_id);
    if (info.user_id == "carol") carol_nick = info.nick_name;
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"bob", "carol"}));
  EXPECT_EQ(carol_nick, "Carol");
  // Two requests, both for the first caller's pages: the second starts at 1 and returns the marker
  // from the first page. The refused call sent none.
  EXPECT_EQ(relationships().black_list_requests(),
            (std::vector<std::vector<uint64_t>>{{0, 1000, 0}, {1, 1000, RelationshipService::kSecondMarker}}));

  auto deleted = Ask<Results>([&](auto cb) { engine_->DeleteFromBlackList({"bob"}, cb); });
  ASSERT_EQ(deleted->code, 0);
  EXPECT_FALSE(relationships().IsBlacklisted("alice", "bob"));
  // The finished fetch no longer blocks a new one, and carol is the one entry left.
  auto after = Ask<const std::vector<im::FriendInfo>&>([&](auto cb) { engine_->GetBlackList(cb); });
  ASSERT_EQ(std::get<0>(after->results).size(), 1u);
}

// Takes one group through creation, a new member, a rename, a removal and its deletion. After each
// change the stored friends are compared, not just the server's answer.
TEST_F(RelationshipRoadTest, FriendGroupsChangeOnTheServerAndTheStoredFriendsFollow) {
  ASSERT_TRUE(relationships().MakeFriends("alice", "bob"));
  ASSERT_TRUE(relationships().MakeFriends("alice", "carol"));
  Login("alice");
  // The friends must be in the store first, since the group names are kept in their stored
  // records.
  ASSERT_EQ(GetFriendList()->code, 0);
  // Whether the stored group names of the friends come to read |expected|.
  // The store follows after the answer: each look is a round trip through
  // the logic and database threads, behind the writes already queued.
  auto stored_groups_become = [&](const std::map<std::string, std::set<std::string>>& expected) {
    for (int look = 0; look < 500; ++look) {
      auto list = GetFriendList();
      std::map<std::string, std::set<std::string>> groups;
      for (const im::FriendInfo& info : std::get<0>(list->results)) groups[info.user_id] = info.friend_groups;
      if (groups == expected) return true;
    }
    return false;
  };
  using Results = const std::vector<im::FriendOperationResult>&;
  // The group is created with the members that convert; "nobody" drops out of both the group and
  // the results.
  auto created = Ask<Results>([&](auto cb) { engine_->CreateFriendGroup("work", {"bob", "nobody"}, cb); });
  ASSERT_EQ(created->code, 0);
  ASSERT_EQ(std::get<0>(created->results).size(), 1u);
  EXPECT_EQ(std::get<0>(created->results)[0].user_id, "bob");
  EXPECT_TRUE(stored_groups_become({{"bob", {"work"}}, {"carol", {}}}));

  auto added = Ask<Results>([&](auto cb) { engine_->AddFriendsToFriendGroup("work", {"carol"}, cb); });
  ASSERT_EQ(added->code, 0);
  // With no names given, the existing groups are returned, here the single one.
  auto groups = Ask<const std::vector<im::FriendGroup>&>([&](auto cb) { engine_->GetFriendGroups({}, cb); });
  ASSERT_EQ(groups->code, 0);
  ASSERT_EQ(std::get<0>(groups->results).size(), 1u);
  const im::FriendGroup& work = std::get<0>(groups->results)[0];
  EXPECT_EQ(work.group_name, "work");
  // In the server's order (by tiny ID).
  EXPECT_EQ(std::set<std::string>(work.friend_user_id_list.begin(), work.friend_user_id_list.end()),
            (std::set<std::string>{"bob", "carol"}));
  EXPECT_EQ(work.user_count, 2u);
  EXPECT_TRUE(stored_groups_become({{"bob", {"work"}}, {"carol", {"work"}}}));

  ASSERT_EQ(Ask<>([&](auto cb) { engine_->RenameFriendGroup("work", "job", cb); })->code, 0);
  EXPECT_EQ(relationships().GroupMembers("alice", "job").size(), 2u);
  // The rename has to rewrite the name in the record of each member; the old name must not remain
  // beside the new one.
  EXPECT_TRUE(stored_groups_become({{"bob", {"job"}}, {"carol", {"job"}}}));

  ASSERT_EQ(Ask<Results>([&](auto cb) { engine_->DeleteFriendsFromFriendGroup("job", {"bob"}, cb); })->code, 0);
  EXPECT_TRUE(stored_groups_become({{"bob", {}}, {"carol", {"job"}}}));
  // Deleting the group takes the name out of carol's record, the last one that still had it.
  ASSERT_EQ(Ask<>([&](auto cb) { engine_->DeleteFriendGroup({"job"}, cb); })->code, 0);
  EXPECT_TRUE(stored_groups_become({{"bob", {}}, {"carol", {}}}));

  EXPECT_EQ(Ask<Results>([&](auto cb) { engine_->CreateFriendGroup("", {}, cb); })->code, 6017);
  // The group "g" does not exist either, but with no convertible user the call ends with 6011
  // before that could matter.
  EXPECT_EQ(Ask<Results>([&](auto cb) { engine_->AddFriendsToFriendGroup("g", {"nobody"}, cb); })->code, 6011);
  EXPECT_EQ(Ask<>([&](auto cb) { engine_->RenameFriendGroup("g", "", cb); })->code, 6017);
}

// Guards against a lost update. If each change wrote back the copy of bob's record it had read,
// the later write would leave "golf" or "work" alone; both names have to survive.
TEST_F(RelationshipRoadTest, StoredGroupNamesKeepEveryChangeAnsweredTogether) {
  ASSERT_TRUE(relationships().MakeFriends("alice", "bob"));
  Login("alice");
  ASSERT_EQ(GetFriendList()->code, 0);
  // The database thread waits until both changes are answered, so each has
  // asked for bob's stored record before either could write it back.
  nerova::testing::TaskRunnerHold hold(Database::GetInstance()->db_task_runner().get());
  using Results = const std::vector<im::FriendOperationResult>&;
  // Started without waiting, so that both are under way together.
  auto work = Start<Results>([&](auto cb) { engine_->CreateFriendGroup("work", {"bob"}, cb); });
  auto golf = Start<Results>([&](auto cb) { engine_->CreateFriendGroup("golf", {"bob"}, cb); });
  // These waits end while the database thread is held, so the answers must not depend on the
  // store's write. Waiting for them before the release is what puts both changes in the queue.
  EXPECT_EQ(Wait(work).code, 0);
  EXPECT_EQ(Wait(golf).code, 0);
  hold.Release();
  std::set<std::string> groups;
  // Stops as soon as two names are there. If one was lost, the limit ends the loop and the
  // comparison below reports which name is left.
  for (int look = 0; look < 500 && groups.size() < 2; ++look) {
    auto list = GetFriendList();
    ASSERT_EQ(std::get<0>(list->results).size(), 1u);
    groups = std::get<0>(list->results)[0].friend_groups;
  }
  EXPECT_EQ(groups, (std::set<std::string>{"golf", "work"}));
}

// The same race between two different kinds of change: a custom field and a group name belong to
// one stored record, and writing the one must not put back an old value of the other.
TEST_F(RelationshipRoadTest, AFriendCustomFieldAndAGroupChangeAnsweredTogetherKeepEachOther) {
  ASSERT_TRUE(relationships().MakeFriends("alice", "bob"));
  Login("alice");
  ASSERT_EQ(GetFriendList()->code, 0);
  ASSERT_EQ(GetFriendsInfo({"bob"})->code, 0);  // fetched: later reads are the store's
  // The database thread waits until both changes are answered, so each has
  // asked for bob's stored record before either could write it back.
  nerova::testing::TaskRunnerHold hold(Database::GetInstance()->db_task_runner().get());
  auto custom = Start<>([&](auto cb) { engine_->SetFriendInfo("bob", {Item("Tag_SNS_Custom_level", "7")}, cb); });
  using Results = const std::vector<im::FriendOperationResult>&;
  auto work = Start<Results>([&](auto cb) { engine_->CreateFriendGroup("work", {"bob"}, cb); });
  EXPECT_EQ(Wait(custom).code, 0);
  EXPECT_EQ(Wait(work).code, 0);
  hold.Release();
  im::FriendInfo bob;
  // Goes on until both columns are filled, since the two writes may reach the store one after the
  // other.
  for (int look = 0; look < 500 && (bob.friend_groups.empty() || bob.friend_custom_info_string.empty()); ++look) {
    auto list = GetFriendList();
    ASSERT_EQ(std::get<0>(list->results).size(), 1u);
    bob = std::get<0>(list->results)[0];
  }
  EXPECT_EQ(bob.friend_groups, std::set<std::string>{"work"});
  EXPECT_EQ(bob.friend_custom_info_string, (std::map<std::string, std::string>{{"Tag_SNS_Custom_level", "7"}}));
}

// A profile answer that was asked for before a group change but arrives after it must update the
// profile columns alone. Writing a whole record from the older state would wipe the group and the
// relation.
TEST_F(RelationshipRoadTest, AFetchedProfileKeepsTheFriendColumnsWrittenWhileItWasAsked) {
  ASSERT_TRUE(relationships().MakeFriends("alice", "bob"));
  Login("alice");
  ASSERT_EQ(GetFriendList()->code, 0);
  // Bob's stored row is stale: the next profile read asks the server, and
  // its answer waits while bob goes into a friend group.
  OnLogicThread([] { SystemConfig::GetInstance()->SetUserInfoExpiredSeconds(0); });
  ASSERT_TRUE(relationships().SetProfileText("bob", kNick, "Bobby"));
  // Keeps the service's profile answers back until the hold is lifted, which fixes the order of
  // events: request, group change, answer.
  relationships().Hold(RelationshipService::kGetProfilesCommand, true);
  auto users = Start<const std::vector<im::UserInfo>&>([&](auto cb) { engine_->GetUsersInfo({"bob"}, {}, cb); });
  // The group change may start only when the request is known to be at the service; otherwise it
  // could come first and the overlap would not be tested.
  ASSERT_TRUE(EngineWaiters().WaitUntil([&] { return relationships().held() == 1; }));
  using Results = const std::vector<im::FriendOperationResult>&;
  ASSERT_EQ(Ask<Results>([&](auto cb) { engine_->CreateFriendGroup("work", {"bob"}, cb); })->code, 0);
  // Falls back to a default record for an empty list, as indexing an empty vector would be
  // undefined. The loops then go on looking and the checks fail in the normal way.
  auto stored_bob = [&] {
    auto list = GetFriendList();
    return std::get<0>(list->results).empty() ? im::FriendInfo() : std::get<0>(list->results)[0];
  };
  im::FriendInfo bob;
  // The group must be in the store before the profile answer is let go, or there would be nothing
  // for that answer to overwrite.
  for (int look = 0; look < 500 && bob.friend_groups.empty(); ++look) bob = stored_bob();
  ASSERT_EQ(bob.friend_groups, std::set<std::string>{"work"});

  relationships().Hold(RelationshipService::kGetProfilesCommand, false);
  EXPECT_EQ(Wait(users).code, 0);
  for (int look = 0; look < 500 && bob.nick_name != "Bobby"; ++look) bob = stored_bob();
  EXPECT_EQ(bob.nick_name, "Bobby");
  EXPECT_EQ(bob.friend_groups, std::set<std::string>{"work"});
  // The relation is a friend column too: a record rebuilt from the profile alone would lose the 3.
  EXPECT_EQ(bob.relation_type, 3);
  OnLogicThread([] { SystemConfig::GetInstance()->SetUserInfoExpiredSeconds(180); });
}

// Follows bob's brief profile from missing, to fetched from the server, to cached, to changed by
// an event, and finally to a cache emptied by logout.
TEST_F(RelationshipRoadTest, BriefProfilesComeFromTheCacheTheStoreAndTheServer) {
  ASSERT_TRUE(relationships().SetProfileText("bob", kNick, "Bob"));
  Login("alice");
  ASSERT_NE(g_manager, nullptr);
  // At once: the own profile only; bob is looked for in the store, which
  // does not have him, and is remembered as missing.
  BriefUserInfoMap cached;
  // The call cannot wait for the store, so it returns what the cache holds at that moment; alice
  // is there from her login.
  OnLogicThread([&] { cached = g_manager->GetCachedUsersBriefInfo({"bob", "alice"}); });
  EXPECT_EQ(cached.count("bob"), 0u);
  EXPECT_EQ(cached.count("alice"), 1u);
  // The store's answer comes through the database thread: each look is a
  // round trip to the logic thread behind it, until a deadline (a count of
  // looks ran out on a loaded machine).
  size_t missing = 0;
  // The bound is on time, and the loop ends early once bob is counted as missing. The check after
  // it tells the two endings apart.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (missing != 1 && std::chrono::steady_clock::now() < until) {
    OnLogicThread([&] { missing = g_manager->cache().missing_size(); });
  }
  EXPECT_EQ(missing, 1u);

  // From the server, then from the cache before the call returns.
  const size_t before = Requests(RelationshipService::kGetProfilesCommand);
  // Plays the part of Answer for a call made directly on the manager, whose callback has its own
  // form. It is shared with the callback so that a late answer still has somewhere to go.
  struct Brief {
    std::mutex mutex;
    bool done = false;
    BriefUserInfoMap infos;
  };
  auto fetched = std::make_shared<Brief>();
  OnLogicThread([&] {
    g_manager->GetUsersBriefInfo({"bob"}, false,
                                 base::BindOnce(
                                     [](std::shared_ptr<Brief> out, int32_t, const std::string&,
                                        const BriefUserInfoMap& infos) {
                                       {
                                         std::lock_guard<std::mutex> lock(out->mutex);
                                         out->infos = infos;
                                         out->done = true;
                                       }
                                       // After the lock is released, since the waiter's condition
                                       // below takes the same mutex.
                                       EngineWaiters().Changed();
                                     },
                                     fetched));
  });
  ASSERT_TRUE(EngineWaiters().WaitUntil([&] {
    std::lock_guard<std::mutex> lock(fetched->mutex);
    return fetched->done;
  }));
  EXPECT_EQ(fetched->infos.at("bob").nick_name, "Bob");
  // Being remembered as missing from the store does not stop a fetch: this call still sends its
  // one request.
  EXPECT_EQ(Requests(RelationshipService::kGetProfilesCommand), before + 1);
  bool answered_at_once = false;
  OnLogicThread([&] {
    // The callback gets a plain pointer to a local, which works because a cached user is answered
    // inside the call. The flag and the unchanged request count together show that neither the
    // server nor a later task was needed.
    g_manager->GetUsersBriefInfo(
        {"bob"}, false,
        base::BindOnce([](bool* out, int32_t code, const std::string&, const BriefUserInfoMap& infos) {
          *out = code == 0 && infos.count("bob") == 1;
        }, &answered_at_once));
  });
  EXPECT_TRUE(answered_at_once);
  EXPECT_EQ(Requests(RelationshipService::kGetProfilesCommand), before + 1);

  // A profile change reaches the cached entry.
  OnLogicThread([&] {
    std::map<std::string, std::vector<im::UserInfoItem>> changes{{"bob", {Item(kNick, "Bobby")}}};
    // The cache is read in the same task right after the post, so the change has to be applied
    // before Post returns.
    NotifyCenter::GetInstance()->Post(RelationshipManager::kProfileChangedEvent, changes, false);
    cached = g_manager->GetCachedUsersBriefInfo({"bob"});
    missing = g_manager->cache().missing_size();
  });
  EXPECT_EQ(cached.at("bob").nick_name, "Bobby");
  // Bob's mark as missing is gone now that he has a cached entry.
  EXPECT_EQ(missing, 0u);

  ASSERT_NE(nerova::testing::CallEngineAndWait([&](im::IMCallback cb) { engine_->Logout(std::move(cb)); }), -1);
  // Starts at 1 so that the 0 checked below has to come from the cache itself.
  size_t entries = 1;
  OnLogicThread([&] { entries = g_manager->cache().size(); });
  EXPECT_EQ(entries, 0u);
}

// Two refusals with codes of their own: 6014 when the engine is initialised but nobody is logged
// in, 6013 once it has been shut down. In both cases the callback is still called.
TEST_F(RelationshipRoadTest, EngineRefusesWithoutLoginAndBeforeInit) {
  auto no_login = GetFriendList();
  EXPECT_EQ(no_login->code, 6014);
  EXPECT_EQ(no_login->message, "not login");
  EXPECT_TRUE(std::get<0>(no_login->results).empty());
  ASSERT_TRUE(nerova::testing::ShutDownEngine(engine_));
  auto no_init = GetUsers({"bob"});
  EXPECT_EQ(no_init->code, 6013);
  EXPECT_EQ(no_init->message, "not initialized");
  // Tells TearDown() that there is no engine left to shut down.
  engine_ = nullptr;
}

}  // namespace

// Covers the per-user options and the global one through login, local changes, a pushed change and
// a second login. The service's numbers 0, 1 and 2 correspond to auto receive, not receive and
// receive without offline push.
TEST_F(RelationshipRoadTest, ReceiveOptionsFollowTheServerTheStoreAndNotices) {
  // Set before the login, so that the values can reach the engine through its synchronisation
  // alone.
  relationships().SetPeerOption("alice", "bob", 1);
  relationships().SetPeerOption("alice", "carol", 2);
  Login("alice");
  ASSERT_NE(g_manager, nullptr);
  // Reads the manager's options in one task on the logic thread. The check inside is a non-fatal
  // one, because a lambda that returns a value cannot use ASSERT.
  auto options_of = [&](const std::set<std::string>& ids) {
    ReceiveMessageOptionMap options;
    EXPECT_TRUE(nerova::testing::RunOnEngineLogicThread(
        engine_, [&] { options = g_manager->GetUserReceiveMessageOption(ids); }));
    return options;
  };
  // The synchronisation after login brings the server's list.
  // Each look is a round trip through the logic thread (a waiter's
  // condition must not block on it), bounded by a deadline.
  auto eventually = [&](const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      if (condition()) return true;
    }
    return false;
  };
  ASSERT_TRUE(eventually([&] {
    auto o = options_of({"bob", "carol"});
    return o["bob"] == im::kMessageReceiveOptionNotReceive &&
           o["carol"] == im::kMessageReceiveOptionReceiveWithoutOfflinePush;
  }));
  // A user for whom nothing was set reads as auto receive.
  EXPECT_EQ(options_of({"dave"})["dave"], im::kMessageReceiveOptionAutoReceive);

  auto set = Ask<>([&](auto cb) {
    engine_->SetUserReceiveMessageOption({"dave", "nobody"}, im::kMessageReceiveOptionNotReceive, cb);
  });
  EXPECT_EQ(set->code, 0);
  EXPECT_EQ(relationships().PeerOption("alice", "dave"), 1u);
  // A user that did not convert is left out of the request but recorded.
  EXPECT_EQ(options_of({"nobody"})["nobody"], im::kMessageReceiveOptionNotReceive);
  // Going back to auto receive has to reach the server as well, where bob's value returns from 1
  // to 0.
  set = Ask<>([&](auto cb) { engine_->SetUserReceiveMessageOption({"bob"}, im::kMessageReceiveOptionAutoReceive, cb); });
  EXPECT_EQ(set->code, 0);
  EXPECT_EQ(relationships().PeerOption("alice", "bob"), 0u);
  EXPECT_EQ(options_of({"bob"})["bob"], im::kMessageReceiveOptionAutoReceive);
  set = Ask<>([&](auto cb) { engine_->SetUserReceiveMessageOption({}, im::kMessageReceiveOptionAutoReceive, cb); });
  EXPECT_EQ(set->code, 6017);
  EXPECT_EQ(set->message, "invalid user list");

  // The global option: checked, sent once, then read from memory.
  struct Global {
    int32_t option, hour, minute, second;
    uint32_t stamp, duration;
    int32_t code;
    const char* message;
  };
  // Each row breaks one rule: an option not allowed here, a duration of 0, then hours outside 0 to
  // 23. The hour 24 is refused with a time stamp as well as without one.
  const Global refused[] = {
      {2, 0, 0, 0, 0, 3600, 114011, "invalid receive_option"},
      {3, 22, 0, 0, 0, 0, 114011, "invalid duration"},
      {3, 24, 0, 0, 0, 28800, 114011, "invalid time point"},
      {3, 24, 0, 0, 1700000000, 28800, 114011, "invalid time point"},
      {3, -1, 0, 0, 0, 28800, 114011, "invalid time point"},
  };
  for (const Global& g : refused) {
    auto answer = Ask<>([&](auto cb) {
      engine_->SetAllMessageReceiveOption(static_cast<im::MessageReceiveOption>(g.option), g.hour, g.minute, g.second,
                                          g.stamp, g.duration, cb);
    });
    EXPECT_EQ(answer->code, g.code) << g.hour;
    EXPECT_EQ(answer->message, g.message) << g.hour;
  }
  // The refusals are made locally: none of the five reached the service.
  EXPECT_TRUE(relationships().all_option_requests().empty());
  for (int i = 0; i < 2; ++i) {
    auto answer = Ask<>([&](auto cb) {
      engine_->SetAllMessageReceiveOption(im::kMessageReceiveOptionReceiveWithoutOfflinePush, 22, 0, 0, 0, 28800, cb);
    });
    EXPECT_EQ(answer->code, 0);
  }
  ASSERT_EQ(relationships().all_option_requests().size(), 1u);  // the repeat sends nothing
  auto global = Ask<im::MessageReceiveOption, int32_t, int32_t, int32_t, uint32_t, uint32_t>(
      [&](auto cb) { engine_->GetAllMessageReceiveOption(cb); });
  EXPECT_EQ(global->code, 0);
  // The window starts at 22:00 and lasts 28800 seconds, eight hours, so it runs past midnight to
  // 06:00.
  EXPECT_EQ(global->results, std::make_tuple(im::kMessageReceiveOptionReceiveWithoutOfflinePush, 22, 0, 0, 0u, 28800u));
  // Having set the option is enough to know it: the read needed no request.
  EXPECT_EQ(Requests(RelationshipService::kGetAllOptionCommand), 0u);

  // A pushed per-peer change.
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [] {
    auto message = std::make_shared<im::Message>();
    message->message_type = 1;
    auto element = std::make_unique<im::ReceiveMessageOptionElement>();
    element->element_type = 21;
    element->user_id_set = {"erin"};
    element->receive_option = im::kMessageReceiveOptionReceiveWithoutOfflinePush;
    // The element is complete before it is moved into the message; after this the local pointer is
    // empty.
    message->message_elements.push_back(std::move(element));
    NotifyCenter::GetInstance()->Post(10003, uint32_t{1}, message);
  }));
  // No loop is needed here: the post has finished, and this read runs as a later task on the same
  // thread.
  EXPECT_EQ(options_of({"erin"})["erin"], im::kMessageReceiveOptionReceiveWithoutOfflinePush);

  // A new login starts from the stored list, then the server's.
  ASSERT_NE(nerova::testing::CallEngineAndWait([&](im::IMCallback cb) { engine_->Logout(std::move(cb)); }), -1);
  // Dave was set to not receive, so auto receive here shows that the logout emptied the options in
  // memory.
  EXPECT_EQ(options_of({"dave"})["dave"], im::kMessageReceiveOptionAutoReceive);
  ASSERT_EQ(nerova::testing::CallEngineAndWait(
                [&](im::IMCallback cb) { engine_->Login("alice", "alice-sig", std::move(cb)); }),
            0);
  ASSERT_TRUE(eventually([&] {
    auto o = options_of({"dave", "carol"});
    return o["dave"] == im::kMessageReceiveOptionNotReceive &&
           o["carol"] == im::kMessageReceiveOptionReceiveWithoutOfflinePush;
  }));
  // The global option is asked for again in a new login.
  global = Ask<im::MessageReceiveOption, int32_t, int32_t, int32_t, uint32_t, uint32_t>(
      [&](auto cb) { engine_->GetAllMessageReceiveOption(cb); });
  // The one request of the whole test: the value known before the logout was not carried over, and
  // it matches what the server had been sent.
  EXPECT_EQ(Requests(RelationshipService::kGetAllOptionCommand), 1u);
  EXPECT_EQ(std::get<0>(global->results), im::kMessageReceiveOptionReceiveWithoutOfflinePush);
  EXPECT_EQ(std::get<5>(global->results), 28800u);
}

// The start plus the largest duration does not fit 32 bits. Wrapped, 1800000000 + 4294967295 would
// give 1799999999, one second before the start; the end has to stop at 4294967295 instead, which
// leaves a duration of 2494967295 to read back.
TEST_F(RelationshipRoadTest, AGlobalOptionForEverEndsAtTheLastTimeStampNotBeforeItStarts) {
  Login("alice");
  const uint32_t start = 1800000000;
  auto set = Ask<>([&](auto cb) {
    engine_->SetAllMessageReceiveOption(im::kMessageReceiveOptionReceiveWithoutOfflinePush, 0, 0, 0, start,
                                        UINT32_MAX, cb);
  });
  ASSERT_EQ(set->code, 0);
  // Read back from the server in a new login.
  ASSERT_NE(nerova::testing::CallEngineAndWait([&](im::IMCallback cb) { engine_->Logout(std::move(cb)); }), -1);
  // The new login makes the engine ask the server, so the values below have been through the
  // conversion to an end time and back.
  Login("alice");
  auto global = Ask<im::MessageReceiveOption, int32_t, int32_t, int32_t, uint32_t, uint32_t>(
      [&](auto cb) { engine_->GetAllMessageReceiveOption(cb); });
  ASSERT_EQ(global->code, 0);
  EXPECT_EQ(std::get<0>(global->results), im::kMessageReceiveOptionReceiveWithoutOfflinePush);
  EXPECT_EQ(std::get<4>(global->results), start);
  EXPECT_EQ(std::get<5>(global->results), UINT32_MAX - start);
}

// Alice has two incoming applications, at times 100 and 200, and an outgoing one at 300. The times
// decide what counts as read, and the directions decide what can be deleted.
TEST_F(RelationshipRoadTest, FriendApplicationsAreFetchedInPagesReadAndDeleted) {
  ASSERT_TRUE(relationships().SetProfileText("bob", kNick, "Bob"));
  ASSERT_TRUE(relationships().AddApplication("bob", "alice", "hi alice", 100));
  ASSERT_TRUE(relationships().AddApplication("carol", "alice", "hello", 200));
  ASSERT_TRUE(relationships().AddApplication("alice", "dave", "hey dave", 300));
  // Three applications at two a page take two requests.
  relationships().SetPendencyPageSize(2);
  Login("alice");

  using Applications = Answer<uint64_t, const std::vector<im::FriendApplication>&>;
  // Two callers while the fetch runs share one series of pages. Both ask
  // in one task of the logic thread, so the first page cannot have come
  // back before the second asks.
  const size_t before = Requests(RelationshipService::kGetApplicationsCommand);
  std::shared_ptr<Applications> first;
  std::shared_ptr<Applications> second;
  OnLogicThread([&] {
    first = Start<uint64_t, const std::vector<im::FriendApplication>&>(
        [&](auto cb) { engine_->GetFriendApplicationList(cb); });
    second = Start<uint64_t, const std::vector<im::FriendApplication>&>(
        [&](auto cb) { engine_->GetFriendApplicationList(cb); });
  });
  Wait(first);
  Wait(second);
  // Two more requests and not four: both callers were served by the same pages.
  EXPECT_EQ(Requests(RelationshipService::kGetApplicationsCommand), before + 2);
  for (Applications* answer : {first.get(), second.get()}) {
    EXPECT_EQ(answer->code, 0);
    EXPECT_EQ(std::get<0>(answer->results), 2u);  // both incoming ones are unread
    const std::vector<im::FriendApplication>& list = std::get<1>(answer->results);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].user_id, "bob");
    EXPECT_EQ(list[0].nick_name, "Bob");
    EXPECT_EQ(list[0].add_wording, "hi alice");
    // Type 1 is an application that came in; type 2, on the entry for dave, is one that alice
    // sent. The sent one does not count as unread.
    EXPECT_EQ(list[0].type, 1);
    EXPECT_EQ(list[1].user_id, "carol");
    EXPECT_EQ(list[2].user_id, "dave");
    EXPECT_EQ(list[2].type, 2);
  }

  // Read up to a time: the unread count follows.
  auto read = Ask<>([&](auto cb) { engine_->SetFriendApplicationListRead(150, cb); });
  EXPECT_EQ(read->code, 0);
  EXPECT_EQ(relationships().ApplicationReadTime("alice"), 150u);
  auto again = Ask<uint64_t, const std::vector<im::FriendApplication>&>(
      [&](auto cb) { engine_->GetFriendApplicationList(cb); });
  EXPECT_EQ(std::get<0>(again->results), 1u);
  // 0 stands for now, in whole seconds plus one.
  const uint64_t now = static_cast<uint64_t>(std::time(nullptr));
  read = Ask<>([&](auto cb) { engine_->SetFriendApplicationListRead(0, cb); });
  EXPECT_EQ(read->code, 0);
  EXPECT_GE(relationships().ApplicationReadTime("alice"), now);

  // Deleting: per-user results carry the user ID, also on failure.
  using Results = const std::vector<im::FriendOperationResult>&;
  // Asks for incoming applications only. Dave's is an outgoing one, so his entry fails with the
  // service's code while bob's is deleted, and the call as a whole still returns 0.
  auto deleted = Ask<Results>([&](auto cb) {
    engine_->DeleteFriendApplication({"bob", "dave"}, im::kFriendApplicationTypeComeIn, cb);
  });
  EXPECT_EQ(deleted->code, 0);
  ASSERT_EQ(std::get<0>(deleted->results).size(), 2u);
  for (const im::FriendOperationResult& result : std::get<0>(deleted->results)) {
    EXPECT_EQ(result.result_code, result.user_id == "bob" ? 0u : RelationshipService::kNoSuchUserCode)
        << result.user_id;
  }
  // Dave's outgoing application is untouched by the failed delete.
  EXPECT_EQ(relationships().Applications("alice"),
            (std::vector<std::pair<std::string, int>>{{"carol", 1}, {"dave", 2}}));
  // Type 0 is no direction the engine accepts, and the whole call is refused without results per
  // user.
  deleted = Ask<Results>([&](auto cb) {
    engine_->DeleteFriendApplication({"bob"}, static_cast<im::FriendApplicationType>(0), cb);
  });
  EXPECT_EQ(deleted->code, 6017);
  EXPECT_EQ(deleted->message, "invalid param");
}

// Goes through reading, setting and subscribing, and ends with a pushed change of the own status.
// The own user is treated apart throughout: answered locally, left out of requests and not open to
// subscription.
TEST_F(RelationshipRoadTest, UserStatusIsReadSetSubscribedAndFollowsNotices) {
  relationships().SetOnline("bob", true);
  Login("alice");
  using Statuses = const std::vector<im::UserStatus>&;
  auto get = [&](const std::vector<std::string>& ids) {
    return Ask<Statuses>([&](auto cb) { engine_->GetUserStatus(ids, cb); });
  };
  // The login user alone is answered locally.
  auto own = get({"alice", "alice"});
  EXPECT_EQ(own->code, 0);
  // The repeated own ID gives a single entry.
  ASSERT_EQ(std::get<0>(own->results).size(), 1u);
  EXPECT_EQ(std::get<0>(own->results)[0].user_id, "alice");
  EXPECT_EQ(std::get<0>(own->results)[0].status_type, 1);
  EXPECT_TRUE(relationships().status_requests().empty());

  im::UserStatus mine;
  // The user ID is left empty, which stands for the login user; naming bob below is refused.
  mine.custom_status = "busy";
  auto set = Ask<>([&](auto cb) { engine_->SetSelfStatus(mine, cb); });
  EXPECT_EQ(set->code, 0);
  EXPECT_EQ(relationships().CustomStatus("alice"), "busy");
  mine.user_id = "bob";
  set = Ask<>([&](auto cb) { engine_->SetSelfStatus(mine, cb); });
  EXPECT_EQ(set->code, 6017);
  EXPECT_EQ(set->message, "not supported to set other's status");

  // Others from the server, the login user's own status appended.
  auto both = get({"alice", "bob", "bob"});
  EXPECT_EQ(both->code, 0);
  ASSERT_EQ(relationships().status_requests().size(), 1u);
  // The request holds bob once: the duplicate and alice's own ID were taken out before it was
  // sent.
  EXPECT_EQ(relationships().status_requests()[0].size(), 1u);
  ASSERT_EQ(std::get<0>(both->results).size(), 2u);
  EXPECT_EQ(std::get<0>(both->results)[0].user_id, "bob");
  EXPECT_EQ(std::get<0>(both->results)[0].status_type, 1);
  EXPECT_EQ(std::get<0>(both->results)[1].user_id, "alice");
  EXPECT_EQ(std::get<0>(both->results)[1].custom_status, "busy");

  // Limits count distinct other users; nobody converting is refused.
  std::vector<std::string> many;
  // The loop runs to 500 inclusive and makes 501 distinct users, one over the limit. None of them
  // has an account, yet the answer is about the count, so the limit is checked before the IDs are
  // converted.
  for (int i = 0; i <= 500; ++i) many.push_back("u" + std::to_string(i));
  auto too_many = get(many);
  EXPECT_EQ(too_many->code, 6017);
  EXPECT_EQ(too_many->message, "total count of userid exceeds max limit:500");
  auto nobody = get({"ghost"});
  EXPECT_EQ(nobody->code, 7002);
  EXPECT_EQ(nobody->message, "tinyid is empty");

  // Subscriptions live on the server.
  auto sub = Ask<>([&](auto cb) { engine_->SubscribeUserStatus({"bob", "alice", "bob", "carol"}, cb); });
  EXPECT_EQ(sub->code, 0);
  EXPECT_EQ(relationships().StatusSubscriptions("alice"), (std::set<std::string>{"bob", "carol"}));
  sub = Ask<>([&](auto cb) { engine_->SubscribeUserStatus({"alice"}, cb); });
  EXPECT_EQ(sub->message, "invalid params, subscribing yourself is not supported");
  sub = Ask<>([&](auto cb) { engine_->UnsubscribeUserStatus({"carol"}, cb); });
  EXPECT_EQ(sub->code, 0);
  EXPECT_EQ(relationships().StatusSubscriptions("alice"), (std::set<std::string>{"bob"}));
  // An empty list is not an error here: it ends all subscriptions, including the one to bob that
  // was left.
  sub = Ask<>([&](auto cb) { engine_->UnsubscribeUserStatus({}, cb); });
  EXPECT_EQ(sub->code, 0);
  EXPECT_TRUE(relationships().StatusSubscriptions("alice").empty());

  // A pushed change of the login user's own status is kept for local reads.
  ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [] {
    // One status item: field 1 the tiny ID (a varint), field 4 the text.
    std::string item = "\x08";
    uint64_t tiny = GetSelfTinyID();
    // Writes the varint by hand: seven bits a byte from the low end, with the high bit set while
    // more follow. The ID 10002 would become 92 4E.
    for (; tiny >= 0x80; tiny >>= 7) item.push_back(static_cast<char>((tiny & 0x7F) | 0x80));
    item.push_back(static_cast<char>(tiny));
    // The literal is split because a hex escape takes in all the hex digits that follow: in
    // "\x04away" the first 'a' would become part of the escape. The 4 is the length of "away".
    item += std::string("\x22\x04") + "away";
    auto message = std::make_shared<im::Message>();
    message->message_type = 1;
    message->message_sub_type = 102;
    // The length fits in one byte: the item is at most 17 bytes long, with 11 for the key and a
    // full 64-bit varint and 6 for the text field.
    message->message_content = std::string("\x0A") + static_cast<char>(item.size()) + item;
    NotifyCenter::GetInstance()->Post(10003, uint32_t{1}, message);
  }));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string custom;
  // The change may be applied after the post has returned, so the status is read again until it
  // shows or the time runs out.
  while (custom != "away" && std::chrono::steady_clock::now() < deadline) {
    ASSERT_TRUE(nerova::testing::RunOnEngineLogicThread(engine_, [&] { custom = GetSelfCustomStatus(); }));
  }
  EXPECT_EQ(custom, "away");
  own = get({"alice"});
  EXPECT_EQ(std::get<0>(own->results)[0].custom_status, "away");
}

// Checks that a logout answers each waiting list call exactly once, and that pages which arrive
// for the abandoned fetches neither answer again nor disturb the new ones.
TEST_F(RelationshipRoadTest, ListFetchesUnderWayAtLogoutAreAnsweredOnce) {
  ASSERT_TRUE(relationships().MakeFriends("alice", "bob"));
  ASSERT_TRUE(relationships().AddApplication("carol", "alice", "hi", 1700000000));
  Login("alice");
  // Written by callbacks on the logic thread and read there at the end, so it needs no lock. Being
  // a local, it must outlive the callbacks, which hold it by reference.
  std::vector<std::string> answers;
  auto record = [&answers](const char* name) {
    return [&answers, name](int32_t code, const std::string& message) {
      answers.push_back(std::string(name) + ":" + std::to_string(code) + ":" + message);
    };
  };
  // Each fetch has its first request out when the module logs out in the
  // same turn: the logout answers it, and its page arriving later does not.
  OnLogicThread([&] {
    auto friends = record("friends");
    g_manager->GetFriendList(base::BindOnce(
        [](decltype(friends) done, int32_t code, const std::string& message, const std::vector<im::FriendInfo>&) {
          done(code, message);
        },
        friends));
    auto black = record("blacklist");
    g_manager->GetBlackList(base::BindOnce(
        [](decltype(black) done, int32_t code, const std::string& message, const std::vector<im::FriendInfo>&) {
          done(code, message);
        },
        black));
    auto applications = record("applications");
    g_manager->GetFriendApplicationList(base::BindOnce(
        [](decltype(applications) done, int32_t code, const std::string& message, uint64_t,
           const std::vector<im::FriendApplication>&) { done(code, message); },
        applications));
    // The module is told directly, without a logout of the engine, so the engine itself stays
    // logged in and accepts the calls that follow.
    g_manager->OnLogout();
    g_manager->OnLogin();
  });
  // The same three again: their answers come behind the abandoned pages.
  EXPECT_EQ(GetFriendList()->code, 0);
  EXPECT_EQ(Ask<const std::vector<im::FriendInfo>&>([&](auto cb) { engine_->GetBlackList(cb); })->code, 0);
  auto applications = Ask<uint64_t, const std::vector<im::FriendApplication>&>(
      [&](auto cb) { engine_->GetFriendApplicationList(cb); });
  EXPECT_EQ(applications->code, 0);
  EXPECT_EQ(std::get<1>(applications->results).size(), 1u);
  // Looked at last, when the new fetches are done: a late page that answered an old caller would
  // show up as a fourth entry.
  OnLogicThread([&] {
    EXPECT_EQ(answers, (std::vector<std::string>{"friends:7009:interrupted by logout",
                                                 "blacklist:7009:interrupted by logout",
                                                 "applications:7009:interrupted by logout"}));
  });
}
