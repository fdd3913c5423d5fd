// V2KEVMessage's computed answers: the peer of a C2C message, the time
// shown, peer-read by status, the revoker only for a revoked message, and
// the push settings view that writes through to the message's own.
#import <Foundation/Foundation.h>
#include <gtest/gtest.h>

#include "api/objc/holder/KEVMessage.h"
#include "api/objc/holder/KEVOfflinePushInfo.h"
#include "api/objc/holder/KEVUserFullInfo.h"
#include "api/objc/value/V2KEVMessage.h"
#include "api/objc/value/V2KEVOfflinePushInfo.h"
#include "api/objc/value/V2KEVUserFullInfo.h"

namespace {

TEST(V2KEVMessageValueTest, ComputedAnswers) {
  KEVMessage* holder = [[[KEVMessage alloc] init] autorelease];
  V2KEVMessage* message = [[[V2KEVMessage alloc] initWithMessage:holder] autorelease];
  EXPECT_EQ([message elemType], 0);
  [holder setNativeMessageType:1];
  [holder setSender:@"bob"];
  [holder setReceiver:@"alice"];
  [holder setIsSelf:NO];
  EXPECT_TRUE([[message userID] isEqualToString:@"bob"]);
  [holder setIsSelf:YES];
  EXPECT_TRUE([[message userID] isEqualToString:@"alice"]);
  [holder setClientTime:100];
  EXPECT_EQ([[message timestamp] timeIntervalSince1970], 100.0);
  [holder setServerTime:200];
  EXPECT_EQ([[message timestamp] timeIntervalSince1970], 200.0);

  // Peer-read is NO while sending, failed or imported, whatever the holder
  // says; the engine is not asked then.
  [holder setIsPeerRead:YES];
  for (int status : {1, 3, 5}) {
    [holder setNativeStatus:status];
    EXPECT_FALSE([message isPeerRead]) << status;
  }
  [holder setNativeStatus:2];
  EXPECT_TRUE([message isPeerRead]);

  // The revoker and reason only for a revoked message with a revoker.
  KEVUserFullInfo* revoker = [[[KEVUserFullInfo alloc] init] autorelease];
  [revoker setUserID:@"admin"];
  [holder setRevokerInfo:revoker];
  [holder setRevokeReason:@"spam"];
  EXPECT_EQ([message revokerInfo], nil);
  EXPECT_EQ([message revokeReason], nil);
  [holder setNativeStatus:6];
  EXPECT_TRUE([[[message revokerInfo] userID] isEqualToString:@"admin"]);
  EXPECT_TRUE([[message revokeReason] isEqualToString:@"spam"]);

  // The push view writes through to the message's settings; without them
  // it keeps nothing.
  V2KEVOfflinePushInfo* none = [message offlinePushInfo];
  [none setTitle:@"lost"];
  EXPECT_EQ([none title], nil);
  [holder setOfflinePushInfo:[[[KEVOfflinePushInfo alloc] init] autorelease]];
  [[message offlinePushInfo] setTitle:@"kept"];
  EXPECT_TRUE([[[holder offlinePushInfo] title] isEqualToString:@"kept"]);

  // Local custom data: nil is ignored.
  NSData* data = [@"local" dataUsingEncoding:NSUTF8StringEncoding];
  [holder setLocalCustomData:data];
  [message setLocalCustomData:nil];
  EXPECT_EQ([message localCustomData], data);
}

}  // namespace
