/*
 * Fetches a user's pending C2C messages from the server page by page and hands them, oldest first
 * within a peer, to the delegate for storing. One Run holds the state from Synchronize to Finish:
 * the cookie is read, pages are merged by peer, IDs converted, and the callback gets the unread
 * infos. Then the message phase fetches older messages where needed, converts peer by peer and
 * delivers in slices. The new cookie is saved only if nothing was left out. Answers that act on
 * the run carry its id, and run_ must be checked again after calling the callback or delegate.
 */
#include "core/message/sync/c2c_message_synchronizer.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/message/codec/message_remove_codec.h"
#include "core/message/history/c2c_cloud_message.h"
#include "core/network/connection/long_connection.h"
#include "core/network/sso/sso_packet.h"
#include "core/storage/config/user_config.h"
#include "platform/base/bind.h"
#include "platform/base/thread_task_runner_handle.h"

namespace {

// Oldest first: by message time, then the smaller sequence.
bool OlderThan(const std::shared_ptr<im::Message>& a, const std::shared_ptr<im::Message>& b) {
  // Two messages with equal time and sequence are neither older than the other, as the sort
  // requires; stable_sort then leaves them in the order they came.
  const uint64_t ta = GetMessageTime(a.get());
  const uint64_t tb = GetMessageTime(b.get());
  return ta != tb ? ta < tb : a->sequence < b->sequence;
}

// Message IDs written into one log line.
constexpr size_t kLoggedMessageIDs = 40;

// Sub types of system messages that the server keeps delivering until the
// client asks for their removal.
constexpr uint32_t kRemovedAfterDelivery[] = {20, 23, 32, 33, 34, 50, 55, 56, 92, 93, 98, 99};

bool IsRemovedAfterDelivery(uint32_t sub_type) {
  return std::find(std::begin(kRemovedAfterDelivery), std::end(kRemovedAfterDelivery), sub_type) !=
         std::end(kRemovedAfterDelivery);
}

}  // namespace

C2CMessageSynchronizer::C2CMessageSynchronizer() : cloud_(std::make_unique<C2CCloudMessage>()) {}
C2CMessageSynchronizer::~C2CMessageSynchronizer() = default;

void C2CMessageSynchronizer::SetConversationProvider(ConversationProvider* provider) {
  cloud_->SetConversationProvider(provider);
}

void C2CMessageSynchronizer::Uninit() {
  if (run_ == nullptr) return;
  // The run belongs to the session that ends: nothing of it may arrive
  // later, and the next user's full run must be accepted.
  std::unique_ptr<Run> run = std::move(run_);
  // Answers still under way were bound to the old weak pointers and are dropped; a later run takes
  // new ones from the same factory.
  weak_factory_.InvalidateWeakPtrs();
  cloud_->Cancel();
  NEROVA_LOG(kLogWarn, "synchronize interrupted by uninit|increase_mode:%d", run->increase_mode ? 1 : 0);
  // Called last and from the local run: run_ is already null, so the callback may start a new run.
  // In the message phase the callback is already used up, and nothing is reported here.
  if (run->callback) std::move(run->callback).Run(kInterruptedCode, "synchronize interrupted by uninit", {});
}

// One run at a time: a second request is refused with kBusyCode and false, and the running one
// goes on untouched. True means only that a run has started; its result comes through the callback
// and later the delegate.
bool C2CMessageSynchronizer::Synchronize(bool increase_mode, SynchronizeCallback callback) {
  if (run_ != nullptr) {
    NEROVA_LOG(kLogWarn, "synchronize request is refused, last request is running|increase_mode:%d",
               increase_mode ? 1 : 0);
    if (callback) std::move(callback).Run(kBusyCode, "last request is running", {});
    return false;
  }
  run_ = std::make_unique<Run>();
  // Ids only grow, so an answer meant for an earlier run fails IsCurrent instead of changing the
  // present one.
  run_->id = ++next_run_id_;
  run_->increase_mode = increase_mode;
  run_->callback = std::move(callback);
  UserConfig::GetInstance()->ReadStringValue(
      kCookieKey, base::BindOnce(&C2CMessageSynchronizer::OnReadCookie, weak_factory_.GetWeakPtr(), run_->id));
  return true;
}

void C2CMessageSynchronizer::OnReadCookie(uint64_t run_id, int32_t code, const std::string&,
                                          const std::string& cookie) {
  if (!IsCurrent(run_id)) return;
  run_->codec = std::make_unique<C2CMessageSynchronizeCodec>();
  // Messages of the pages stay encoded in encoded_messages until their peer's turn, so a long
  // backlog is not held decoded all at once.
  run_->codec->set_defer_messages(true);
  // A cookie that cannot be read does not stop the run; it goes on with an empty one.
  run_->codec->SetState(run_->increase_mode ? 1 : 0, UserConfig::GetInstance()->IsReadReportEnabled() ? 1 : 0, 0,
                        code == 0 ? cookie : std::string());
  SendSynchronizeRequest();
}

// Sends the first page, each following page and each retry alike. The run's codec encodes the
// requests and decodes the answers, so the paging position stays within it and no argument is
// needed.
void C2CMessageSynchronizer::SendSynchronizeRequest() {
  if (GetSelfLoginStatus() != kLoginStatusLogined) {
    NEROVA_LOG(kLogError, "not login");
    Fail(kNotLoginCode, "not login");
    return;
  }
  // Retries pass through here as well and use up the same allowance. It ends a run whose server
  // does not report completion: request number kMaxPages still goes out, the next one fails.
  if (++run_->pages > kMaxPages) {
    NEROVA_LOG(kLogError, "too many pages|pages:%u", kMaxPages);
    Fail(kDecodeFailedCode, "too many pages");
    return;
  }
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body = run_->codec->Encode();
  if (body == nullptr) {
    Fail(kDecodeFailedCode, "encode request failed");
    return;
  }
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand(kSyncCommand);
  packet->SetBody(*body);
  LongConnection::GetInstance()->Send(
      std::move(packet),
      base::BindOnce(&C2CMessageSynchronizer::HandleSynchronizedResponse, weak_factory_.GetWeakPtr(), run_->id));
}

void C2CMessageSynchronizer::HandleSynchronizedResponse(uint64_t run_id, int32_t code, const std::string& message,
                                                        im::basic::NQCopyOnWriteBuffer body) {
  if (!IsCurrent(run_id)) return;
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    Fail(code, message);
    return;
  }
  std::unique_ptr<C2CSyncResponse> response = run_->codec->Decode(body);
  if (response == nullptr) {
    NEROVA_LOG(kLogError, "decode response data failed");
    Fail(kDecodeFailedCode, "decode response data failed");
    return;
  }
  if (response->result_code == kRetryCode) {
    // A page that succeeds sets the counter back to 0, so the limit holds for retries in a row,
    // not for the whole run.
    if (run_->retry_count >= kMaxRetries) {
      NEROVA_LOG(kLogError, "receive error %u and retry count exceeds max limit", response->result_code);
      Fail(static_cast<int32_t>(response->result_code), response->error_message);
      return;
    }
    ++run_->retry_count;
    SendSynchronizeRequest();
    return;
  }
  if (response->result_code != 0) {
    NEROVA_LOG(kLogError, "error_code:%u|error_message:%s", response->result_code, response->error_message.c_str());
    Fail(static_cast<int32_t>(response->result_code), response->error_message);
    return;
  }
  run_->retry_count = 0;
  // A peer can turn up on several pages. Only its messages are added then; the read time, unread
  // count, abstract count and last position stay those of the page that brought it first.
  for (auto& [tiny_id, peer] : response->peers) {
    auto found = run_->peers.find(tiny_id);
    if (found == run_->peers.end()) {
      run_->peers.emplace(tiny_id, std::move(peer));
    } else {
      for (auto& m : peer.messages) found->second.messages.push_back(std::move(m));
      for (auto& m : peer.encoded_messages) found->second.encoded_messages.push_back(std::move(m));
    }
  }
  if (!response->complete) {
    SendSynchronizeRequest();
    return;
  }
  // Kept in the run for now. Saving it here would let the next run start after messages that are
  // not stored yet.
  run_->cookie = response->cookie;
  if (run_->peers.empty()) {
    NEROVA_LOG(kLogDebug, "synchronize finish with no unread message");
    // With no peers there is nothing to store, so the cookie can be saved right away, ahead of the
    // callback that may end the session.
    UserConfig::GetInstance()->SetStringValue(kCookieKey, run_->cookie);
    if (run_->callback) std::move(run_->callback).Run(0, "", {});
    if (IsCurrent(run_id)) Finish(true);
    return;
  }
  std::set<uint64_t> tiny_ids;
  for (const auto& [tiny_id, peer] : run_->peers) tiny_ids.insert(tiny_id);
  IDConvertor::GetInstance()->GetUserIDByTinyIDWithCode(
      std::move(tiny_ids),
      base::BindOnce(&C2CMessageSynchronizer::HandleConvertTinyIDResponse, weak_factory_.GetWeakPtr(), run_id));
}

void C2CMessageSynchronizer::HandleConvertTinyIDResponse(uint64_t run_id, int32_t code,
                                                         const std::map<uint64_t, std::string>& user_ids) {
  if (!IsCurrent(run_id)) return;
  for (auto it = run_->peers.begin(); it != run_->peers.end();) {
    auto found = user_ids.find(it->first);
    if (found == user_ids.end()) {
      NEROVA_LOG(kLogError, "convert tinyid %llu to userid failed|error code:%d",
                 static_cast<unsigned long long>(it->first), code);
      // The server was not reached: the peer's messages come with a later
      // run. One it answered for without a user ID is not a user.
      if (code != 0) run_->incomplete = true;
      // erase returns the next entry, which is why the loop advances only in its other branch. The
      // peers that remain all have a user ID.
      it = run_->peers.erase(it);
      continue;
    }
    it->second.user_id = found->second;
    ++it;
  }
  if (run_->peers.empty()) {
    NEROVA_LOG(kLogError, "all tinyid converted failed");
    Fail(kInvalidTinyIDCode, "invalid tinyid");
    return;
  }
  std::vector<C2CUnreadInfo> infos;
  for (const auto& [tiny_id, peer] : run_->peers) {
    C2CUnreadInfo info;
    info.user_id = peer.user_id;
    info.tiny_id = tiny_id;
    info.message_read_timestamp = peer.message_read_timestamp;
    info.unread_message_count = peer.unread_message_count;
    infos.push_back(std::move(info));
  }
  // The unread infos go out before the messages, so code 0 here does not mean that messages are
  // stored; OnSynchronizeC2CMessageFinish reports that later.
  if (run_->callback) std::move(run_->callback).Run(0, "OK", infos);
  // The callback may have ended the session.
  if (!IsCurrent(run_id)) return;

  // Until this is set MaybeFinishMessagePhase does nothing, so the run cannot end before its infos
  // are reported.
  run_->message_phase = true;
  for (auto it = run_->peers.begin(); it != run_->peers.end();) {
    // Such a peer had only unread infos to report. It has to go, because the phase ends only when
    // peers is empty.
    if (it->second.abstract_message_count == 0 && it->second.messages.empty() &&
        it->second.encoded_messages.empty()) {
      it = run_->peers.erase(it);
    } else {
      ++it;
    }
  }
  // The IDs are copied first: DeliverPeer can erase entries of run_->peers, which would break a
  // loop over the map itself.
  std::vector<uint64_t> tiny_ids;
  for (const auto& [tiny_id, peer] : run_->peers) tiny_ids.push_back(tiny_id);
  for (uint64_t tiny_id : tiny_ids) {
    // Delivering a peer can reach the delegate within the call, and the delegate may end the
    // session between two peers.
    if (!IsCurrent(run_id)) return;
    DeliverPeer(tiny_id);
  }
  // Needed when no peer was left to deliver, since no later answer would then end the run.
  if (IsCurrent(run_id)) MaybeFinishMessagePhase();
}

void C2CMessageSynchronizer::DeliverPeer(uint64_t tiny_id) {
  auto found = run_->peers.find(tiny_id);
  if (found == run_->peers.end()) return;
  // A positive count stands for messages the pages did not bring; they are fetched first, so that
  // the peer's messages can be sorted and delivered together.
  if (found->second.abstract_message_count > 0) return RequestCloudMessage(tiny_id);
  if (found->second.messages.empty() && found->second.encoded_messages.empty()) {
    run_->peers.erase(found);
    return;
  }
  MarkReady(tiny_id);
}

void C2CMessageSynchronizer::RequestCloudMessage(uint64_t tiny_id) {
  C2CSyncPeerInfo& peer = run_->peers.at(tiny_id);
  im::MessageListGetOption option;
  option.to_older_message = true;
  option.count = peer.abstract_message_count;
  // The look-up needs the pages' messages now: they are decoded once, here,
  // and kept so for the peer's turn (ahead of those the fetch brings).
  if (!peer.encoded_messages.empty()) {
    std::vector<std::shared_ptr<im::Message>> decoded = run_->codec->DecodeMessages(peer.encoded_messages);
    // Assigning a new vector gives the memory back, and ConvertNextPeer later finds nothing to
    // decode a second time.
    peer.encoded_messages = std::vector<std::string>();
    decoded.insert(decoded.end(), peer.messages.begin(), peer.messages.end());
    peer.messages = std::move(decoded);
  }
  if (!peer.messages.empty()) {
    // Older than the earliest message of the pages.
    auto earliest = std::min_element(peer.messages.begin(), peer.messages.end(), OlderThan);
    option.from_position = std::make_unique<im::MessageKey>((*earliest)->GetMessageKey());
  } else {
    option.from_position = std::make_unique<im::MessageKey>();
    // With no message at hand the search starts one past the last known position: a last message
    // at time 100 gives 101, so it still counts as older and is fetched itself.
    option.from_position->server_time = peer.last_message_position.server_time + 1;
  }
  NEROVA_LOG(kLogInfo, "user_id:%s|from_postion:%s", peer.user_id.c_str(),
             option.from_position->ToString().c_str());
  cloud_->GetCloudMessage(peer.user_id, option,
                          base::BindOnce(&C2CMessageSynchronizer::HandleCloudMessageResponse,
                                         weak_factory_.GetWeakPtr(), run_->id, tiny_id));
}

void C2CMessageSynchronizer::HandleCloudMessageResponse(uint64_t run_id, uint64_t tiny_id, int32_t code,
                                                        const std::string& message,
                                                        const std::vector<std::shared_ptr<im::Message>>& messages,
                                                        bool) {
  if (!IsCurrent(run_id)) return;
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    // The older messages stay to be fetched: the next run pages from the
    // old cookie again.
    run_->incomplete = true;
  }
  auto found = run_->peers.find(tiny_id);
  if (found == run_->peers.end()) {
    NEROVA_LOG(kLogError, "invalid tinyid %llu", static_cast<unsigned long long>(tiny_id));
    return MaybeFinishMessagePhase();
  }
  std::string ids;
  for (size_t i = 0; i < messages.size() && i < kLoggedMessageIDs; ++i) ids += messages[i]->GetMessageUniqueID() + ",";
  if (messages.size() > kLoggedMessageIDs) ids += "...";
  NEROVA_LOG(kLogInfo, "user_id:%s|cloud_message_list size:%d|messages:%s", found->second.user_id.c_str(),
             static_cast<int>(messages.size()), ids.c_str());
  C2CSyncPeerInfo& peer = found->second;
  // These are older than those of the pages but are added behind them; the sort before delivery
  // puts them in order.
  peer.messages.insert(peer.messages.end(), messages.begin(), messages.end());
  if (peer.messages.empty() && peer.encoded_messages.empty()) {
    run_->peers.erase(found);
    return MaybeFinishMessagePhase();
  }
  MarkReady(tiny_id);
}

void C2CMessageSynchronizer::MarkReady(uint64_t tiny_id) {
  run_->ready.push_back(tiny_id);
  ConvertNextPeer();
}

void C2CMessageSynchronizer::ConvertNextPeer() {
  // One peer is decoded and converted at a time, and only when no slice waits to be handed over.
  // This limits how many decoded messages the run holds.
  while (!run_->converting && run_->slices.empty() && !run_->ready.empty()) {
    const uint64_t tiny_id = run_->ready.front();
    run_->ready.pop_front();
    auto found = run_->peers.find(tiny_id);
    if (found == run_->peers.end()) continue;
    C2CSyncPeerInfo& peer = found->second;
    // The pages' messages first, then those of the cloud fetch, as they
    // came.
    std::vector<std::shared_ptr<im::Message>> messages = run_->codec->DecodeMessages(peer.encoded_messages);
    peer.encoded_messages = std::vector<std::string>();
    messages.insert(messages.end(), peer.messages.begin(), peer.messages.end());
    peer.messages = std::move(messages);
    // Set before the conversion starts, because the conversion may answer within the call and
    // clear it. Set afterwards, it would stay true and no further peer would start. For the same
    // reason run_ is not touched after the call.
    run_->converting = true;
    ConvertAndDeliver(tiny_id);
    return;
  }
}

void C2CMessageSynchronizer::ConvertAndDeliver(uint64_t tiny_id) {
  C2CSyncPeerInfo& peer = run_->peers.at(tiny_id);
  ConvertMessageTinyIDToUserID(peer.messages,
                               base::BindOnce(&C2CMessageSynchronizer::HandleConvertMessageTinyIDResponse,
                                              weak_factory_.GetWeakPtr(), run_->id, tiny_id));
}

void C2CMessageSynchronizer::HandleConvertMessageTinyIDResponse(
    uint64_t run_id, uint64_t tiny_id, const std::vector<std::shared_ptr<im::Message>>& messages) {
  if (!IsCurrent(run_id)) return;
  run_->converting = false;
  auto found = run_->peers.find(tiny_id);
  if (found == run_->peers.end()) {
    NEROVA_LOG(kLogError, "invalid tinyid %llu", static_cast<unsigned long long>(tiny_id));
    // The conversion slot is free again, so peers waiting in ready still get their turn.
    PostNextSlice();
    return;
  }
  NEROVA_LOG(kLogInfo, "%s", found->second.ToString().c_str());
  if (!messages.empty() && delegate_ != nullptr) {
    std::vector<std::shared_ptr<im::Message>> sorted = messages;
    // Works on a copy, as the list handed in is const. Cloud messages stand behind newer ones from
    // the pages, so the order has to be made here, before the list is cut.
    std::stable_sort(sorted.begin(), sorted.end(), OlderThan);
    // The last slice takes what is left: were kDeliverySlice 100, then 250 messages would give
    // slices of 100, 100 and 50.
    for (size_t begin = 0; begin < sorted.size(); begin += kDeliverySlice) {
      const size_t end = std::min(sorted.size(), begin + kDeliverySlice);
      Slice slice;
      slice.messages.assign(sorted.begin() + static_cast<std::ptrdiff_t>(begin),
                            sorted.begin() + static_cast<std::ptrdiff_t>(end));
      for (const auto& message : slice.messages) {
        // The keys travel with their slice, so the server is asked to remove a message only after
        // the slice that holds it is stored.
        if (IsRemovedAfterDelivery(message->message_sub_type)) slice.removed.push_back(message->GetMessageKey());
      }
      run_->slices.push_back(std::move(slice));
    }
  }
  // The messages now live in the slices, which MaybeFinishMessagePhase checks as well, so the run
  // does not end early.
  run_->peers.erase(tiny_id);
  // The first slice goes out in this same task; later ones follow through PostNextSlice.
  DeliverNextSlice();
  if (!IsCurrent(run_id)) return;
  // A peer without messages left hands nothing over: the next one's turn.
  PostNextSlice();
  // Ends the run when this was the last peer and it produced no slice, as no stored answer would
  // come to do so.
  MaybeFinishMessagePhase();
}

void C2CMessageSynchronizer::DeliverNextSlice() {
  // At most kSlicesInFlight slices wait for their answer at a time, so delivery keeps pace with
  // storing.
  if (run_->slices_pending >= kSlicesInFlight || run_->slices.empty()) return;
  Slice slice = std::move(run_->slices.front());
  run_->slices.pop_front();
  // Counted before the hand-over: the delegate may answer within the call, and OnSliceStored takes
  // the slice off again.
  ++run_->slices_pending;
  // One line for the slice (the dispatcher logs no line for each of them):
  // its first and last message, oldest first; the content stays out of the
  // log.
  if (!slice.messages.empty()) {
    NEROVA_LOG(kLogInfo, "deliver synchronized messages|count:%zu|first:%s|last:%s", slice.messages.size(),
               slice.messages.front()->GetMessageUniqueID().c_str(),
               slice.messages.back()->GetMessageUniqueID().c_str());
  }
  const uint64_t run_id = run_->id;
  delegate_->OnSynchronizeC2CMessage(slice.messages,
                                     base::BindOnce(&C2CMessageSynchronizer::OnSliceStored,
                                                    weak_factory_.GetWeakPtr(), run_id, std::move(slice.removed)));
  // The delegate may have answered at once, or ended the session.
  if (IsCurrent(run_id)) PostNextSlice();
}

void C2CMessageSynchronizer::PostNextSlice() {
  // One posted task at a time is enough, because each one looks for further work when it is done.
  if (run_->delivery_posted) return;
  const bool slice_due = !run_->slices.empty() && run_->slices_pending < kSlicesInFlight;
  // The next peer's conversion may start while earlier slices are still being stored; it waits
  // only for slices not yet handed over and for a conversion under way.
  const bool peer_due = run_->slices.empty() && !run_->converting && !run_->ready.empty();
  if (!slice_due && !peer_due) return;
  // The next slice in a task of its own, also when the one before was
  // stored at once: what was posted meanwhile (an app call) runs in between.
  run_->delivery_posted = true;
  base::ThreadTaskRunnerHandle::Get()->PostTask(
      FROM_HERE, base::BindOnce(
                     [](base::WeakPtr<C2CMessageSynchronizer> self, uint64_t run_id) {
                       // The run may have ended since the task was posted. The id check also keeps
                       // an old task from clearing the flag of a newer run.
                       if (!self || !self->IsCurrent(run_id)) return;
                       // Cleared before the work starts, so that DeliverNextSlice and later steps
                       // can post the next task.
                       self->run_->delivery_posted = false;
                       if (!self->run_->slices.empty()) return self->DeliverNextSlice();
                       self->ConvertNextPeer();
                     },
                     weak_factory_.GetWeakPtr(), run_->id));
}

void C2CMessageSynchronizer::OnSliceStored(uint64_t run_id, std::vector<im::MessageKey> removed, bool all_stored) {
  if (!IsCurrent(run_id)) return;
  // Only once the messages are handled: a process that ends before would
  // otherwise lose them on the server and here alike.
  if (all_stored) {
    RemoveSystemMessages(removed);
  } else {
    NEROVA_LOG(kLogError, "synchronized messages not all stored|removals kept:%zu", removed.size());
    // The cookie is then not saved, so the next run starts from the old one and gets these
    // messages again.
    run_->incomplete = true;
  }
  --run_->slices_pending;
  // The freed place may let another slice out. This comes before MaybeFinishMessagePhase, which
  // can destroy the run that PostNextSlice reads.
  PostNextSlice();
  MaybeFinishMessagePhase();
}

void C2CMessageSynchronizer::RemoveSystemMessages(const std::vector<im::MessageKey>& keys) {
  if (keys.empty()) return;
  std::unique_ptr<im::basic::NQCopyOnWriteBuffer> body = MessageRemoveCodec::Encode(keys);
  if (body == nullptr) return;
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand(kRemoveCommand);
  packet->SetBody(*body);
  // The answer carries no run id, as it changes nothing in the run; the run does not wait for it
  // either.
  LongConnection::GetInstance()->Send(std::move(packet),
                                      base::BindOnce(&C2CMessageSynchronizer::HandleSystemMessageRemoveResponse,
                                                     weak_factory_.GetWeakPtr()));
}

void C2CMessageSynchronizer::HandleSystemMessageRemoveResponse(int32_t code, const std::string& message,
                                                               im::basic::NQCopyOnWriteBuffer) {
  // Not retried: the server delivers them again and the repeat checker
  // drops them.
  if (code != 0) NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
}

void C2CMessageSynchronizer::MaybeFinishMessagePhase() {
  // A peer stays in peers while it is being fetched, queued or converted, and its messages then
  // move to slices and slices_pending. Only when all three are empty is nothing left under way.
  if (!run_->message_phase || !run_->peers.empty() || run_->slices_pending != 0 || !run_->slices.empty()) return;
  if (run_->incomplete) {
    NEROVA_LOG(kLogWarn, "synchronize left messages out, cookie kept|increase_mode:%d", run_->increase_mode ? 1 : 0);
    Finish(false);
    return;
  }
  // Every message of the run is stored: only now may the next run start
  // after them.
  UserConfig::GetInstance()->SetStringValue(kCookieKey, run_->cookie);
  Finish(true);
}

// Used before the message phase only, while the callback is still unused. The id is copied first
// because run_ may be gone, or be another run, once the callback returns.
void C2CMessageSynchronizer::Fail(int32_t code, const std::string& message) {
  const uint64_t run_id = run_->id;
  if (run_->callback) std::move(run_->callback).Run(code, message, {});
  // The callback may have ended the session, and the run with it.
  if (IsCurrent(run_id)) Finish(false);
}

void C2CMessageSynchronizer::Finish(bool success) {
  // The run goes before the delegate is told, so a Synchronize called from there is not refused as
  // busy. Callers must not use run_ after this without checking it.
  run_.reset();
  if (delegate_ != nullptr) delegate_->OnSynchronizeC2CMessageFinish(success);
}
