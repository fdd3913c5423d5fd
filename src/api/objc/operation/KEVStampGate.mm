#include "api/objc/operation/KEVStampGate.h"

#include <Block.h>

KEVStampGate::~KEVStampGate() {
  if (pending_ != nullptr) Block_release(pending_);
}

void KEVStampGate::Post(KEVMainBlock block) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stamped_) {
      if (pending_ != nullptr) Block_release(pending_);
      pending_ = Block_copy(block);
      return;
    }
  }
  KEVDispatchMain(block);
}

void KEVStampGate::Stamped() {
  KEVMainBlock pending = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stamped_ = true;
    pending = pending_;
    pending_ = nullptr;
  }
  if (pending == nullptr) return;
  KEVDispatchMain(pending);
  Block_release(pending);
}
