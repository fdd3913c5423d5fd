// MessageReceiver: takes the messages the server pushes on the long
// connection ("im_open_push.msg_push": one message,
// "im_open_push.multi_msg_push": several), acknowledges each push, converts
// the tiny IDs of its messages to user IDs and hands them to its delegate
// (the message center), which dispatches them as received messages.
//
// The acknowledgement goes out when the push is read, before its messages
// are stored. A message lost between the acknowledgement and its row (the
// process ends in between) is not lost for good: the server keeps it in the
// C2C synchronisation, whose cookie moves only after a page's messages are
// stored, and a group's messages are fetched again by sequence after login.
//
// The messages of one conversation go on in the order they were pushed: a
// message whose sender the converter has to look up (in the database or on
// the server) is not overtaken by the next ones, which the converter then
// answers from its memory. Conversations do not wait for one another.
//
// A message whose sender's tiny ID could not be converted (the conversion
// failed or timed out) is held back by a SenderHold and passed on, converted
// again, later: no message goes on with an empty sender (see
// sender_hold.h for what the app sees meanwhile).
//
// A push that cannot be read (a packet the connection could not decipher, a
// body or a message that does not decode) is not left for some later
// trigger: what it carried is fetched at once through an incremental C2C
// synchronisation.
//
// Pushes reach it as event 10002 (command, body) from Init to Uninit; Uninit
// also drops conversions still in flight and the held messages, so a push of
// one user never reaches the next user's session.
//
// Owned by the message center; logic thread only.
#ifndef NEROVA_CORE_MESSAGE_ROAD_MESSAGE_RECEIVER_H_
#define NEROVA_CORE_MESSAGE_ROAD_MESSAGE_RECEIVER_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/message/codec/message_receiver_codec.h"
#include "core/message/road/delivery_order.h"
#include "core/message/road/message_receiver_delegate.h"
#include "core/message/road/sender_hold.h"
#include "core/model/message/message.h"
#include "core/network/connection/long_connection_listener.h"
#include "platform/base/weak_ptr.h"

class MessageReceiver : public LongConnectionListener {
 public:
  static constexpr char kMessagePushCommand[] = "im_open_push.msg_push";
  static constexpr char kMultiMessagePushCommand[] = "im_open_push.multi_msg_push";
  static constexpr int32_t kServerPushEvent = 10002;

  // |convert|: the conversion of the messages' tiny IDs;
  // ConvertMessageTinyIDToUserID unless a test sets another.
  explicit MessageReceiver(SenderHold::ConvertCallback convert = {});
  MessageReceiver(const MessageReceiver&) = delete;
  MessageReceiver& operator=(const MessageReceiver&) = delete;
  ~MessageReceiver() override;

  // Not owned; null drops what arrives.
  void SetDelegate(MessageReceiverDelegate* delegate) { delegate_ = delegate; }
  void Init();
  void Uninit();

  // One server push; commands other than the two message pushes are
  // ignored.
  void OnReceiveS2CPacket(const std::string& command, const im::basic::NQCopyOnWriteBuffer& body);

  // LongConnectionListener.
  void OnUndecodablePacket() override;

 private:
  void SendAck(const std::string& command, const std::string& session_data);
  // Something pushed was lost: asks the delegate for a synchronisation.
  void SynchronizeLost();
  // The conversion of push |number| answered (at once, or after a look-up).
  void OnConvertMessages(bool need_sync, uint64_t number, const std::vector<std::shared_ptr<im::Message>>& messages);
  // A converted message whose turn has come: it goes on with the others of
  // the conversion under way.
  void Gather(std::shared_ptr<im::Message> message);
  // Messages the hold lets go, their senders converted.
  void PassHeld(const std::vector<std::shared_ptr<im::Message>>& messages);

  // Made once: every push and its acknowledgement go through it.
  MessageReceiverCodec codec_;
  MessageReceiverDelegate* delegate_ = nullptr;
  bool listening_ = false;
  SenderHold::ConvertCallback convert_;
  SenderHold hold_;
  // The pushed messages in their order, a line per conversation, while a
  // look-up of IDs is under way (empty otherwise: a push converted at once
  // goes straight on).
  DeliveryOrder order_;
  // The places of the pushes that wait for a look-up, by push number.
  std::map<uint64_t, std::vector<DeliveryOrder::Place>> converting_;
  // The converted messages whose turn has come, gathered for the delegate.
  std::vector<std::shared_ptr<im::Message>> converted_;
  // The number of the last push, of the one whose conversion is being asked
  // (0: none) and of the last one answered while it was asked.
  uint64_t last_push_ = 0;
  uint64_t asking_ = 0;
  uint64_t answered_ = 0;
  base::WeakPtrFactory<MessageReceiver> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_ROAD_MESSAGE_RECEIVER_H_
