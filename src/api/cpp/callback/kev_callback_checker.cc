#include "api/cpp/callback/kev_callback_checker.h"

#include <algorithm>
#include <cstdio>

#include "core/engine/im_engine.h"

KEVCallbackChecker* KEVCallbackChecker::GetInstance() {
  static KEVCallbackChecker* instance = new KEVCallbackChecker();
  return instance;
}

uint64_t KEVCallbackChecker::MarkAlive(const void* object) {
  uint64_t token = kNoToken;
  size_t size = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Entry& entry = entries_[object];
    if (entry.token == kNoToken) entry.token = next_token_++;
    token = entry.token;
    size = entries_.size();
  }
  // Logged outside the lock: the log road must never wait on the registry.
  if (size % 100 == 0) {
    char text[64];
    std::snprintf(text, sizeof(text), "callback count:%zu is too many", size);
    im::IMEngine::GetInstance()->WriteLog(im::kLogLevelWarn, "KEVCallbackChecker", "MarkAlive", __LINE__, text);
  }
  return token;
}

void KEVCallbackChecker::MarkDead(const void* object) {
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> lock(mutex_);
  // A handler of this object running on another thread finishes first; the
  // object's own thread (a handler deleting its own callback) never waits.
  released_.wait(lock, [&] {
    auto it = entries_.find(object);
    if (it == entries_.end()) return true;
    const auto& callers = it->second.callers;
    return std::all_of(callers.begin(), callers.end(), [&](std::thread::id id) { return id == self; });
  });
  if (entries_.erase(object) != 0) ++erasures_;
}

uint64_t KEVCallbackChecker::TokenOf(const void* object) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = entries_.find(object);
  return it == entries_.end() ? kNoToken : it->second.token;
}

bool KEVCallbackChecker::IsAlive(const void* object, uint64_t token) const {
  if (token == kNoToken) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = entries_.find(object);
  return it != entries_.end() && it->second.token == token;
}

bool KEVCallbackChecker::Pin(const void* object, uint64_t token, Pinned* pinned) {
  if (token == kNoToken) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = entries_.find(object);
  if (it == entries_.end() || it->second.token != token) return false;
  it->second.callers.push_back(std::this_thread::get_id());
  pinned->entry = &it->second;
  pinned->erasures = erasures_;
  return true;
}

void KEVCallbackChecker::Unpin(const void* object, uint64_t token, const Pinned& pinned) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // No entry erased since the pin: the pinned one is still there, still
    // this registration. Else the handler may have destroyed its own object;
    // then the entry is gone (or belongs to a newer object, which this call
    // never pinned).
    Entry* entry = nullptr;
    if (erasures_ == pinned.erasures) {
      entry = pinned.entry;
    } else {
      auto it = entries_.find(object);
      if (it != entries_.end() && it->second.token == token) entry = &it->second;
    }
    if (entry != nullptr) {
      auto& callers = entry->callers;
      auto pos = std::find(callers.begin(), callers.end(), std::this_thread::get_id());
      if (pos != callers.end()) callers.erase(pos);
    }
  }
  released_.notify_all();
}

size_t KEVCallbackChecker::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return entries_.size();
}
