// KEVResultCallback: the result function that an operation of the manager
// hands to the engine. It holds copies (Block_copy) of the app's success and
// failure blocks; copying it copies them again and destroying it releases
// them. When the engine answers (on its logic thread) it converts the text
// there and posts one block to the main queue that calls the success block
// (code 0) or the failure block (any other code, with the engine's code and
// text); a nil block is never called. Holds nothing else.
#ifndef NEROVA_API_OBJC_KEV_RESULT_CALLBACK_H_
#define NEROVA_API_OBJC_KEV_RESULT_CALLBACK_H_

#import <Foundation/Foundation.h>

#include <cstdint>
#include <string>

#include "api/objc/V2KEVCallbacks.h"

class KEVResultCallback {
 public:
  KEVResultCallback(V2KEVSucc succ, V2KEVFail fail);
  KEVResultCallback(const KEVResultCallback& other);
  KEVResultCallback& operator=(const KEVResultCallback& other) = delete;
  ~KEVResultCallback();

  void operator()(int32_t code, const std::string& desc) const;

 private:
  V2KEVSucc succ_;
  V2KEVFail fail_;
};

// The immediate answer of a failed argument check: calls |fail| (when not
// nil) at once, on the calling thread.
void KEVFailNow(V2KEVFail fail, int code, NSString* desc);

#endif  // NEROVA_API_OBJC_KEV_RESULT_CALLBACK_H_
