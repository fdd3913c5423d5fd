// V2KEVMessageManagerImpl: revoke, modify, delete, history clears, local
// inserts and lookups by ID.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/cpp/callback/operation_answer.h"
#include "api/cpp/convert/message_convert.h"
#include "api/cpp/manager/v2kev_message_manager_impl.h"
#include "core/engine/im_engine.h"

namespace {

constexpr const char* kMessageManagerStorageFile = V2KEVMessageManagerImpl::kFile;
constexpr int32_t kC2CType = 1;
// Written to message_type by the insert methods below. The receipt code tests for the same 2 when
// it looks for group messages, so the values must stay in step.
constexpr int32_t kGroupType = 2;

using MessageListAnswer = im::IMResultCallback<std::vector<std::unique_ptr<im::Message>>>;

// The engine's messages, each converted in the engine's order.
MessageListAnswer MessagesAnswer(V2KEVValueCallback<NQV2KEVMessageVector>* callback) {
  // The returned function holds this reference instead of the raw pointer, since it runs after
  // FindMessages has handed it to the engine.
  auto ref = v2kev::Capture(callback);
  return [ref](int32_t code, const std::string& message, std::vector<std::unique_ptr<im::Message>> list) {
    // Messages that came along with an error are dropped. The one-to-one receipt query uses the
    // same engine call but keeps them.
    if (code != 0) return v2kev::PostError(kMessageManagerStorageFile, ref, code, message);
    NQV2KEVMessageVector out;
    for (const auto& item : list) out.PushBack(ConvertToV2KEVMessage(item.get()));
    v2kev::PostValue(kMessageManagerStorageFile, ref, std::move(out));
  };
}

// Stores |core| and stamps |message| from the key the engine gives at once,
// whatever the store's outcome later.
V2KEVString InsertLocal(V2KEVMessage& message, std::unique_ptr<im::Message> core,
                        V2KEVValueCallback<V2KEVMessage>* callback) {
  auto ref = v2kev::Capture(callback);
  // The engine answers twice: the return value gives the key and sender details at once, and the
  // lambda later gets the stored message or an error. Only the first of these changes the caller's
  // message; the second goes to the callback as a separate object.
  const im::MessageResult result = im::IMEngine::GetInstance()->InsertLocalMessage(
      std::move(core), [ref](int32_t code, const std::string& text, std::unique_ptr<im::Message> stored) {
        if (code != 0) return v2kev::PostError(kMessageManagerStorageFile, ref, code, text);
        v2kev::PostValue(kMessageManagerStorageFile, ref, ConvertToV2KEVMessage(stored.get()));
      });
  const im::MessageKey& key = result.message_key;
  message.sender = ConvertToV2KEVString(key.sender_user_id);
  // Server time wins when there is one. With server_time 0 and client_time 1700000000 the
  // timestamp becomes 1700000000.
  message.timestamp = static_cast<int64_t>(key.server_time != 0 ? key.server_time : key.client_time);
  message.random = key.random;
  message.nickName = ConvertToV2KEVString(result.sender_info.nick_name);
  message.faceURL = ConvertToV2KEVString(result.sender_info.face_url);
  // Set before the outcome of the store is known, and not taken back if the lambda reports an
  // error.
  message.status = V2KEV_MSG_STATUS_LOCAL_IMPORTED;
  // Built from the same key as the fields above, so the ID matches the message the engine was
  // given. It must come from the key because the msgID the caller passed in may be empty or belong
  // to another message.
  message.msgID = ConvertToV2KEVString(key.GetMessageUniqueID());
  return message.msgID;
}

}  // namespace

// Only a message that was sent successfully can be revoked; any other status is refused before
// conversion.
void V2KEVMessageManagerImpl::RevokeMessage(const V2KEVMessage& message, V2KEVCallback* callback) {
  if (message.status != V2KEV_MSG_STATUS_SEND_SUCC) {
    return v2kev::RejectNow(callback, "msg status must be V2KEV_MSG_STATUS_SEND_SUCC");
  }
  // The key comes from the message itself, never from msgID.
  im::IMEngine::GetInstance()->RevokeMessage(ConvertToIMMessage(message)->GetMessageKey(), std::string(),
                                             v2kev::PlainAnswer(kMessageManagerStorageFile, callback));
}

// Makes no checks of its own. Unlike the other methods here it reports through a complete
// callback, which takes code, text and message together, so a failed change can still hand back
// the engine's message.
void V2KEVMessageManagerImpl::ModifyMessage(const V2KEVMessage& message,
                                            V2KEVCompleteCallback<V2KEVMessage>* callback) {
  auto ref = v2kev::Capture(callback);
  im::IMEngine::GetInstance()->ModifyMessage(ConvertToIMMessage(message), [ref](int32_t code, const std::string& text,
                                                                                std::unique_ptr<im::Message> result) {
    // One report whatever the code, with the engine's message (a
    // default one when it gave none).
    V2KEVMessage value = ConvertToV2KEVMessage(result.get());
    V2KEVString desc = ConvertToV2KEVString(text);
    // Posted by hand because PostError and PostValue each carry only one half of the report. The
    // values are owned by the posted function, as result is gone once the outer lambda ends.
    v2kev::PostToCallback(kMessageManagerStorageFile, ref, [code, desc, value = std::move(value)](V2KEVCompleteCallback<V2KEVMessage>* cb) {
      cb->OnComplete(code, desc, value);
    });
  });
}

// Each message yields one key, with no filtering by status or kind and no removal of duplicates,
// and the whole batch goes out in one cloud delete with a single answer.
void V2KEVMessageManagerImpl::DeleteMessages(const NQV2KEVMessageVector& messages, V2KEVCallback* callback) {
  if (messages.Empty()) return v2kev::RejectNow(callback, "messages is empty");
  std::vector<im::MessageKey> keys;
  keys.reserve(messages.Size());
  // The converted message is a temporary that lives until the end of this statement, long enough
  // for its key to be stored in the vector.
  for (size_t i = 0; i < messages.Size(); ++i) keys.push_back(ConvertToIMMessage(messages[i])->GetMessageKey());
  im::IMEngine::GetInstance()->DeleteCloudMessageList(keys, v2kev::PlainAnswer(kMessageManagerStorageFile, callback));
}

// An empty userID is refused here, whereas MarkC2CMessageAsRead takes it to mean every
// conversation. Clearing history never widens that way.
void V2KEVMessageManagerImpl::ClearC2CHistoryMessage(const V2KEVString& userID, V2KEVCallback* callback) {
  if (userID.Empty()) return v2kev::RejectNow(callback, "userID is empty");
  im::IMEngine::GetInstance()->ClearC2CCloudMessage(ConvertToStdString(userID), v2kev::PlainAnswer(kMessageManagerStorageFile, callback));
}

// Follows the same rule as the one-to-one clear: an empty groupID is refused, not read as all
// groups.
void V2KEVMessageManagerImpl::ClearGroupHistoryMessage(const V2KEVString& groupID, V2KEVCallback* callback) {
  if (groupID.Empty()) return v2kev::RejectNow(callback, "groupID is empty");
  im::IMEngine::GetInstance()->ClearGroupCloudMessage(ConvertToStdString(groupID), v2kev::PlainAnswer(kMessageManagerStorageFile, callback));
}

// Returns the new message ID at once, while the callback reports the store's outcome. A refusal
// returns an empty ID and leaves message untouched.
V2KEVString V2KEVMessageManagerImpl::InsertGroupMessageToLocalStorage(V2KEVMessage& message, const V2KEVString& groupID,
                                                                      const V2KEVString& sender,
                                                                      V2KEVValueCallback<V2KEVMessage>* callback) {
  if (groupID.Empty()) {
    v2kev::RejectNow(callback, "groupID is empty");
    return V2KEVString();
  }
  if (sender.Empty()) {
    v2kev::RejectNow(callback, "sender is empty");
    return V2KEVString();
  }
  std::unique_ptr<im::Message> core = ConvertToIMMessage(message);
  // The arguments are written after the conversion so that they replace whatever group, sender and
  // type the message carried. They go into the engine's copy; of these, InsertLocal writes only
  // the sender back to the caller's message.
  core->group_id = ConvertToStdString(groupID);
  core->sender_user_id = ConvertToStdString(sender);
  core->message_type = kGroupType;
  return InsertLocal(message, std::move(core), callback);
}

// Works like the group insert, with the same refusals and the same two-stage result, but the
// target is stored as the receiver.
V2KEVString V2KEVMessageManagerImpl::InsertC2CMessageToLocalStorage(V2KEVMessage& message, const V2KEVString& userID,
                                                                    const V2KEVString& sender,
                                                                    V2KEVValueCallback<V2KEVMessage>* callback) {
  if (userID.Empty()) {
    v2kev::RejectNow(callback, "userID is empty");
    return V2KEVString();
  }
  if (sender.Empty()) {
    v2kev::RejectNow(callback, "sender is empty");
    return V2KEVString();
  }
  std::unique_ptr<im::Message> core = ConvertToIMMessage(message);
  core->receiver_user_id = ConvertToStdString(userID);
  core->sender_user_id = ConvertToStdString(sender);
  // The type is set explicitly, so the message is filed as one-to-one whatever it was converted
  // from.
  core->message_type = kC2CType;
  return InsertLocal(message, std::move(core), callback);
}

// Looks only in local storage. Results come in the engine's order, so callers should match them by
// msgID and not by their position in messageIDList.
void V2KEVMessageManagerImpl::FindMessages(const NQV2KEVStringVector& messageIDList,
                                           V2KEVValueCallback<NQV2KEVMessageVector>* callback) {
  if (messageIDList.Empty()) return v2kev::RejectNow(callback, "messageIDList is empty");
  im::IMEngine::GetInstance()->QueryLocalMessageByMessageID(ConvertToStdStringVector(messageIDList),
                                                            MessagesAnswer(callback));
}
