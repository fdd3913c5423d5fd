// ClientObservers: the app observers of the scriptable client. Each event
// the engine reports becomes one line:
//
//   event connecting
//   event connect_success
//   event connect_failed code=<n> message=<text>
//   event connection_closed
//   event kicked_offline type=<kick type> platform=<platform>
//   event user_sig_expired
//   event sync_start
//   event sync_finish code=<n> message=<text>
//   event reconnected                      (the engine's event 10029)
//   event message <message>                (each new message, in
//                                          MessagePrinter's form)
//
// Log lines are not printed; a test may have them searched for words
// (WatchLog, log_hits: the client's log_watch and log_hits commands) and
// read the error-level ones (error_lines: the log_errors command).
//
// The kick-out's type and platform are not arguments of OnKickedOffline:
// they are taken from the engine's kick-out log line, which the log observer
// sees on the logic thread just before; "type=? platform=?" when it did not.
//
// Called on the engine's logic thread (the log observer on any thread).
// Owned by the client through a shared pointer; the engine holds weak ones.
#ifndef NEROVA_TESTING_CLIENT_CLIENT_OBSERVERS_H_
#define NEROVA_TESTING_CLIENT_CLIENT_OBSERVERS_H_

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/engine/observer/im_connection_observer.h"
#include "core/engine/observer/im_conversation_observer.h"
#include "core/engine/observer/im_message_observer.h"
#include "core/engine/observer/im_user_status_observer.h"
#include "core/foundation/log/im_log_observer.h"
#include "testing/client/event_printer.h"
#include "testing/support/null_conversation_observer.h"

namespace nerova::testing {

class ClientObservers : public im::IMConnectionObserver,
                        public im::IMUserStatusObserver,
                        public NullConversationObserver,
                        public im::IMMessageObserver,
                        public im::IMLogObserver {
 public:
  explicit ClientObservers(EventPrinter* printer) : printer_(printer) {}

  // From now on, counts the engine's log lines of info level and above
  // that contain |word| (log_hits gives the count).
  void WatchLog(const std::string& word);
  size_t log_hits();
  // The engine's log lines of error level (6) and above seen since the
  // client started, oldest first; the first kMaxErrorLines are kept.
  static constexpr size_t kMaxErrorLines = 1000;
  std::vector<std::string> error_lines();

  // Also hears each new message, before its line is printed (set before
  // the engine runs).
  void SetMessageListener(std::function<void(const im::Message&)> listener) { message_listener_ = std::move(listener); }

  // The engine's event 10029: the session went online again.
  void OnReconnected();

  // im::IMConnectionObserver.
  void OnConnecting() override;
  void OnConnectSuccess() override;
  void OnConnectFailed(int32_t code, const std::string& message) override;
  void OnConnectionClosed() override;

  // im::IMUserStatusObserver.
  void OnKickedOffline() override;
  void OnUserSigExpired() override;

  // im::IMConversationObserver: the synchronisation after login; the
  // conversation events are not printed yet.
  void OnSyncServerStart() override;
  void OnSyncServerFinish(int32_t& code, const std::string& message) override;

  // im::IMMessageObserver: new messages, receipts, revokes, modifications,
  // extension and reaction changes are printed.
  void OnReceiveNewMessages(const MessageList& messages) override;
  // One line per receipt: "event c2c_receipt id=<ID> user=<reader>
  // peer_read=<0|1>" and "event group_receipt id=<ID> group=<group ID>
  // read=<n> unread=<n>".
  void OnReceiveC2CReadReceipts(const std::vector<im::C2CMessageReceiptInfo>& receipts) override;
  void OnReceiveGroupMessageReceipts(const std::vector<im::GroupMessageReceiptInfo>& receipts) override;
  // One line per revoked message: "event revoked id=<ID> revoker=<user ID>
  // reason=<text>".
  void OnReceiveMessageRevoked(const std::map<im::MessageKey, MessageRevokerInfo>& revoked) override;
  // "event modified <message>" (MessagePrinter's form).
  void OnReceiveMessageModified(const im::Message& message) override;
  // "event extensions_changed id=<ID> items=<key>=<value>,...",
  // "event extensions_deleted id=<ID> keys=<key>,...", and per message
  // "event reactions_changed id=<ID> reactions=<id>:<count>:<user>|...;...".
  void OnReceiveMessageExtensionsChanged(const im::MessageKey& key,
                                         const std::vector<im::MessageExtensionItem>& items) override;
  void OnReceiveMessageExtensionsDeleted(const im::MessageKey& key, const std::vector<std::string>& keys) override;
  void OnReceiveMessageReactionsChanged(
      const std::map<im::MessageKey, std::vector<im::MessageReactionItem>>& changes) override;

  // im::IMLogObserver.
  void OnLog(int level, const std::string& line) override;

 private:
  EventPrinter* const printer_;
  std::function<void(const im::Message&)> message_listener_;
  std::mutex mutex_;
  // From the latest kick-out log line; empty when none was seen.
  std::string kick_type_;  // guarded by mutex_
  std::string kick_platform_;  // guarded by mutex_
  std::vector<std::string> watched_;  // guarded by mutex_
  size_t log_hits_ = 0;  // guarded by mutex_
  std::vector<std::string> error_lines_;  // guarded by mutex_
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_CLIENT_CLIENT_OBSERVERS_H_
