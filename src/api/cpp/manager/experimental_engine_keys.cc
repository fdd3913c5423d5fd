// The experimental keys that act now: on the engine (answered through its
// result on the main queue, or at once where the engine gives no answer),
// on the engine observer's experimental listeners, or on the log.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "api/cpp/callback/main_queue_delivery.h"
#include "api/cpp/callback/operation_answer.h"
#include "api/cpp/convert/conversation_convert.h"
#include "api/cpp/convert/message_convert.h"
#include "api/cpp/convert/server_info_convert.h"
#include "api/cpp/manager/experimental_keys.h"
#include "api/cpp/observer/v2kev_engine_observer.h"
#include "core/engine/im_engine.h"
#include "core/foundation/json/json_reader.h"
#include "core/foundation/json/value.h"
#include "core/model/enums/doru_types.h"
#include "core/model/offline_push/offline_push_config.h"
#include "nerova/V2KEVContainers.h"
#include "nerova/V2KEVListener.h"

namespace v2kev_experimental {

// Shared with the configuration keys. It returns void, so a handler can write "return Reject(...)"
// to answer and leave in one step. __LINE__ is the line inside this function, whichever handler
// refused, so the logged text is what tells refusals apart.
void Reject(const char* text, Callback* callback) {
  v2kev::LogError(kFile, "CallExperimentalAPI", __LINE__, text);
  v2kev::RejectNow(callback, text);
}

// Runs OnSuccess on the calling thread, before the experimental call returns; PostSuccess is the
// counterpart that queues the answer. A null callback is skipped.
void SucceedNow(Callback* callback) {
  if (callback != nullptr) callback->OnSuccess(V2KEVBaseObject());
}

namespace {

using Ref = v2kev::ObjectRef<Callback>;

// |param| must point to a V2KEVString. The handlers below test HasKey on the result before they
// read a value from it.
imjson::Value ParseEngineJson(const void* param) {
  return imjson::Deserialize(ConvertToStdString(*static_cast<const V2KEVString*>(param)));
}

// The default object is built inside the queued task, so nothing from the caller's stack has to
// outlive the call.
void PostSuccess(const Ref& ref) {
  v2kev::PostToCallback(kFile, ref, [](Callback* cb) { cb->OnSuccess(V2KEVBaseObject()); });
}

// The engine's answer without a value: a default object on success.
im::IMCallback PlainAnswer(Callback* callback) {
  // Captured before the engine is called: the returned function holds this reference, not the raw
  // callback pointer, until the engine answers.
  auto ref = v2kev::Capture(callback);
  return [ref](int32_t code, const std::string& message) {
    if (code != 0) return v2kev::PostError(kFile, ref, code, message);
    PostSuccess(ref);
  };
}

void GetOfflinePushState(Callback* callback) {
  auto ref = v2kev::Capture(callback);
  im::IMEngine::GetInstance()->GetOfflinePushConfig(
      [ref](int32_t code, const std::string& message, const im::OfflinePushConfig& config) {
        if (code != 0) return v2kev::PostError(kFile, ref, code, message);
        // The state itself rides in the pointer-sized field, not an address.
        V2KEVBaseObject result;
        // Going through uint32_t first keeps a negative state from being sign-extended to pointer
        // width: on a 64-bit platform -1 arrives as 0xFFFFFFFF, and 1 arrives as 1. State 0 gives
        // a null obj_ptr, which is a valid answer here. The app must read the field as a number
        // and never dereference it.
        result.obj_ptr =
            reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(config.open_offline_push)));
        v2kev::PostValue(kFile, ref, result);
      });
}

// |param| points to a list of message IDs. The answer maps the ID of each message found to the
// user ID in its revoker record, so entries are looked up by ID, not by position in the request.
// An ID whose message was not found has no entry: three asked and two found give a map of two.
void GetMessageRevoker(const void* param, Callback* callback) {
  auto ref = v2kev::Capture(callback);
  im::IMEngine::GetInstance()->QueryLocalMessageByMessageID(
      ConvertToStdStringVector(*static_cast<const NQV2KEVStringVector*>(param)),
      [ref](int32_t code, const std::string& message, std::vector<std::unique_ptr<im::Message>> messages) {
        if (code != 0) return v2kev::PostError(kFile, ref, code, message);
        // Owned by the report: the app sees it only during OnSuccess.
        auto revokers = std::make_shared<NQV2KEVStringToV2KEVStringMap>();
        for (const auto& found : messages) {
          // A null entry has no ID to use as a key, and reading it would crash.
          if (!found) continue;
          revokers->Insert(ConvertToV2KEVString(found->GetMessageUniqueID()),
                           ConvertToV2KEVString(found->revoker_info.user_id));
        }
        // The engine's answer returns before the queued task runs; the shared pointer captured by
        // value keeps the map alive until then, since obj_ptr holds only its bare address.
        v2kev::PostToCallback(kFile, ref, [revokers](Callback* cb) {
          V2KEVBaseObject result;
          result.obj_ptr = revokers.get();
          cb->OnSuccess(result);
        });
      });
}

// |param| points to a map of texts. Level, line number and content are all tested before the
// engine is called, so a refused call writes no log line. The file and function names are passed
// on untested.
void WriteLog(const void* param, Callback* callback) {
  const NQV2KEVStringToV2KEVStringMap map = *static_cast<const NQV2KEVStringToV2KEVStringMap*>(param);
  const std::string level_text = ConvertToStdString(map.Get("logLevel"));
  if (level_text.empty()) return Reject("logLevel is empty", callback);
  static const std::map<std::string, int32_t> kLevels = {{"V2KEV_LOG_NONE", 0},
                                                         {"V2KEV_LOG_DEBUG", im::kLogLevelDebug},
                                                         {"V2KEV_LOG_INFO", im::kLogLevelInfo},
                                                         {"V2KEV_LOG_WARN", im::kLogLevelWarn},
                                                         {"V2KEV_LOG_ERROR", im::kLogLevelError}};
  // The name must match exactly, including case. V2KEV_LOG_NONE is a known name too and goes on as
  // level 0.
  auto level = kLevels.find(level_text);
  if (level == kLevels.end()) return Reject("unkown logLevel", callback);
  int line = 0;
  // The line number may be left out, and then 0 is logged; when the key is present, its value must
  // be at least 1.
  if (map.Count("lineNumber") > 0) {
    const std::string text = ConvertToStdString(map.Get("lineNumber"));
    // Leading decimal digits; none gives 0. Bounded to an int.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // "12abc" reads as 12 and passes; "abc" reads as 0 and "-3" as -3, and both are refused.
    if (value < 1) return Reject("lineNumber is not a positive integer", callback);
    // Where long has 64 bits, "3000000000" would not fit the int and becomes 2147483647.
    line = value > INT32_MAX ? INT32_MAX : static_cast<int>(value);
  }
  const std::string content = ConvertToStdString(map.Get("logContent"));
  if (content.empty()) return Reject("logContent is empty", callback);
  im::IMEngine::GetInstance()->WriteLog(static_cast<im::LogLevel>(level->second),
                                        ConvertToStdString(map.Get("fileName")),
                                        ConvertToStdString(map.Get("funcName")), line, content);
  // The engine's WriteLog takes no callback, so success means only that the line was handed over.
  SucceedNow(callback);
}

// |param| points to a V2KEVBuffer, whose bytes are copied into a std::string for the engine.
void SendHalvoCustomData(const void* param, Callback* callback) {
  auto ref = v2kev::Capture(callback);
  im::IMEngine::GetInstance()->SendHalvoCustomData(
      ConvertToStdString(*static_cast<const V2KEVBuffer*>(param)),
      [ref](int32_t code, const std::string& message, const std::string& answer) {
        if (code != 0) return v2kev::PostError(kFile, ref, code, message);
        // The answer is turned into the interface's buffer type once and shared with the queued
        // task, which keeps it alive while the app reads it through obj_ptr in OnSuccess.
        auto bytes = std::make_shared<V2KEVBuffer>(ConvertToV2KEVBuffer(answer));
        v2kev::PostToCallback(kFile, ref, [bytes](Callback* cb) {
          V2KEVBaseObject result;
          result.obj_ptr = bytes.get();
          cb->OnSuccess(result);
        });
      });
}

// Both values must be present and non-empty. The two cases have different texts, so the log shows
// whether a key was missing or blank.
void SetQormSaveRegion(const void* param, Callback* callback) {
  const imjson::Value json = ParseEngineJson(param);
  if (!json.HasKey("conversationID") || !json.HasKey("qormSaveRegion")) {
    return Reject("conversationID and qormSaveRegion must be set", callback);
  }
  const std::string conversation = json["conversationID"].ToString();
  const std::string region = json["qormSaveRegion"].ToString();
  if (conversation.empty() || region.empty()) {
    return Reject("conversationID and qormSaveRegion can not be empty", callback);
  }
  im::IMEngine::GetInstance()->SetQormSaveRegionForConversation(
      ConvertToIMConversationKey(ConvertToV2KEVString(conversation)), region, PlainAnswer(callback));
}

// Only the presence of the three keys is tested here. The values go to the engine as parsed, and
// its code and text reach OnError through PlainAnswer.
void ClearLocalHistoryMessage(const void* param, Callback* callback) {
  const imjson::Value json = ParseEngineJson(param);
  if (!json.HasKey("conversationID") || !json.HasKey("beginTimestamp") || !json.HasKey("endTimestamp")) {
    return Reject("invalid parameter", callback);
  }
  im::IMEngine::GetInstance()->ClearLocalHistoryMessage(
      ConvertToIMConversationKey(ConvertToV2KEVString(json["conversationID"].ToString())),
      json["beginTimestamp"].ToUInt64(), json["endTimestamp"].ToUInt64(), PlainAnswer(callback));
}

void ReportDoruComponentUsage(const void* param, Callback* callback) {
  const imjson::Value json = ParseEngineJson(param);
  if (!json.HasKey("UIComponentType") || !json.HasKey("UIStyleType")) return Reject("invalid parameter", callback);
  std::map<im::DoruComponentType, im::DoruStyleType> usage;
  // The engine takes a map of component to style; one call reports a single pair, so the map has
  // one entry.
  usage[static_cast<im::DoruComponentType>(json["UIComponentType"].ToInt())] =
      static_cast<im::DoruStyleType>(json["UIStyleType"].ToInt());
  im::IMEngine::GetInstance()->ReportDoruComponentUsage(usage);
  // The engine gives no answer to this report, so success is queued as soon as it has been handed
  // over.
  PostSuccess(v2kev::Capture(callback));
}

}  // namespace

// Returns true when |api| is a key of this file, even if the handler then refused it. What |param|
// must point to depends on the key: a V2KEVString for the JSON keys, an int32_t for
// setOfflinePushState, a single byte for releaseInstance. The pointer is untyped, so a mismatch is
// not detected. getOfflinePushState does not read it.
bool RunEngineKey(const std::string& api, const void* param, V2KEVEngineObserver* observer, Callback* callback) {
  // Fetched before the name is compared, so even an unknown key can be the call that first builds
  // the engine; its modules must be installed by then.
  im::IMEngine* engine = im::IMEngine::GetInstance();
  if (api == "setCustomServerInfo") {
    const auto* json = static_cast<const V2KEVString*>(param);
    engine->SetCustomServerInfo(ConvertToIMServerInfoSetting(ConvertToStdString(*json)));
    SucceedNow(callback);
  } else if (api == "initLocalStorage") {
    engine->InitLocalStorage(ConvertToStdString(*static_cast<const V2KEVString*>(param)), PlainAnswer(callback));
  } else if (api == "setQormSaveRegionForConversation") {
    SetQormSaveRegion(param, callback);
  } else if (api == "setOfflinePushState") {
    im::OfflinePushConfig config;
    // Copied as a plain 32-bit number, the same state that getOfflinePushState later hands back in
    // obj_ptr.
    config.open_offline_push = *static_cast<const int32_t*>(param);
    engine->SetOfflinePushConfig(config, PlainAnswer(callback));
  } else if (api == "getOfflinePushState") {
    GetOfflinePushState(callback);
  } else if (api == "getMessageRevoker") {
    GetMessageRevoker(param, callback);
  } else if (api == "writeLog") {
    WriteLog(param, callback);
  } else if (api == "sendHalvoCustomData") {
    SendHalvoCustomData(param, callback);
  } else if (api == "clearLocalHistoryMessage") {
    ClearLocalHistoryMessage(param, callback);
  } else if (api == "addExperimentalListener" || api == "removeExperimentalListener") {
    // The listener arrives as an untyped pointer; the app passes a
    // V2KEVExperimentalListener.
    auto* listener = static_cast<V2KEVExperimentalListener*>(const_cast<void*>(param));
    if (api == "addExperimentalListener") {
      observer->AddExperimentalListener(listener);
    } else {
      observer->RemoveExperimentalListener(listener);
    }
    // Adding and removing share this answer, queued once the observer has been told of the change.
    PostSuccess(v2kev::Capture(callback));
  } else if (api == "reportDoruComponentUsage") {
    ReportDoruComponentUsage(param, callback);
  } else if (api == "releaseInstance") {
    // False releases nothing, which succeeds as well: the caller waits for
    // one answer either way.
    if (*static_cast<const uint8_t*>(param) != 0) engine->ReleaseInstance();
    SucceedNow(callback);
  } else {
    // No answer has been given at this point, so the caller still owes the callback one.
    return false;
  }
  return true;
}

}  // namespace v2kev_experimental
