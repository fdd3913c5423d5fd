// What the services give the lower layers through the interfaces those
// layers own: the data report as their EventReporter, the HTTP client as
// the transport's HttpRequester.
#include "core/services/install_services.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "core/foundation/log/logger.h"
#include "core/network/http/http_requester.h"
#include "core/services/report/data_report_bridge.h"
#include "core/storage/report/event_reporter.h"
#include "platform/base/bind.h"
#include "tests/services/report_test_fixture.h"

namespace nerova::testing {
namespace {

using DataReportBridgeTest = ReportTest;

// Records filed on the logic thread reach the report at once; records filed
// on another thread (the database's) are posted to it first.
TEST_F(DataReportBridgeTest, RecordsReachTheReportOnTheLogicThread) {
  DataReport* report = NewReport();
  std::shared_ptr<EventReporter> previous =
      EventReporter::Install(std::make_shared<DataReportBridge>(env_.GetMainThreadTaskRunner(), report));
  EventReporter::Current()->ReportIMEvent(17, 2, "slow task", "", 600, "", 0, 4);
  EXPECT_EQ(report->channel()->pending_events().size(), 1u);

  std::thread db_thread([] {
    EventReporter::Current()->ReportIMEvent(21, 11, "database disk image is malformed", "corrupt_count:1", 0, "", 0,
                                            4);
    EventReporter::Current()->ReportLogEvent(6, "read error");
    EventReporter::Current()->ReportQualityEvent(2, 9520, 0);
  });
  db_thread.join();
  EXPECT_EQ(report->channel()->pending_events().size(), 1u);
  env_.RunUntilIdle();
  ASSERT_EQ(report->channel()->pending_events().size(), 3u);
  EXPECT_EQ(report->channel()->pending_events()[1].event_type, 21u);
  EXPECT_EQ(report->channel()->pending_events()[2].message, "read error");
  EXPECT_EQ(report->statistics().GetStat(2).total, 1u);

  // A record posted for a report that is gone is dropped.
  std::thread late([] { EventReporter::Current()->ReportLogEvent(6, "late"); });
  late.join();
  report_.reset();
  env_.RunUntilIdle();
  EventReporter::Install(std::move(previous));
}

TEST(InstallServicesTest, TransportRequestsGoThroughTheHttpClient) {
  base::test::TaskEnvironment env;
  httplib::Server server;
  server.Post("/anycast", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content("got " + request.body, "application/octet-stream");
  });
  // One request per connection: stopping need not wait out a keep-alive.
  server.set_keep_alive_max_count(1);
  const int port = server.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&server] { server.listen_after_bind(); });

  struct Answer {
    int32_t code;
    std::string body;
  };
  auto request = [&env, port](HttpRequester* requester) {
    std::optional<Answer> answer;
    const std::string text = "list";
    requester->Post("http://127.0.0.1:" + std::to_string(port) + "/anycast",
                    im::basic::NQCopyOnWriteBuffer(text.data(), text.size()),
                    base::BindOnce(
                        [](std::optional<Answer>* out, int32_t code, const im::basic::NQCopyOnWriteBuffer& body) {
                          *out = Answer{code, std::string(reinterpret_cast<const char*>(body.cdata()), body.size())};
                        },
                        &answer));
    EXPECT_TRUE(env.RunUntil([&] { return answer.has_value(); }));
    return answer.value_or(Answer{0, ""});
  };

  HttpRequester::InstallFactory(nullptr);
  EXPECT_EQ(request(HttpRequester::Create().get()).code, HttpRequester::kErrorUnavailable);

  std::shared_ptr<EventReporter> previous = EventReporter::Install(nullptr);
  InstallServices(env.GetMainThreadTaskRunner());
  Answer answer = request(HttpRequester::Create().get());
  EXPECT_EQ(answer.code, 200);
  EXPECT_EQ(answer.body, "got list");

  HttpRequester::InstallFactory(nullptr);
  EventReporter::Install(std::move(previous));
  Logger::GetInstance()->SetLogUploadDelegate(nullptr);
  server.stop();
  serving.join();
}

}  // namespace
}  // namespace nerova::testing
