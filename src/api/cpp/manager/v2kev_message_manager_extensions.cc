// V2KEVMessageManagerImpl: message extensions, reactions and translation.
// Only translation tests its arguments; the engine applies its own limits to
// the others.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/cpp/callback/operation_answer.h"
#include "api/cpp/convert/message_convert.h"
#include "api/cpp/convert/message_event_convert.h"
#include "api/cpp/convert/user_convert.h"
#include "api/cpp/manager/v2kev_message_manager_impl.h"
#include "core/engine/im_engine.h"

namespace {

// Points at the class constant, so that these operations log under the same name as the class's
// other areas. The array has static storage, so the pointer stays valid in callbacks that run
// later.
constexpr const char* kMessageManagerExtensionsFile = V2KEVMessageManagerImpl::kFile;

using ExtensionResultsCallback = V2KEVValueCallback<NQV2KEVMessageExtensionResultVector>;

// Builds the engine callback shared by SetMessageExtensions and DeleteMessageExtensions, which
// answer with the same result type. The capture happens when this function is called, which is
// while the arguments of the engine call are evaluated, so it still runs on the app's thread. The
// returned function holds ref by value and does not refer to this function's locals.
im::IMResultCallback<const std::vector<im::MessageExtensionResultItem>&> ExtensionResultsAnswer(
    ExtensionResultsCallback* callback) {
  auto ref = v2kev::Capture(callback);
  return [ref](int32_t code, const std::string& text, const std::vector<im::MessageExtensionResultItem>& results) {
    // A failure of the whole operation delivers code and text without a result vector. With code 0
    // the vector has one entry per engine result in the engine's order, and it is empty if the
    // engine returned none.
    if (code != 0) return v2kev::PostError(kMessageManagerExtensionsFile, ref, code, text);
    NQV2KEVMessageExtensionResultVector out;
    for (const auto& result : results) out.PushBack(ConvertToV2KEVMessageExtensionResult(result));
    v2kev::PostValue(kMessageManagerExtensionsFile, ref, std::move(out));
  };
}

}  // namespace

void V2KEVMessageManagerImpl::SetMessageExtensions(const V2KEVMessage& message,
                                                   const NQV2KEVMessageExtensionVector& extensions,
                                                   ExtensionResultsCallback* callback) {
  std::vector<im::MessageExtensionItem> items;
  // Converted one by one, so the engine gets the extensions in the caller's order. An empty input
  // gives an empty items list, which is still sent.
  for (size_t i = 0; i < extensions.Size(); ++i) items.push_back(ConvertToIMMessageExtensionItem(extensions[i]));
  im::IMEngine::GetInstance()->SetMessageExtensions(ConvertToIMMessage(message), items,
                                                    ExtensionResultsAnswer(callback));
}

void V2KEVMessageManagerImpl::GetMessageExtensions(const V2KEVMessage& message,
                                                   V2KEVValueCallback<NQV2KEVMessageExtensionVector>* callback) {
  auto ref = v2kev::Capture(callback);
  im::IMEngine::GetInstance()->GetMessageExtensions(
      ConvertToIMMessage(message),
      [ref](int32_t code, const std::string& text, const std::vector<im::MessageExtensionItem>& items) {
        // The error path returns before out is built, so the callback gets either an error or a
        // vector, not both.
        if (code != 0) return v2kev::PostError(kMessageManagerExtensionsFile, ref, code, text);
        NQV2KEVMessageExtensionVector out;
        for (const auto& item : items) out.PushBack(ConvertToV2KEVMessageExtension(item));
        // out is a local that is not needed afterwards, so it is moved into the delivery instead
        // of copied.
        v2kev::PostValue(kMessageManagerExtensionsFile, ref, std::move(out));
      });
}

void V2KEVMessageManagerImpl::DeleteMessageExtensions(const V2KEVMessage& message, const NQV2KEVStringVector& keys,
                                                      ExtensionResultsCallback* callback) {
  // An empty key list is passed on as it is; this method gives it no meaning of its own.
  im::IMEngine::GetInstance()->DeleteMessageExtensions(ConvertToIMMessage(message), ConvertToStdStringVector(keys),
                                                       ExtensionResultsAnswer(callback));
}

void V2KEVMessageManagerImpl::AddMessageReaction(const V2KEVMessage& message, const V2KEVString& reactionID,
                                                 V2KEVCallback* callback) {
  // reactionID is neither tested nor altered beyond the string conversion, so an empty one also
  // reaches the engine, and a refusal comes back through the callback like any other engine error.
  im::IMEngine::GetInstance()->AddMessageReaction(ConvertToIMMessage(message), ConvertToStdString(reactionID),
                                                  v2kev::PlainAnswer(kMessageManagerExtensionsFile, callback));
}

void V2KEVMessageManagerImpl::RemoveMessageReaction(const V2KEVMessage& message, const V2KEVString& reactionID,
                                                    V2KEVCallback* callback) {
  // Mirrors AddMessageReaction: same arguments, same form of answer.
  im::IMEngine::GetInstance()->RemoveMessageReaction(ConvertToIMMessage(message), ConvertToStdString(reactionID),
                                                     v2kev::PlainAnswer(kMessageManagerExtensionsFile, callback));
}

void V2KEVMessageManagerImpl::GetMessageReactions(const NQV2KEVMessageVector& messageList,
                                                  uint32_t maxUserCountPerReaction,
                                                  V2KEVValueCallback<NQV2KEVMessageReactionResultVector>* callback) {
  std::vector<im::MessageKey> keys;
  // The engine gets message keys, not whole messages. Each converted message is a temporary that
  // dies at the end of this statement, so its key has to be stored by value in the vector and not
  // kept as a pointer or reference into the message.
  for (size_t i = 0; i < messageList.Size(); ++i) keys.push_back(ConvertToIMMessage(messageList[i])->GetMessageKey());
  auto ref = v2kev::Capture(callback);
  // maxUserCountPerReaction is passed on unchanged, with no limit applied on this side.
  im::IMEngine::GetInstance()->GetMessageReactions(
      keys, maxUserCountPerReaction,
      [ref](int32_t code, const std::string& text, const std::vector<im::MessageReactionResultItem>& results) {
        if (code != 0) return v2kev::PostError(kMessageManagerExtensionsFile, ref, code, text);
        NQV2KEVMessageReactionResultVector out;
        // The entries follow the order of the engine's results; nothing here matches them back to
        // positions in messageList.
        for (const auto& result : results) out.PushBack(ConvertToV2KEVMessageReactionResult(result));
        v2kev::PostValue(kMessageManagerExtensionsFile, ref, std::move(out));
      });
}

// Reads one page of the users behind a reaction. nextSeq and count go to the engine unchanged, and
// the answer carries the position to pass as nextSeq in the following call. A caller repeats the
// call with the returned nextSeq until isFinished is true; no paging position is kept here between
// calls.
void V2KEVMessageManagerImpl::GetAllUserListOfMessageReaction(
    const V2KEVMessage& message, const V2KEVString& reactionID, uint32_t nextSeq, uint32_t count,
    V2KEVValueCallback<V2KEVMessageReactionUserResult>* callback) {
  auto ref = v2kev::Capture(callback);
  im::IMEngine::GetInstance()->GetMessageReactionUserList(
      ConvertToIMMessage(message), ConvertToStdString(reactionID), nextSeq, count,
      [ref](int32_t code, const std::string& text, const std::vector<im::UserInfo>& users, uint32_t next_seq,
            bool finished) {
        // On failure neither users nor a new position are delivered, so a caller that wants to try
        // again has to reuse the nextSeq it passed in.
        if (code != 0) return v2kev::PostError(kMessageManagerExtensionsFile, ref, code, text);
        V2KEVMessageReactionUserResult out;
        for (const auto& user : users) out.userInfoList.PushBack(ConvertToV2KEVUserInfo(user));
        out.nextSeq = next_seq;
        out.isFinished = finished;
        v2kev::PostValue(kMessageManagerExtensionsFile, ref, std::move(out));
      });
}

void V2KEVMessageManagerImpl::TranslateText(const NQV2KEVStringVector& sourceTextList,
                                            const V2KEVString& sourceLanguage, const V2KEVString& targetLanguage,
                                            V2KEVValueCallback<NQV2KEVStringToV2KEVStringMap>* callback) {
  // The two checks run in order and the first failure is the one reported: with both arguments
  // empty the callback hears only about sourceTextList. sourceLanguage is not tested, so an empty
  // one is passed on to the engine.
  if (sourceTextList.Empty()) return v2kev::RejectNow(callback, "sourceTextList is empty");
  if (targetLanguage.Empty()) return v2kev::RejectNow(callback, "targetLanguage is empty");
  auto ref = v2kev::Capture(callback);
  im::IMEngine::GetInstance()->TranslateText(
      ConvertToStdStringVector(sourceTextList), ConvertToStdString(sourceLanguage), ConvertToStdString(targetLanguage),
      [ref](int32_t code, const std::string& text, const std::map<std::string, std::string>& translations) {
        if (code != 0) return v2kev::PostError(kMessageManagerExtensionsFile, ref, code, text);
        NQV2KEVStringToV2KEVStringMap out;
        // The answer is keyed by text, not by position. Keys in a std::map are unique, so if the
        // keys are the source texts, a list of "a", "b", "a" can come back as two entries. Callers
        // should look a translation up by its text and not rely on the order of sourceTextList.
        for (const auto& [source, target] : translations) {
          out.Insert(ConvertToV2KEVString(source), ConvertToV2KEVString(target));
        }
        v2kev::PostValue(kMessageManagerExtensionsFile, ref, std::move(out));
      });
}
