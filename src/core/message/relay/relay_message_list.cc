/*
 * Looks for the messages behind a merged message in three places in turn: the list held in the
 * element, the element's encoded buffer, then a download by relay key. The first two answer before
 * Get returns, while the download goes on through OnDownloadMessageList and, when there is a
 * storage, OnGetStoredMessage. The callback is moved from step to step, so a path that has run it
 * must return at once. What the caller receives are clones that it owns, so changing them leaves
 * the element as it was.
 */
#include "core/message/relay/relay_message_list.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/foundation/log/logger.h"
#include "core/message/codec/message_relay_codec.h"
#include "core/message/relay/message_relay.h"
#include "core/message/store/message_storage.h"
#include "core/message/store/message_storage_codec.h"
#include "core/model/element/relay_element.h"
#include "platform/base/bind.h"

namespace {

// The first merged element of |message|, or null.
im::RelayElement* FirstRelayElement(const im::Message& message) {
  for (const auto& element : message.message_elements) {
    if (element != nullptr && element->element_type == im::kElementTypeMerger) {
      // The type tag checked above is what makes this cast valid. The pointer is borrowed from the
      // message, and it is not const: OnGetStoredMessage writes through it.
      return static_cast<im::RelayElement*>(element.get());
    }
  }
  return nullptr;
}

// Clones the decoder's shared messages into ones with a single owner. Null entries are dropped, so
// a list of nothing but nulls comes back empty, which OnDownloadMessageList treats as a failed
// decode.
std::vector<std::unique_ptr<im::Message>> Copies(const std::vector<std::shared_ptr<im::Message>>& messages) {
  std::vector<std::unique_ptr<im::Message>> copies;
  for (const auto& message : messages) {
    if (message != nullptr) copies.push_back(message->Clone());
  }
  return copies;
}

}  // namespace

RelayMessageList::RelayMessageList() : RelayMessageList(nullptr) {}

// A null relay is replaced here, so Get can use relay_ without a check.
RelayMessageList::RelayMessageList(std::unique_ptr<MessageRelay> relay)
    : relay_(relay != nullptr ? std::move(relay) : std::make_unique<MessageRelay>()) {}

// Defined here because destroying relay_ needs the full MessageRelay type, which the header only
// forward-declares.
RelayMessageList::~RelayMessageList() = default;

void RelayMessageList::Get(const im::Message& message, Callback callback) {
  const im::RelayElement* relay = FirstRelayElement(message);
  if (relay == nullptr) {
    NEROVA_LOG(kLogError, "no relay element exist|message_id:%s", message.GetMessageUniqueID().c_str());
    return std::move(callback).Run(kNoRelayElementCode, "no relay element exist", {});
  }
  // Tested before any content, so an element marked this way is refused even if it holds messages
  // or a key.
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
  // The message itself is not kept during the download; its key and relay key are bound instead,
  // to find the row again and check it later.
  relay_->DownloadMessageList(relay->relay_pb_key,
                              base::BindOnce(&RelayMessageList::OnDownloadMessageList, weak_factory_.GetWeakPtr(),
                                             message.GetMessageKey(), relay->relay_pb_key, std::move(callback)));
}

void RelayMessageList::OnDownloadMessageList(const im::MessageKey& key, const std::string& relay_key,
                                             Callback callback, int32_t code, const std::string& text,
                                             const std::string& buffer) {
  if (code != 0) return std::move(callback).Run(code, text, {});
  // The service holds no messages under the key: an empty list, answered as
  // such and not kept.
  if (buffer.empty()) return std::move(callback).Run(0, text, {});
  Messages messages =
      Copies(MessageRelayCodec().DecodeMessageList(im::basic::NQCopyOnWriteBuffer(buffer.data(), buffer.size())));
  // Bytes that decode to no message are a damaged list, not an empty one:
  // refused and not kept, so the next open fetches again.
  if (messages.empty()) {
    NEROVA_LOG(kLogError, "decode relay buffer failed|size:%zu", buffer.size());
    return std::move(callback).Run(kDecodeFailedCode, "decode relay buffer failed", {});
  }
  // Without a storage there is nothing to wait for, so the decoded messages are answered at once.
  std::shared_ptr<MessageStorage> storage = storage_.lock();
  if (!storage) return std::move(callback).Run(0, text, std::move(messages));
  // The stored row is patched rather than the caller's copy written back:
  // the copy may be older than the row (local data set since).
  storage->GetMessage(key, base::BindOnce(&RelayMessageList::OnGetStoredMessage, weak_factory_.GetWeakPtr(), key,
                                          relay_key, buffer, text, std::move(messages), std::move(callback)));
}

void RelayMessageList::OnGetStoredMessage(const im::MessageKey& key, const std::string& relay_key,
                                          const std::string& buffer, const std::string& download_text,
                                          Messages messages, Callback callback, int code,
                                          const std::string&, std::shared_ptr<im::Message> stored) {
  im::RelayElement* element = code == 0 && stored != nullptr ? FirstRelayElement(*stored) : nullptr;
  std::shared_ptr<MessageStorage> storage = storage_.lock();
  // The row may have changed during the download. If the fetch was for key A and the row now names
  // B, or already has a buffer, the row is left alone.
  if (storage && element != nullptr && element->relay_buffer.empty() && element->relay_pb_key == relay_key) {
    element->relay_buffer = buffer;
    // A buffer too large for the content column is not kept (Encode logs
    // it): the list is then fetched at each open.
    std::vector<uint8_t> blob;
    if (MessageStorageCodec().Encode(stored.get(), &blob)) {
      base::Value values(base::Value::Type::DICTIONARY);
      values.SetKey("content", base::Value(std::move(blob)));
      storage->UpdateMessage(key, std::move(values));
    }
  }
  // A missing row or a skipped write does not turn the answer into a failure, because the messages
  // are already in hand.
  std::move(callback).Run(0, download_text, std::move(messages));
}
