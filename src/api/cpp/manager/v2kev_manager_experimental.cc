// V2KEVManagerImpl: the experimental calls, one key each. Keys not served
// here are answered "unsupported api".
#include "api/cpp/callback/main_queue_delivery.h"
#include "api/cpp/convert/message_convert.h"
#include "api/cpp/convert/server_info_convert.h"
#include "api/cpp/manager/v2kev_manager_impl.h"
#include "core/engine/im_engine.h"

namespace {

constexpr char kFile[] = "V2KEVManagerImpl.cpp";
constexpr int kInvalidParamCode = 6017;

void RejectAtOnce(const char* text, V2KEVValueCallback<V2KEVBaseObject>* callback) {
  v2kev::LogError(kFile, "CallExperimentalAPI", __LINE__, text);
  if (callback != nullptr) callback->OnError(kInvalidParamCode, text);
}

}  // namespace

void V2KEVManagerImpl::CallExperimentalAPI(const V2KEVString& api, const void* param,
                                           V2KEVValueCallback<V2KEVBaseObject>* callback) {
  if (api.Empty()) return RejectAtOnce("api is empty", callback);
  if (param == nullptr) return RejectAtOnce("param is nullptr", callback);
  if (api == V2KEVString("setCustomServerInfo")) {
    const auto* json = static_cast<const V2KEVString*>(param);
    im::IMEngine::GetInstance()->SetCustomServerInfo(ConvertToIMServerInfoSetting(ConvertToStdString(*json)));
    if (callback != nullptr) callback->OnSuccess(V2KEVBaseObject());
    return;
  }
  auto ref = v2kev::Capture(callback);
  v2kev::PostToCallback(kFile, ref, [](V2KEVValueCallback<V2KEVBaseObject>* cb) {
    cb->OnError(kInvalidParamCode, "unsupported api");
  });
}
