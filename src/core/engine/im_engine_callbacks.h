// The callback shapes of the im::IMEngine facade: a function object whose
// first two arguments are the code (0 for success) and an English message,
// followed by the result where the operation has one. The engine calls each
// at most once, on its logic thread; an empty one is never called.
#ifndef NEROVA_CORE_ENGINE_IM_ENGINE_CALLBACKS_H_
#define NEROVA_CORE_ENGINE_IM_ENGINE_CALLBACKS_H_

#include <cstdint>
#include <functional>
#include <string>

namespace im {

using IMCallback = std::function<void(int32_t code, const std::string& message)>;

template <typename T>
using IMValueCallback = std::function<void(int32_t code, const std::string& message, const T& value)>;

}  // namespace im

#endif  // NEROVA_CORE_ENGINE_IM_ENGINE_CALLBACKS_H_
