// ReportHandler: the test service's side of the data report: answers
// "imopenstat.im_native_sdk_report_v2" on short (or long) connections and
// keeps every batch it received, decoded item by item, so a test can check
// what the client sent. The answer is field 1 uint32_result (0 unless set)
// and field 2 string_err_msg; SetFailure makes the service refuse the
// request at the packet level instead (an SSO error code, no body).
//
// Registers itself with the service on construction and unregisters on
// destruction. Batches arrive on the service's thread; every method may be
// called from any thread.
#ifndef NEROVA_TESTING_SERVER_REPORT_HANDLER_H_
#define NEROVA_TESTING_SERVER_REPORT_HANDLER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/services/report/report_request.h"
#include "testing/server/sso_answer.h"
#include "testing/server/sso_responder.h"

namespace nerova::testing {

class TestService;

class ReportHandler {
 public:
  static constexpr char kCommand[] = "imopenstat.im_native_sdk_report_v2";

  // One request as received: its body and the items read from it (empty
  // when the body did not parse).
  struct Batch {
    std::string body;
    bool parsed = false;
    std::vector<ReportRequest> items;
  };

  explicit ReportHandler(TestService* service);
  ~ReportHandler();
  ReportHandler(const ReportHandler&) = delete;
  ReportHandler& operator=(const ReportHandler&) = delete;

  // The "uint32_result" and "string_err_msg" of the following answers.
  void SetResult(uint32_t result, const std::string& message);
  // Non-zero: the following requests are answered with this SSO error code
  // and no body; 0 answers normally again. Failed requests are recorded too.
  void SetFailure(int32_t code);

  // While on, requests are recorded but their answers wait until
  // ReleaseHeld (so a test sees the client with a request in flight).
  void SetHold(bool on);
  // Answers every waiting request as SetResult/SetFailure say now; returns
  // how many were answered.
  std::size_t ReleaseHeld();

  std::vector<Batch> batches() const;
  std::size_t batch_count() const;

  // Reads a report body with the field codec, independently of the
  // client's report codec. False when it does not parse.
  static bool ReadBody(const std::string& body, std::vector<ReportRequest>* items);

 private:
  struct State {
    mutable std::mutex mutex;
    uint32_t result = 0;            // guarded by mutex
    std::string message = "OK";     // guarded by mutex
    int32_t failure = 0;            // guarded by mutex
    std::vector<Batch> batches;     // guarded by mutex
    bool hold = false;              // guarded by mutex
    std::vector<SsoResponder> held;  // guarded by mutex
  };

  // The answer the state calls for (state's mutex held).
  static SsoAnswer Answer(const State& state);

  TestService* const service_;
  const std::shared_ptr<State> state_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_REPORT_HANDLER_H_
