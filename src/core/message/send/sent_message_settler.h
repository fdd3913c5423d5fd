// SentMessageSettler: after a login, settles the rows of messages an
// earlier run of the process left "sending" (status 1): a process killed or
// crashed between the request and the server's answer never learnt whether
// the server took the message. For each conversation holding such rows it
// reads the server's history over the time those sends were made and, per
// row:
//   - the server holds the message (C2C: the user's own sequence and the
//     random; group: the user as sender, the random and the client time):
//     the row takes the server's time, sequence and status
//     (MessageStorage::SettleSentMessage), so a copy that arrives later
//     lands on it;
//   - the server does not hold it and the read covered the whole span:
//     the row becomes "send failed" (3);
//   - otherwise (the read failed or was cut at its count) the row is left
//     as it is; it reads back as failed, and the next login tries again.
// No row is ever deleted here.
//
// Rows made after the login are the sender's own business and are not
// looked at (one made in the login's second may be: whichever of the
// settler and the sender writes last, a row marked failed while its answer
// was on the way still ends as the sender writes it). One pass per login,
// at most kRowsPerPass rows, one conversation at a time.
//
// Owned by the message center; logic thread only; callbacks are bound to a
// weak reference of it.
#ifndef NEROVA_CORE_MESSAGE_SEND_SENT_MESSAGE_SETTLER_H_
#define NEROVA_CORE_MESSAGE_SEND_SENT_MESSAGE_SETTLER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/message/history/c2c_cloud_message.h"
#include "core/message/history/group_cloud_message.h"
#include "core/model/message/message.h"
#include "platform/base/weak_ptr.h"

class ConversationProvider;
class MessageStorage;

class SentMessageSettler {
 public:
  // Rows read per login.
  static constexpr size_t kRowsPerPass = 1000;
  // Seconds added on both sides of the span of client times: the device's
  // clock and the server's may differ.
  static constexpr uint64_t kClockMargin = 600;
  // Messages read from one conversation's history beyond its unsettled
  // rows (what the peer and the other devices sent in the same span).
  static constexpr uint32_t kExtraCount = 500;
  static constexpr uint32_t kMaxCount = 3000;

  SentMessageSettler();
  SentMessageSettler(const SentMessageSettler&) = delete;
  SentMessageSettler& operator=(const SentMessageSettler&) = delete;
  ~SentMessageSettler();

  void SetConversationProvider(ConversationProvider* provider);
  void SetMessageStorage(std::weak_ptr<MessageStorage> storage) { message_storage_ = std::move(storage); }

  // Starts the pass of this login (once; later calls do nothing until
  // Uninit). |login_time|: server seconds of the login.
  void Start(uint64_t login_time, std::string self_user_id);
  // Logout: drops the pass under way.
  void Uninit();

  bool running() const { return running_; }

 private:
  using Messages = std::vector<std::shared_ptr<im::Message>>;
  // (type, conversation ID) -> its unsettled rows.
  using Conversations = std::map<std::pair<int32_t, std::string>, Messages>;

  void OnUnsettledRows(int code, const std::string& message, Messages rows);
  void SettleNext();
  void OnCloudMessages(Messages rows, uint32_t asked, int32_t code, const std::string& message,
                       const Messages& fetched, bool finished);
  void Finish();

  std::weak_ptr<MessageStorage> message_storage_;
  C2CCloudMessage c2c_cloud_;
  GroupCloudMessage group_cloud_;
  std::string self_user_id_;
  Conversations pending_;
  bool started_ = false;
  bool running_ = false;
  size_t settled_ = 0;
  size_t failed_ = 0;
  size_t left_ = 0;
  base::WeakPtrFactory<SentMessageSettler> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_SEND_SENT_MESSAGE_SETTLER_H_
