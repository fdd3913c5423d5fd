// KEVConvert (Message): a message holder (KEVMessage) from an engine message
// and back, with the message's @-list and its list of targeted receivers.
// Towards the app each element becomes its holder through addElement:, so it
// gets the message as owner, its index and the message's key. Towards the
// engine the holder's ID, broadcast and risk flags, revoker and platform are
// not carried: the engine derives or sets them itself. Stateless; any
// thread; results are autoreleased or owned by the caller.
#ifndef NEROVA_API_OBJC_CONVERT_KEV_CONVERT_MESSAGE_H_
#define NEROVA_API_OBJC_CONVERT_KEV_CONVERT_MESSAGE_H_

#import <Foundation/Foundation.h>

#include <memory>
#include <string>
#include <vector>

#include "api/objc/KEVConvert.h"
#include "core/model/message/message.h"
#include "core/model/message/message_group_at_info.h"

@class KEVMessage;

@interface KEVConvert (Message)

// nil for a null message.
+ (KEVMessage*)convertToOCMessage:(const im::Message*)message;
// Empty for a nil holder (or an object that is not a KEVMessage).
+ (std::unique_ptr<im::Message>)convertToNativeMessage:(KEVMessage*)holder;

// The @-list: user IDs, and kNerova_MesssageAtALL for an @-all entry; empty
// IDs are left out; nil when nothing remains.
+ (NSMutableArray*)convertToOCGroupAtInfo:(const std::vector<im::MessageGroupAtInfo>*)list;
// Strings only; the marker gives an @-all entry; empty ones are skipped.
+ (std::vector<im::MessageGroupAtInfo>)convertToNativeGroupAtInfo:(id)list;
// Never nil; empty IDs left out.
+ (NSMutableArray*)convertToOCTargetGroupMemberList:(const std::vector<std::string>*)list;
+ (std::vector<std::string>)convertToNativeTargetGroupMemberList:(id)list;

@end

#endif  // NEROVA_API_OBJC_CONVERT_KEV_CONVERT_MESSAGE_H_
