// KEVObjectResult: the result function of the manager's operations whose
// success block takes one object. It holds copies of both blocks; when the
// engine answers (on its logic thread) it converts the result there with
// |convert| and posts one block to the main queue that calls succ with the
// object (code 0) or fail with the engine's code and text. A nil block is
// skipped on the main queue. Stateless beyond the blocks.
#ifndef NEROVA_API_OBJC_OPERATION_KEV_OBJECT_RESULT_H_
#define NEROVA_API_OBJC_OPERATION_KEV_OBJECT_RESULT_H_

#import <Foundation/Foundation.h>

#include <cstdint>
#include <string>
#include <utility>

#include "api/objc/KEVBlock.h"
#include "api/objc/KEVMainQueue.h"
#include "api/objc/KEVRetained.h"
#include "api/objc/KEVScopedPool.h"
#include "api/objc/V2KEVCallbacks.h"
#include "api/objc/operation/KEVResultPosts.h"

typedef void (^KEVObjectSucc)(id object);

// Posts succ(object) to the main queue (the object retained until then).
template <typename Succ>
void KEVPostObject(const KEVBlock<Succ>& succ, id object) {
  KEVRetained<id> held(object);
  KEVBlock<Succ> block(succ);
  KEVDispatchMain(^{
    if (block.get() != nullptr) block.get()(held.get());
  });
}

// |convert| maps the engine's result values to the object succ receives.
template <typename Succ, typename Convert>
auto KEVObjectResult(Succ succ, V2KEVFail fail, Convert convert) {
  KEVBlock<Succ> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  return [on_succ, on_fail, convert](int32_t code, const std::string& desc, const auto&... results) {
    KEVScopedPool pool;
    if (code != 0) return KEVPostFailure(on_fail, code, desc);
    KEVPostObject(on_succ, convert(results...));
  };
}

#endif  // NEROVA_API_OBJC_OPERATION_KEV_OBJECT_RESULT_H_
