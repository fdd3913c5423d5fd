// The keys of V2KEVManager::CallExperimentalAPI, in two groups: the
// configuration keys, which write the engine configuration record that
// InitSDK hands to the engine and answer at once on the calling thread, and
// the keys that act on the engine or the engine observer now. Each Run
// function answers whether |api| is one of its keys and, if so, has done
// everything for it, the report to |callback| included (a null callback
// gets none). Called on the app's thread; the dispatcher has already
// refused an empty key and a null |param|.
#ifndef NEROVA_API_CPP_MANAGER_EXPERIMENTAL_KEYS_H_
#define NEROVA_API_CPP_MANAGER_EXPERIMENTAL_KEYS_H_

#include <string>

#include "core/model/settings/sdk_config.h"
#include "nerova/V2KEVBaseObject.h"
#include "nerova/V2KEVCallback.h"

class V2KEVEngineObserver;

namespace v2kev_experimental {

using Callback = V2KEVValueCallback<V2KEVBaseObject>;

inline constexpr char kFile[] = "V2KEVManagerImpl.cpp";

// Logs |text| and reports it at once with 6017.
void Reject(const char* text, Callback* callback);
// OnSuccess at once with a default object.
void SucceedNow(Callback* callback);

bool RunConfigKey(const std::string& api, const void* param, im::SDKConfig* config, Callback* callback);
bool RunEngineKey(const std::string& api, const void* param, V2KEVEngineObserver* observer, Callback* callback);

}  // namespace v2kev_experimental

#endif  // NEROVA_API_CPP_MANAGER_EXPERIMENTAL_KEYS_H_
