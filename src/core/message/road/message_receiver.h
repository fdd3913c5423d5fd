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
// trigger: what it carried is fetched through an incremental C2C
// synchronisation, asked for in its turn behind the pushes before it.
//
// A push is taken a slice at a time: its head is read and acknowledged as
// it arrives, its messages are decoded, converted and handed to the
// delegate at most kMessagesPerTurn at a time (a message counts once
// decoded and once handed over), and the rest waits for a later turn of the
// logic thread (TurnBudget). Pushes go on in the order they came: one that
// arrives meanwhile, and the messages a look-up lets go, wait behind those
// before them. So a flood of large pushes never holds the logic thread for
// long: an app call, a database answer or a due timer runs between two
// slices. A push that asks for a synchronisation asks with its last slice.
//
// Pushes reach it as event 10002 (command, body) from Init to Uninit; Uninit
// also drops the pushes and messages still waiting for their turn,
// conversions still in flight and the held messages, so a push of one user
// never reaches the next user's session.
//
// Owned by the message center; logic thread only.
#ifndef NEROVA_CORE_MESSAGE_ROAD_MESSAGE_RECEIVER_H_
#define NEROVA_CORE_MESSAGE_ROAD_MESSAGE_RECEIVER_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/foundation/pb/pb_field_reader.h"
#include "core/foundation/thread/turn_budget.h"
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
  // Messages decoded or handed over before the receiver yields to the other
  // tasks of the logic thread (a slice of about 100 messages each way:
  // some 15 ms under AddressSanitizer on a busy machine).
  static constexpr size_t kMessagesPerTurn = 200;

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
  // ignored. Its messages reach the delegate now or in later turns.
  void OnReceiveS2CPacket(const std::string& command, const im::basic::NQCopyOnWriteBuffer& body);

  // LongConnectionListener.
  void OnUndecodablePacket() override;

 private:
  using Messages = std::vector<std::shared_ptr<im::Message>>;
  // A push whose messages wait to be decoded, in the order pushes came.
  struct IncomingPush {
    std::unique_ptr<PbFieldReader> reader;
    bool multiple = false;
    uint32_t count = 0;
    uint32_t decoded = 0;
    // The push asks for a synchronisation when one of its messages is not
    // an ordinary group message.
    bool flag = false;
    // A message did not decode: what the push carried is synchronised.
    bool lost = false;
    // Nothing of the push could be read: only the synchronisation.
    bool unreadable = false;
    bool any_message = false;
    bool only_ordinary_group = true;
  };
  // Converted messages (or the wish for a synchronisation alone) waiting to
  // be handed to the delegate, in order; |need_sync| goes with the last.
  struct Handover {
    bool need_sync = false;
    Messages messages;
    size_t next = 0;
  };

  void SendAck(const std::string& command, const std::string& session_data);
  // Something pushed was lost: a synchronisation is asked for in its turn.
  void SynchronizeLost();
  // Decodes and hands over what waits, as much as this turn's budget
  // allows; the rest goes on in a later turn.
  void Work();
  // One slice of the first push decoded (and converted) or of the first
  // handover handed over; false when the turn's budget is spent.
  bool DecodeSome();
  bool HandOverSome();
  // Converts the tiny IDs of a slice of a push, numbered as a push of its
  // own; |need_sync| goes with it.
  void Convert(const Messages& messages, bool need_sync);
  // The conversion of slice |number| answered (at once, or after a look-up).
  void OnConvertMessages(bool need_sync, uint64_t number, const std::vector<std::shared_ptr<im::Message>>& messages);
  // Messages whose turn has come, to the delegate behind those before them.
  void HandOver(bool need_sync, Messages messages);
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
  // The number of the last slice, of the one whose conversion is being
  // asked (0: none) and of the last one answered while it was asked.
  uint64_t last_push_ = 0;
  uint64_t asking_ = 0;
  uint64_t answered_ = 0;
  std::deque<IncomingPush> incoming_;
  std::deque<Handover> handing_;
  TurnBudget budget_{kMessagesPerTurn};
  // Work's loop is under way: what is queued meanwhile is taken up by it.
  bool working_ = false;
  base::WeakPtrFactory<MessageReceiver> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_ROAD_MESSAGE_RECEIVER_H_
