// The experimental calls through the public interface: the keys' refusals
// answered inside the call, an unknown key answered on the main queue after
// it, "releaseInstance" answered at once with or without a release, the
// listener keys, and the keys that act on the engine after login.
#include <nerova/V2KEVManager.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/api_cpp_app/app_fixture.h"

namespace app_test {
namespace {

using BaseCallback = RecordingValueCallback<V2KEVBaseObject>;

// CallExperimentalAPI takes its parameter as an untyped pointer, so a caller keeps the returned
// map in a named variable and passes that variable's address. The compiler can't tell when a map
// is handed to a key that expects JSON text or an integer.
NQV2KEVStringToV2KEVStringMap Map(std::initializer_list<std::pair<const char*, const char*>> entries) {
  NQV2KEVStringToV2KEVStringMap map;
  for (const auto& [key, value] : entries) map.Insert(key, value);
  return map;
}

class ExperimentalTest : public AppTest {
 protected:
  // Initialised but not logged in: tests that need a user call LogIn themselves, which lets one of
  // them see the refusal that comes before it.
  void SetUp() override {
    AppTest::SetUp();
    ASSERT_TRUE(Init());
  }

  // Calls |api| with |param| and waits for its one report.
  V2KEVBaseObject Call(const char* api, const void* param, BaseCallback* callback) {
    manager_->CallExperimentalAPI(api, param, callback);
    // The function returns a value, so its checks are EXPECTs and a failure does not stop the
    // calling test. The drain after the wait gives a second report time to arrive before the count
    // is compared with 1.
    EXPECT_TRUE(callback->Wait()) << api;
    EXPECT_TRUE(DrainMainQueue());
    EXPECT_EQ(callback->calls(), 1) << api;
    return callback->value();
  }
};

// Each row breaks one rule, and several leave later fields out as well, so the text that comes
// back also fixes the order in which the fields are tested.
TEST_F(ExperimentalTest, RefusalsAreAnsweredInsideTheCall) {
  const V2KEVString empty_json("{}");
  struct Case {
    const char* api;
    // A function, so that rows can hand over maps, JSON texts and nullptr alike as const void*.
    // The lambdas capture by reference, so the locals they point to must outlive the loop below.
    std::function<const void*()> param;
    const char* text;
  };
  NQV2KEVStringToV2KEVStringMap no_level = Map({{"logContent", "x"}});
  NQV2KEVStringToV2KEVStringMap bad_level = Map({{"logLevel", "V2KEV_LOG_VERBOSE"}, {"logContent", "x"}});
  // No logContent here or in the next two maps, yet the answer is about lineNumber: the number is
  // tested before the content.
  NQV2KEVStringToV2KEVStringMap letters = Map({{"logLevel", "V2KEV_LOG_INFO"}, {"lineNumber", "abc"}});
  NQV2KEVStringToV2KEVStringMap zero = Map({{"logLevel", "V2KEV_LOG_INFO"}, {"lineNumber", "0"}});
  NQV2KEVStringToV2KEVStringMap negative = Map({{"logLevel", "V2KEV_LOG_INFO"}, {"lineNumber", "-3"}});
  // The leading digits of "12ab" are enough to pass the number test, so this map gets as far as
  // the missing content.
  NQV2KEVStringToV2KEVStringMap no_content = Map({{"logLevel", "V2KEV_LOG_WARN"}, {"lineNumber", "12ab"}});
  const V2KEVString half_qorm(R"({"conversationID":"c2c_bob"})");
  // A key that is present but empty gets a different text from one that is absent, as in
  // half_qorm.
  const V2KEVString empty_qorm(R"({"conversationID":"c2c_bob","qormSaveRegion":""})");
  // Lacks endTimestamp, as half_usage lacks UIStyleType; the login test sends both texts complete
  // and they are accepted.
  const V2KEVString half_clear(R"({"conversationID":"c2c_bob","beginTimestamp":0})");
  const V2KEVString half_usage(R"({"UIComponentType":1})");
  const std::vector<Case> cases = {
      {"", [] { return nullptr; }, "api is empty"},  // the key before the param
      {"getOfflinePushState", [] { return nullptr; }, "param is nullptr"},
      {"writeLog", [&] { return &no_level; }, "logLevel is empty"},
      {"writeLog", [&] { return &bad_level; }, "unkown logLevel"},
      {"writeLog", [&] { return &letters; }, "lineNumber is not a positive integer"},
      {"writeLog", [&] { return &zero; }, "lineNumber is not a positive integer"},
      {"writeLog", [&] { return &negative; }, "lineNumber is not a positive integer"},
      {"writeLog", [&] { return &no_content; }, "logContent is empty"},
      {"setQormSaveRegionForConversation", [&] { return &half_qorm; }, "conversationID and qormSaveRegion must be set"},
      {"setQormSaveRegionForConversation", [&] { return &empty_qorm; },
       "conversationID and qormSaveRegion can not be empty"},
      {"clearLocalHistoryMessage", [&] { return &half_clear; }, "invalid parameter"},
      {"reportDoruComponentUsage", [&] { return &half_usage; }, "invalid parameter"},
      {"setProxyInfo", [&] { return &empty_json; }, "proxyType must be set"},
  };
  for (const Case& c : cases) {
    BaseCallback callback;
    manager_->CallExperimentalAPI(c.api, c.param(), &callback);
    // There is no wait before this check: a report that was only posted could still be missing
    // here. The test thread makes the call, so the report's main queue flag must be false.
    ASSERT_EQ(callback.calls(), 1) << c.text;
    EXPECT_EQ(callback.code(), 6017);
    // Texts are compared in full, so the table has to keep the library's exact wording and
    // spelling.
    EXPECT_EQ(callback.desc(), c.text);
    EXPECT_FALSE(callback.last().on_main_queue);
    manager_->CallExperimentalAPI(c.api, c.param(), nullptr);  // nothing to answer
  }

  // A line number that starts with digits is taken; the record is written.
  NQV2KEVStringToV2KEVStringMap log =
      Map({{"logLevel", "V2KEV_LOG_ERROR"}, {"lineNumber", "12ab"}, {"logContent", "app line"}});
  BaseCallback written;
  manager_->CallExperimentalAPI("writeLog", &log, &written);
  ASSERT_EQ(written.calls(), 1);
  EXPECT_EQ(written.code(), 0);
}

TEST_F(ExperimentalTest, UnknownKeysAnswerOnTheMainQueueAndReleaseInstanceAnswersOnce) {
  const uint8_t yes = 1;
  const uint8_t no = 0;
  BaseCallback unknown;
  {
    // While the hold lasts, a posted answer can't run, so a count of 0 shows that the call itself
    // did not answer. The scope must close before Wait, which needs the queue moving again.
    MainQueueHold hold;
    manager_->CallExperimentalAPI("SetTestEnvironment", &yes, &unknown);  // keys are case-sensitive
    EXPECT_EQ(unknown.calls(), 0);
  }
  ASSERT_TRUE(unknown.Wait());
  EXPECT_EQ(unknown.code(), 6017);
  EXPECT_EQ(unknown.desc(), "unsupported api");
  EXPECT_TRUE(unknown.all_on_main_queue());

  // Each call answers exactly once, at once, also when nothing is released.
  for (const uint8_t* flag : {&no, &yes}) {
    BaseCallback released;
    manager_->CallExperimentalAPI("releaseInstance", flag, &released);
    EXPECT_EQ(released.calls(), 1);
    EXPECT_EQ(released.code(), 0);
    ASSERT_TRUE(DrainMainQueue());
    EXPECT_EQ(released.calls(), 1);
  }

  // Accepted while initialised; the running engine keeps its setting.
  BaseCallback late;
  // With a lower-case first letter the key is known, and it answers inside the call, unlike the
  // misspelt one above.
  manager_->CallExperimentalAPI("setTestEnvironment", &yes, &late);
  EXPECT_EQ(late.calls(), 1);
  EXPECT_EQ(late.code(), 0);

  // Add and remove must get the same address, and the object has to live until the removal has
  // been answered.
  V2KEVExperimentalListener listener;
  BaseCallback added;
  {
    MainQueueHold hold;
    manager_->CallExperimentalAPI("addExperimentalListener", &listener, &added);
    EXPECT_EQ(added.calls(), 0);  // posted
  }
  ASSERT_TRUE(added.Wait());
  EXPECT_EQ(added.code(), 0);
  EXPECT_TRUE(added.all_on_main_queue());
  BaseCallback removed;
  EXPECT_EQ(Call("removeExperimentalListener", &listener, &removed).obj_ptr, nullptr);
  EXPECT_EQ(removed.code(), 0);
}

TEST_F(ExperimentalTest, EngineKeysAfterLogin) {
  const int32_t before_login = 1;
  BaseCallback refused;
  // The same call with the same value succeeds after LogIn, so 6014 here comes from the missing
  // login and not from the parameter.
  Call("setOfflinePushState", &before_login, &refused);
  EXPECT_EQ(refused.code(), 6014);
  ASSERT_TRUE(LogIn("alice"));

  const int32_t on = 1;
  BaseCallback set;
  Call("setOfflinePushState", &on, &set);
  ASSERT_EQ(set.code(), 0) << set.desc();
  BaseCallback state;
  // This key refuses a null param, as the refusal table shows, so some valid pointer has to be
  // passed even though the call only reads.
  const V2KEVBaseObject read = Call("getOfflinePushState", &on, &state);
  ASSERT_EQ(state.code(), 0) << state.desc();
  EXPECT_EQ(reinterpret_cast<uintptr_t>(read.obj_ptr), 1u);  // the state itself, not an address

  // The map is the report's and lives only while OnSuccess runs: a stored,
  // unrevoked message maps to an empty revoker.
  RecordingSendCallback sent;
  // The ID is returned before the send has ended; waiting for success makes sure that the message
  // exists when its revoker is asked for.
  const V2KEVString msg_id = manager_->SendC2CTextMessage("hi", "bob", &sent);
  ASSERT_TRUE(sent.Wait());
  ASSERT_EQ(sent.code(), 0) << sent.desc();
  class RevokerCallback : public RecordingValueCallback<V2KEVBaseObject> {
   public:
    void OnSuccess(const V2KEVBaseObject& value) override {
      const auto* map = static_cast<const NQV2KEVStringToV2KEVStringMap*>(value.obj_ptr);
      // Both copies are taken before the base class records the report, because that record is
      // what lets the waiting test go on and read them.
      keys = map->AllKeys();
      // Three outcomes stay apart: "unset" if OnSuccess did not run, "none" for an empty map, and
      // the empty text for a message nobody revoked. The size test also guards keys[0].
      revoker = map->Size() > 0 ? Text(map->Get(keys[0])) : "none";
      RecordingValueCallback<V2KEVBaseObject>::OnSuccess(value);
    }
    NQV2KEVStringVector keys;
    std::string revoker = "unset";
  };
  NQV2KEVStringVector ids;
  ids.PushBack(msg_id);
  RevokerCallback revokers;
  Call("getMessageRevoker", &ids, &revokers);
  ASSERT_EQ(revokers.code(), 0) << revokers.desc();
  ASSERT_EQ(revokers.keys.Size(), 1u);
  EXPECT_EQ(Text(revokers.keys[0]), Text(msg_id));
  EXPECT_EQ(revokers.revoker, "");

  const V2KEVBuffer nothing;
  BaseCallback halvo;
  Call("sendHalvoCustomData", &nothing, &halvo);
  EXPECT_EQ(halvo.code(), 6017);
  EXPECT_EQ(halvo.desc(), "data is empty");

  // Zero is a valid value for both timestamps; only leaving one out is refused.
  const V2KEVString clear(R"({"conversationID":"c2c_bob","beginTimestamp":0,"endTimestamp":0})");
  BaseCallback cleared;
  Call("clearLocalHistoryMessage", &clear, &cleared);
  EXPECT_EQ(cleared.code(), 0) << cleared.desc();

  const V2KEVString usage(R"({"UIComponentType":1,"UIStyleType":0})");
  BaseCallback reported;
  {
    MainQueueHold hold;
    manager_->CallExperimentalAPI("reportDoruComponentUsage", &usage, &reported);
    EXPECT_EQ(reported.calls(), 0);  // posted
  }
  ASSERT_TRUE(reported.Wait());
  EXPECT_EQ(reported.code(), 0);
}

}  // namespace
}  // namespace app_test
