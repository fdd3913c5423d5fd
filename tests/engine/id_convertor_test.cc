// IDConvertor end to end: the real long connection against the local test
// service over 127.0.0.1 (which answers the two ID commands from its user
// directory), and a real main database in a temporary folder.
#include "core/engine/id/id_convertor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "core/engine/util/module_util.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/pb/pb_field_writer.h"
#include "core/foundation/runtime/runtime_info_store.h"
#include "core/model/server/server_address.h"
#include "core/model/server/server_info_setting.h"
#include "core/network/connection/long_connection.h"
#include "core/storage/config/system_config.h"
#include "core/storage/database/database.h"
#include "platform/base/bind.h"
#include "testing/server/id_service.h"
#include "testing/server/test_service.h"
#include "testing/support/service_config.h"
#include "testing/support/task_environment.h"
#include "testing/support/temp_dir.h"
#include "tests/engine/log_lines.h"

namespace {

using nerova::testing::IDService;
using nerova::testing::SsoAnswer;
using nerova::testing::SsoRequest;
using nerova::testing::TestService;
using UserIDs = std::map<uint64_t, std::string>;
using TinyIDs = std::map<std::string, uint64_t>;

template <typename Map>
struct ConversionAnswer {
  int runs = 0;
  Map ids;
  base::OnceCallback<void(const Map&)> Callback() {
    return base::BindOnce(
        [](ConversionAnswer* a, const Map& ids) {
          ++a->runs;
          a->ids = ids;
        },
        this);
  }
};

// The tiny IDs of a recorded "bravik.pbtinyidtouserid" request, read by field
// number from its layout.
std::vector<uint64_t> TinyIDsOf(const SsoRequest& request) {
  PbFieldReader reader;
  EXPECT_TRUE(reader.ParseFromArray(request.body.data(), request.body.size()));
  std::vector<uint64_t> ids;
  for (uint32_t i = 0; i < reader.GetRepeatedUint64Size(2); ++i) ids.push_back(reader.GetRepeatedUint64(2, i));
  return ids;
}

std::string AnswerBody(const std::vector<std::pair<std::string, uint64_t>>& items) {
  PbFieldWriter writer;
  writer.AddMessage(1)->AddUint32(1, 0);
  for (const auto& [user_id, tiny_id] : items) {
    auto item = writer.AddMessage(2);
    item->AddString(3, user_id);
    item->AddUint64(4, tiny_id);
  }
  std::string bytes(writer.ByteSize(), '\0');
  writer.SerializeToArray(reinterpret_cast<uint8_t*>(bytes.data()));
  return bytes;
}

class IDConvertorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(service_.Start());
    ids_ = std::make_unique<IDService>(&service_);
    nerova::testing::PointConfigAtService(service_);
    saved_status_ = RuntimeInfoStore::GetInstance()->GetNumber(kRuntimeKeyLoginStatus);
    RuntimeInfoStore::GetInstance()->SetNumber(kRuntimeKeyLoginStatus, kLoginStatusLogined);

    bool opened = false;
    db_.Init(dir_.path(), 1400000000, "alice",
             base::BindOnce([](bool* opened, int code, const std::string&) { *opened = code == 0; }, &opened));
    ASSERT_TRUE(env_.RunUntil([&] { return opened; }));
    connection_ = std::make_unique<LongConnection>(env_.GetMockTickClock());
    convertor_ = std::make_unique<IDConvertor>(&db_, connection_.get(), env_.GetMockTickClock());
    convertor_->Init();
  }

  void TearDown() override {
    convertor_.reset();
    connection_.reset();
    env_.RunUntilIdle();
    nerova::testing::UnpointConfig();
    RuntimeInfoStore::GetInstance()->SetNumber(kRuntimeKeyLoginStatus, saved_status_);
    ids_.reset();
    service_.Stop();
  }

  void Connect() {
    connection_->Open();
    ASSERT_TRUE(env_.RunUntil([&] { return connection_->IsConnected(); }));
  }

  UserIDs ToUserIDs(std::set<uint64_t> tiny_ids, bool force_server = false) {
    ConversionAnswer<UserIDs> answer;
    convertor_->GetUserIDByTinyID(std::move(tiny_ids), answer.Callback(), force_server);
    EXPECT_TRUE(env_.RunUntil([&] { return answer.runs > 0; }));
    env_.RunUntilIdle();
    EXPECT_EQ(answer.runs, 1);
    return answer.ids;
  }

  TinyIDs ToTinyIDs(std::set<std::string> user_ids, bool force_server = false) {
    ConversionAnswer<TinyIDs> answer;
    convertor_->GetTinyIDByUserID(std::move(user_ids), answer.Callback(), force_server);
    EXPECT_TRUE(env_.RunUntil([&] { return answer.runs > 0; }));
    env_.RunUntilIdle();
    EXPECT_EQ(answer.runs, 1);
    return answer.ids;
  }

  size_t TinyRequests() const { return service_.requests_for(IDConvertor::kTinyIDToUserIDCommand); }
  size_t UserRequests() const { return service_.requests_for(IDConvertor::kUserIDToTinyIDCommand); }

  std::vector<SsoRequest> Recorded(const std::string& command) const {
    std::vector<SsoRequest> found;
    for (SsoRequest& request : service_.ReceivedRequests()) {
      if (request.command == command) found.push_back(std::move(request));
    }
    return found;
  }

  base::test::TaskEnvironment env_;
  nerova::testing::TempDir dir_;
  TestService service_;
  std::unique_ptr<IDService> ids_;
  Database db_{std::make_shared<DefaultDatabaseEnvironment>()};
  std::unique_ptr<LongConnection> connection_;
  std::unique_ptr<IDConvertor> convertor_;
  uint64_t saved_status_ = 0;
};

TEST_F(IDConvertorTest, ServerAnswersAreKeptInTheCacheAndTheTable) {
  ids_->AddUser("bob", 20002);
  ids_->AddUser("carl", 20003);
  Connect();

  // 5 and 9999 are not tiny IDs: never asked, never answered.
  EXPECT_EQ(ToUserIDs({5, 9999, 20002, 20003, 20004}), (UserIDs{{20002, "bob"}, {20003, "carl"}}));
  ASSERT_EQ(TinyRequests(), 1u);
  EXPECT_EQ(TinyIDsOf(Recorded(IDConvertor::kTinyIDToUserIDCommand)[0]),
            (std::vector<uint64_t>{20002, 20003, 20004}));

  // The cache answers without the server.
  EXPECT_EQ(ToUserIDs({20002, 20003}), (UserIDs{{20002, "bob"}, {20003, "carl"}}));
  EXPECT_EQ(ToTinyIDs({"bob"}), (TinyIDs{{"bob", 20002}}));
  EXPECT_EQ(TinyRequests(), 1u);
  EXPECT_EQ(UserRequests(), 0u);

  // After a logout the cache is empty and the table answers.
  convertor_->OnLogout();
  EXPECT_EQ(convertor_->storage()->cache_size(), 0u);
  EXPECT_EQ(ToTinyIDs({"carl"}), (TinyIDs{{"carl", 20003}}));
  EXPECT_EQ(UserRequests(), 0u);

  // Only the missing user ID goes to the server.
  ids_->AddUser("dave", 20005);
  EXPECT_EQ(ToTinyIDs({"", "carl", "dave", "erin"}), (TinyIDs{{"carl", 20003}, {"dave", 20005}}));
  ASSERT_EQ(UserRequests(), 1u);
  PbFieldReader request;
  const std::string body = Recorded(IDConvertor::kUserIDToTinyIDCommand)[0].body;
  ASSERT_TRUE(request.ParseFromArray(body.data(), body.size()));
  EXPECT_EQ(request.GetMessage(1)->GetUint32(1), service_.user().sdk_app_id);
  ASSERT_EQ(request.GetRepeatedMessageSize(2), 2);
  EXPECT_EQ(request.GetRepeatedMessage(2, 0)->GetString(3), "dave");
  EXPECT_EQ(request.GetRepeatedMessage(2, 1)->GetString(3), "erin");
}

TEST_F(IDConvertorTest, LargeSetsGoOutInRequestsOfAThousandSmallestFirst) {
  for (uint64_t id = 100000; id < 102500; ++id) ids_->AddUser("u" + std::to_string(id), id);
  Connect();
  std::set<uint64_t> wanted;
  for (uint64_t id = 100000; id < 102500; ++id) wanted.insert(id);

  UserIDs converted = ToUserIDs(wanted);
  EXPECT_EQ(converted.size(), 2500u);
  EXPECT_EQ(converted[102499], "u102499");
  std::vector<SsoRequest> requests = Recorded(IDConvertor::kTinyIDToUserIDCommand);
  ASSERT_EQ(requests.size(), 3u);
  const size_t sizes[] = {1000, 1000, 500};
  for (size_t i = 0; i < 3; ++i) {
    std::vector<uint64_t> sent = TinyIDsOf(requests[i]);
    ASSERT_EQ(sent.size(), sizes[i]);
    EXPECT_EQ(sent.front(), 100000 + 1000 * i);
    EXPECT_TRUE(std::is_sorted(sent.begin(), sent.end()));
  }
}

TEST_F(IDConvertorTest, ServerIsAskedWhenConnectedOrForced) {
  LogLines log;
  convertor_->storage()->Save({{20002, "bob"}});
  convertor_->OnLogout();  // the table only

  // Not connected: the table's answer, no request.
  EXPECT_EQ(ToUserIDs({20002, 20004}), (UserIDs{{20002, "bob"}}));
  EXPECT_EQ(log.Count("error code:6013"), 0);
  // Forced: the request goes to the long connection, which refuses it while
  // closed; the IDs stay unconverted.
  EXPECT_EQ(ToUserIDs({20002, 20004}, true), (UserIDs{{20002, "bob"}}));
  EXPECT_EQ(log.Count("error code:6013"), 1);

  // Connected but nobody logged in (logged out, or being logged out after a
  // kick-out): no request under the old ticket.
  Connect();
  for (uint32_t status : {kLoginStatusUnLogined, kLoginStatusLogouting}) {
    RuntimeInfoStore::GetInstance()->SetNumber(kRuntimeKeyLoginStatus, status);
    EXPECT_EQ(ToTinyIDs({"bob", "carl"}), (TinyIDs{{"bob", 20002}}));
  }
  EXPECT_EQ(log.Count("not login"), 2);
  EXPECT_EQ(UserRequests(), 0u);
}

TEST_F(IDConvertorTest, UninitialisedConverterAnswersAtOnceWithNothing) {
  convertor_->Uninit();
  ConversionAnswer<UserIDs> by_tiny;
  ConversionAnswer<TinyIDs> by_user;
  convertor_->GetUserIDByTinyID({20002}, by_tiny.Callback(), true);
  convertor_->GetTinyIDByUserID({"bob"}, by_user.Callback(), true);
  EXPECT_EQ(by_tiny.runs, 1);
  EXPECT_TRUE(by_tiny.ids.empty());
  EXPECT_EQ(by_user.runs, 1);
  // Empty callbacks and empty sets are fine in every state.
  convertor_->GetUserIDByTinyID({20002}, IDConvertor::UserIDCallback());
  convertor_->Init();
  convertor_->GetUserIDByTinyID({}, IDConvertor::UserIDCallback());
  ConversionAnswer<TinyIDs> none;
  convertor_->GetTinyIDByUserID({""}, none.Callback());
  EXPECT_EQ(none.runs, 1);
  env_.RunUntilIdle();
}

TEST_F(IDConvertorTest, DamagedAnswersLeaveTheirBatchUnconvertedAndTheNextBatchGoesOut) {
  LogLines log;
  size_t index = 0;
  std::mutex mutex;
  // One answer per batch: a failed request, an empty body, bytes that do not
  // parse, and items of which only one is good and asked for.
  service_.RegisterHandler(IDConvertor::kTinyIDToUserIDCommand, [&](const SsoRequest&) {
    std::lock_guard<std::mutex> lock(mutex);
    switch (index++) {
      case 0:
        return std::optional<SsoAnswer>(SsoAnswer{-1, "boom", ""});
      case 1:
        return std::optional<SsoAnswer>(SsoAnswer{0, "", ""});
      case 2:
        return std::optional<SsoAnswer>(SsoAnswer{0, "", "\xff"});
      default: {
        // Bad items, more than the log takes one line each for.
        std::vector<std::pair<std::string, uint64_t>> items = {{"mallory", 10001}, {"zed", 13000}};
        for (uint64_t bad = 0; bad < 20; ++bad) items.insert(items.begin(), {"x", bad});
        items.insert(items.begin(), {"", 13000});
        return std::optional<SsoAnswer>(SsoAnswer{0, "", AnswerBody(items)});
      }
    }
  });
  Connect();
  std::set<uint64_t> wanted;
  for (uint64_t id = 10000; id <= 13000; ++id) wanted.insert(id);

  EXPECT_EQ(ToUserIDs(wanted), (UserIDs{{13000, "zed"}}));
  EXPECT_EQ(TinyRequests(), 4u);
  EXPECT_EQ(log.Count("error code:-1|error message:boom"), 1);
  EXPECT_EQ(log.Count("response null id list"), 1);
  EXPECT_EQ(log.Count("error code:6001|error message:decode pb failed"), 1);
  EXPECT_EQ(log.Count("wrong userid:"), 5);
  EXPECT_EQ(log.Count("wrong ids skipped|count:21"), 1);
  // A pair the request did not ask for is not taken.
  EXPECT_FALSE(convertor_->storage()->IsCachedUserID("mallory"));
  EXPECT_TRUE(convertor_->storage()->IsCachedTinyID(13000));
}

TEST_F(IDConvertorTest, AnAnswerAfterLogoutIsNotKeptAndNoFurtherRequestGoesOut) {
  std::vector<nerova::testing::SsoResponder> pending;
  std::mutex mutex;
  service_.RegisterHandler(IDConvertor::kTinyIDToUserIDCommand, [&](SsoRequest& request) {
    std::lock_guard<std::mutex> lock(mutex);
    pending.push_back(request.responder);
    return std::optional<SsoAnswer>();
  });
  Connect();
  std::set<uint64_t> wanted;
  for (uint64_t id = 10000; id < 11500; ++id) wanted.insert(id);  // two batches
  ConversionAnswer<UserIDs> answer;
  convertor_->GetUserIDByTinyID(wanted, answer.Callback());
  ASSERT_TRUE(env_.RunUntil([&] { return TinyRequests() == 1; }));

  convertor_->OnLogout();
  {
    std::lock_guard<std::mutex> lock(mutex);
    pending[0].Answer(SsoAnswer{0, "", AnswerBody({{"ann", 10000}})});
  }
  ASSERT_TRUE(env_.RunUntil([&] { return answer.runs > 0; }));
  env_.RunUntilIdle();
  EXPECT_EQ(answer.runs, 1);
  EXPECT_TRUE(answer.ids.empty());
  EXPECT_EQ(convertor_->storage()->cache_size(), 0u);
  EXPECT_EQ(TinyRequests(), 1u);
}

TEST_F(IDConvertorTest, AClosedConnectionStillAnswersOnce) {
  service_.RegisterHandler(IDConvertor::kUserIDToTinyIDCommand,
                           [](SsoRequest&) { return std::optional<SsoAnswer>(); });  // never answers
  Connect();
  ConversionAnswer<TinyIDs> answer;
  convertor_->GetTinyIDByUserID({"bob"}, answer.Callback());
  ASSERT_TRUE(env_.RunUntil([&] { return UserRequests() == 1; }));
  EXPECT_EQ(answer.runs, 0);
  connection_->Close();
  ASSERT_TRUE(env_.RunUntil([&] { return answer.runs > 0; }));
  env_.RunUntilIdle();
  EXPECT_EQ(answer.runs, 1);
  EXPECT_TRUE(answer.ids.empty());
}

// A request whose answer never comes (it times out) is asked again, a bounded
// number of times: on a lossy link one lost frame must not leave an ID
// unconverted, and a server that never answers must not hold the
// conversion for ever.
TEST_F(IDConvertorTest, ARequestLeftUnansweredIsAskedAgainABoundedNumberOfTimes) {
  Connect();
  // Requests the service leaves unanswered, then the requests made in all;
  // each case asks for a user of its own, whom nothing has converted yet.
  struct Case {
    int unanswered;
    size_t requests;
    bool converted;
  };
  const Case cases[] = {{1, 2, true}, {2, 3, true}, {100, 3, false}};
  uint64_t tiny_id = 20010;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unanswered);
    const std::string user_id = "user" + std::to_string(++tiny_id);
    LogLines log;
    std::atomic<int> silent{c.unanswered};
    std::atomic<size_t> asked{0};
    service_.RegisterHandler(IDConvertor::kUserIDToTinyIDCommand, [&, tiny_id](SsoRequest&) {
      ++asked;
      if (silent.fetch_sub(1) > 0) return std::optional<SsoAnswer>();
      return std::optional<SsoAnswer>(SsoAnswer{0, "", AnswerBody({{user_id, tiny_id}})});
    });
    ConversionAnswer<TinyIDs> answer;
    convertor_->GetTinyIDByUserID({user_id}, answer.Callback());
    // An attempt left unanswered waits out its time-out on the fake clock.
    for (int attempt = 1; attempt <= 5 && answer.runs == 0; ++attempt) {
      ASSERT_TRUE(env_.RunUntil([&] { return answer.runs > 0 || asked.load() >= static_cast<size_t>(attempt); }));
      if (attempt > c.unanswered) {
        ASSERT_TRUE(env_.RunUntil([&] { return answer.runs > 0; }));
      } else {
        env_.FastForwardBy(base::Seconds(15));
      }
    }
    env_.RunUntilIdle();
    EXPECT_EQ(answer.runs, 1);
    EXPECT_EQ(answer.ids, (c.converted ? TinyIDs{{user_id, tiny_id}} : TinyIDs{}));
    EXPECT_EQ(asked.load(), c.requests);
    EXPECT_EQ(log.Count("userid to tinyid request lost, asking again|error code:9520"),
              static_cast<int>(c.requests) - 1);
  }
}

// A burst of conversions of one user ID (sends to a receiver not cached
// yet) asks the server once: the later ones wait for the request under way,
// get its answer, and a logout answers whatever still waits, once.
TEST_F(IDConvertorTest, ConversionsOfAnIDAlreadyAskedWaitForThatRequest) {
  std::vector<nerova::testing::SsoResponder> pending;
  std::mutex mutex;
  service_.RegisterHandler(IDConvertor::kUserIDToTinyIDCommand, [&](SsoRequest& request) {
    std::lock_guard<std::mutex> lock(mutex);
    pending.push_back(request.responder);
    return std::optional<SsoAnswer>();
  });
  const auto answer_all = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    // Each request takes only the pairs it asked for.
    for (auto& responder : pending) responder.Answer(SsoAnswer{0, "", AnswerBody({{"bob", 20002}, {"carl", 20003}})});
    pending.clear();
  };
  Connect();
  std::vector<ConversionAnswer<TinyIDs>> bursts(20);
  for (auto& answer : bursts) convertor_->GetTinyIDByUserID({"bob"}, answer.Callback(), true);
  ConversionAnswer<TinyIDs> both;
  convertor_->GetTinyIDByUserID({"bob", "carl"}, both.Callback(), true);
  // bob's request, and carl's for the conversion that also waits for bob.
  ASSERT_TRUE(env_.RunUntil([&] { return UserRequests() == 2; }));
  env_.RunUntilIdle();
  EXPECT_EQ(UserRequests(), 2u);
  answer_all();
  ASSERT_TRUE(env_.RunUntil([&] { return both.runs > 0; }));
  env_.RunUntilIdle();
  for (const auto& answer : bursts) {
    EXPECT_EQ(answer.runs, 1);
    EXPECT_EQ(answer.ids, (TinyIDs{{"bob", 20002}}));
  }
  EXPECT_EQ(both.runs, 1);
  EXPECT_EQ(both.ids, (TinyIDs{{"bob", 20002}, {"carl", 20003}}));

  // Logged out while a request is under way: the waiters answer at once,
  // the conversion that asked when its late answer comes, each once and
  // with nothing.
  std::vector<ConversionAnswer<TinyIDs>> waiting(3);
  for (auto& answer : waiting) convertor_->GetTinyIDByUserID({"dave"}, answer.Callback(), true);
  ASSERT_TRUE(env_.RunUntil([&] { return UserRequests() == 3; }));
  // Each conversion reads the stored IDs first, on the database thread: the
  // two that wait for dave's request have joined it once a read queued
  // after theirs has come back.
  bool read = false;
  db_.AdvanceSelect("SELECT 1", base::Value(base::Value::Type::LIST),
                    base::BindOnce([](bool* read, int, const std::string&, base::Value) { *read = true; }, &read),
                    false);
  ASSERT_TRUE(env_.RunUntil([&] { return read; }));
  env_.RunUntilIdle();
  convertor_->OnLogout();
  env_.RunUntilIdle();
  EXPECT_EQ(waiting[0].runs + waiting[1].runs + waiting[2].runs, 2);
  answer_all();
  ASSERT_TRUE(env_.RunUntil([&] { return waiting[0].runs + waiting[1].runs + waiting[2].runs == 3; }));
  env_.RunUntilIdle();
  for (const auto& answer : waiting) {
    EXPECT_EQ(answer.runs, 1);
    EXPECT_TRUE(answer.ids.empty());
  }
  EXPECT_EQ(UserRequests(), 3u);
}

// Why an ID is missing: answered without it (the user does not exist), or
// never answered (the sender must not call its receiver invalid then).
TEST_F(IDConvertorTest, AMissingIDSaysWhetherTheServerWasReached) {
  ids_->AddUser("bob", 20002);
  Connect();
  int32_t code = -1;
  TinyIDs ids;
  const auto convert = [&](const std::string& user_id) {
    code = -1;
    convertor_->GetTinyIDByUserIDWithCode(
        {user_id},
        base::BindOnce(
            [](int32_t* code, TinyIDs* ids, int32_t answered, const TinyIDs& found) {
              *code = answered;
              *ids = found;
            },
            &code, &ids),
        true);
  };
  convert("erin");
  ASSERT_TRUE(env_.RunUntil([&] { return code != -1; }));
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(ids.empty());

  service_.RegisterHandler(IDConvertor::kUserIDToTinyIDCommand,
                           [](SsoRequest&) { return std::optional<SsoAnswer>(); });  // never answers
  convert("frank");
  // Each attempt waits out its time-out on the fake clock.
  for (size_t attempt = 1; attempt <= 5 && code == -1; ++attempt) {
    ASSERT_TRUE(env_.RunUntil([&] { return code != -1 || UserRequests() >= attempt + 1; }));
    if (code == -1) env_.FastForwardBy(base::Seconds(15));
  }
  ASSERT_TRUE(env_.RunUntil([&] { return code != -1; }));
  EXPECT_EQ(code, 9520);
  EXPECT_TRUE(ids.empty());

  convertor_->OnLogout();
  RuntimeInfoStore::GetInstance()->SetNumber(kRuntimeKeyLoginStatus, kLoginStatusUnLogined);
  convert("bob");
  ASSERT_TRUE(env_.RunUntil([&] { return code != -1; }));
  EXPECT_EQ(code, 6014);
}

}  // namespace
