// V2KEVManagerImpl: the experimental calls. The keys themselves are in
// experimental_config_keys.cc and experimental_engine_keys.cc; a key that
// neither knows is answered "unsupported api" on the main queue.
#include "api/cpp/callback/main_queue_delivery.h"
#include "api/cpp/callback/operation_answer.h"
#include "api/cpp/convert/message_convert.h"
#include "api/cpp/manager/experimental_keys.h"
#include "api/cpp/manager/v2kev_manager_impl.h"

void V2KEVManagerImpl::CallExperimentalAPI(const V2KEVString& api, const void* param,
                                           V2KEVValueCallback<V2KEVBaseObject>* callback) {
  using namespace v2kev_experimental;
  if (api.Empty()) return Reject("api is empty", callback);
  if (param == nullptr) return Reject("param is nullptr", callback);
  const std::string key = ConvertToStdString(api);
  if (RunEngineKey(key, param, observer_.get(), callback)) return;
  if (RunConfigKey(key, param, &sdk_config_, callback)) return;
  v2kev::PostToCallback(v2kev_experimental::kFile, v2kev::Capture(callback), [](Callback* cb) {
    cb->OnError(v2kev::kInvalidParamCode, "unsupported api");
  });
}
