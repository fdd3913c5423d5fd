// ChatClient: one user of the Objective-C chat example, as an app would
// write it: it starts the library through V2KEVManager, logs in, listens to
// new messages with a simple and an advanced listener, and sends text.
// Every event and answer arrives on the main queue, which this process
// serves on its main thread; each is printed as one line.
//
// Main thread only; owned by the example's main.
#ifndef NEROVA_EXAMPLES_OBJC_CHAT_CHAT_CLIENT_H_
#define NEROVA_EXAMPLES_OBJC_CHAT_CHAT_CLIENT_H_

#import <Foundation/Foundation.h>

#include "api/objc/listener/V2KEVAdvancedMsgListener.h"
#include "api/objc/listener/V2KEVSimpleMsgListener.h"

@interface ChatClient : NSObject <V2KEVSimpleMsgListener, V2KEVAdvancedMsgListener> {
  NSString* _userID;
  int _received;
  BOOL _done;
}

@property(nonatomic, readonly) int received;
// Set when the client has logged out after "quit".
@property(nonatomic, readonly) BOOL done;

- (instancetype)initWithUserID:(NSString*)userID;
// Starts the library against the service at 127.0.0.1:|port| and logs in
// with |userSig|; prints "ready" (or "error ...") when the login answers.
- (void)startWithAppID:(int)appID port:(int)port serverKey:(NSString*)key userSig:(NSString*)userSig;
// Sends |text| to |peer|; prints "sent ... status=..." when it is answered.
- (void)sendText:(NSString*)text to:(NSString*)peer;
// Logs out and stops the library; sets done.
- (void)quit;

@end

#endif  // NEROVA_EXAMPLES_OBJC_CHAT_CHAT_CLIENT_H_
