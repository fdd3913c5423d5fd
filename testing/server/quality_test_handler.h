// QualityTestHandler: the test service's side of the quality tests: pushes
// quality tasks ("IMQualityTest.request") to the connected client and keeps
// every report ("IMQualityTest.report") it receives, decoded with the
// service's own reader. Reports are answered with code 0 and no body.
//
// Registers itself with the service on construction and unregisters on
// destruction. Reports arrive on the service's thread; every method may be
// called from any thread.
#ifndef NEROVA_TESTING_SERVER_QUALITY_TEST_HANDLER_H_
#define NEROVA_TESTING_SERVER_QUALITY_TEST_HANDLER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "testing/server/quality_report.h"
#include "testing/server/quality_task.h"

namespace nerova::testing {

class TestService;

class QualityTestHandler {
 public:
  static constexpr char kRequestCommand[] = "IMQualityTest.request";
  static constexpr char kReportCommand[] = "IMQualityTest.report";

  // One report as received: its body and what was read from it.
  struct Received {
    std::string body;
    bool parsed = false;
    QualityReport report;
  };

  explicit QualityTestHandler(TestService* service);
  ~QualityTestHandler();
  QualityTestHandler(const QualityTestHandler&) = delete;
  QualityTestHandler& operator=(const QualityTestHandler&) = delete;

  // Pushes |task| to every open connection; returns the push's sequence.
  uint32_t Push(const QualityTask& task);
  // Pushes a body as it stands (for damaged tasks).
  uint32_t PushBody(std::string body);

  std::vector<Received> reports() const;
  size_t report_count() const;

 private:
  struct State {
    mutable std::mutex mutex;
    std::vector<Received> reports;  // guarded by mutex
  };

  TestService* const service_;
  const std::shared_ptr<State> state_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_QUALITY_TEST_HANDLER_H_
