// KEVConvert: conversions between engine values (UTF-8 std::string, bytes,
// numbers, the engine's enumerations) and Objective-C objects. An empty
// engine text becomes nil; empty engine bytes become an empty NSData. A nil
// or wrong-class argument gives the neutral value (empty string, 0, empty
// collection, the table's last row) instead of being sent a message it does
// not understand. Class methods only; stateless; any thread; results are
// autoreleased.
#ifndef NEROVA_API_OBJC_KEV_CONVERT_H_
#define NEROVA_API_OBJC_KEV_CONVERT_H_

#import <Foundation/Foundation.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/conversation/conversation_key.h"

// The text and byte conversions as plain functions, for conversions that
// run per message (a class message costs a class lookup on this runtime).
// Same results as convertToOCString: and convertToOCData: (empty bytes give
// one shared empty NSData). A text ends at its first zero byte, as the app's
// C strings do; a text that begins with one gives an empty NSString.
NSString* KEVOCString(const std::string& text);
// As KEVOCString, but owned by the caller (+1, not autoreleased), for the
// holders that keep the string at once.
NSString* KEVNewOCString(std::string_view text);
NSData* KEVOCData(const std::string& bytes);

@interface KEVConvert : NSObject

// Texts and bytes. A text is read up to its first zero byte.
+ (NSString*)convertToOCString:(const std::string&)text;
+ (std::string)convertToNativeString:(id)string;
+ (NSData*)convertToOCData:(const std::string&)bytes;
+ (std::string)convertToNativeData:(id)data;

// Numbers and lists. Elements of the wrong class are skipped.
+ (uint64_t)ConvertToNativeNumber:(id)numbers;
+ (NSArray*)ConvertToOCNumber:(uint64_t)mask;
+ (std::set<uint64_t>)ConvertToNativeNumberSet:(id)numbers;
+ (std::set<std::string>)ConvertToNativeStringSet:(id)strings;
+ (std::vector<std::string>)ConvertToNativeStringVector:(id)strings;
+ (NSArray*)ConvertToOCStringArrayFromVector:(const std::vector<std::string>&)strings;
+ (NSDictionary*)convertToOCDictionary:(const std::map<std::string, std::string>&)map;

// Enumerations (engine value to app value and back).
+ (NSInteger)convertToOCLoginStatus:(uint32_t)status;
+ (int32_t)convertToNativeLogLevel:(NSInteger)level;
+ (NSInteger)convertToOCPriority:(int32_t)priority;
+ (int32_t)convertToNativePriority:(NSInteger)priority;
+ (NSInteger)convertToOCConversationType:(int32_t)type;
+ (NSInteger)convertToOCMessageReceiveOption:(int32_t)option;
+ (int32_t)convertToNativeMessageReceiveOption:(NSInteger)option;

// "c2c_<user>" / "group_<group>" to the engine's key and back.
+ (im::ConversationKey)conversationKeyForID:(id)conversationID;
+ (NSString*)conversationIDForType:(int32_t)type targetID:(const std::string&)targetID;

@end

// The UTF-8 text of an NSString (another class or nil gives the empty text).
inline std::string KEVNativeText(id text) { return [KEVConvert convertToNativeString:text]; }

#endif  // NEROVA_API_OBJC_KEV_CONVERT_H_
