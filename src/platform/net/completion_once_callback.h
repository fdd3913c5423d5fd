// The completion callbacks of asynchronous socket operations: run once with a
// net error (OK, a negative ERR_ value) or a byte count.
#ifndef NEROVA_PLATFORM_NET_COMPLETION_ONCE_CALLBACK_H_
#define NEROVA_PLATFORM_NET_COMPLETION_ONCE_CALLBACK_H_

#include "platform/base/callback.h"

namespace net {

using CompletionOnceCallback = base::OnceCallback<void(int)>;
using CompletionRepeatingCallback = base::RepeatingCallback<void(int)>;

}  // namespace net

#endif  // NEROVA_PLATFORM_NET_COMPLETION_ONCE_CALLBACK_H_
