// The block types that the manager's operations answer through: success
// without a result, and failure with a code and an English text. Blocks are
// called on the main queue, except the immediate 6017 answers of refused
// arguments, which run on the calling thread before the method returns.
#ifndef NEROVA_API_OBJC_V2KEV_CALLBACKS_H_
#define NEROVA_API_OBJC_V2KEV_CALLBACKS_H_

#import <Foundation/Foundation.h>

typedef void (^V2KEVSucc)(void);
typedef void (^V2KEVFail)(int code, NSString* desc);

#endif  // NEROVA_API_OBJC_V2KEV_CALLBACKS_H_
