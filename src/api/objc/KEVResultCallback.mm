#include "api/objc/KEVResultCallback.h"

#include <Block.h>

#include "api/objc/KEVConvert.h"
#include "api/objc/KEVMainQueue.h"
#include "api/objc/KEVRetained.h"
#include "api/objc/KEVScopedPool.h"

namespace {

template <typename Block>
Block CopyOrNull(Block block) {
  if (block == nullptr) return nullptr;
  return Block_copy(block);
}

}  // namespace

KEVResultCallback::KEVResultCallback(V2KEVSucc succ, V2KEVFail fail)
    : succ_(CopyOrNull(succ)), fail_(CopyOrNull(fail)) {}

KEVResultCallback::KEVResultCallback(const KEVResultCallback& other)
    : succ_(CopyOrNull(other.succ_)), fail_(CopyOrNull(other.fail_)) {}

KEVResultCallback::~KEVResultCallback() {
  if (succ_ != nullptr) Block_release(succ_);
  if (fail_ != nullptr) Block_release(fail_);
}

void KEVResultCallback::operator()(int32_t code, const std::string& desc) const {
  KEVScopedPool pool;
  V2KEVSucc succ = succ_;
  V2KEVFail fail = fail_;
  if (code == 0) {
    KEVDispatchMain(^{
      if (succ != nullptr) succ();
    });
    return;
  }
  KEVRetained<NSString*> text([KEVConvert convertToOCString:desc]);
  KEVDispatchMain(^{
    if (fail != nullptr) fail(code, text.get());
  });
}

void KEVFailNow(V2KEVFail fail, int code, NSString* desc) {
  if (fail != nullptr) fail(code, desc);
}
