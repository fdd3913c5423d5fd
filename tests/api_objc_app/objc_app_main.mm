// An Objective-C app on libnerova.so alone: the interface's classes are found
// through the shared library (its class symbols are exported and the runtime
// registers them, categories included, when the library loads), and a
// message made by a category method comes back with its text. Calls made
// before initSDK, after it but before a login, and after unInitSDK each
// answer exactly once, on the main queue, which the library serves itself:
// this app serves nothing. Exits 0 when every check holds; prints what
// failed otherwise.
#import <Foundation/Foundation.h>

#include <pthread.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#import "api/objc/V2KEVManager+APNS.h"
#import "api/objc/V2KEVManager+Conversation.h"
#import "api/objc/V2KEVManager+ConversationGroup.h"
#import "api/objc/V2KEVManager+Experimental.h"
#import "api/objc/V2KEVManager+FriendApplication.h"
#import "api/objc/V2KEVManager+Friendship.h"
#import "api/objc/V2KEVManager+GroupBasics.h"
#import "api/objc/V2KEVManager+Message.h"
#import "api/objc/V2KEVManager+MessageChange.h"
#import "api/objc/V2KEVManager+Signaling.h"
#import "api/objc/V2KEVManager.h"
#import "api/objc/V2KEVSDKConfig.h"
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

// The answers one call got: how many, the last code, and whether one ran
// anywhere but on the main queue's thread (named "main_queue").
class Answers {
 public:
  void Add(int code) {
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    std::lock_guard<std::mutex> lock(mutex_);
    ++calls_;
    code_ = code;
    if (std::strcmp(name, "main_queue") != 0) off_main_queue_ = true;
    changed_.notify_all();
  }
  // Waits up to 30 s for a first answer; false when none came.
  bool Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(30), [this] { return calls_ > 0; });
  }
  int calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }
  int code() {
    std::lock_guard<std::mutex> lock(mutex_);
    return code_;
  }
  bool off_main_queue() {
    std::lock_guard<std::mutex> lock(mutex_);
    return off_main_queue_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int calls_ = 0;
  int code_ = -1;
  bool off_main_queue_ = false;
};

// A call of the interface that answers through blocks, with the code it
// answers before a login (after initSDK); before initSDK and after unInitSDK
// every call answers 6013.
struct AnsweredCall {
  const char* name;
  int before_login;
  std::function<void(V2KEVSucc succ, V2KEVFail fail)> call;
};

std::vector<AnsweredCall> AnsweredCalls(V2KEVManager* manager) {
  return {
      {"logout", 0, [manager](V2KEVSucc succ, V2KEVFail fail) { [manager logout:succ fail:fail]; }},
      {"sendMessage", 6014,
       [manager](V2KEVSucc succ, V2KEVFail fail) {
         [manager sendMessage:[manager createTextMessage:@"hello"] receiver:@"bob" groupID:nil priority:0
               onlineUserOnly:NO offlinePushInfo:nil progress:nil succ:succ fail:fail];
       }},
      {"getConversationList", 7010,
       [manager](V2KEVSucc succ, V2KEVFail fail) {
         [manager getConversationList:0 count:10 succ:^(NSArray*, uint64_t, BOOL) { succ(); } fail:fail];
       }},
      {"getTotalUnreadMessageCount", 7010,
       [manager](V2KEVSucc succ, V2KEVFail fail) {
         [manager getTotalUnreadMessageCount:^(uint64_t) { succ(); } fail:fail];
       }},
      {"markC2CMessageAsRead", 6014,
       [manager](V2KEVSucc succ, V2KEVFail fail) { [manager markC2CMessageAsRead:@"bob" succ:succ fail:fail]; }},
      {"joinGroup", 6014,
       [manager](V2KEVSucc succ, V2KEVFail fail) { [manager joinGroup:@"team" msg:@"" succ:succ fail:fail]; }},
      {"getFriendList", 6014,
       [manager](V2KEVSucc succ, V2KEVFail fail) {
         [manager getFriendList:^(NSArray*) { succ(); } fail:fail];
       }},
  };
}

// Makes every call once; each must answer exactly once, with |expected| of
// its row, on the main queue. |state| names the library's state in failures.
int CheckAnswers(V2KEVManager* manager, const char* state, const std::function<int(const AnsweredCall&)>& expected) {
  const std::vector<AnsweredCall> calls = AnsweredCalls(manager);
  std::vector<std::shared_ptr<Answers>> answers;
  for (const AnsweredCall& call : calls) {
    auto answer = std::make_shared<Answers>();
    answers.push_back(answer);
    call.call(^{ answer->Add(0); }, ^(int code, NSString*) { answer->Add(code); });
  }
  for (size_t i = 0; i < calls.size(); ++i) {
    const std::string what = std::string(state) + ", " + calls[i].name + ": ";
    if (!answers[i]->Wait()) return Fail((what + "no answer").c_str());
    if (answers[i]->code() != expected(calls[i])) {
      return Fail((what + "answered " + std::to_string(answers[i]->code())).c_str());
    }
    if (answers[i]->off_main_queue()) return Fail((what + "answered off the main queue").c_str());
  }
  // A block posted now runs after every answer already queued: a second
  // answer of any call would show by then.
  auto marker = std::make_shared<Answers>();
  [manager callExperimentalAPI:@"disableBadgeNumber" param:[NSNumber numberWithBool:NO] succ:^(NSObject*) { marker->Add(0); }
                          fail:^(int code, NSString*) { marker->Add(code); }];
  if (!marker->Wait()) return Fail("the main queue stopped");
  for (size_t i = 0; i < calls.size(); ++i) {
    if (answers[i]->calls() != 1) return Fail((std::string(state) + ", " + calls[i].name + ": answered twice").c_str());
  }
  return 0;
}

// Before initSDK, after initSDK and before a login, and after unInitSDK.
// The library talks to nothing outside this machine: its server is a closed
// port on loopback.
int CheckEveryState(V2KEVManager* manager) {
  const auto not_initialized = [](const AnsweredCall&) { return 6013; };
  if (CheckAnswers(manager, "before initSDK", not_initialized) != 0) return 1;
  [manager callExperimentalAPI:@"setCustomServerInfo"
                         param:@"{\"longconnectionAddressList\":[{\"ip\":\"127.0.0.1\",\"port\":9}]}"
                          succ:nil
                          fail:nil];
  V2KEVSDKConfig* config = [[[V2KEVSDKConfig alloc] init] autorelease];
  [config setEnableConsoleLog:NO];
  if (![manager initSDK:1400000001 config:config]) return Fail("initSDK refused");
  const int before_login =
      CheckAnswers(manager, "before login", [](const AnsweredCall& call) { return call.before_login; });
  [manager unInitSDK];
  if (before_login != 0) return 1;
  return CheckAnswers(manager, "after unInitSDK", not_initialized);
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
  if (CheckEveryState(manager) != 0) return 1;
  std::printf("objc app ok\n");
  return 0;
}

}  // namespace

int main() {
  // The library's files go to a home folder of this run.
  char home[] = "/tmp/nerova-objc-app-XXXXXX";
  if (mkdtemp(home) == nullptr) return Fail("no home folder");
  setenv("HOME", home, 1);
  NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
  const int status = Run();
  [pool release];
  std::error_code ignored;
  std::filesystem::remove_all(home, ignored);
  return status;
}
