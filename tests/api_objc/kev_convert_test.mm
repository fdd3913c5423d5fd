// KEVConvert: texts and bytes, bit masks, lists, the enumeration tables and
// the conversation ID rules, including arguments of the wrong class.
#import <Foundation/Foundation.h>
#include <gtest/gtest.h>

#include "api/objc/KEVConvert.h"

namespace {

TEST(KEVConvertTest, TextsAndBytes) {
  EXPECT_EQ([KEVConvert convertToOCString:""], nil);
  EXPECT_TRUE([[KEVConvert convertToOCString:"h\xc3\xa9"] isEqualToString:@"h\u00e9"]);
  EXPECT_NE([KEVConvert convertToOCString:"\xff\xfe"], nil);  // not UTF-8, still a text
  // A text ends at its first zero byte, whatever follows it.
  EXPECT_TRUE([[KEVConvert convertToOCString:std::string("ab\0cd", 5)] isEqualToString:@"ab"]);
  EXPECT_TRUE([[KEVConvert convertToOCString:std::string("\xff\0\xc3\xa9", 4)] length] == 1);
  NSString* leading = [KEVConvert convertToOCString:std::string("\0x", 2)];
  ASSERT_NE(leading, nil);  // the input was not empty
  EXPECT_EQ([leading length], 0u);
  NSData* empty = [KEVConvert convertToOCData:""];
  ASSERT_NE(empty, nil);
  EXPECT_EQ([empty length], 0u);
  EXPECT_EQ([KEVConvert convertToNativeData:[NSData dataWithBytes:"a\0b" length:3]], std::string("a\0b", 3));
  // nil and objects of another class give the empty engine value.
  EXPECT_EQ([KEVConvert convertToNativeString:nil], "");
  EXPECT_EQ([KEVConvert convertToNativeString:[NSNumber numberWithInt:5]], "");
  EXPECT_EQ([KEVConvert convertToNativeData:@"text"], "");
}

TEST(KEVConvertTest, AStringWithoutAUtf8FormGivesTheEmptyText) {
  // An app string holding half of a surrogate pair (a text cut between the
  // halves of an emoji) has no UTF-8 form.
  const unichar lone_high[] = {'o', 'k', 0xD83D};
  const unichar lone_low[] = {0xDE00, 'o', 'k'};
  const unichar pair[] = {'o', 'k', 0xD83D, 0xDE00};
  EXPECT_EQ([KEVConvert convertToNativeString:[NSString stringWithCharacters:lone_high length:3]], "");
  EXPECT_EQ([KEVConvert convertToNativeString:[NSString stringWithCharacters:lone_low length:3]], "");
  NSString* smile = [NSString stringWithUTF8String:"ok\xF0\x9F\x98\x80"];
  EXPECT_EQ([KEVConvert convertToNativeString:[smile substringToIndex:3]], "");
  EXPECT_EQ([KEVConvert convertToNativeString:[[smile mutableCopy] autorelease]], "ok\xF0\x9F\x98\x80");
  EXPECT_EQ([KEVConvert convertToNativeString:[NSString stringWithCharacters:pair length:4]], "ok\xF0\x9F\x98\x80");
  EXPECT_EQ([KEVConvert convertToNativeString:@"h\u00e9"], "h\xc3\xa9");
}

TEST(KEVConvertTest, MasksListsAndDictionaries) {
  NSArray* bits = [KEVConvert ConvertToOCNumber:0x5];
  ASSERT_EQ([bits count], 2u);
  EXPECT_EQ([[bits objectAtIndex:1] unsignedLongLongValue], 4u);
  EXPECT_EQ([[KEVConvert ConvertToOCNumber:0] count], 0u);
  EXPECT_EQ([[[KEVConvert ConvertToOCNumber:uint64_t{1} << 63] lastObject] unsignedLongLongValue],
            9223372036854775808ull);
  NSArray* mixed = [NSArray arrayWithObjects:[NSNumber numberWithInt:1], @"4", [NSNumber numberWithInt:4], nil];
  EXPECT_EQ([KEVConvert ConvertToNativeNumber:mixed], 5u);
  EXPECT_EQ([KEVConvert ConvertToNativeNumber:@"not a list"], 0u);
  NSArray* ids = [NSArray arrayWithObjects:@"a", [NSNumber numberWithInt:1], @"b", nil];
  EXPECT_EQ([KEVConvert ConvertToNativeStringVector:ids], (std::vector<std::string>{"a", "b"}));
  // The sets collapse duplicates and skip elements of another class.
  NSArray* numbers = [NSArray arrayWithObjects:@3, @"7", @1, @3, [NSNumber numberWithUnsignedLongLong:~0ull], nil];
  EXPECT_EQ([KEVConvert ConvertToNativeNumberSet:numbers], (std::set<uint64_t>{1, 3, ~0ull}));
  EXPECT_TRUE([KEVConvert ConvertToNativeNumberSet:nil].empty());
  EXPECT_TRUE([KEVConvert ConvertToNativeNumberSet:@"1"].empty());
  NSArray* names = [NSArray arrayWithObjects:@"work", @2, @"home", @"work", @"", nil];
  EXPECT_EQ([KEVConvert ConvertToNativeStringSet:names], (std::set<std::string>{"", "home", "work"}));
  EXPECT_TRUE([KEVConvert ConvertToNativeStringSet:[NSDictionary dictionary]].empty());
  NSArray* back = [KEVConvert ConvertToOCStringArrayFromVector:{"x", "", "y"}];
  ASSERT_EQ([back count], 3u);
  EXPECT_TRUE([[back objectAtIndex:1] isEqualToString:@""]);
  NSDictionary* dict = [KEVConvert convertToOCDictionary:{{"a", "1"}, {"b", ""}, {"", "2"}}];
  EXPECT_EQ([dict count], 1u);
  EXPECT_TRUE([[dict objectForKey:@"a"] isEqualToString:@"1"]);
}

TEST(KEVConvertTest, EnumerationTables) {
  struct Case {
    const char* what;
    NSInteger got;
    NSInteger want;
  } cases[] = {
      {"login 1", [KEVConvert convertToOCLoginStatus:1], 1},
      {"login 2", [KEVConvert convertToOCLoginStatus:2], 2},
      {"login 4 (logging out)", [KEVConvert convertToOCLoginStatus:4], 3},
      {"login 9", [KEVConvert convertToOCLoginStatus:9], 3},
      {"log level 2", [KEVConvert convertToNativeLogLevel:2], 0},
      {"log level 6", [KEVConvert convertToNativeLogLevel:6], 6},
      {"log level 9", [KEVConvert convertToNativeLogLevel:9], 0},
      {"priority app 0", [KEVConvert convertToNativePriority:0], 2},
      {"priority app 7", [KEVConvert convertToNativePriority:7], 0},
      {"priority engine 4", [KEVConvert convertToOCPriority:4], 0},
      {"receive option engine 3", [KEVConvert convertToOCMessageReceiveOption:3], 2},
      {"receive option engine 1", [KEVConvert convertToOCMessageReceiveOption:1], 0},
      {"receive option app 2", [KEVConvert convertToNativeMessageReceiveOption:2], 3},
      {"receive option app 3", [KEVConvert convertToNativeMessageReceiveOption:3], 0},
      {"conversation type 3", [KEVConvert convertToOCConversationType:3], 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(KEVConvertTest, ConversationIDs) {
  struct Case {
    id text;
    int32_t type;
    const char* target;
  } cases[] = {
      {@"c2c_alice", 1, "alice"}, {@"group_g1", 2, "g1"}, {@"c2c_", 1, ""}, {@"c2c", 1, ""},
      {@"group", 2, ""},          {@"abc", 0, ""},        {@"", 3, ""},     {nil, 3, ""},
      {[NSNumber numberWithInt:3], 3, ""},
  };
  for (const Case& c : cases) {
    im::ConversationKey key = [KEVConvert conversationKeyForID:c.text];
    EXPECT_EQ(key.conversation_type, c.type) << [[c.text description] UTF8String];
    EXPECT_EQ(key.conversation_id, c.target);
  }
  EXPECT_TRUE([[KEVConvert conversationIDForType:2 targetID:"g1"] isEqualToString:@"group_g1"]);
  EXPECT_TRUE([[KEVConvert conversationIDForType:7 targetID:"x"] isEqualToString:@""]);
}

}  // namespace
