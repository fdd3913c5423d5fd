/*
 * Receives the engine's events and passes them to the app's listeners, and keeps the listener sets
 * up to date. Init needs the object to be in a shared pointer already, and registers it for the
 * events. An SDK event is converted on the thread that reports it, then posted to the main queue,
 * where PostToSDKListeners copies the set and calls the listeners in it. Log lines take a similar
 * path to the single log listener. mutex_ guards the sets and the log listener, and is released
 * before a listener is called.
 */
#include "api/cpp/observer/v2kev_engine_observer.h"

#include <utility>

#include "api/cpp/callback/main_queue_delivery.h"
#include "api/cpp/convert/message_convert.h"
#include "api/cpp/convert/user_convert.h"
#include "core/engine/im_engine.h"
#include "platform/system/main_queue_poster.h"

namespace {

// The same text as the literal that CallListeners in the header passes to CallGuarded; change them
// together.
constexpr char kEngineObserverFile[] = "V2KEVEngineObserver";

}  // namespace

V2KEVEngineObserver::V2KEVEngineObserver() = default;
V2KEVEngineObserver::~V2KEVEngineObserver() = default;

void V2KEVEngineObserver::Init() {
  // Throws std::bad_weak_ptr if no shared pointer owns the object yet, so this cannot move into
  // the constructor. The engine is handed weak pointers, which do not by themselves keep this
  // object alive.
  auto self = shared_from_this();
  im::IMEngine* engine = im::IMEngine::GetInstance();
  engine->SetLogObserver(std::weak_ptr<im::IMLogObserver>(self));
  engine->SetConnectionObserver(std::weak_ptr<im::IMConnectionObserver>(self));
  engine->SetUserStatusObserver(std::weak_ptr<im::IMUserStatusObserver>(self));
  engine->SetRelationshipObserver(std::weak_ptr<im::IMRelationshipObserver>(self));
  engine->SetConversationObserver(std::weak_ptr<im::IMConversationObserver>(self));
  engine->SetGroupObserver(std::weak_ptr<im::IMGroupObserver>(self));
  engine->SetMessageObserver(std::weak_ptr<im::IMMessageObserver>(self));
  engine->SetSignalingObserver(std::weak_ptr<im::IMSignalingObserver>(self));
}

// Unlike AddTo, leaves listeners_version_ alone: the SDK set is copied afresh for each event, so
// there is no kept snapshot to go stale.
void V2KEVEngineObserver::AddSDKListener(V2KEVSDKListener* listener) {
  auto ref = v2kev::Capture(listener);
  std::lock_guard<std::mutex> lock(mutex_);
  // Re-adding keeps one entry; the identity is that of the object there now.
  sdk_listeners_[listener] = ref.token;
}

void V2KEVEngineObserver::RemoveSDKListener(V2KEVSDKListener* listener) {
  std::lock_guard<std::mutex> lock(mutex_);
  sdk_listeners_.erase(listener);
}

void V2KEVEngineObserver::AddConversationListener(V2KEVConversationListener* listener) {
  AddTo(conversation_listeners_, listener);
}

void V2KEVEngineObserver::RemoveConversationListener(V2KEVConversationListener* listener) {
  RemoveFrom(conversation_listeners_, listener);
}

void V2KEVEngineObserver::AddGroupListener(V2KEVGroupListener* listener) { AddTo(group_listeners_, listener); }
void V2KEVEngineObserver::RemoveGroupListener(V2KEVGroupListener* listener) { RemoveFrom(group_listeners_, listener); }

// The simple and advanced message sets are read through snapshots kept across a batch. The version
// bump in AddTo and RemoveFrom is what makes the next delivery take the set again.
void V2KEVEngineObserver::AddSimpleMsgListener(V2KEVSimpleMsgListener* listener) {
  AddTo(simple_msg_listeners_, listener);
}
void V2KEVEngineObserver::RemoveSimpleMsgListener(V2KEVSimpleMsgListener* listener) {
  RemoveFrom(simple_msg_listeners_, listener);
}

void V2KEVEngineObserver::AddAdvancedMsgListener(V2KEVAdvancedMsgListener* listener) {
  AddTo(advanced_msg_listeners_, listener);
}
void V2KEVEngineObserver::RemoveAdvancedMsgListener(V2KEVAdvancedMsgListener* listener) {
  RemoveFrom(advanced_msg_listeners_, listener);
}

void V2KEVEngineObserver::AddFriendListener(V2KEVFriendshipListener* listener) { AddTo(friend_listeners_, listener); }
void V2KEVEngineObserver::RemoveFriendListener(V2KEVFriendshipListener* listener) {
  RemoveFrom(friend_listeners_, listener);
}

void V2KEVEngineObserver::AddSignalingListener(V2KEVSignalingListener* listener) {
  AddTo(signaling_listeners_, listener);
}
void V2KEVEngineObserver::RemoveSignalingListener(V2KEVSignalingListener* listener) {
  RemoveFrom(signaling_listeners_, listener);
}

// Counts entries without testing whether their listeners are still alive.
bool V2KEVEngineObserver::HasSignalingListener() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !signaling_listeners_.empty();
}

void V2KEVEngineObserver::AddExperimentalListener(V2KEVExperimentalListener* listener) {
  AddTo(experimental_listeners_, listener);
}
void V2KEVEngineObserver::RemoveExperimentalListener(V2KEVExperimentalListener* listener) {
  RemoveFrom(experimental_listeners_, listener);
}

void V2KEVEngineObserver::SetLogListener(V2KEVLogListener* listener) {
  auto ref = v2kev::Capture(listener);
  // Pointer and token change under one lock, so the closure in OnLog cannot pair a new pointer
  // with an old identity.
  std::lock_guard<std::mutex> lock(mutex_);
  log_listener_ = listener;
  log_listener_token_ = ref.token;
}

void V2KEVEngineObserver::ClearListeners() {
  std::lock_guard<std::mutex> lock(mutex_);
  sdk_listeners_.clear();
  conversation_listeners_.clear();
  group_listeners_.clear();
  simple_msg_listeners_.clear();
  advanced_msg_listeners_.clear();
  friend_listeners_.clear();
  signaling_listeners_.clear();
  experimental_listeners_.clear();
  // Makes kept snapshots reload. If a batch holds a snapshot of version 5, this moves the count to
  // 6; its next CallListeners sees the difference, waits for the lock, copies an empty set and
  // calls nobody.
  listeners_version_.fetch_add(1, std::memory_order_release);
  log_listener_ = nullptr;
  log_listener_token_ = 0;
}

// The set is read when the closure runs, not when the event arrives, so a listener removed in
// between is not called. Once the copy is taken it stands for the whole walk: if A's handler
// removes B, which comes later, B still gets this event if alive, but not the next one.
void V2KEVEngineObserver::PostToSDKListeners(std::function<void(V2KEVSDKListener*)> call) {
  platform::MainQueuePoster::GetInstance()->PostTask([this, call = std::move(call)]() {
    // The snapshot lets a handler add or remove listeners, itself included,
    // while the walk goes on over the copy.
    ListenerSet snapshot;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      snapshot = sdk_listeners_;
    }
    for (const auto& [listener, token] : snapshot) {
      // A plain copy for the lambda below, because C++17 does not let a lambda capture a
      // structured binding.
      V2KEVSDKListener* target = listener;
      v2kev::CallGuarded(kEngineObserverFile, true, target, token, [&] { call(target); });
    }
  });
}

void V2KEVEngineObserver::OnLog(int level, const std::string& line) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // With no log listener, the line is neither converted nor posted. The lock ends with this
    // block, before PostTask.
    if (log_listener_ == nullptr) return;
  }
  V2KEVString text(line.c_str());
  platform::MainQueuePoster::GetInstance()->PostTask([this, level, text]() {
    // Read again when the closure runs: a listener cleared or replaced in the
    // meantime gets nothing, and a destroyed one is never touched.
    V2KEVLogListener* listener = nullptr;
    uint64_t token = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      listener = log_listener_;
      token = log_listener_token_;
    }
    if (listener == nullptr) return;
    // No log line for a destroyed log listener: it would feed this road.
    KEVCallbackChecker::GetInstance()->CallIfAlive(listener, token, [&] { listener->OnLog(level, text); });
  });
}

void V2KEVEngineObserver::OnConnecting() {
  PostToSDKListeners([](V2KEVSDKListener* l) { l->OnConnecting(); });
}

void V2KEVEngineObserver::OnConnectSuccess() {
  PostToSDKListeners([](V2KEVSDKListener* l) { l->OnConnectSuccess(); });
}

void V2KEVEngineObserver::OnConnectFailed(int32_t code, const std::string& message) {
  // Converted before posting, because the closure runs later and the engine's string is only
  // borrowed for this call. The closure owns its copy, and the listeners are called with that one
  // value.
  V2KEVString text(message.c_str());
  PostToSDKListeners([code, text](V2KEVSDKListener* l) { l->OnConnectFailed(code, text); });
}

// This event reaches no listener: nothing is posted.
void V2KEVEngineObserver::OnConnectionClosed() {}

void V2KEVEngineObserver::OnKickedOffline() {
  PostToSDKListeners([](V2KEVSDKListener* l) { l->OnKickedOffline(); });
}

void V2KEVEngineObserver::OnUserSigExpired() {
  PostToSDKListeners([](V2KEVSDKListener* l) { l->OnUserSigExpired(); });
}

void V2KEVEngineObserver::OnSelfInfoUpdated(const im::UserInfo& info) {
  V2KEVUserFullInfo value = ConvertToV2KEVUserFullInfo(info);
  PostToSDKListeners([value](V2KEVSDKListener* l) { l->OnSelfInfoUpdated(value); });
}

void V2KEVEngineObserver::OnUserStatusChanged(const std::vector<im::UserStatus>& statuses) {
  NQV2KEVUserStatusVector list = ConvertToNQV2KEVUserStatusVector(statuses);
  PostToSDKListeners([list](V2KEVSDKListener* l) { l->OnUserStatusChanged(list); });
}

void V2KEVEngineObserver::OnUserInfoChanged(const std::vector<im::UserInfo>& infos) {
  NQV2KEVUserFullInfoVector list = ConvertToNQV2KEVUserFullInfoVector(infos);
  PostToSDKListeners([list](V2KEVSDKListener* l) { l->OnUserInfoChanged(list); });
}

void V2KEVEngineObserver::OnAllReceiveMessageOptChanged(uint32_t option, uint32_t start_hour, uint32_t start_minute,
                                                        uint32_t start_second, uint32_t start_time_stamp,
                                                        uint32_t duration) {
  // Folds the six separate values into the one struct that the listener method takes, once for all
  // listeners.
  V2KEVReceiveMessageOptInfo info = ConvertToV2KEVReceiveMessageOptInfo(option, start_hour, start_minute,
                                                                        start_second, start_time_stamp, duration);
  PostToSDKListeners([info](V2KEVSDKListener* l) { l->OnAllReceiveMessageOptChanged(info); });
}
