// An Objective-C app on libnerova.so alone: the interface's classes are found
// through the shared library (its class symbols are exported and the runtime
// registers them, categories included, when the library loads), and a
// message made by a category method comes back with its text. Exits 0 when
// every check holds; prints what failed otherwise.
#import <Foundation/Foundation.h>

#include <cstdio>

#import "api/objc/V2KEVManager+APNS.h"
#import "api/objc/V2KEVManager+ConversationGroup.h"
#import "api/objc/V2KEVManager+Experimental.h"
#import "api/objc/V2KEVManager+FriendApplication.h"
#import "api/objc/V2KEVManager+Friendship.h"
#import "api/objc/V2KEVManager+Message.h"
#import "api/objc/V2KEVManager+Signaling.h"
#import "api/objc/V2KEVManager.h"
#import "api/objc/value/V2KEVMessage.h"
#import "api/objc/value/V2KEVTextElem.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// The Objective-C runtime's and GNUstep's one-time tables live until the
// process ends; the sanitizer's record of a starting thread's stack is not
// reachable yet when the process exits during that start.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libobjc.so\n"
         "leak:GSObjCAddClassBehavior\n"
         "leak:libgnustep-base.so\n"
         "leak:pthread_getattr_np\n";
}
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
#endif
#endif

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "objc app: %s\n", what);
  return 1;
}

int Run() {
  V2KEVManager* manager = [V2KEVManager sharedInstance];
  if (manager == nil || manager != [V2KEVManager sharedInstance]) return Fail("no shared manager");
  if (NSClassFromString(@"V2KEVManager") != [V2KEVManager class]) return Fail("the class is not registered by name");
  V2KEVMessage* message = [manager createTextMessage:@"hello"];
  if (message == nil) return Fail("the category's factory made no message");
  if (message.elemType != 1) return Fail("the message is not a text message");  // 1: text
  if (![message.textElem.text isEqualToString:@"hello"]) return Fail("the text was not kept");
  // The relationship categories and their value classes come with the
  // library too, and a refused experimental key answers at once.
  const SEL selectors[] = {@selector(addFriend:succ:fail:), @selector(getBlackList:fail:),
                           @selector(invite:data:onlineUserOnly:offlinePushInfo:timeout:succ:fail:),
                           @selector(setAPNS:succ:fail:),
                           @selector(createConversationGroup:conversationIDList:succ:fail:),
                           @selector(callExperimentalAPI:param:succ:fail:)};
  for (SEL selector : selectors) {
    if (![manager respondsToSelector:selector]) return Fail("a relationship category method is missing");
  }
  const char* const classes[] = {"V2KEVFriendInfo", "V2KEVFriendApplication", "V2KEVSignalingInfo", "V2KEVAPNSConfig"};
  for (const char* name : classes) {
    if (NSClassFromString([NSString stringWithUTF8String:name]) == nil) {
      return Fail("a relationship value class is not registered");
    }
  }
  __block int refused = 0;
  [manager callExperimentalAPI:@"noSuchKey"
                         param:nil
                          succ:nil
                          fail:^(int code, NSString* desc) {
                            if (code == 6017 && [desc isEqualToString:@"unsupported api"]) ++refused;
                          }];
  if (refused != 1) return Fail("an unknown experimental key was not refused at once");
  std::printf("objc app ok\n");
  return 0;
}

}  // namespace

int main() {
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  const int status = Run();
  [pool release];
  return status;
}
