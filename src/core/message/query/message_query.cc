/*
 * Looks up locally stored messages by key, by message ID or by locator and answers through the
 * callback with a code, a text and copies of what was found. Lookups by message ID may first pass
 * through the ID converter, because a sender can be written as a tiny ID. Results found by message
 * ID or locator then get their sender profiles filled in, while results found by key are returned
 * as stored. A non-zero code always comes with an empty list. Some failures are answered before
 * the query method returns, so a caller must be ready for its callback at once.
 */
#include "core/message/query/message_query.h"

#include <cstdlib>
#include <set>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/util/common_util.h"
#include "core/message/store/message_storage.h"
#include "platform/base/bind.h"

namespace {

// An unsigned 64-bit number with automatic base ("0x" hexadecimal, a
// leading "0" octal, else decimal), read up to the first character that
// does not fit.
uint64_t ReadNumber(const std::string& text) { return std::strtoull(text.c_str(), nullptr, 0); }

// Gives the caller objects of its own, so changing them does not touch the shared messages the
// storage answered with. Null entries are dropped, so the result can be shorter than the input and
// positions need not match.
std::vector<std::unique_ptr<im::Message>> CloneAll(const MessageQuery::SharedMessages& messages) {
  std::vector<std::unique_ptr<im::Message>> clones;
  clones.reserve(messages.size());
  for (const auto& message : messages) {
    if (message) clones.push_back(message->Clone());
  }
  return clones;
}

}  // namespace

MessageQuery::MessageQuery() = default;
MessageQuery::~MessageQuery() = default;

// ---- By key ----

void MessageQuery::QueryLocalMessageByMessageKey(const std::vector<im::MessageKey>& keys, QueryCallback callback) {
  auto storage = message_storage_.lock();
  if (!storage) {
    // The caller still hears once: a lookup that cannot run is a failure.
    NEROVA_LOG(kLogError, "invalid message_storage_");
    return std::move(callback).Run(kMissingCollaboratorCode, "find message failed", {});
  }
  storage->GetMessageListByKeys(
      keys, base::BindOnce(
                [](base::WeakPtr<MessageQuery> self, QueryCallback callback, int code, const std::string& message,
                   SharedMessages messages) {
                  // The weak reference is an ordinary argument of this lambda, so it has to be
                  // tested by hand; once the query object is gone the answer is dropped.
                  if (!self) return;
                  if (code != 0) return std::move(callback).Run(code, message, {});
                  std::move(callback).Run(0, "OK", CloneAll(messages));
                },
                weak_factory_.GetWeakPtr(), std::move(callback)));
}

// ---- By message ID ----

bool MessageQuery::ParseMessageID(const std::string& message_id, im::MessageKey* key) {
  // Read from the end, because the sender's ID may itself contain dashes: "a-b-1700000000-42"
  // splits into four parts, giving random 42, client time 1700000000 and sender "a-b". The part
  // count is the only check made; a part that is not a number reads as 0.
  std::vector<std::string> parts;
  CommonUtil::SplitString(message_id, &parts, "-");
  if (parts.size() < 3) return false;
  *key = im::MessageKey();
  key->random = ReadNumber(parts[parts.size() - 1]);
  key->client_time = ReadNumber(parts[parts.size() - 2]);
  parts.resize(parts.size() - 2);
  key->sender_user_id = CommonUtil::JoinString(parts, "-");
  // An all-digit sender may be a tiny ID or a plain user ID, so both fields are filled; the digits
  // stay as the user ID unless the converter finds a better one.
  if (CommonUtil::IsDigits(key->sender_user_id)) key->sender_tiny_id = ReadNumber(key->sender_user_id);
  return true;
}

void MessageQuery::QueryLocalMessageByMessageID(const std::vector<std::string>& message_ids,
                                                QueryCallback callback) {
  if (message_ids.empty()) {
    NEROVA_LOG(kLogError, "message_id_list is empty");
    return std::move(callback).Run(kInvalidParamsCode, "message_id_list is empty", {});
  }
  NEROVA_LOG(kLogInfo, "message_id_list:%s", CommonUtil::JoinString(message_ids, ", ").c_str());
  std::vector<im::MessageKey> keys;
  std::set<uint64_t> tiny_ids;
  for (const std::string& id : message_ids) {
    im::MessageKey key;
    // A malformed ID is skipped without failing the request: three IDs with one malformed still
    // look up two. Only when none parses does the caller get an error.
    if (!ParseMessageID(id, &key)) continue;
    // A set, so several messages from one sender ask the converter about that sender once.
    if (IsValidTinyID(key.sender_tiny_id)) tiny_ids.insert(key.sender_tiny_id);
    keys.push_back(std::move(key));
  }
  if (keys.empty()) {
    NEROVA_LOG(kLogError, "no message id is valid");
    return std::move(callback).Run(kInvalidParamsCode, "no message id is valid", {});
  }
  // With no tiny ID to convert, the converter is bypassed and the storage is asked directly.
  if (tiny_ids.empty()) return GetMessageListByMessageID(std::move(keys), std::move(callback));
  // The keys travel inside the bound callback, since the storage lookup has to wait for the
  // converted user IDs.
  IDConvertor::GetInstance()->GetUserIDByTinyID(
      std::move(tiny_ids), base::BindOnce(&MessageQuery::OnConvertSenderTinyIDs, weak_factory_.GetWeakPtr(),
                                          std::move(keys), std::move(callback)));
}

void MessageQuery::OnConvertSenderTinyIDs(std::vector<im::MessageKey> keys, QueryCallback callback,
                                          const std::map<uint64_t, std::string>& user_ids) {
  // Only the user ID is replaced; the tiny ID stays in the key beside it.
  for (im::MessageKey& key : keys) {
    auto it = user_ids.find(key.sender_tiny_id);
    // A tiny ID the converter does not know keeps its digits as the sender.
    if (it != user_ids.end() && !it->second.empty()) key.sender_user_id = it->second;
  }
  GetMessageListByMessageID(std::move(keys), std::move(callback));
}

void MessageQuery::GetMessageListByMessageID(std::vector<im::MessageKey> keys, QueryCallback callback) {
  // The storage is locked again here rather than passed along, because it may have gone away while
  // the IDs were being converted.
  auto storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
    return std::move(callback).Run(kMissingCollaboratorCode, "find message failed", {});
  }
  storage->GetMessageListByMessageIDKeys(
      keys, base::BindOnce(&MessageQuery::OnGetMessageListByMessageID, weak_factory_.GetWeakPtr(),
                           std::move(callback)));
}

void MessageQuery::OnGetMessageListByMessageID(QueryCallback callback, int code, const std::string& message,
                                               SharedMessages messages) {
  if (code != 0) return std::move(callback).Run(code, message, {});
  // Finding nothing is a success. Answering here, before the profile step, also means an empty
  // result does not depend on a profile provider being set.
  if (messages.empty()) {
    NEROVA_LOG(kLogInfo, "message_list is empty");
    return std::move(callback).Run(0, "OK", {});
  }
  for (const auto& m : messages) {
    if (!m) continue;
    NEROVA_LOG(kLogInfo,
               "sender_user_id:%s|sender_tiny_id:%llu|client_time:%llu|server_time:%llu|sequence:%llu|random:%llu|"
               "message_status:%s",
               m->sender_user_id.c_str(), static_cast<unsigned long long>(m->sender_tiny_id),
               static_cast<unsigned long long>(m->client_time), static_cast<unsigned long long>(m->server_time),
               static_cast<unsigned long long>(m->sequence), static_cast<unsigned long long>(m->random),
               MessageStatusToString(static_cast<int>(m->message_status)).c_str());
  }
  GetMessageSenderUserInfo(std::move(messages), std::move(callback));
}

// ---- By locator ----

void MessageQuery::QueryLocalMessageByMessageLocator(const std::vector<im::MessageLocator>& locators,
                                                     QueryCallback callback) {
  auto storage = message_storage_.lock();
  if (!storage) {
    NEROVA_LOG(kLogError, "invalid message_storage_");
    return std::move(callback).Run(kMissingCollaboratorCode, "get message by locators failed", {});
  }
  storage->GetMessageListByLocators(
      locators, base::BindOnce(&MessageQuery::OnGetMessageListByMessageLocator, weak_factory_.GetWeakPtr(),
                               std::move(callback)));
}

void MessageQuery::OnGetMessageListByMessageLocator(QueryCallback callback, int code, const std::string& message,
                                                    SharedMessages messages) {
  if (code != 0) return std::move(callback).Run(code, message, {});
  // As with message IDs, an empty result succeeds without asking for profiles.
  if (messages.empty()) return std::move(callback).Run(0, "OK", {});
  GetMessageSenderUserInfo(std::move(messages), std::move(callback));
}

// ---- Sender profiles ----

void MessageQuery::GetMessageSenderUserInfo(SharedMessages messages, QueryCallback callback) {
  // Without a provider the whole query fails, even though the messages were found.
  if (relationship_delegate_ == nullptr) {
    NEROVA_LOG(kLogError, "invalid relationship_delegate_");
    return std::move(callback).Run(kMissingCollaboratorCode, "find message failed", {});
  }
  // Collected before the call below, which moves the messages into its callback. A null message
  // contributes an empty string, and a sender with several messages is listed once per message.
  std::vector<std::string> senders;
  senders.reserve(messages.size());
  for (const auto& m : messages) senders.push_back(m ? m->sender_user_id : std::string());
  relationship_delegate_->FetchUsersBriefInfo(
      senders, base::BindOnce(&MessageQuery::OnGetMessageSenderUserInfo, weak_factory_.GetWeakPtr(),
                              std::move(messages), std::move(callback)));
}

void MessageQuery::OnGetMessageSenderUserInfo(SharedMessages messages, QueryCallback callback, int32_t code,
                                              const std::string& message, const BriefUserInfoMap& infos) {
  // A failed profile lookup discards the found messages and passes on the provider's own code and
  // text.
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    return std::move(callback).Run(code, message, {});
  }
  for (const auto& m : messages) {
    if (!m) continue;
    auto it = infos.find(m->sender_user_id);
    // A sender missing from the answer is no error; the message keeps the profile it already had.
    if (it == infos.end()) continue;
    // Written into the shared messages, so this loop must finish before CloneAll for the caller's
    // copies to carry the profiles.
    m->sender_user_info.nick_name = it->second.nick_name;
    m->sender_user_info.face_url = it->second.face_url;
    m->sender_user_info.remark = it->second.friend_remark;
  }
  std::move(callback).Run(0, "OK", CloneAll(messages));
}
