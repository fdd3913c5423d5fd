// The smallest Objective-C app of libnerova, built outside the library's
// tree against the installed package: one user logs in, greets a peer
// (another copy of this app), prints the peer's greeting and logs out.
// Manual retain/release, as the interface is built.
//   objc_minimal_chat <sdk_app_id> <sso_port> <public_key> <user> <user_sig> <peer>
#import <Foundation/Foundation.h>
#import <nerova/objc/V2KEVManager+Experimental.h>
#import <nerova/objc/V2KEVManager+Message.h>
#import <nerova/objc/V2KEVManager.h>
#import <nerova/objc/listener/V2KEVSimpleMsgListener.h>
#import <nerova/objc/value/V2KEVUserInfo.h>

#include <cstdio>
#include <cstdlib>

// One answer or event that main waits for, and the code and text it brought.
// The library's blocks and listener calls arrive on its main-queue thread;
// main waits on its own thread. Only the first arrival counts.
@interface Outcome : NSObject {
  NSCondition* _condition;
  BOOL _arrived;
  int _code;
  NSString* _text;
}
- (void)arriveWithCode:(int)code text:(NSString*)text;
// Waits up to 30 s: YES once it has arrived.
- (BOOL)wait;
- (int)code;
- (NSString*)text;
@end

@implementation Outcome
- (instancetype)init {
  self = [super init];
  if (self != nil) _condition = [[NSCondition alloc] init];
  return self;
}
- (void)dealloc {
  [_condition release];
  [_text release];
  [super dealloc];
}
- (void)arriveWithCode:(int)code text:(NSString*)text {
  [_condition lock];
  if (!_arrived) {
    _arrived = YES;
    _code = code;
    _text = [text copy];
    [_condition broadcast];
  }
  [_condition unlock];
}
- (BOOL)wait {
  NSDate* deadline = [NSDate dateWithTimeIntervalSinceNow:30];
  [_condition lock];
  while (!_arrived && [_condition waitUntilDate:deadline]) {
  }
  const BOOL arrived = _arrived;
  [_condition unlock];
  return arrived;
}
- (int)code {
  return _code;
}
- (NSString*)text {
  return _text;
}
@end

// The peer's greeting, as "<peer>: <text>". Listeners are held weakly: this
// one is removed before it is released.
@interface Inbox : Outcome <V2KEVSimpleMsgListener> {
  NSString* _peer;
  NSString* _greeting;
}
- (instancetype)initWithPeer:(NSString*)peer greeting:(NSString*)greeting;
@end

@implementation Inbox
- (instancetype)initWithPeer:(NSString*)peer greeting:(NSString*)greeting {
  self = [super init];
  if (self != nil) {
    _peer = [peer copy];
    _greeting = [greeting copy];
  }
  return self;
}
- (void)dealloc {
  [_peer release];
  [_greeting release];
  [super dealloc];
}
- (void)onRecvC2CTextMessage:(NSString*)msgID sender:(V2KEVUserInfo*)info text:(NSString*)text {
  if (![[info userID] isEqualToString:_peer] || ![text isEqualToString:_greeting]) return;
  [self arriveWithCode:0 text:[NSString stringWithFormat:@"%@: %@", _peer, text]];
}
@end

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: objc_minimal_chat <sdk_app_id> <sso_port> <public_key> <user> <user_sig> <peer>\n");
    return 2;
  }
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  NSString* user = [NSString stringWithUTF8String:argv[4]];
  NSString* peer = [NSString stringWithUTF8String:argv[6]];
  V2KEVManager* manager = [V2KEVManager sharedInstance];
  // Before initSDK: the test service's SSO port on loopback and its public key.
  NSString* server = [NSString
      stringWithFormat:@"{\"longconnectionAddressList\":[{\"ip\":\"127.0.0.1\",\"port\":%s}],\"serverPublicKey\":\"%s\"}",
                       argv[2], argv[3]];
  [manager callExperimentalAPI:@"setCustomServerInfo" param:server succ:nil fail:nil];
  // No folders set: the databases go to $XDG_DATA_HOME/com_ormel_nerova_data/
  // and the log files to $XDG_CACHE_HOME/com_ormel_nerova_log/ (by default
  // under $HOME/.local/share and $HOME/.cache).
  V2KEVSDKConfig* config = [[[V2KEVSDKConfig alloc] init] autorelease];
  [config setEnableConsoleLog:NO];  // the library's lines go to the log files only
  if (![manager initSDK:std::atoi(argv[1]) config:config]) return 1;
  Inbox* inbox = [[Inbox alloc] initWithPeer:peer
                                    greeting:[NSString stringWithFormat:@"hello %@, this is %@", user, peer]];
  [manager addSimpleMsgListener:inbox];

  // The blocks do not retain what they capture: each outcome outlives them.
  Outcome* login = [[Outcome alloc] init];
  Outcome* sent = [[Outcome alloc] init];
  Outcome* again = [[Outcome alloc] init];
  Outcome* logout = [[Outcome alloc] init];
  // The greetings go to online devices only (onlineUserOnly): the server
  // keeps them nowhere, so what the peer hears is said in this run. A chat
  // message (NO, as sendC2CTextMessage sends) is kept, and a later login on
  // a new device gets it again as a new message, with the user's own and
  // older ones. Each copy greets once logged in and once more when it hears
  // its peer, who may have logged in after the first greeting.
  NSString* greeting = [NSString stringWithFormat:@"hello %@, this is %@", peer, user];
  auto greet = ^BOOL(Outcome* answer) {
    [manager sendMessage:[manager createTextMessage:greeting]
                receiver:peer
                 groupID:nil
                priority:V2KEV_PRIORITY_NORMAL
          onlineUserOnly:YES
         offlinePushInfo:nil
                progress:nil
                    succ:^{ [answer arriveWithCode:0 text:nil]; }
                    fail:^(int code, NSString* desc) { [answer arriveWithCode:code text:desc]; }];
    return [answer wait] && [answer code] == 0;
  };
  int status = 1;
  [manager login:user userSig:[NSString stringWithUTF8String:argv[5]]
      succ:^{ [login arriveWithCode:0 text:nil]; }
      fail:^(int code, NSString* desc) { [login arriveWithCode:code text:desc]; }];
  if (![login wait] || [login code] != 0) {
    std::printf("login failed: %d\n", [login code]);
  } else {
    std::printf("logged in as %s\n", [user UTF8String]);
    if (!greet(sent)) {
      std::printf("send failed: %d\n", [sent code]);
    } else if (![inbox wait]) {
      std::printf("nothing received\n");
    } else {
      std::printf("received from %s\n", [[inbox text] UTF8String]);
      status = 0;
      greet(again);
    }
    // Logout answers after every event queued before it: then no block runs.
    [manager logout:^{ [logout arriveWithCode:0 text:nil]; }
               fail:^(int code, NSString* desc) { [logout arriveWithCode:code text:desc]; }];
    if ([logout wait] && [logout code] == 0) std::printf("logged out\n");
  }
  [manager removeSimpleMsgListener:inbox];
  [manager unInitSDK];
  [login release];
  [sent release];
  [again release];
  [logout release];
  [inbox release];
  [pool release];
  return status;
}
