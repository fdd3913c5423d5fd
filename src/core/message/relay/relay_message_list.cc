#include "core/message/relay/relay_message_list.h"

#include <string>
#include <utility>

#include "core/foundation/log/logger.h"
#include "core/message/codec/message_relay_codec.h"
#include "core/message/relay/message_relay.h"
#include "core/model/element/relay_element.h"
#include "platform/base/bind.h"

namespace {

std::vector<std::unique_ptr<im::Message>> Copies(const std::vector<std::shared_ptr<im::Message>>& messages) {
  std::vector<std::unique_ptr<im::Message>> copies;
  for (const auto& message : messages) {
    if (message != nullptr) copies.push_back(message->Clone());
  }
  return copies;
}

}  // namespace

RelayMessageList::RelayMessageList() : RelayMessageList(nullptr) {}

RelayMessageList::RelayMessageList(std::unique_ptr<MessageRelay> relay)
    : relay_(relay != nullptr ? std::move(relay) : std::make_unique<MessageRelay>()) {}

RelayMessageList::~RelayMessageList() = default;

void RelayMessageList::Get(const im::Message& message, Callback callback) {
  const im::RelayElement* relay = nullptr;
  for (const auto& element : message.message_elements) {
    if (element != nullptr && element->element_type == im::kElementTypeMerger) {
      relay = static_cast<const im::RelayElement*>(element.get());
      break;
    }
  }
  if (relay == nullptr) {
    NEROVA_LOG(kLogError, "no relay element exist|message_id:%s", message.GetMessageUniqueID().c_str());
    return std::move(callback).Run(kNoRelayElementCode, "no relay element exist", {});
  }
  if (relay->layer_over_limit) {
    return std::move(callback).Run(kLayersOverLimitCode, "merger message layers over limit", {});
  }
  if (!relay->message_list.empty()) {
    std::vector<std::unique_ptr<im::Message>> copies;
    for (const auto& inner : relay->message_list) {
      if (inner != nullptr) copies.push_back(inner->Clone());
    }
    return std::move(callback).Run(0, "", std::move(copies));
  }
  if (!relay->relay_buffer.empty()) {
    const im::basic::NQCopyOnWriteBuffer buffer(relay->relay_buffer.data(), relay->relay_buffer.size());
    return std::move(callback).Run(0, "", Copies(MessageRelayCodec().DecodeMessageList(buffer)));
  }
  if (relay->relay_pb_key.empty()) {
    NEROVA_LOG(kLogError, "invalid relay key|message_id:%s", message.GetMessageUniqueID().c_str());
    return std::move(callback).Run(kInvalidRelayKeyCode, "invalid relay key", {});
  }
  relay_->DownloadMessageList(
      relay->relay_pb_key,
      base::BindOnce(
          [](Callback callback, int32_t code, const std::string& text,
             std::vector<std::shared_ptr<im::Message>> messages) {
            if (code != 0) return std::move(callback).Run(code, text, {});
            std::move(callback).Run(0, "", Copies(messages));
          },
          std::move(callback)));
}
