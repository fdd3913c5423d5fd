/*
 * Keeps each group conversation's list of mentions in step with the server's notify messages.
 * Incoming mentions, from a live message or a ready-made list, pass through ProcessGroupAtInfo,
 * which loads the conversation, and MergeGroupAtInfo, which updates, stores and reports it.
 * Deletion runs the other way round: the notify messages are removed on the server first, and the
 * local mentions go only after it has confirmed. Cache, storage and notifier are held weakly and
 * locked at each use, so Init must supply them before events arrive. A session counter separates
 * removal responses from before and after Uninit.
 */
#include "core/conversation/notify/conversation_group_at_handler.h"

#include <algorithm>
#include <span>
#include <utility>

#include "core/conversation/blob/conversation_content_codec.h"
#include "core/conversation/cache/conversation_cache.h"
#include "core/conversation/notify/conversation_event_notifier.h"
#include "core/conversation/store/conversation_storage.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/value/value.h"
#include "core/message/codec/message_remove_codec.h"
#include "core/model/group_element/group_at_element.h"
#include "core/network/connection/long_connection.h"
#include "core/network/sso/sso_packet.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

// Compared with a message's type and used as the conversation type in cache keys.
constexpr int32_t kGroup = 2;

}  // namespace

ConversationGroupAtHandler::ConversationGroupAtHandler(NotifyCenter* notify_center)
    : notify_center_(notify_center ? notify_center : NotifyCenter::GetInstance()) {}

ConversationGroupAtHandler::~ConversationGroupAtHandler() { Uninit(); }

void ConversationGroupAtHandler::Init(std::weak_ptr<ConversationCache> cache,
                                      std::weak_ptr<ConversationEventNotifier> notifier,
                                      std::weak_ptr<ConversationStorage> storage) {
  // Assigned before the listening check, so a repeated Init replaces the three collaborators
  // without registering the handlers twice.
  conversation_cache_ = std::move(cache);
  conversation_event_notifier_ = std::move(notifier);
  conversation_storage_ = std::move(storage);
  if (listening_) return;
  listening_ = true;
  auto weak = weak_factory_.GetWeakPtr();
  notify_center_->Register(kNotificationEvent, this,
                           base::BindRepeating(&ConversationGroupAtHandler::OnReceiveGroupAtNotifyMessage, weak));
  notify_center_->Register(kGroupAtInfoEvent, this,
                           base::BindRepeating(&ConversationGroupAtHandler::OnUpdateGroupAtInfoList, weak));
  notify_center_->Register(kDeleteGroupAtEvent, this,
                           base::BindRepeating(&ConversationGroupAtHandler::OnDeleteGroupAtInfo, weak));
}

void ConversationGroupAtHandler::Uninit() {
  // Raised even when not listening, so a removal response still on its way no longer matches. A
  // request sent in session 3 is ignored once this makes it 4.
  ++session_;
  if (!listening_) return;
  listening_ = false;
  for (int32_t event : {kNotificationEvent, kGroupAtInfoEvent, kDeleteGroupAtEvent}) {
    notify_center_->Unregister(event, this);
  }
}

void ConversationGroupAtHandler::OnReceiveGroupAtNotifyMessage(uint32_t, const std::shared_ptr<im::Message>& message) {
  // The notification event also carries other messages; only group messages with the mention
  // subtype go on.
  if (!message || message->message_type != kGroup || message->message_sub_type != kGroupAtSubType) return;
  for (const auto& element : message->message_elements) {
    if (!element || element->element_type != im::kElementTypeGroupAt) continue;
    const auto& at = static_cast<const im::GroupAtElement&>(*element);
    im::GroupAtInfo info;
    // The set folds repeated types of one mention into one.
    info.at_types.insert(at.at_type_list.begin(), at.at_type_list.end());
    info.group_id = at.group_id;
    info.at_message_sequence = at.at_message_sequence;
    info.at_from_tiny_id = at.at_from_tiny_id;
    // These four fields identify the notify message itself, not the message that mentions.
    // HandleDeleteGroupAtInfo needs them later to name it to the server.
    info.message_sender_tiny_id = message->sender_tiny_id;
    info.message_receiver_tiny_id = message->receiver_tiny_id;
    info.message_sequence = message->sequence;
    info.message_random = message->random;
    // Each element is handled on its own, since elements of one message may name different groups
    // and ProcessGroupAtInfo looks only at the first entry's group.
    ProcessGroupAtInfo({info}, true);
  }
}

void ConversationGroupAtHandler::OnUpdateGroupAtInfoList(
    const std::map<std::string, std::vector<im::GroupAtInfo>>& lists, bool notify) {
  // One call per group, for the same reason: the lists must not be joined.
  for (const auto& [group_id, list] : lists) ProcessGroupAtInfo(list, notify);
}

void ConversationGroupAtHandler::ProcessGroupAtInfo(const std::vector<im::GroupAtInfo>& list, bool notify) {
  // Also protects list.front() below, which needs at least one entry.
  if (list.empty()) return;
  auto cache = conversation_cache_.lock();
  if (!cache) {
    NEROVA_LOG(kLogError, "invalid conversation_cache_");
    return;
  }
  // Every mention of one call belongs to the first one's group. A load that
  // failed or was refused (the cache's queue is bounded) is not taken for a
  // conversation without a row: storing that stand-in whole would overwrite
  // the real row's unread count, last message and marks.
  cache->GetConversationList(
      {im::ConversationKey(kGroup, list.front().group_id)},
      base::BindOnce(
          [](base::WeakPtr<ConversationGroupAtHandler> self, std::vector<im::GroupAtInfo> list, bool notify,
             int32_t code, const std::string& message, const std::vector<std::shared_ptr<im::Conversation>>& found) {
            // The load may finish after the handler is gone.
            if (!self) return;
            if (code != 0 || found.empty()) {
              NEROVA_LOG(kLogError, "load conversation failed|error code:%d|error message:%s", code, message.c_str());
              return;
            }
            self->MergeGroupAtInfo(std::move(list), notify, found.front());
          },
          weak_factory_.GetWeakPtr(), list, notify));
}

void ConversationGroupAtHandler::MergeGroupAtInfo(std::vector<im::GroupAtInfo> list, bool notify,
                                                  const std::shared_ptr<im::Conversation>& conversation) {
  if (!conversation) return;
  // Read before the storage call below, and decides whether the conversation is inserted whole or
  // only has its fields updated.
  const bool was_local = conversation->IsLocalExist();
  bool changed = false;
  auto& mentions = conversation->group_at_info_list;
  for (const im::GroupAtInfo& mention : list) {
    auto same = std::find_if(mentions.begin(), mentions.end(), [&](const im::GroupAtInfo& at) {
      // The sequence of the mentioning message identifies a mention. If type 1 is listed for
      // sequence 40 and type 2 arrives for 40, the one entry ends up with both types.
      return at.at_message_sequence == mention.at_message_sequence;
    });
    if (same != mentions.end()) {
      same->at_types.insert(mention.at_types.begin(), mention.at_types.end());
      changed = true;
    } else if (conversation->group_read_sequence < mention.at_message_sequence) {
      // Only mentions beyond the read position are added: with group_read_sequence 50, sequence 50
      // is skipped and 51 is kept. A mention already in the list is merged above without this
      // test.
      mentions.push_back(mention);
      changed = true;
    }
    // Otherwise the mentioning message is already read.
  }
  // A conversation without a stored row is inserted whole and announced as new, whatever |notify|
  // says and even if no mention was added. An update of single fields would need an existing row.
  if (!was_local) {
    if (auto storage = conversation_storage_.lock()) storage->InsertConversationList({conversation}, true);
    if (auto notifier = conversation_event_notifier_.lock()) notifier->NotifyNewConversation({conversation});
    return;
  }
  if (!changed) return;
  StoreGroupAtInfo(*conversation);
  // |notify| silences only the report; the merged list has been stored by now.
  if (!notify) return;
  if (auto notifier = conversation_event_notifier_.lock()) notifier->NotifyConversationChanged({conversation});
}

void ConversationGroupAtHandler::OnDeleteGroupAtInfo(const std::string& group_id, bool all,
                                                     const std::vector<im::MessageKey>& keys) {
  auto cache = conversation_cache_.lock();
  if (!cache) {
    NEROVA_LOG(kLogError, "invalid conversation_cache_");
    return;
  }
  std::set<uint64_t> sequences;
  // These are sequences of the mentioning messages, so they are matched with at_message_sequence
  // and not with message_sequence.
  for (const im::MessageKey& key : keys) sequences.insert(key.sequence);
  cache->GetConversation(im::ConversationKey(kGroup, group_id),
                         base::BindOnce(&ConversationGroupAtHandler::HandleDeleteGroupAtInfo,
                                        weak_factory_.GetWeakPtr(), all, std::move(sequences)));
}

void ConversationGroupAtHandler::HandleDeleteGroupAtInfo(bool all, std::set<uint64_t> sequences,
                                                         const std::shared_ptr<im::Conversation>& conversation) {
  // Without a stored row there is no list to update, so nothing is sent.
  if (!conversation || !conversation->IsLocalExist()) return;
  std::vector<im::MessageKey> removal;
  std::set<uint64_t> selected;
  for (const im::GroupAtInfo& at : conversation->group_at_info_list) {
    // With |all| set the sequences are ignored; without it, an empty set selects nothing.
    if (!all && sequences.count(at.at_message_sequence) == 0) continue;
    // Two numbers are kept apart here. For a mention with at_message_sequence 40 and
    // message_sequence 900, a delete for 40 selects it, the server is asked to remove 900, and 40
    // is remembered for the local removal.
    im::MessageKey key;
    key.sender_tiny_id = at.message_sender_tiny_id;
    key.receiver_tiny_id = at.message_receiver_tiny_id;
    key.sequence = at.message_sequence;
    key.random = at.message_random;
    key.group_id = at.group_id;
    removal.push_back(key);
    selected.insert(at.at_message_sequence);
  }
  // Nothing matched, so no request is sent for an empty list.
  if (removal.empty()) return;
  RemoveGroupAtMessage(conversation, removal, std::move(selected));
}

void ConversationGroupAtHandler::RemoveGroupAtMessage(std::shared_ptr<im::Conversation> conversation,
                                                      const std::vector<im::MessageKey>& keys,
                                                      std::set<uint64_t> sequences) {
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand(kRemoveCommand);
  if (auto body = MessageRemoveCodec::Encode(keys)) packet->SetBody(*body);
  // The session is bound by value at send time for comparison on return, and the shared pointer
  // keeps the conversation alive until the answer comes.
  LongConnection::GetInstance()->Send(
      std::move(packet), base::BindOnce(&ConversationGroupAtHandler::HandleRemoveGroupAtMessageResponse,
                                        weak_factory_.GetWeakPtr(), session_, std::move(conversation),
                                        std::move(sequences)));
}

void ConversationGroupAtHandler::HandleRemoveGroupAtMessageResponse(uint64_t session,
                                                                    std::shared_ptr<im::Conversation> conversation,
                                                                    std::set<uint64_t> sequences, int32_t code,
                                                                    const std::string& message,
                                                                    im::basic::NQCopyOnWriteBuffer) {
  // Checked before the code, so an answer from before Uninit neither logs an error nor touches
  // storage.
  if (session != session_) return;
  if (code != 0) {
    // The server still holds the notify messages: keep their mentions so
    // that a later read or clear removes them again.
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    return;
  }
  RemoveGroupAtInfo(conversation, sequences);
}

void ConversationGroupAtHandler::RemoveGroupAtInfo(const std::shared_ptr<im::Conversation>& conversation,
                                                   const std::set<uint64_t>& sequences) {
  auto& mentions = conversation->group_at_info_list;
  // Only the sequences picked at send time are erased. If 40 was requested and a mention for 45
  // arrived while waiting, 45 stays.
  mentions.erase(std::remove_if(mentions.begin(), mentions.end(),
                                [&](const im::GroupAtInfo& at) {
                                  return sequences.count(at.at_message_sequence) != 0;
                                }),
                 mentions.end());
  // Stored before the notifier is told, as in MergeGroupAtInfo.
  StoreGroupAtInfo(*conversation);
  if (auto notifier = conversation_event_notifier_.lock()) notifier->NotifyConversationChanged({conversation});
}

void ConversationGroupAtHandler::StoreGroupAtInfo(const im::Conversation& conversation) {
  auto storage = conversation_storage_.lock();
  if (!storage) return;
  ConversationContentCodec content_codec;
  // Draft and mentions share the one content field, so the draft must be encoded again each time;
  // writing the mentions alone would erase it.
  std::vector<uint8_t> content = content_codec.Encode(conversation.draft.get(), conversation.group_at_info_list);
  base::Value fields(base::Value::Type::DICTIONARY);
  fields.SetKey("content", base::Value(std::span<const uint8_t>(content)));
  fields.SetKey("flag", base::Value(conversation.GetConversationFlag()));
  // Only content and flag are passed, which leaves the row's other columns out of the update.
  storage->UpdateConversation(conversation.GetConversationKey(), fields);
}
