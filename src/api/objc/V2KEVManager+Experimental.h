// V2KEVManager (Experimental): one string-keyed entry point for settings
// and operations without a selector of their own: server addresses, QUIC,
// proxy, test environment, IPv6 preference, UI platform, device facts,
// database encryption, packet retries, badge number, log lines and usage
// reports, and the keys that reach the engine (local storage, storage
// region, offline-push state, revokers, audio/video custom data, message
// extensions by sequence, clearing local history, conversation-group order
// data). Most settings take effect at the next initialisation.
//
// A nil or empty key answers 6017 "invalid api", an unknown one 6017
// "unsupported api"; a refused parameter 6017 with its text, all at once on
// the calling thread. The settings keys answer succ(nil) at once, "writeLog",
// "disableBadgeNumber" and "reportDoruComponentUsage" on the main queue, the
// engine keys with the engine's answer on the main queue. Any thread.
#ifndef NEROVA_API_OBJC_V2KEV_MANAGER_EXPERIMENTAL_H_
#define NEROVA_API_OBJC_V2KEV_MANAGER_EXPERIMENTAL_H_

#import <Foundation/Foundation.h>

#include "api/objc/V2KEVManager.h"

typedef void (^V2KEVExperimentalAPISucc)(NSObject* result);

@interface V2KEVManager (Experimental)

- (void)callExperimentalAPI:(NSString*)api
                      param:(NSObject*)param
                       succ:(V2KEVExperimentalAPISucc)succ
                       fail:(V2KEVFail)fail;

@end

#endif  // NEROVA_API_OBJC_V2KEV_MANAGER_EXPERIMENTAL_H_
