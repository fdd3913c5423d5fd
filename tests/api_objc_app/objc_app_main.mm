// An Objective-C app on libnerova.so alone: the interface's classes are found
// through the shared library (its class symbols are exported and the runtime
// registers them, categories included, when the library loads), and a
// message made by a category method comes back with its text. Exits 0 when
// every check holds; prints what failed otherwise.
#import <Foundation/Foundation.h>

#include <cstdio>

#import "api/objc/V2KEVManager+Message.h"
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
