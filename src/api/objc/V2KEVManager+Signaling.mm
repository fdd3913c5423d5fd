#include "api/objc/V2KEVManager+Signaling.h"

#include <string>
#include <vector>

#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/KEVConvert.h"
#include "api/objc/KEVEngineObserver.h"
#include "api/objc/KEVResultCallback.h"
#include "api/objc/V2KEVManager+Internal.h"
#include "api/objc/convert/KEVConvert+Element.h"
#include "api/objc/convert/KEVConvert+Message.h"
#include "api/objc/convert/KEVConvert+Signaling.h"
#include "api/objc/holder/KEVSignalingInfo.h"
#include "api/objc/value/V2KEVMessage.h"
#include "api/objc/value/V2KEVOfflinePushInfo.h"
#include "api/objc/value/V2KEVSignalingInfo.h"
#include "core/engine/im_engine.h"

namespace {

constexpr NSInteger kCustomElement = 2;

void LogSignalingError(const char* function, int line, NSString* text) {
  im::IMEngine::GetInstance()->WriteLog(im::kLogLevelError, "V2KEVManager+Signaling", function, line,
                                        [KEVConvert convertToNativeString:text]);
}

// Logs |log| and answers |desc| through |fail| at once.
void Refuse(const char* function, int line, NSString* log, V2KEVFail fail, NSString* desc) {
  LogSignalingError(function, line, log);
  KEVFailNow(fail, kKEVInvalidParam, desc);
}

bool IsEmpty(id text) { return !KEVIsNonEmptyString(text); }

}  // namespace

@implementation V2KEVManager (Signaling)

- (void)addSignalingListener:(id<V2KEVSignalingListener>)listener {
  [self engineObserver]->AddSignalingListener(listener);
}

- (void)removeSignalingListener:(id<V2KEVSignalingListener>)listener {
  [self engineObserver]->RemoveSignalingListener(listener);
}

- (NSString*)invite:(NSString*)invitee
               data:(NSString*)data
     onlineUserOnly:(BOOL)onlineUserOnly
    offlinePushInfo:(V2KEVOfflinePushInfo*)offlinePushInfo
            timeout:(int)timeout
               succ:(V2KEVSucc)succ
               fail:(V2KEVFail)fail {
  static const char kFunction[] =
      "-[V2KEVManager(Signaling) invite:data:onlineUserOnly:offlinePushInfo:timeout:succ:fail:]";
  if (IsEmpty(invitee)) {
    Refuse(kFunction, __LINE__, @"invite failed, invitee is empty", fail, @"invitee is empty");
    return nil;
  }
  if (timeout < 0) {
    Refuse(kFunction, __LINE__, [NSString stringWithFormat:@"invite failed, timeout is invalid, timeout:%d", timeout],
           fail, @"timeout is invalid");
    return nil;
  }
  // Another class than the push information is taken as none.
  KEVOfflinePushInfo* push = KEVIsKind(offlinePushInfo, [V2KEVOfflinePushInfo class])
                                 ? [offlinePushInfo getOfflinePushInfo]
                                 : nil;
  std::string invite_id = im::IMEngine::GetInstance()->Invite(
      [KEVConvert convertToNativeString:invitee], [KEVConvert convertToNativeString:data], onlineUserOnly ? true : false,
      [KEVConvert convertToNativeOfflinePushInfo:push], timeout, KEVResultCallback(succ, fail));
  return [KEVConvert convertToOCString:invite_id];
}

- (NSString*)inviteInGroup:(NSString*)groupID
               inviteeList:(NSArray*)inviteeList
                      data:(NSString*)data
            onlineUserOnly:(BOOL)onlineUserOnly
                   timeout:(int)timeout
                      succ:(V2KEVSucc)succ
                      fail:(V2KEVFail)fail {
  static const char kFunction[] =
      "-[V2KEVManager(Signaling) inviteInGroup:inviteeList:data:onlineUserOnly:timeout:succ:fail:]";
  if (IsEmpty(groupID)) {
    Refuse(kFunction, __LINE__, @"invite in group failed, groupID is empty", fail, @"groupID is empty");
    return nil;
  }
  if (!KEVIsArray(inviteeList) || [inviteeList count] == 0) {
    Refuse(kFunction, __LINE__, @"invite in group failed, inviteeList is empty", fail, @"inviteeList is empty");
    return nil;
  }
  if (!KEVIsArrayOf(inviteeList, [NSString class])) {
    Refuse(kFunction, __LINE__, @"invite in group failed, invitee in inviteeList is invalid", fail,
           @"invitee in inviteeList is invalid");
    return nil;
  }
  if (timeout < 0) {
    Refuse(kFunction, __LINE__,
           [NSString stringWithFormat:@"invite in group failed, timeout is invalid, timeout: %d", timeout], fail,
           @"timeout is invalid");
    return nil;
  }
  std::vector<std::string> invitees;
  for (NSString* invitee in inviteeList) invitees.push_back([KEVConvert convertToNativeString:invitee]);
  std::string invite_id = im::IMEngine::GetInstance()->InviteInGroup(
      [KEVConvert convertToNativeString:groupID], invitees, [KEVConvert convertToNativeString:data],
      onlineUserOnly ? true : false, timeout, KEVResultCallback(succ, fail));
  return [KEVConvert convertToOCString:invite_id];
}

- (void)cancel:(NSString*)inviteID data:(NSString*)data succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (IsEmpty(inviteID)) {
    return Refuse("-[V2KEVManager(Signaling) cancel:data:succ:fail:]", __LINE__,
                  @"cancel invitation failed, inviteID is empty", fail, @"inviteID is empty");
  }
  im::IMEngine::GetInstance()->Cancel([KEVConvert convertToNativeString:inviteID],
                                      [KEVConvert convertToNativeString:data], KEVResultCallback(succ, fail));
}

- (void)accept:(NSString*)inviteID data:(NSString*)data succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (IsEmpty(inviteID)) {
    return Refuse("-[V2KEVManager(Signaling) accept:data:succ:fail:]", __LINE__,
                  @"accept invitation failed, inviteID is empty", fail, @"inviteID is empty");
  }
  im::IMEngine::GetInstance()->Accept([KEVConvert convertToNativeString:inviteID],
                                      [KEVConvert convertToNativeString:data], KEVResultCallback(succ, fail));
}

- (void)reject:(NSString*)inviteID data:(NSString*)data succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  if (IsEmpty(inviteID)) {
    return Refuse("-[V2KEVManager(Signaling) reject:data:succ:fail:]", __LINE__,
                  @"reject invitation failed, inviteID is empty", fail, @"inviteID is empty");
  }
  im::IMEngine::GetInstance()->Reject([KEVConvert convertToNativeString:inviteID],
                                      [KEVConvert convertToNativeString:data], KEVResultCallback(succ, fail));
}

- (void)modifyInvitation:(NSString*)inviteID data:(NSString*)data succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  static const char kFunction[] = "-[V2KEVManager(Signaling) modifyInvitation:data:succ:fail:]";
  if (IsEmpty(inviteID)) {
    return Refuse(kFunction, __LINE__, @"modify invitation failed, inviteID is empty", fail, @"inviteID is empty");
  }
  if (IsEmpty(data)) {
    return Refuse(kFunction, __LINE__, @"modify invitation failed, data is empty", fail, @"data is empty");
  }
  im::IMEngine::GetInstance()->ModifyInvitation([KEVConvert convertToNativeString:inviteID],
                                                [KEVConvert convertToNativeString:data], KEVResultCallback(succ, fail));
}

- (V2KEVSignalingInfo*)getSignallingInfo:(V2KEVMessage*)msg {
  if (!KEVIsKind(msg, [V2KEVMessage class])) {
    LogSignalingError("-[V2KEVManager(Signaling) getSignallingInfo:]", __LINE__, @"getSignallingInfo failed, msg is empty");
    return nil;
  }
  if ([msg elemType] != kCustomElement) return nil;
  im::SignalingInfo info =
      im::IMEngine::GetInstance()->GetSignalingInfo([KEVConvert convertToNativeMessage:[msg getMessage]]);
  if (info.invite_id.empty() || info.inviter.empty() || info.invitee_list.empty() || info.action_type == 0) return nil;
  KEVSignalingInfo* holder = [KEVConvert convertToOCSignalingInfo:&info];
  return [[[V2KEVSignalingInfo alloc] initWithSignalInfo:holder] autorelease];
}

- (void)addInvitedSignaling:(V2KEVSignalingInfo*)signallingInfo succ:(V2KEVSucc)succ fail:(V2KEVFail)fail {
  // Only a nil invite ID is refused here; the engine checks an empty one.
  const bool invalid = !KEVIsKind(signallingInfo, [V2KEVSignalingInfo class]) || [signallingInfo inviteID] == nil ||
                       IsEmpty([signallingInfo inviter]) || [[signallingInfo inviteeList] count] == 0;
  if (invalid) {
    return Refuse("-[V2KEVManager(Signaling) addInvitedSignaling:succ:fail:]", __LINE__,
                  @"addInvitedSignaling failed, signallingInfo is invalid", fail, @"signallingInfo is invalid");
  }
  im::IMEngine::GetInstance()->AddInvitedSignaling(
      [KEVConvert convertToNativeSignalInfo:[signallingInfo getSignalingInfo]], KEVResultCallback(succ, fail));
}

@end
