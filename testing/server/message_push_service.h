// MessagePushService: the receive side of the test service's message world.
// When a message is stored (by a client's send through MessageService, or
// by a test through Deliver), or a client sends one online-only (not
// stored), it is pushed to every online device of its receivers: "im_open_push.msg_push" with the whole message and a session
// data of its own. The client's acknowledgement (the same command, field 2
// the session data) is matched to its push; pushes never acknowledged are
// counted for tests.
//
// Faults on demand, for the road's tests: drop every n-th push, push every
// n-th one twice, hold pushes back (delay) until Release, or release the
// held ones in reverse order (reorder). The messages stay in the store, so
// a synchronisation still finds them.
//
//   MessagePushService pushes(&service, &login, &messages);
//   pushes.DeliverC2C(message);              // store, then push
//   pushes.WaitForAcks(1, deadline);
//
// Thread-safe: every method may be called from any thread; the store hook
// and the acknowledgement handlers run on the service's thread. Destroy it
// after TestService::Stop, or while no push or acknowledgement is in flight.
#ifndef NEROVA_TESTING_SERVER_MESSAGE_PUSH_SERVICE_H_
#define NEROVA_TESTING_SERVER_MESSAGE_PUSH_SERVICE_H_

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "testing/server/test_message.h"

namespace nerova::testing {

class LoginService;
class MessageService;
class TestService;

class MessagePushService {
 public:
  static constexpr char kMessagePushCommand[] = "im_open_push.msg_push";
  static constexpr char kMultiMessagePushCommand[] = "im_open_push.multi_msg_push";

  struct Faults {
    // Every n-th push (counting from 1) is not sent; 0: none.
    size_t drop_every = 0;
    // Every n-th push is sent twice; 0: none.
    size_t duplicate_every = 0;
    // Pushes are held until Release.
    bool hold = false;
    // Release sends the held pushes newest first.
    bool reverse_on_release = false;
    // The push's flag field (asks the client for a C2C synchronisation).
    uint32_t sync_flag = 0;
    // Group messages name their sender by tiny ID alone (the user ID left
    // out of the push), so the client must convert it.
    bool group_sender_by_tiny_id = false;
  };

  MessagePushService(TestService* service, LoginService* login, MessageService* messages);
  MessagePushService(const MessagePushService&) = delete;
  MessagePushService& operator=(const MessagePushService&) = delete;
  ~MessagePushService();

  void SetFaults(const Faults& faults);
  // Sends the held pushes (see Faults) and stops holding.
  void Release();

  // Stores a C2C message in the world (server time and user IDs as given)
  // and pushes it to the receiver's online devices.
  void DeliverC2C(const TestMessage& message);
  // Stores a group message (its sequence becomes the group's next one,
  // returned) and pushes it to the online devices of |members| other than
  // the sender.
  uint64_t DeliverGroup(TestMessage message, const std::vector<std::string>& members);
  // Members of a group, for the pushes of group messages that clients send
  // (when none are set, the message service's group table is asked).
  void SetGroupMembers(const std::string& group_id, std::vector<std::string> members);
  // Several C2C messages in one "im_open_push.multi_msg_push" to |user_id|,
  // each stored first.
  void DeliverC2CBatch(const std::string& user_id, const std::vector<TestMessage>& messages);

  // Pushes |message| (a notify message; not stored) to |user_id|'s online
  // devices other than the one on |except_connection| (0: every device).
  void PushNotify(const std::string& user_id, const TestMessage& message, uint64_t except_connection = 0);

  // Pushes written (duplicates included) and acknowledgements matched.
  size_t pushes_sent() const;
  size_t acks() const;
  // Pushes sent that no acknowledgement has answered yet.
  size_t unacknowledged() const;
  // The messages of the pushes to |user_id| that were acknowledged, in the
  // order of the acknowledgements (a push acknowledged twice lists its
  // messages twice).
  std::vector<TestMessage> AckedMessages(const std::string& user_id) const;
  // Waits until |count| acknowledgements have arrived; false at |timeout|.
  bool WaitForAcks(size_t count, std::chrono::milliseconds timeout) const;

 private:
  struct Push {
    std::string user_id;
    uint64_t connection_id = 0;
    std::string command;
    std::string body;
  };

  void OnStored(const TestMessage& message);
  void PushToUser(const std::string& user_id, const std::string& command, const std::vector<TestMessage>& messages,
                  uint64_t except_connection = 0);
  // Applies the faults; called with mutex_ held, sends after unlocking.
  std::vector<Push> Schedule(std::vector<Push> pushes);
  void Send(const std::vector<Push>& pushes);
  void OnAck(const std::string& body);

  TestService* const service_;
  LoginService* const login_;
  MessageService* const messages_;

  mutable std::mutex mutex_;
  mutable std::condition_variable acked_;
  Faults faults_;                          // guarded by mutex_
  size_t scheduled_ = 0;                   // guarded by mutex_
  size_t sent_ = 0;                        // guarded by mutex_
  size_t acks_ = 0;                        // guarded by mutex_
  uint64_t next_session_ = 0;              // guarded by mutex_
  std::multiset<std::string> outstanding_; // guarded by mutex_
  std::vector<Push> held_;                 // guarded by mutex_
  std::map<std::string, std::vector<std::string>> members_;  // guarded by mutex_
  // What each push carried, by its session data, and what was acknowledged.
  std::map<std::string, std::pair<std::string, std::vector<TestMessage>>> pushed_;  // guarded by mutex_
  std::map<std::string, std::vector<TestMessage>> acked_messages_;  // guarded by mutex_
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_MESSAGE_PUSH_SERVICE_H_
