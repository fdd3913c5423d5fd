// The branches of callExperimentalAPI:param:succ:fail:, one method per key
// (V2KEVManager+Experimental.mm dispatches to them), and the readers of the
// values of a JSON parameter. The settings keys live in
// V2KEVManager+Experimental.mm, the keys that reach the engine in
// V2KEVManager+ExperimentalEngine.mm. Threads as the entry point.
#ifndef NEROVA_API_OBJC_OPERATION_KEV_EXPERIMENTAL_KEYS_H_
#define NEROVA_API_OBJC_OPERATION_KEV_EXPERIMENTAL_KEYS_H_

#import <Foundation/Foundation.h>

#include <cstdint>

#include "api/objc/V2KEVManager+Experimental.h"

// A value of a JSON dictionary as a number: NSNumber and NSString values
// are read, anything else (NSNull, arrays, objects) gives 0 or NO instead of
// raising for a selector it does not answer.
int64_t KEVJsonInt64(id value);
uint64_t KEVJsonUInt64(id value);
bool KEVJsonBool(id value);

// Each takes (param, succ, fail), makes its checks and answers.
@interface V2KEVManager (ExperimentalEngine)
- (void)experimentalInitLocalStorage:(id)param succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail;
- (void)experimentalSetSaveRegion:(id)param succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail;
- (void)experimentalSetOfflinePushState:(id)param succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail;
- (void)experimentalGetOfflinePushState:(id)param succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail;
- (void)experimentalGetMessageRevoker:(id)param succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail;
- (void)experimentalSendCustomData:(id)param succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail;
- (void)experimentalSetExtensionsBySequence:(id)param succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail;
- (void)experimentalGetExtensionsBySequence:(id)param succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail;
- (void)experimentalClearLocalHistory:(id)param succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail;
- (void)experimentalSetGroupOrderData:(id)param succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail;
- (void)experimentalGetGroupOrderData:(id)param succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail;
@end

#endif  // NEROVA_API_OBJC_OPERATION_KEV_EXPERIMENTAL_KEYS_H_
