// TestObjectStore: the object-storage service of the local test service, an
// HTTP server on 127.0.0.1 (cpp-httplib, its own port and threads). A PUT
// of "/qorm/<name>" stores the body under the name; a GET of it answers the
// stored bytes (404 when none). Every answer carries "x-qorm-request-id"
// unless a fault takes it away. The query (the signature) is ignored.
//
// Faults apply to the next N requests, one each, in order:
//  - kFail: answer the status given, without "x-qorm-request-id";
//  - kFailWithRequestId: answer the status given, with the header;
//  - kStall: hold the answer until Release, then answer as usual (Stop
//    releases too).
//
// Owned by TestService (or by a benchmark on its own); every method may be
// called from any thread.
#ifndef NEROVA_TESTING_SERVER_TEST_OBJECT_STORE_H_
#define NEROVA_TESTING_SERVER_TEST_OBJECT_STORE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nerova::testing {

class TestObjectStore {
 public:
  enum class Fault { kFail, kFailWithRequestId, kStall };

  // One request as the store saw it.
  struct Request {
    std::string method;
    std::string path;
    std::string host_header;
    uint64_t body_size = 0;
    // The status answered.
    int status = 0;
  };

  TestObjectStore();
  TestObjectStore(const TestObjectStore&) = delete;
  TestObjectStore& operator=(const TestObjectStore&) = delete;
  ~TestObjectStore();

  bool Start();
  // Releases stalled requests and stops; also done by the destructor.
  void Stop();
  uint16_t port() const;
  // "http://<host>:<port>/qorm/<name>".
  std::string ObjectUrl(const std::string& host, const std::string& name) const;

  // The next |count| requests get |fault| (after the faults already set).
  void AddFaults(Fault fault, size_t count, int status = 500);
  // Lets every stalled request answer.
  void Release();

  void PutObject(const std::string& name, std::string bytes);
  // The stored bytes, or null when none.
  std::shared_ptr<const std::string> GetObject(const std::string& name) const;
  bool HasObject(const std::string& name) const;

  std::vector<Request> requests() const;
  // Requests that are being answered right now (stalls included).
  size_t in_flight() const;
  size_t max_in_flight() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_TEST_OBJECT_STORE_H_
