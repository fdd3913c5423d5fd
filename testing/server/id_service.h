// IDService: the test service's side of the two ID-conversion commands,
// "bravik.pbtinyidtouserid" and "bravik.pbuseridtotinyid". It answers each
// requested ID that its directory knows with one {3 user ID, 4 tiny ID}
// item, in request order, after a result head {1 code 0, 2 ""}; unknown IDs
// are left out. A request that does not parse is answered with result code
// 1 and the message "bad request".
//
// The directory starts with the service's own user and takes further users
// with AddUser. Lookups go through FindTinyID / FindUserID only, so the
// directory can later be backed by the service's user table.
//
//   nerova::testing::IDService ids(&service);   // registers both handlers
//   ids.AddUser("bob", 20002);
//
// A fault for tests: SetTinyIDFailure(true) answers every tiny ID -> user ID
// request with result code kUnavailableCode and no item, as a server does
// whose directory is out of reach, until it is turned off; the requests
// are counted either way.
//
// Handlers run on the service's thread; every public method may be called
// from any thread. Unregisters its handlers when destroyed: destroy it
// after TestService::Stop, or while no ID request is in flight.
#ifndef NEROVA_TESTING_SERVER_ID_SERVICE_H_
#define NEROVA_TESTING_SERVER_ID_SERVICE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "testing/server/sso_answer.h"
#include "testing/server/sso_request.h"

namespace nerova::testing {

class TestService;

class IDService {
 public:
  static constexpr char kTinyIDToUserIDCommand[] = "bravik.pbtinyidtouserid";
  static constexpr char kUserIDToTinyIDCommand[] = "bravik.pbuseridtotinyid";
  static constexpr uint32_t kBadRequestCode = 1;
  static constexpr uint32_t kUnavailableCode = 2;

  explicit IDService(TestService* service);
  IDService(const IDService&) = delete;
  IDService& operator=(const IDService&) = delete;
  ~IDService();

  // Adds or replaces a user of the directory.
  void AddUser(const std::string& user_id, uint64_t tiny_id);

  std::optional<uint64_t> FindTinyID(const std::string& user_id) const;
  std::optional<std::string> FindUserID(uint64_t tiny_id) const;

  void SetTinyIDFailure(bool on) { tiny_id_failure_ = on; }
  // Tiny ID -> user ID requests received, and those answered with the fault.
  size_t tiny_id_requests() const { return tiny_id_requests_; }
  size_t tiny_id_failures() const { return tiny_id_failures_; }

  // The bodies, for the handlers and for tests that check them.
  std::string AnswerTinyIDToUserID(const std::string& request_body) const;
  std::string AnswerUserIDToTinyID(const std::string& request_body) const;

 private:
  TestService* const service_;
  std::atomic<bool> tiny_id_failure_{false};
  std::atomic<size_t> tiny_id_requests_{0};
  std::atomic<size_t> tiny_id_failures_{0};
  mutable std::mutex mutex_;
  std::map<std::string, uint64_t> tiny_by_user_;    // guarded by mutex_
  std::map<uint64_t, std::string> user_by_tiny_;    // guarded by mutex_
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_ID_SERVICE_H_
