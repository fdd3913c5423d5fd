// V2KEVMergerElem: the app's view of a merger element: a list of messages
// relayed as one (read-only). Forwards to its KEVMergerElem holder; one
// thread at a time. A new one holds a merger holder, so its properties
// answer nil and NO rather than reaching a holder of another kind.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_MERGER_ELEM_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_MERGER_ELEM_H_

#import <Foundation/Foundation.h>

#include "api/objc/value/V2KEVDownloadCallbacks.h"
#include "api/objc/value/V2KEVElem.h"

@interface V2KEVMergerElem : V2KEVElem

@property(nonatomic, readonly) BOOL layersOverLimit;
@property(nonatomic, readonly) NSString* title;
@property(nonatomic, readonly) NSArray* abstractList;

// The merged messages, on the main queue. Works also when only the element
// was kept: its message is rebuilt from the element's key.
- (void)downloadMergerMessage:(V2KEVMergerMessageListSucc)succ fail:(V2KEVFail)fail;

@end

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_MERGER_ELEM_H_
