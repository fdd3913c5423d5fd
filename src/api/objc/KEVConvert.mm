#include "api/objc/KEVConvert.h"

#include <cstring>

#include "api/objc/KEVClassCache.h"

namespace {

bool IsNSString(id object) { return object != nil && [object isKindOfClass:[NSString class]]; }
bool IsNSArray(id object) { return object != nil && [object isKindOfClass:[NSArray class]]; }
bool IsNSNumber(id object) { return object != nil && [object isKindOfClass:[NSNumber class]]; }

}  // namespace

NSString* KEVNewOCString(std::string_view text) {
  if (text.empty()) return nil;
  const size_t length = strnlen(text.data(), text.size());
  NSString* string = [[KEV_CLASS(NSString) alloc] initWithBytes:text.data()
                                                         length:length
                                                       encoding:NSUTF8StringEncoding];
  if (string != nil) return string;
  // Not valid UTF-8: keep every byte readable rather than losing the text.
  return [[KEV_CLASS(NSString) alloc] initWithBytes:text.data() length:length encoding:NSISOLatin1StringEncoding];
}

NSString* KEVOCString(const std::string& text) { return [KEVNewOCString(text) autorelease]; }

NSData* KEVOCData(const std::string& bytes) {
  // Immutable: one empty instance serves every empty conversion.
  static NSData* empty = [[NSData alloc] init];
  if (bytes.empty()) return empty;
  return [KEV_CLASS(NSData) dataWithBytes:bytes.data() length:bytes.size()];
}

@implementation KEVConvert

+ (NSString*)convertToOCString:(const std::string&)text {
  return KEVOCString(text);
}

+ (std::string)convertToNativeString:(id)string {
  if (!IsNSString(string)) return std::string();
  NSString* text = (NSString*)string;
  // Half of a surrogate pair has no UTF-8 form; some string classes raise
  // on it in UTF8String instead of answering NULL, so ask first.
  if (![text canBeConvertedToEncoding:NSUTF8StringEncoding]) return std::string();
  const char* utf8 = [text UTF8String];
  return utf8 != NULL ? std::string(utf8) : std::string();
}

+ (NSData*)convertToOCData:(const std::string&)bytes {
  return KEVOCData(bytes);
}

+ (std::string)convertToNativeData:(id)data {
  if (data == nil || ![data isKindOfClass:[NSData class]]) return std::string();
  NSData* d = (NSData*)data;
  return std::string(static_cast<const char*>([d bytes]), [d length]);
}

+ (uint64_t)ConvertToNativeNumber:(id)numbers {
  if (!IsNSArray(numbers)) return 0;
  uint64_t mask = 0;
  for (id n in (NSArray*)numbers) {
    if (IsNSNumber(n)) mask |= [(NSNumber*)n unsignedLongLongValue];
  }
  return mask;
}

+ (NSArray*)ConvertToOCNumber:(uint64_t)mask {
  NSMutableArray* list = [NSMutableArray array];
  for (int bit = 0; bit < 64; ++bit) {
    uint64_t value = uint64_t{1} << bit;
    if (mask & value) [list addObject:[NSNumber numberWithUnsignedLongLong:value]];
  }
  return [[list copy] autorelease];
}

+ (std::set<uint64_t>)ConvertToNativeNumberSet:(id)numbers {
  std::set<uint64_t> out;
  if (!IsNSArray(numbers)) return out;
  for (id n in (NSArray*)numbers) {
    if (IsNSNumber(n)) out.insert([(NSNumber*)n unsignedLongLongValue]);
  }
  return out;
}

+ (std::set<std::string>)ConvertToNativeStringSet:(id)strings {
  std::set<std::string> out;
  if (!IsNSArray(strings)) return out;
  for (id s in (NSArray*)strings) {
    if (IsNSString(s)) out.insert([self convertToNativeString:s]);
  }
  return out;
}

+ (std::vector<std::string>)ConvertToNativeStringVector:(id)strings {
  std::vector<std::string> out;
  if (!IsNSArray(strings)) return out;
  for (id s in (NSArray*)strings) {
    if (IsNSString(s)) out.push_back([self convertToNativeString:s]);
  }
  return out;
}

+ (NSArray*)ConvertToOCStringArrayFromVector:(const std::vector<std::string>&)strings {
  NSMutableArray* list = [NSMutableArray arrayWithCapacity:strings.size()];
  for (const std::string& s : strings) {
    // An empty text converts to nil, which an array cannot hold: it stays an
    // empty string so the positions keep their meaning.
    NSString* converted = [self convertToOCString:s];
    [list addObject:converted != nil ? converted : @""];
  }
  return [[list copy] autorelease];
}

+ (NSDictionary*)convertToOCDictionary:(const std::map<std::string, std::string>&)map {
  NSMutableDictionary* dict = [NSMutableDictionary dictionary];
  for (const auto& [key, value] : map) {
    NSString* k = [self convertToOCString:key];
    NSString* v = [self convertToOCString:value];
    if (k != nil && v != nil) [dict setObject:v forKey:k];
  }
  return [[dict copy] autorelease];
}

+ (NSInteger)convertToOCLoginStatus:(uint32_t)status {
  return status == 1 || status == 2 ? status : 3;
}

+ (int32_t)convertToNativeLogLevel:(NSInteger)level {
  switch (level) {
    case 1: case 3: case 4: case 5: case 6:
      return static_cast<int32_t>(level);
    default:
      return 0;  // 0 none, 2 (the app's "debug" of old) and unknown values
  }
}

+ (NSInteger)convertToOCPriority:(int32_t)priority {
  return priority >= 1 && priority <= 3 ? priority : 0;
}

+ (int32_t)convertToNativePriority:(NSInteger)priority {
  if (priority == 0) return 2;
  return priority >= 1 && priority <= 3 ? static_cast<int32_t>(priority) : 0;
}

+ (NSInteger)convertToOCConversationType:(int32_t)type {
  return type == 1 || type == 2 ? type : 0;
}

+ (NSInteger)convertToOCMessageReceiveOption:(int32_t)option {
  if (option == 2) return 1;
  if (option == 3) return 2;
  return 0;
}

+ (int32_t)convertToNativeMessageReceiveOption:(NSInteger)option {
  return option >= 0 && option <= 2 ? static_cast<int32_t>(option) + 1 : 0;
}

+ (im::ConversationKey)conversationKeyForID:(id)conversationID {
  std::string text = [self convertToNativeString:conversationID];
  if (text.rfind("c2c_", 0) == 0) return im::ConversationKey(1, text.substr(4));
  if (text.rfind("group_", 0) == 0) return im::ConversationKey(2, text.substr(6));
  if (text == "c2c") return im::ConversationKey(1, std::string());
  if (text == "group") return im::ConversationKey(2, std::string());
  if (!text.empty()) return im::ConversationKey(0, std::string());
  return im::ConversationKey(3, std::string());
}

+ (NSString*)conversationIDForType:(int32_t)type targetID:(const std::string&)targetID {
  NSString* target = [self convertToOCString:targetID];
  if (target == nil) target = @"";
  if (type == 1) return [NSString stringWithFormat:@"c2c_%@", target];
  if (type == 2) return [NSString stringWithFormat:@"group_%@", target];
  return @"";
}

@end
