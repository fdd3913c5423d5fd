/*
 * Runs an in-process HTTP server on the loopback address that stores and serves objects held in
 * memory, with faults that a test can queue. A request enters, which raises the in-flight count
 * and takes the oldest queued fault, is then failed, held or answered normally, and is recorded as
 * it leaves. Handlers on the server's threads and calls from the test share the object map, fault
 * queue, counters and request log, all under one mutex. Objects are immutable once stored, so a
 * reader can go on using one after the lock is dropped.
 */
#include "testing/server/test_object_store.h"

#include <httplib.h>

#include <algorithm>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace nerova::testing {

struct TestObjectStore::Impl {
  struct PendingFault {
    Fault fault;
    // Not used for kStall, since a stalled request gets its normal answer in the end.
    int status;
  };

  httplib::Server server;
  std::thread thread;
  int port = 0;

  mutable std::mutex mutex;
  std::condition_variable released_cv;
  // Stays true once set, so stalls pass straight through until AddFaults queues kStall again.
  bool released = false;                                          // guarded by mutex
  std::deque<PendingFault> faults;                                // guarded by mutex
  std::map<std::string, std::shared_ptr<const std::string>> objects;  // guarded by mutex
  std::vector<Request> requests;                                  // guarded by mutex
  size_t in_flight = 0;                                           // guarded by mutex
  size_t max_in_flight = 0;                                       // guarded by mutex
  uint64_t next_request_id = 1;                                   // guarded by mutex

  // Counts the request in and takes its fault, if any.
  std::optional<PendingFault> Enter() {
    // Faults go out in arrival order whatever the method: with two queued, a PUT and then a GET
    // take one each and the third request is served normally.
    std::lock_guard<std::mutex> lock(mutex);
    ++in_flight;
    max_in_flight = std::max(max_in_flight, in_flight);
    if (faults.empty()) return std::nullopt;
    PendingFault fault = faults.front();
    faults.pop_front();
    return fault;
  }
  // The log is therefore in order of completion: a stalled request appears after later ones that
  // finished first.
  void Leave(Request request) {
    std::lock_guard<std::mutex> lock(mutex);
    --in_flight;
    requests.push_back(std::move(request));
  }
  std::string NextRequestId() {
    // Takes the mutex itself, and std::mutex is not recursive, so callers must not hold it.
    std::lock_guard<std::mutex> lock(mutex);
    return "qorm-" + std::to_string(next_request_id++);
  }
  // True when the request was answered by its fault.
  bool ApplyFault(const std::optional<PendingFault>& fault, httplib::Response& response) {
    if (!fault) return false;
    if (fault->fault == Fault::kStall) {
      std::unique_lock<std::mutex> lock(mutex);
      // The wait gives up the mutex, so other requests can enter and Release can set the flag. The
      // stalled request still counts as in flight.
      released_cv.wait(lock, [this] { return released; });
      // False sends the handler on to its normal work, so a stalled GET looks its object up only
      // after the release.
      return false;
    }
    response.status = fault->status;
    if (fault->fault == Fault::kFailWithRequestId) response.set_header("x-qorm-request-id", NextRequestId());
    response.set_content("object store fault", "text/plain");
    return true;
  }

  void OnPut(const httplib::Request& request, httplib::Response& response, const httplib::ContentReader& reader);
  void OnGet(const httplib::Request& request, httplib::Response& response);
};

void TestObjectStore::Impl::OnPut(const httplib::Request& request, httplib::Response& response,
                                  const httplib::ContentReader& reader) {
  std::optional<PendingFault> fault = Enter();
  auto body = std::make_shared<std::string>();
  uint64_t announced = std::strtoull(request.get_header_value("Content-Length").c_str(), nullptr, 10);
  // Content-Length is only a hint for the reservation, capped at 1 GiB; a missing header parses as
  // 0 and the string grows as data arrives.
  body->reserve(static_cast<size_t>(std::min<uint64_t>(announced, 1u << 30)));
  // The body is read before the fault applies, so a failed PUT still logs its full size but stores
  // nothing.
  reader([&](const char* data, size_t length) {
    body->append(data, length);
    return true;
  });
  Request seen{"PUT", request.path, request.get_header_value("Host"), body->size(), 0};
  if (!ApplyFault(fault, response)) {
    // The part of the path after the prefix, slashes included: "/qorm/a/b" gives "a/b".
    std::string name = request.matches[1];
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Replaces an object of the same name; downloads under way keep the old bytes through their
      // own pointer.
      objects[name] = body;
    }
    response.status = 200;
    response.set_header("x-qorm-request-id", NextRequestId());
  }
  seen.status = response.status;
  Leave(std::move(seen));
}

void TestObjectStore::Impl::OnGet(const httplib::Request& request, httplib::Response& response) {
  std::optional<PendingFault> fault = Enter();
  Request seen{"GET", request.path, request.get_header_value("Host"), 0, 0};
  if (!ApplyFault(fault, response)) {
    std::shared_ptr<const std::string> object;
    {
      std::lock_guard<std::mutex> lock(mutex);
      auto it = objects.find(request.matches[1]);
      if (it != objects.end()) object = it->second;
    }
    response.set_header("x-qorm-request-id", NextRequestId());
    if (!object) {
      response.status = 404;
      response.set_content("no such object", "text/plain");
    } else {
      response.status = 200;
      // Served in place from the stored bytes, without a copy.
      response.set_content_provider(
          object->size(), "application/octet-stream",
          [object](size_t offset, size_t length, httplib::DataSink& sink) {
            // Writes at most 1 MiB per call; httplib calls again with the next offset until the
            // whole size is sent, so a 2.5 MiB object takes three calls.
            return sink.write(object->data() + offset, std::min<size_t>(length, 1 << 20));
          });
    }
  }
  seen.status = response.status;
  // The provider runs after this handler returns, so the in-flight count does not cover the
  // sending of the body.
  Leave(std::move(seen));
}

TestObjectStore::TestObjectStore() : impl_(std::make_unique<Impl>()) {}

TestObjectStore::~TestObjectStore() { Stop(); }

bool TestObjectStore::Start() {
  Impl* impl = impl_.get();
  impl->server.Put("/qorm/(.+)", [impl](const httplib::Request& request, httplib::Response& response,
                                        const httplib::ContentReader& reader) { impl->OnPut(request, response, reader); });
  impl->server.Get("/qorm/(.+)", [impl](const httplib::Request& request, httplib::Response& response) {
    impl->OnGet(request, response);
  });
  // One request per connection: stop() does not wait out a client's idle
  // keep-alive connection.
  impl->server.set_keep_alive_max_count(1);
  impl->server.set_payload_max_length(static_cast<size_t>(1) << 30);
  // Binding before the thread starts means the port is known, and a failure can be reported,
  // before Start returns.
  impl->port = impl->server.bind_to_any_port("127.0.0.1");
  if (impl->port <= 0) return false;
  impl->thread = std::thread([impl] { impl->server.listen_after_bind(); });
  // stop() does nothing until the listener loop runs, so wait for it.
  while (!impl->server.is_running()) std::this_thread::yield();
  return true;
}

void TestObjectStore::Stop() {
  // Covers a server that never started, a failed bind and a second Stop.
  if (!impl_->thread.joinable()) return;
  // Must come before the join: a handler still waiting in a stall would keep the server thread
  // from finishing.
  Release();
  impl_->server.stop();
  impl_->thread.join();
}

uint16_t TestObjectStore::port() const { return static_cast<uint16_t>(impl_->port > 0 ? impl_->port : 0); }

std::string TestObjectStore::ObjectUrl(const std::string& host, const std::string& name) const {
  return "http://" + host + ":" + std::to_string(port()) + "/qorm/" + name;
}

void TestObjectStore::AddFaults(Fault fault, size_t count, int status) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  for (size_t i = 0; i < count; ++i) impl_->faults.push_back({fault, status});
  // Set under the same lock as the push, so no request can take the new stall while an earlier
  // release still holds.
  if (fault == Fault::kStall) impl_->released = false;
}

void TestObjectStore::Release() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->released = true;
  impl_->released_cv.notify_all();
}

void TestObjectStore::PutObject(const std::string& name, std::string bytes) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->objects[name] = std::make_shared<const std::string>(std::move(bytes));
}

std::shared_ptr<const std::string> TestObjectStore::GetObject(const std::string& name) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  auto it = impl_->objects.find(name);
  // The caller shares ownership, so the bytes outlive a later replacement. An empty object is a
  // non-null pointer to an empty string, which HasObject counts as present.
  return it == impl_->objects.end() ? nullptr : it->second;
}

bool TestObjectStore::HasObject(const std::string& name) const { return GetObject(name) != nullptr; }

std::vector<TestObjectStore::Request> TestObjectStore::requests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->requests;
}

size_t TestObjectStore::in_flight() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->in_flight;
}

size_t TestObjectStore::max_in_flight() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // The highest count since construction; it does not fall when requests leave.
  return impl_->max_in_flight;
}

}  // namespace nerova::testing
