// V2KEVManager (Message): making messages, sending them, and the advanced
// message listeners. The other message operations live in categories of
// their own, which this header brings in: history pages (MessageHistory),
// changes of existing messages and local inserts (MessageChange), lookup and
// search (MessageSearch), read receipts (MessageReceipt), extensions and
// reactions (MessageExtension), translation (MessageTranslation) and the
// receive options (ReceiveMessageOpt).
//
// The create selectors build an unsent V2KEVMessage on the calling thread:
// no block, no network, no storage, neither initialisation nor login. A
// rejected argument (empty, a missing file, an object of the wrong class)
// writes an error line and answers nil. createTargetedGroupMessage: and
// createAtSignedGroupMessage: mark the message they are given and return it.
//
// sendMessage:... addresses the message and sends it. It answers the
// message ID at once (the message then shows status 1, sending); upload
// progress, success and failure reach the blocks on the main queue, after
// the message has taken over the engine's final state (status 3 on a
// failure). A rejected argument answers 6017 through the failure block on
// the calling thread, before the method returns nil.
#ifndef NEROVA_API_OBJC_V2KEV_MANAGER_MESSAGE_H_
#define NEROVA_API_OBJC_V2KEV_MANAGER_MESSAGE_H_

#import <Foundation/Foundation.h>

#include <cstdint>

#include "api/objc/V2KEVManager+MessageChange.h"
#include "api/objc/V2KEVManager+MessageExtension.h"
#include "api/objc/V2KEVManager+MessageHistory.h"
#include "api/objc/V2KEVManager+MessageReceipt.h"
#include "api/objc/V2KEVManager+MessageSearch.h"
#include "api/objc/V2KEVManager+MessageTranslation.h"
#include "api/objc/V2KEVManager+ReceiveMessageOpt.h"
#include "api/objc/V2KEVManager.h"
#include "api/objc/listener/V2KEVAdvancedMsgListener.h"

@class KEVMessage;
@class V2KEVMessage;
@class V2KEVOfflinePushInfo;

// Upload progress in percent.
typedef void (^V2KEVProgress)(uint32_t progress);

// The interface's message priorities.
enum V2KEVMessagePriority : NSInteger {
  V2KEV_PRIORITY_DEFAULT = 0,
  V2KEV_PRIORITY_HIGH = 1,
  V2KEV_PRIORITY_NORMAL = 2,
  V2KEV_PRIORITY_LOW = 3,
};

@interface V2KEVManager (Message)

- (void)addAdvancedMsgListener:(id<V2KEVAdvancedMsgListener>)listener;
- (void)removeAdvancedMsgListener:(id<V2KEVAdvancedMsgListener>)listener;

- (V2KEVMessage*)createTextMessage:(NSString*)text;
- (V2KEVMessage*)createTextAtMessage:(NSString*)text atUserList:(NSMutableArray*)atUserList;
- (V2KEVMessage*)createCustomMessage:(NSData*)data;
- (V2KEVMessage*)createCustomMessage:(NSData*)data desc:(NSString*)desc extension:(NSString*)extension;
- (V2KEVMessage*)createImageMessage:(NSString*)imagePath;
- (V2KEVMessage*)createSoundMessage:(NSString*)audioFilePath duration:(int)duration;
- (V2KEVMessage*)createVideoMessage:(NSString*)videoFilePath
                               type:(NSString*)type
                           duration:(int)duration
                       snapshotPath:(NSString*)snapshotPath;
- (V2KEVMessage*)createFileMessage:(NSString*)filePath fileName:(NSString*)fileName;
- (V2KEVMessage*)createLocationMessage:(NSString*)desc longitude:(double)longitude latitude:(double)latitude;
- (V2KEVMessage*)createFaceMessage:(int)index data:(NSData*)data;
// 1 to 300 sent messages (no group tips); at most 5 abstracts of at most 100
// characters are kept.
- (V2KEVMessage*)createMergerMessage:(NSArray*)messageList
                               title:(NSString*)title
                        abstractList:(NSArray*)abstractList
                      compatibleText:(NSString*)compatibleText;
// A new message with copies of the elements of a sent message.
- (V2KEVMessage*)createForwardMessage:(V2KEVMessage*)message;
- (V2KEVMessage*)createTargetedGroupMessage:(V2KEVMessage*)message receiverList:(NSMutableArray*)receiverList;
- (V2KEVMessage*)createAtSignedGroupMessage:(V2KEVMessage*)message atUserList:(NSMutableArray*)atUserList;

// A group message when groupID is set (receiver then names its only
// receiver, unless the message has a target list already), else a C2C
// message to receiver. priority applies to group messages only.
- (NSString*)sendMessage:(V2KEVMessage*)message
                receiver:(NSString*)receiver
                 groupID:(NSString*)groupID
                priority:(NSInteger)priority
          onlineUserOnly:(BOOL)onlineUserOnly
         offlinePushInfo:(V2KEVOfflinePushInfo*)offlinePushInfo
                progress:(V2KEVProgress)progress
                    succ:(V2KEVSucc)succ
                    fail:(V2KEVFail)fail;
// The core of every send: the holder is already addressed; nothing is
// checked. The message is stamped (ID, sender, times, status sending) before
// this returns; the engine's answer is written into it on the main queue
// only after that stamp, whichever thread serves the main queue.
- (NSString*)sendMessage:(KEVMessage*)message progress:(V2KEVProgress)progress succ:(V2KEVSucc)succ fail:(V2KEVFail)fail;

@end

#endif  // NEROVA_API_OBJC_V2KEV_MANAGER_MESSAGE_H_
