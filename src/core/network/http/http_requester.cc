/*
 * Holds one process-wide, mutex-guarded factory that InstallFactory replaces and Create calls,
 * with a fallback requester for when it yields none.
 */
#include "core/network/http/http_requester.h"

#include <mutex>
#include <utility>

namespace {

// Answers every request with kErrorUnavailable, before the call returns.
class UnavailableRequester final : public HttpRequester {
 public:
  void Get(const std::string&, Completion done) override {
    std::move(done).Run(kErrorUnavailable, im::basic::NQCopyOnWriteBuffer());
  }
  void Post(const std::string&, const im::basic::NQCopyOnWriteBuffer&, Completion done) override {
    std::move(done).Run(kErrorUnavailable, im::basic::NQCopyOnWriteBuffer());
  }
  void Cancel() override {}
  bool IsRunning() const override { return false; }
};

struct FactorySlot {
  std::mutex mutex;
  HttpRequester::Factory factory;  // guarded by mutex
};

FactorySlot& GetSlot() {
  // Never deleted, so it stays usable while other statics are destroyed at exit.
  static FactorySlot* const slot = new FactorySlot();
  return *slot;
}

}  // namespace

void HttpRequester::InstallFactory(Factory factory) {
  FactorySlot& slot = GetSlot();
  std::lock_guard<std::mutex> lock(slot.mutex);
  slot.factory = std::move(factory);
}

std::unique_ptr<HttpRequester> HttpRequester::Create() {
  Factory factory;
  {
    FactorySlot& slot = GetSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    // Copied so that the factory runs outside the lock: it may then call InstallFactory itself
    // without deadlocking, and a concurrent replacement cannot destroy it mid-call.
    factory = slot.factory;
  }
  std::unique_ptr<HttpRequester> requester = factory ? factory() : nullptr;
  // Covers both no factory and one that returned null, so callers never get null.
  if (!requester) requester = std::make_unique<UnavailableRequester>();
  return requester;
}
