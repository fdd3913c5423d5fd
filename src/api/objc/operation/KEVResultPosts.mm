#include "api/objc/operation/KEVResultPosts.h"

#include <utility>

#include "api/objc/KEVConvert.h"
#include "api/objc/KEVMainQueue.h"
#include "api/objc/KEVRetained.h"
#include "api/objc/KEVScopedPool.h"
#include "api/objc/convert/KEVConvert+Message.h"
#include "api/objc/holder/KEVMessage.h"
#include "api/objc/value/V2KEVMessage.h"

void KEVPostFailure(const KEVBlock<V2KEVFail>& fail, int32_t code, const std::string& desc) {
  KEVRetained<NSString*> text([KEVConvert convertToOCString:desc]);
  KEVBlock<V2KEVFail> block(fail);
  KEVDispatchMain(^{
    if (block.get() != nullptr) block.get()(code, text.get());
  });
}

void KEVPostSuccess(const KEVBlock<V2KEVSucc>& succ) {
  KEVBlock<V2KEVSucc> block(succ);
  KEVDispatchMain(^{
    if (block.get() != nullptr) block.get()();
  });
}

NSMutableArray* KEVMessageViews(const KEVMessageList& messages) {
  NSMutableArray* views = [NSMutableArray arrayWithCapacity:messages.size()];
  for (const auto& message : messages) {
    KEVMessage* holder = [KEVConvert convertToOCMessage:message.get()];
    [views addObject:[[[V2KEVMessage alloc] initWithMessage:holder] autorelease]];
  }
  return views;
}

im::IMResultCallback<KEVMessageList> KEVMessageListResult(KEVMessageListSucc succ, V2KEVFail fail) {
  KEVBlock<KEVMessageListSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  return [on_succ, on_fail](int32_t code, const std::string& desc, KEVMessageList messages) {
    KEVScopedPool pool;
    if (code != 0) return KEVPostFailure(on_fail, code, desc);
    KEVRetained<NSMutableArray*> views(KEVMessageViews(messages));
    KEVBlock<KEVMessageListSucc> block(on_succ);
    KEVDispatchMain(^{
      if (block.get() != nullptr) block.get()(views.get());
    });
  };
}
