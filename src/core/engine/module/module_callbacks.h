// The callback shapes shared by the engine and its modules. Every callback
// runs at most once, on the logic thread.
#ifndef NEROVA_CORE_ENGINE_MODULE_MODULE_CALLBACKS_H_
#define NEROVA_CORE_ENGINE_MODULE_MODULE_CALLBACKS_H_

#include <cstdint>
#include <string>

#include "platform/base/callback.h"

// (code, message): 0 for success.
using ResultCallback = base::OnceCallback<void(int32_t code, const std::string& message)>;

// (code, message, results...): the module side of an app operation.
template <typename... Results>
using ModuleCallback = base::OnceCallback<void(int32_t code, const std::string& message, Results... results)>;

// Progress of a download: (code, message, bytes done, bytes in all).
using DownloadProgressCallback =
    base::RepeatingCallback<void(int32_t code, const std::string& message, uint32_t current, uint32_t total)>;

// What a module stand-in answers for an operation the app asked for: the
// module that serves it is not part of this build.
inline constexpr int32_t kModuleMissingCode = 7012;
inline constexpr char kAppOperationMissing[] = "the module that serves this operation is not installed";

#endif  // NEROVA_CORE_ENGINE_MODULE_MODULE_CALLBACKS_H_
