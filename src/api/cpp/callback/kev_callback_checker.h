// KEVCallbackChecker: the process-wide record of the app's listener and
// callback objects that exist. Every listener base and V2KEVBaseCallback
// enters itself when constructed (MarkAlive) and leaves when destroyed
// (MarkDead); code that is about to call into an app object asks CallIfAlive.
//
// Identity, not address: each registration gets a token that is never
// reused. A caller captures the token when it takes the object's pointer
// (TokenOf) and CallIfAlive compares it, so an object built later at a freed
// object's address never receives the old result.
//
// Locking: the registry's mutex is held only around its own table work, never
// while app code runs. While CallIfAlive runs a handler the entry is pinned:
// MarkDead of that object from another thread waits until the handler
// returns; MarkDead from the handler's own thread (a handler deleting its
// callback) proceeds at once. Constructing objects never waits.
//
// Thread safety: every method may be called from any thread. The instance is
// created on first use and never destroyed.
#ifndef NEROVA_API_CPP_CALLBACK_KEV_CALLBACK_CHECKER_H_
#define NEROVA_API_CPP_CALLBACK_KEV_CALLBACK_CHECKER_H_

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

class KEVCallbackChecker {
 public:
  // 0 is never a live token.
  static constexpr uint64_t kNoToken = 0;

  virtual ~KEVCallbackChecker() = default;
  static KEVCallbackChecker* GetInstance();

  // Registers |object| (a new identity when it was not registered) and
  // answers its token. Each time the population reaches a multiple of 100 a
  // warning "callback count:%zu is too many" is logged.
  uint64_t MarkAlive(const void* object);
  // Unregisters |object|; waits while another thread runs one of its
  // handlers. Unknown addresses are ignored.
  void MarkDead(const void* object);
  // The token of the object registered at |object|, or kNoToken.
  uint64_t TokenOf(const void* object) const;
  // True when |object| is still the registration named by |token|.
  bool IsAlive(const void* object, uint64_t token) const;
  // Runs |call| when |object| is still the registration named by |token|,
  // with the object pinned and no lock held; answers whether it ran.
  template <typename Call>
  bool CallIfAlive(const void* object, uint64_t token, const Call& call) {
    Pinned pinned;
    if (!Pin(object, token, &pinned)) return false;
    call();
    Unpin(object, token, pinned);
    return true;
  }

  size_t Count() const;

 private:
  struct Entry {
    uint64_t token = kNoToken;
    // Threads running a handler of this object right now.
    std::vector<std::thread::id> callers;
  };

  KEVCallbackChecker() = default;

  // What Unpin needs: the pinned entry, valid while no entry was erased
  // since (entries are nodes: other inserts and rehashes never move them).
  struct Pinned {
    Entry* entry = nullptr;
    uint64_t erasures = 0;
  };
  // Marks |object| as running a handler on this thread when it is still the
  // registration named by |token|; Unpin takes the mark back.
  bool Pin(const void* object, uint64_t token, Pinned* pinned);
  void Unpin(const void* object, uint64_t token, const Pinned& pinned);

  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::unordered_map<const void*, Entry> entries_;  // guarded by mutex_
  uint64_t next_token_ = 1;                         // guarded by mutex_
  uint64_t erasures_ = 0;                           // guarded by mutex_
};

#endif  // NEROVA_API_CPP_CALLBACK_KEV_CALLBACK_CHECKER_H_
