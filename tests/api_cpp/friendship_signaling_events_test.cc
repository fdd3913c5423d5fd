// The engine observer's friendship, signaling and experimental deliveries,
// on a main queue the test drains by hand; the signaling manager's switch
// of the library's signaling as listeners come and go; the configuration
// keys of the experimental calls on a configuration record of their own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/cpp/manager/experimental_keys.h"
#include "api/cpp/manager/v2kev_signaling_manager_impl.h"
#include "api/cpp/observer/v2kev_engine_observer.h"
#include "platform/system/main_queue_poster.h"
#include "tests/api_cpp/api_test_support.h"

namespace {

// The recorders turn each callback into a short line, so a test can compare a whole run of
// deliveries, arguments included, with one list. Tests of the observer report events, drain the
// queue and then compare. The signaling manager's switch and the configuration keys take effect
// inside the call, so those tests check at once without a drain. The key test hands RunConfigKey
// its own record and looks at the answer, at the fields written and at the fields that must stay
// as they were.
std::string Text(const V2KEVString& text) { return std::string(text.CString(), text.Size()); }

// Mostly the sizes are kept; the profile line also carries the first user's id, which shows that
// the content survived the conversion. The vector needs no lock, because the callbacks run while
// the test itself drains the queue.
class FriendRecorder : public V2KEVFriendshipListener {
 public:
  void OnFriendApplicationListAdded(const NQV2KEVFriendApplicationVector& list) override {
    events.push_back("applications+" + std::to_string(list.Size()));
  }
  void OnFriendApplicationListRead() override { events.push_back("read"); }
  void OnFriendListAdded(const NQV2KEVFriendInfoVector& list) override {
    events.push_back("friends+" + std::to_string(list.Size()));
  }
  void OnFriendListDeleted(const NQV2KEVStringVector& list) override {
    events.push_back("friends-" + std::to_string(list.Size()));
  }
  void OnBlackListAdded(const NQV2KEVFriendInfoVector& list) override {
    events.push_back("black+" + std::to_string(list.Size()));
  }
  void OnFriendProfileChanged(const NQV2KEVFriendInfoVector& list) override {
    // An empty list is recorded as "profile:" without touching list[0].
    events.push_back("profile:" + (list.Size() > 0 ? Text(list[0].userID) : std::string()));
  }
  std::vector<std::string> events;
};

class SignalRecorder : public V2KEVSignalingListener {
 public:
  void OnReceiveNewInvitation(const V2KEVString& id, const V2KEVString& inviter, const V2KEVString& group,
                              const NQV2KEVStringVector& invitees, const V2KEVString& data) override {
    // The brackets keep an empty group visible, as in "invited i1 alice [] 2 call".
    events.push_back("invited " + Text(id) + " " + Text(inviter) + " [" + Text(group) + "] " +
                     std::to_string(invitees.Size()) + " " + Text(data));
  }
  // The third argument is not recorded, so the "ok" sent with an acceptance does not appear in the
  // expected line.
  void OnInviteeAccepted(const V2KEVString& id, const V2KEVString& who, const V2KEVString&) override {
    events.push_back("accepted " + Text(id) + " " + Text(who));
  }
  void OnInvitationTimeout(const V2KEVString& id, const NQV2KEVStringVector& invitees) override {
    events.push_back("timeout " + Text(id) + " " + std::to_string(invitees.Size()));
  }
  std::vector<std::string> events;
};

// Updates arrive as one call per key, deletions as one call with all the keys. Two updates give
// two lines such as "g a=1" and "g b=2", while two deletions give the single line "g -2".
class AttributeRecorder : public V2KEVExperimentalListener {
 public:
  void OnGroupAttributeUpdated(const V2KEVString& group, const V2KEVString& key, const V2KEVString& value) override {
    events.push_back(Text(group) + " " + Text(key) + "=" + Text(value));
  }
  void OnGroupAttributesDeleted(const V2KEVString& group, const NQV2KEVStringVector& keys) override {
    events.push_back(Text(group) + " -" + std::to_string(keys.Size()));
  }
  std::vector<std::string> events;
};

class FriendshipSignalingEventsTest : public ::testing::Test {
 protected:
  void SetUp() override { queue_->SetManualMode(true); }
  void TearDown() override {
    // What is still queued runs before manual mode ends, while observer_ exists and before another
    // test uses the same queue.
    queue_->RunUntilIdle();
    queue_->SetManualMode(false);
  }

  platform::MainQueuePoster* queue_ = platform::MainQueuePoster::GetInstance();
  // The fixture holds this for the whole test, because the signaling manager does not keep its
  // observer alive.
  std::shared_ptr<V2KEVEngineObserver> observer_ = std::make_shared<V2KEVEngineObserver>();
};

TEST_F(FriendshipSignalingEventsTest, RelationshipEventsReachFriendshipListenersOnly) {
  FriendRecorder friends;
  api_test::RecordingSDKListener sdk;
  observer_->AddFriendListener(&friends);
  // Adding the same listener again does not double the deliveries; each event is expected once
  // below.
  observer_->AddFriendListener(&friends);
  observer_->AddSDKListener(&sdk);
  im::FriendInfo bob;
  bob.user_id = "bob";
  observer_->OnFriendInfoChanged({bob});
  // An empty list is delivered all the same and shows up as "friends+0".
  observer_->OnFriendListAdded({});
  observer_->OnFriendListDeleted({"a", "b"});
  observer_->OnBlackListAdded({bob});
  observer_->OnFriendApplicationListAdded({im::FriendApplication()});
  observer_->OnFriendApplicationListRead();
  // A change of user status is no friendship event, so the expected list has no line for it.
  observer_->OnUserStatusChanged({});
  EXPECT_TRUE(friends.events.empty());  // nothing inline
  queue_->RunUntilIdle();
  EXPECT_EQ(friends.events, (std::vector<std::string>{"profile:bob", "friends+0", "friends-2", "black+1",
                                                      "applications+1", "read"}));

  // Removed once after two adds: no more events.
  observer_->RemoveFriendListener(&friends);
  observer_->OnFriendApplicationListRead();
  queue_->RunUntilIdle();
  EXPECT_EQ(friends.events.size(), 6u);
}

TEST_F(FriendshipSignalingEventsTest, SignalingAndAttributeEventsKeepTheirArguments) {
  SignalRecorder signals;
  AttributeRecorder attributes;
  observer_->AddSignalingListener(&signals);
  observer_->AddExperimentalListener(&attributes);
  observer_->OnReceiveNewInvitation("i1", "alice", "", {"bob", "carol"}, "call");
  observer_->OnInviteeAccepted("i1", "bob", "ok");
  observer_->OnInvitationTimeout("i1", {"carol"});
  // Updated keys missing from the whole map are skipped; no deleted keys,
  // no deletion call.
  observer_->OnGroupAttributeChanged("g", {{"b", "2"}, {"a", "1"}, {"c", "3"}}, {"b", "a", "gone"}, {});
  observer_->OnGroupAttributeChanged("g", {}, {}, {"x", "y"});
  // With neither updated nor deleted keys, a map that holds values causes no call at all.
  observer_->OnGroupAttributeChanged("g", {{"a", "1"}}, {}, {});
  queue_->RunUntilIdle();
  EXPECT_EQ(signals.events,
            (std::vector<std::string>{"invited i1 alice [] 2 call", "accepted i1 bob", "timeout i1 1"}));
  EXPECT_EQ(attributes.events, (std::vector<std::string>{"g a=1", "g b=2", "g -2"}));

  observer_->ClearListeners();
  // Reported after the listeners were cleared, this adds nothing, so the count stays at three.
  observer_->OnInviteeAccepted("i1", "bob", "ok");
  queue_->RunUntilIdle();
  EXPECT_EQ(signals.events.size(), 3u);
  EXPECT_FALSE(observer_->HasSignalingListener());
}

// Repeated values are kept too, so the test sees each notification and not just the changes
// between on and off.
class PresenceRecorder : public SignalingPresenceObserver {
 public:
  void UpdateSignalingEnabled(bool enabled) override { calls.push_back(enabled); }
  std::vector<bool> calls;
};

TEST_F(FriendshipSignalingEventsTest, SignalingIsOnWhileAnyListenerIsRegistered) {
  V2KEVSignalingManagerImpl manager(observer_);
  PresenceRecorder presence;
  SignalRecorder first;
  SignalRecorder second;
  // This call does not register the listener either: the removals below find none left and report
  // off.
  manager.AddSignalingListener(&first);  // before the presence observer: nobody told
  manager.SetSignalingPresenceObserver(&presence);
  manager.RemoveSignalingListener(&first);
  manager.RemoveSignalingListener(&first);  // never-added while none remain: off
  manager.AddSignalingListener(&first);
  manager.AddSignalingListener(&first);  // on again, also for the same listener
  manager.AddSignalingListener(&second);
  manager.RemoveSignalingListener(&first);
  manager.RemoveSignalingListener(&second);
  // There is one entry for each call made while the presence observer was set. Two removals with
  // nobody left give false twice, three additions give true three times, removing the first leaves
  // the second and gives true, and removing the second gives false.
  EXPECT_EQ(presence.calls, (std::vector<bool>{false, false, true, true, true, true, false}));

  // Without the observer the listener operations do nothing at all.
  manager.SetSignalingPresenceObserver(nullptr);
  manager.AddSignalingListener(&first);
  EXPECT_EQ(presence.calls.size(), 7u);
  // The temporary shared_ptr was the only owner, so the engine observer is destroyed at the end of
  // this statement. The manager must cope with that: the addition below reaches nobody, and the
  // presence observer hears nothing.
  V2KEVSignalingManagerImpl orphan(std::make_shared<V2KEVEngineObserver>());  // its observer is gone at once
  orphan.SetSignalingPresenceObserver(&presence);
  orphan.AddSignalingListener(&first);
  EXPECT_EQ(presence.calls.size(), 7u);
}

TEST(ExperimentalConfigKeysTest, KeysWriteTheRecordOrRefuseWithTheirText) {
  using v2kev_experimental::RunConfigKey;
  struct Case {
    const char* api;
    const char* json;
    const char* refusal;  // null: accepted
  };
  // Some rows fix the order of the checks: with encryptType true and encryptKey 5, both wrong, the
  // key is refused first. JSON true and the string "2" do not count as numbers. Text that is not
  // JSON is accepted by setQuicChannelInfo, which requires no field.
  const Case cases[] = {
      {"setProxyInfo", "{}", "proxyType must be set"},
      {"setProxyInfo", R"({"proxyType":1,"proxyHost":"h"})", "proxyHost and proxyPort must be set together if need"},
      {"setProxyInfo", R"({"proxyType":2,"proxyPort":1080})", "proxyHost and proxyPort must be set together if need"},
      {"setProxyInfo", R"({"proxyType":2})", nullptr},
      {"setDatabaseEncryptInfo", R"({"encryptType":1})", "encryptType and encryptKey must be set"},
      {"setDatabaseEncryptInfo", R"({"encryptType":true,"encryptKey":5})", "encryptKey must be string"},
      {"setDatabaseEncryptInfo", R"({"encryptType":true,"encryptKey":"00"})", "encryptType must be a number"},
      {"setDatabaseEncryptInfo", R"({"encryptType":"2","encryptKey":"00"})", "encryptType must be a number"},
      {"setQuicChannelInfo", "not json", nullptr},
  };
  for (const Case& c : cases) {
    im::SDKConfig config;
    // A host set in advance tells a field left alone from one overwritten with an empty text.
    config.proxy_info.proxy_host = "kept";
    api_test::RecordingValueCallback<V2KEVBaseObject> callback;
    const V2KEVString json(c.json);
    // The return value only says that the key is known, so it is true for refused input as well;
    // the callback carries the outcome.
    ASSERT_TRUE(RunConfigKey(c.api, &json, &config, &callback)) << c.api;
    ASSERT_EQ(callback.calls(), 1) << c.json;  // answered inside the call
    if (c.refusal == nullptr) {
      EXPECT_EQ(callback.code(), 0) << c.json;
      EXPECT_EQ(callback.value().obj_ptr, nullptr);
    } else {
      EXPECT_EQ(callback.code(), 6017) << c.json;
      EXPECT_EQ(callback.desc(), c.refusal);
      // A refusal must leave the record untouched. The row with proxyType 1 and a host but no port
      // must not store the 1 before it fails.
      EXPECT_EQ(config.proxy_info.proxy_type, 0);
      EXPECT_EQ(config.database_encrypt_type, 0u);
    }
    EXPECT_EQ(config.proxy_info.proxy_host, "kept");  // host and port given only together
  }

  im::SDKConfig config;
  // The calls below share one record, so values set earlier stay in it. They pass no callback,
  // which RunConfigKey has to accept.
  auto run = [&](const char* api, const char* json) {
    const V2KEVString text(json);
    return RunConfigKey(api, &text, &config, nullptr);
  };
  EXPECT_TRUE(run("setProxyInfo", R"({"proxyType":2,"proxyHost":"h","proxyPort":70000,"proxyPassword":"p"})"));
  EXPECT_EQ(config.proxy_info.proxy_host, "h");
  // Only the low 16 bits of the port are kept: 70000 - 65536 = 4464.
  EXPECT_EQ(config.proxy_info.proxy_port, 70000 & 0xffff);
  EXPECT_EQ(config.proxy_info.proxy_password, "p");
  // A number written as 2.0 is accepted and stored as 2.
  EXPECT_TRUE(run("setDatabaseEncryptInfo", R"({"encryptType":2.0,"encryptKey":"0a0b"})"));
  EXPECT_EQ(config.database_encrypt_type, 2u);
  EXPECT_EQ(config.database_encrypt_key, "0a0b");
  EXPECT_TRUE(run("setPacketRetryInfo", R"({"maxRetryCount":9})"));
  EXPECT_EQ(config.max_retry_count, 9u);
  EXPECT_EQ(config.packet_request_timeout, 0);  // absent: kept
  EXPECT_TRUE(run("setQuicChannelInfo", R"({"forceUseQuicChannel":1})"));
  EXPECT_FALSE(config.force_use_quic_channel);  // only JSON true is true
  EXPECT_TRUE(run("setQuicChannelInfo", R"({"forceUseQuicChannel":true})"));
  EXPECT_TRUE(config.force_use_quic_channel);
  // This key and setUIPlatform take a pointer to a plain value instead of JSON text: a uint8_t
  // here, a uint32_t there.
  const uint8_t yes = 1;
  EXPECT_TRUE(RunConfigKey("setTestEnvironment", &yes, &config, nullptr));
  EXPECT_TRUE(config.enable_test_environment);
  const uint32_t platform = 27;
  EXPECT_TRUE(RunConfigKey("setUIPlatform", &platform, &config, nullptr));
  EXPECT_EQ(config.ui_platform_number, 27u);
  EXPECT_FALSE(RunConfigKey("SetTestEnvironment", &yes, &config, nullptr));  // case counts
}

}  // namespace
