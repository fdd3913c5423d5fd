// QualityBodies: the bodies of the quality commands as the test service
// writes and reads them, apart from the client's codec: the pushed task
// ("IMQualityTest.request") and the client's report
// ("IMQualityTest.report"). Stateless; any thread.
#ifndef NEROVA_TESTING_SERVER_QUALITY_BODIES_H_
#define NEROVA_TESTING_SERVER_QUALITY_BODIES_H_

#include <string>
#include <string_view>

#include "testing/server/quality_report.h"
#include "testing/server/quality_task.h"

namespace nerova::testing {

class QualityBodies {
 public:
  QualityBodies() = delete;

  // Task: 1 task id, 2 request time, 3 version, 4 type, 5 tiny id, 6 IPv6
  // targets, 7 targets (1 IPv4, 2 port, 3 IP text, 4 IPv6 text, 5 URL), 8
  // delay, 9 interval, 10 probes per target, 11 packet interval, 12 packet
  // time-out, 13 payload, 14 HTTP method, 16 headers (1 name, 2 value), 17
  // first IP prior.
  static std::string Task(const QualityTask& task);
  // Report: 1 task id, 2 request time, 3 version, 4 type, 5 tiny id, 6 qul
  // app id, 7 app id, 8 client info, 9 version text, 10 items. False when
  // the body does not parse.
  static bool ReadReport(std::string_view body, QualityReport* out);
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_QUALITY_BODIES_H_
