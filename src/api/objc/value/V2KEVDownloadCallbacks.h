// The block types of the element downloads: the URL of a media element,
// the progress of a download in bytes, and the messages of a merger
// element. Called on the main queue.
#ifndef NEROVA_API_OBJC_VALUE_V2KEV_DOWNLOAD_CALLBACKS_H_
#define NEROVA_API_OBJC_VALUE_V2KEV_DOWNLOAD_CALLBACKS_H_

#import <Foundation/Foundation.h>

#include <cstdint>

#include "api/objc/V2KEVCallbacks.h"

// The element's URL at the time the block runs (nil when it has none).
typedef void (^V2KEVElemUrlCallback)(NSString* url);
// Bytes done and bytes in all, as the download reports them.
typedef void (^V2KEVDownLoadProgress)(uint32_t curSize, uint32_t totalSize);
// The engine's code, text and the recognised text.
typedef void (^V2KEVVoiceToTextCompletion)(int code, NSString* desc, NSString* result);
// An NSArray of V2KEVMessage.
typedef void (^V2KEVMergerMessageListSucc)(NSArray* msgs);

#endif  // NEROVA_API_OBJC_VALUE_V2KEV_DOWNLOAD_CALLBACKS_H_
