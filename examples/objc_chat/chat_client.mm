#include "examples/objc_chat/chat_client.h"

#include <cstdio>
#include <string>

#include "api/objc/V2KEVManager+Message.h"
#include "api/objc/V2KEVManager.h"
#include "api/objc/value/V2KEVMessage.h"
#include "api/objc/value/V2KEVTextElem.h"
#include "api/objc/value/V2KEVUserInfo.h"
#include "core/engine/im_engine.h"
#include "core/model/server/server_address.h"

namespace {

void Say(NSString* line) {
  std::printf("%s\n", [line UTF8String]);
  std::fflush(stdout);
}

}  // namespace

@implementation ChatClient

@synthesize received = _received;
@synthesize done = _done;

- (instancetype)initWithUserID:(NSString*)userID {
  self = [super init];
  if (self == nil) return nil;
  _userID = [userID copy];
  return self;
}

- (void)dealloc {
  [_userID release];
  [super dealloc];
}

- (void)startWithAppID:(int)appID port:(int)port serverKey:(NSString*)key userSig:(NSString*)userSig {
  // On a phone the app reaches the service's own servers; here the library
  // is pointed at the local test service, on loopback only.
  im::ServerInfoSetting server;
  server.server_type = 255;
  server.server_public_key = [key UTF8String];
  server.localdns_longconnection_address_list = {im::ServerAddress("127.0.0.1", static_cast<uint16_t>(port))};
  V2KEVManager* manager = [V2KEVManager sharedInstance];
  im::IMEngine::GetInstance()->SetCustomServerInfo(server);
  V2KEVSDKConfig* config = [[[V2KEVSDKConfig alloc] init] autorelease];
  [config setLogLevel:0];
  if (![manager initSDK:appID config:config]) {
    Say(@"error init");
    return;
  }
  [manager addSimpleMsgListener:self];
  [manager addAdvancedMsgListener:self];
  [manager login:_userID
      userSig:userSig
      succ:^{
        Say(@"ready");
      }
      fail:^(int code, NSString* desc) {
        Say([NSString stringWithFormat:@"error login code=%d %@", code, desc]);
      }];
}

- (void)sendText:(NSString*)text to:(NSString*)peer {
  V2KEVManager* manager = [V2KEVManager sharedInstance];
  V2KEVMessage* message = [manager createTextMessage:text];
  // Blocks here do not retain the objects they capture: the message is
  // retained for them (and released by whichever block runs), and the peer
  // travels as a C++ string, which a block copies.
  [message retain];
  const std::string to = [peer UTF8String];
  NSString* messageID = [manager sendMessage:message
      receiver:peer
      groupID:nil
      priority:V2KEV_PRIORITY_DEFAULT
      onlineUserOnly:NO
      offlinePushInfo:nil
      progress:nil
      succ:^{
        Say([NSString stringWithFormat:@"sent to %s status=%ld", to.c_str(), (long)[message status]]);
        [message release];
      }
      fail:^(int code, NSString* desc) {
        Say([NSString stringWithFormat:@"error send code=%d %@ status=%ld", code, desc, (long)[message status]]);
        [message release];
      }];
  Say([NSString stringWithFormat:@"sending %@ status=%ld", messageID != nil ? @"with an ID" : @"refused",
                                 (long)[message status]]);
}

- (void)quit {
  V2KEVManager* manager = [V2KEVManager sharedInstance];
  [manager removeSimpleMsgListener:self];
  [manager removeAdvancedMsgListener:self];
  [manager logout:^{
    [[V2KEVManager sharedInstance] unInitSDK];
    Say(@"bye");
    _done = YES;
  }
      fail:^(int code, NSString* desc) {
        [[V2KEVManager sharedInstance] unInitSDK];
        Say([NSString stringWithFormat:@"error logout code=%d", code]);
        _done = YES;
      }];
}

// V2KEVSimpleMsgListener: one call per text element.
- (void)onRecvC2CTextMessage:(NSString*)msgID sender:(V2KEVUserInfo*)info text:(NSString*)text {
  Say([NSString stringWithFormat:@"text from %@: %@", [info userID], text]);
}

// V2KEVAdvancedMsgListener: the whole message, after its simple calls.
- (void)onRecvNewMessage:(V2KEVMessage*)msg {
  ++_received;
  Say([NSString stringWithFormat:@"message from %@, first element type %ld", [msg sender], (long)[msg elemType]]);
}

@end
