// The pieces that the manager's result functions share: posting the failure
// block with the engine's code and text, a result function for operations
// without a result, and the conversion of a list of engine messages into
// public messages. Called on the engine's logic thread; the blocks they post
// run on the main queue. Stateless.
#ifndef NEROVA_API_OBJC_OPERATION_KEV_RESULT_POSTS_H_
#define NEROVA_API_OBJC_OPERATION_KEV_RESULT_POSTS_H_

#import <Foundation/Foundation.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "api/objc/KEVBlock.h"
#include "api/objc/V2KEVCallbacks.h"
#include "core/engine/im_engine_callbacks.h"
#include "core/model/message/message.h"

// The list blocks of the message operations.
typedef void (^KEVMessageListSucc)(NSArray* messages);

using KEVMessageList = std::vector<std::unique_ptr<im::Message>>;

// Posts fail(code, text) to the main queue; a nil block is skipped there.
void KEVPostFailure(const KEVBlock<V2KEVFail>& fail, int32_t code, const std::string& desc);

// Posts succ() to the main queue; a nil block is skipped there.
void KEVPostSuccess(const KEVBlock<V2KEVSucc>& succ);

// One V2KEVMessage per engine message, in order (autoreleased, never nil).
NSMutableArray* KEVMessageViews(const KEVMessageList& messages);

// The result function of the operations that answer a list of messages:
// code 0 gives succ the array (empty when the engine found none), any other
// code gives fail the code and text.
im::IMResultCallback<KEVMessageList> KEVMessageListResult(KEVMessageListSucc succ, V2KEVFail fail);

#endif  // NEROVA_API_OBJC_OPERATION_KEV_RESULT_POSTS_H_
