#include "api/objc/V2KEVManager+GroupApplication.h"

#include <string>
#include <vector>

#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/KEVConvert.h"
#include "api/objc/KEVResultCallback.h"
#include "api/objc/KEVScopedPool.h"
#include "api/objc/convert/KEVConvert+Group.h"
#include "api/objc/operation/KEVGroupResults.h"
#include "api/objc/operation/KEVResultPosts.h"
#include "api/objc/value/V2KEVGroupApplication.h"
#include "api/objc/value/V2KEVGroupApplicationResult.h"
#include "core/engine/im_engine.h"

namespace {

constexpr int32_t kAgree = 1;
constexpr int32_t kRefuse = 2;

void Respond(V2KEVGroupApplication* application, NSString* reason, int32_t response, V2KEVSucc succ,
             V2KEVFail fail) {
  if (!KEVIsKind(application, [V2KEVGroupApplication class])) {
    return KEVFailNow(fail, kKEVInvalidParam, @"invalid application");
  }
  im::GroupApplication record = [KEVConvert convertToNativeGroupApplication:[application getGroupApplication]];
  record.response_message = [KEVConvert convertToNativeString:reason];
  record.response_type = response;
  im::IMEngine::GetInstance()->ResponseGroupApplication(record, KEVResultCallback(succ, fail));
}

}  // namespace

@implementation V2KEVManager (GroupApplication)

- (void)getGroupApplicationList:(V2KEVGroupApplicationResultSucc)succ fail:(V2KEVFail)fail {
  KEVBlock<V2KEVGroupApplicationResultSucc> on_succ(succ);
  KEVBlock<V2KEVFail> on_fail(fail);
  im::IMEngine::GetInstance()->GetGroupApplicationList(
      [on_succ, on_fail](int32_t code, const std::string& desc, uint64_t, uint64_t unread,
                         const std::vector<im::GroupApplication>& applications) {
        KEVScopedPool pool;
        if (code != 0) return KEVPostFailure(on_fail, code, desc);
        NSMutableArray* views = [NSMutableArray arrayWithCapacity:applications.size()];
        for (const im::GroupApplication& application : applications) {
          [views addObject:[[[V2KEVGroupApplication alloc]
                               initWithGroupApplication:[KEVConvert convertToOCGroupApplication:application]]
                               autorelease]];
        }
        V2KEVGroupApplicationResult* result = [[[V2KEVGroupApplicationResult alloc] init] autorelease];
        [result setApplicationList:views];
        [result setUnreadCount:unread];
        KEVPostObject(on_succ, result);
      });
}

- (void)acceptGroupApplication:(V2KEVGroupApplication*)application
                        reason:(NSString*)reason
                          succ:(V2KEVSucc)succ
                          fail:(V2KEVFail)fail {
  Respond(application, reason, kAgree, succ, fail);
}

- (void)refuseGroupApplication:(V2KEVGroupApplication*)application
                        reason:(NSString*)reason
                          succ:(V2KEVSucc)succ
                          fail:(V2KEVFail)fail {
  Respond(application, reason, kRefuse, succ, fail);
}

- (void)setGroupApplicationRead:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  // 0: the engine takes the server's present time.
  im::IMEngine::GetInstance()->SetGroupApplicationListRead(0, KEVResultCallback(succ, fail));
}

@end
