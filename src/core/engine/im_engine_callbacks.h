// The callback shapes of the im::IMEngine facade: a function object whose
// first two arguments are the code (0 for success) and an English message,
// followed by the result where the operation has one. The engine calls each
// at most once, on its logic thread; an empty one is never called.
#ifndef NEROVA_CORE_ENGINE_IM_ENGINE_CALLBACKS_H_
#define NEROVA_CORE_ENGINE_IM_ENGINE_CALLBACKS_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace im {

class Message;

using IMCallback = std::function<void(int32_t code, const std::string& message)>;

// (code, message, results...): results taken by constant reference are
// copies the callee keeps; results taken by value (owned objects, lists of
// them) pass to the callback.
template <typename... Results>
using IMResultCallback = std::function<void(int32_t code, const std::string& message, Results... results)>;

template <typename T>
using IMValueCallback = std::function<void(int32_t code, const std::string& message, const T& value)>;

// The result of an operation that hands a message back (owned by the
// callee; null where the operation has none to give).
using IMMessageCallback =
    std::function<void(int32_t code, const std::string& message, std::unique_ptr<Message> result)>;

// Progress of a send's media uploads: (element index, bytes done, bytes in
// all).
using IMProgressCallback = std::function<void(uint32_t index, uint32_t current, uint32_t total)>;

}  // namespace im

#endif  // NEROVA_CORE_ENGINE_IM_ENGINE_CALLBACKS_H_
