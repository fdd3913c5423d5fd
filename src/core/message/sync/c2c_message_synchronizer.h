// C2CMessageSynchronizer: brings the client up to date with the one-to-one
// messages the server holds for the user. It pages through
// "im_open_msg.msg_sync" from the cookie kept under
// "synchronize_c2c_cookie", converts the peers' tiny IDs, answers the
// per-peer unread records, hands each peer's messages to its delegate (the
// message center) in time order, and tells the delegate when the run is
// over. Delivered system messages of the sub types the server keeps until
// told (20, 23, 32, 33, 34, 50, 55, 56, 92, 93, 98, 99) are removed from the
// server with "im_open_msg.msg_remove" once they are handled; the answer is
// only logged. One run at a time, full (after login) or incremental (after a push
// that asks for it).
//
// A peer whose page only counts some of its older messages
// (abstract_message_count) has them fetched through the synchroniser's own
// C2CCloudMessage, older than its earliest page message (or than its last
// message), and delivered with the page's; a failed fetch still delivers
// the page's messages.
//
// The cookie is written only when the whole run is through: every page read
// and every delivered message stored. A run that fails or is cut short
// pages again from the old cookie next time; the repeat checker drops what
// was already stored. So is a run that could not take every message of its
// pages: a peer whose tiny ID the server could not be asked about (the
// conversion got no answer), or whose older messages the cloud fetch did
// not bring. Its other peers' messages are still delivered, and it finishes
// as failed, without the new cookie.
//
// The pages' messages are kept as their bytes until their peer's turn: the
// peers are decoded, converted and sliced one after the other (in the order
// they are ready: at once, or once their cloud fetch answered), the next
// once the slices of the one before are all handed over, so a catch-up of
// thousands holds the decoded messages of about one peer at a time (all of
// them when a single peer sent them all). A peer whose messages the server
// only summed up has its pages' messages decoded when its cloud fetch is
// asked for, which starts from the earliest of them.
//
// Messages are handed to the delegate in slices of at most kDeliverySlice,
// each slice in a task of its own, and at most kSlicesInFlight of them are
// with the delegate before their messages are stored: a catch-up of
// thousands of messages never holds the logic thread for long, an app call
// made meanwhile is answered after at most one slice, and the logic thread
// hands over (and announces) one slice while the database thread checks and
// writes those before: with a few slices under way neither thread waits for
// the other's answer to one slice before it takes up the next (a slice's
// repeat check and its rows are two turns of the database thread each). The
// delegate stores and announces the slices in the order they are handed
// over.
//
// Uninit ends a run in flight: its callback is answered (7009) and every
// later answer of the run is dropped, so nothing reaches the next user's
// session, and the next Synchronize is accepted.
//
// Owned by the message center; logic thread only.
#ifndef NEROVA_CORE_MESSAGE_SYNC_C2C_MESSAGE_SYNCHRONIZER_H_
#define NEROVA_CORE_MESSAGE_SYNC_C2C_MESSAGE_SYNCHRONIZER_H_

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/record/c2c_unread_info.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "core/message/codec/c2c_message_synchronize_codec.h"
#include "core/message/codec/c2c_sync_peer_info.h"
#include "core/message/sync/c2c_message_synchronizer_delegate.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

class C2CCloudMessage;
class ConversationProvider;

class C2CMessageSynchronizer {
 public:
  static constexpr char kSyncCommand[] = "im_open_msg.msg_sync";
  static constexpr char kCookieKey[] = "synchronize_c2c_cookie";
  static constexpr char kRemoveCommand[] = "im_open_msg.msg_remove";
  static constexpr int32_t kBusyCode = 6015;
  static constexpr int32_t kNotLoginCode = 6014;
  static constexpr int32_t kDecodeFailedCode = 6001;
  static constexpr int32_t kInterruptedCode = 7009;
  static constexpr int32_t kInvalidTinyIDCode = 7012;
  static constexpr uint32_t kRetryCode = 20005;
  // Resends of one page after kRetryCode.
  static constexpr uint32_t kMaxRetries = 3;
  // Pages of one run; a server that never ends the paging fails the run.
  static constexpr uint32_t kMaxPages = 10000;
  // Messages handed to the delegate in one logic-thread task.
  static constexpr size_t kDeliverySlice = 200;
  // Slices with the delegate at once, not yet stored (about 2 MB more at
  // the peak of a catch-up than two).
  static constexpr size_t kSlicesInFlight = 4;

  using SynchronizeCallback =
      base::OnceCallback<void(int32_t code, const std::string& message, const std::vector<C2CUnreadInfo>& infos)>;

  C2CMessageSynchronizer();
  C2CMessageSynchronizer(const C2CMessageSynchronizer&) = delete;
  C2CMessageSynchronizer& operator=(const C2CMessageSynchronizer&) = delete;
  virtual ~C2CMessageSynchronizer();

  void SetDelegate(C2CMessageSynchronizerDelegate* delegate) { delegate_ = delegate; }
  // Handed to the cloud fetch of older messages.
  void SetConversationProvider(ConversationProvider* provider);
  void Init() {}
  void Uninit();

  // False when a run is going on: |callback| is answered at once with 6015
  // "last request is running". Otherwise the run starts and |callback| is
  // answered once: with the failure, or with 0 and the unread records once
  // the peers are known (their messages follow through the delegate).
  bool Synchronize(bool increase_mode, SynchronizeCallback callback);
  bool running() const { return run_ != nullptr; }

 private:
  // Messages of one peer handed over together, oldest first, with the keys
  // of the system messages among them that the server is to remove.
  struct Slice {
    std::vector<std::shared_ptr<im::Message>> messages;
    std::vector<im::MessageKey> removed;
  };

  // One run: its answer, paging state, peers, the slices waiting to be
  // handed over and the stores still awaited.
  struct Run {
    uint64_t id = 0;
    bool increase_mode = false;
    SynchronizeCallback callback;
    std::unique_ptr<C2CMessageSynchronizeCodec> codec;
    uint32_t retry_count = 0;
    uint32_t pages = 0;
    std::string cookie;
    std::map<uint64_t, C2CSyncPeerInfo> peers;
    bool message_phase = false;
    std::deque<Slice> slices;
    // Peers whose messages are all here, waiting for their turn to be
    // decoded and converted, and whether one is being converted.
    std::deque<uint64_t> ready;
    bool converting = false;
    // Slices with the delegate whose messages are not all stored yet.
    size_t slices_pending = 0;
    // A task that hands over the next slice is posted.
    bool delivery_posted = false;
    // Messages of the pages were left out: the cookie must not move past
    // them.
    bool incomplete = false;
  };

  void OnReadCookie(uint64_t run_id, int32_t code, const std::string& message, const std::string& cookie);
  void SendSynchronizeRequest();
  void HandleSynchronizedResponse(uint64_t run_id, int32_t code, const std::string& message,
                                  im::basic::NQCopyOnWriteBuffer body);
  void HandleConvertTinyIDResponse(uint64_t run_id, int32_t code, const std::map<uint64_t, std::string>& user_ids);
  void DeliverPeer(uint64_t tiny_id);
  void RequestCloudMessage(uint64_t tiny_id);
  void HandleCloudMessageResponse(uint64_t run_id, uint64_t tiny_id, int32_t code, const std::string& message,
                                  const std::vector<std::shared_ptr<im::Message>>& messages, bool finished);
  // Queues the peer for its turn (its messages all here) and starts the next
  // turn unless one is under way.
  void MarkReady(uint64_t tiny_id);
  // Decodes the next ready peer's page messages (its cloud ones after
  // them) and converts them, unless a peer is being converted or slices of
  // one still wait to be handed over.
  void ConvertNextPeer();
  void ConvertAndDeliver(uint64_t tiny_id);
  void HandleConvertMessageTinyIDResponse(uint64_t run_id, uint64_t tiny_id,
                                          const std::vector<std::shared_ptr<im::Message>>& messages);
  // Hands the next waiting slice to the delegate unless kSlicesInFlight
  // are with it, and posts the hand-over of the one after.
  void DeliverNextSlice();
  // Posts a task that hands over the next waiting slice, or, once none
  // waits, starts the next peer's turn (one such task at a time).
  void PostNextSlice();
  // |removed|: the keys of the slice's system messages that the server is
  // asked to stop delivering ("im_open_msg.msg_remove") now that they are
  // handled; not when some row of the slice could not be written
  // (|all_stored| false), which also keeps the run's old cookie.
  void OnSliceStored(uint64_t run_id, std::vector<im::MessageKey> removed, bool all_stored);
  void RemoveSystemMessages(const std::vector<im::MessageKey>& keys);
  void HandleSystemMessageRemoveResponse(int32_t code, const std::string& message,
                                         im::basic::NQCopyOnWriteBuffer body);
  void MaybeFinishMessagePhase();
  // Answers the run's callback (when not yet answered) and ends the run.
  void Fail(int32_t code, const std::string& message);
  void Finish(bool success);
  bool IsCurrent(uint64_t run_id) const { return run_ != nullptr && run_->id == run_id; }

  C2CMessageSynchronizerDelegate* delegate_ = nullptr;
  std::unique_ptr<C2CCloudMessage> cloud_;
  std::unique_ptr<Run> run_;
  uint64_t next_run_id_ = 0;
  base::WeakPtrFactory<C2CMessageSynchronizer> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_SYNC_C2C_MESSAGE_SYNCHRONIZER_H_
