#include "api/objc/value/V2KEVMergerElem.h"

#include <memory>

#include "api/objc/convert/KEVConvert+Message.h"
#include "api/objc/convert/KEVConvert+Properties.h"
#include "api/objc/holder/KEVMergerElem.h"
#include "api/objc/holder/KEVMessage.h"
#include "api/objc/KEVClassCache.h"
#include "api/objc/KEVResultCallback.h"
#include "api/objc/operation/KEVResultPosts.h"
#include "core/engine/im_engine.h"

@implementation V2KEVMergerElem

- (instancetype)init {
  KEVElem* holder = [[KEVMergerElem alloc] init];
  self = [self initWithElement:holder];
  [holder release];
  return self;
}

// The holder when it is of this kind, else nil (whose answers are 0 and nil).
- (KEVMergerElem*)holder {
  KEVElem* element = [self getElement];
  return [element isKindOfClass:KEV_CLASS(KEVMergerElem)] ? (KEVMergerElem*)element : nil;
}

- (BOOL)layersOverLimit {
  return [[self holder] layerOverLimit];
}

- (NSString*)title {
  return [[self holder] title];
}

- (NSArray*)abstractList {
  return [[self holder] abstractList];
}

- (void)downloadMergerMessage:(V2KEVMergerMessageListSucc)succ fail:(V2KEVFail)fail {
  KEVMergerElem* element = [self holder];
  KEVMessage* message = [element message];
  if (message == nil && element != nil) {
    // Only the element was kept: a message of its own, under the key the
    // element took from the message it came in.
    message = [[[KEVMessage alloc] init] autorelease];
    [message setMessageKey:[element messageKey]];
    [message setElements:[NSMutableArray arrayWithObject:element]];
  }
  std::unique_ptr<im::Message> native = [KEVConvert convertToNativeMessage:message];
  if (native == nullptr) return KEVFailNow(fail, 6017, @"message is invalid");
  im::IMEngine::GetInstance()->DownloadRelayMessageList(std::move(native), KEVMessageListResult(succ, fail));
}

- (NSString*)description {
  return KEVDescribe(self, {"layersOverLimit", "title", "abstractList"});
}

@end
