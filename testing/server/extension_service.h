// ExtensionService: the test service's side of message extensions. It keeps
// every message's extensions and answers:
//
//   "bravik_msg_ext.set_key_values": set (1), delete (2) or clear (3). Each
//     key of a set or delete carries the sequence under which the client
//     knows it; a key whose stored sequence differs is refused with
//     kConflictCode and the stored item. Every accepted change takes the
//     message's next global sequence, which also becomes the sequence of
//     each key it changed; a clear removes every key at its sequence.
//   "bravik_msg_ext.get_key_values": the keys changed at or after the first
//     sequence wanted (removed keys with empty values), whole changes per
//     page of at least SetPageSize items, the sequence reached and the
//     clear sequence.
//   "bravik_msg_ext.get_key_values_by_seq": the items of the changes asked.
//
// Only a user who sees the message (sender or receiver, group member) may
// touch it (kNotFoundCode otherwise), and only a message sent with
// extension support (kNotSupportedCode). Each accepted change is pushed as
// a notify of sub type 104 to the peer or the group members and the user's
// other devices; with SetCarryItems(false) update entries say that their
// items must be fetched.
//
// Handlers run on the service's thread; every public method may be called
// from any thread. Unregisters its handlers when destroyed.
#ifndef NEROVA_TESTING_SERVER_EXTENSION_SERVICE_H_
#define NEROVA_TESTING_SERVER_EXTENSION_SERVICE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "testing/server/sso_answer.h"
#include "testing/server/sso_request.h"

namespace nerova::testing {

class MessagePushService;
class MessageService;
class TestService;

class ExtensionService {
 public:
  static constexpr char kSetCommand[] = "bravik_msg_ext.set_key_values";
  static constexpr char kGetCommand[] = "bravik_msg_ext.get_key_values";
  static constexpr char kGetBySequenceCommand[] = "bravik_msg_ext.get_key_values_by_seq";
  static constexpr uint32_t kBadRequestCode = 1;
  static constexpr uint32_t kNotFoundCode = 20001;
  static constexpr uint32_t kConflictCode = 23001;
  static constexpr uint32_t kNotSupportedCode = 23002;
  static constexpr uint32_t kNotifySubType = 104;

  struct Item {
    std::string key;
    std::string value;
    uint32_t sequence = 0;
  };

  ExtensionService(TestService* service, MessageService* messages, MessagePushService* pushes);
  ExtensionService(const ExtensionService&) = delete;
  ExtensionService& operator=(const ExtensionService&) = delete;
  ~ExtensionService();

  void SetPageSize(size_t items) { page_size_ = items; }
  void SetCarryItems(bool carry) { carry_items_ = carry; }
  // Requests answered per command.
  size_t requests(const std::string& command) const;
  // The stored items of a message by its identity (ExtWireKey::Identity).
  std::vector<Item> Items(const std::string& identity) const;

 private:
  struct State {
    uint32_t global = 0;
    uint32_t clear = 0;
    std::map<std::string, Item> items;
    std::map<uint32_t, std::vector<Item>> changes;
  };

  void Register(const char* command, SsoAnswer (ExtensionService::*answer)(const SsoRequest&));
  std::string UserOf(const SsoRequest& request) const;
  SsoAnswer OnSet(const SsoRequest& request);
  SsoAnswer OnGet(const SsoRequest& request);
  SsoAnswer OnGetBySequence(const SsoRequest& request);

  TestService* const service_;
  MessageService* const messages_;
  MessagePushService* const pushes_;
  std::atomic<size_t> page_size_{100};
  std::atomic<bool> carry_items_{true};
  std::atomic<uint32_t> counter_{70000};
  mutable std::mutex mutex_;
  std::map<std::string, State> states_;      // guarded by mutex_
  std::map<std::string, size_t> requests_;   // guarded by mutex_
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_EXTENSION_SERVICE_H_
