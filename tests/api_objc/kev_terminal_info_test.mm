// KEVTerminalInfo over the UIDevice and sysctl stand-ins: the terminal ID's
// form and which half is stable, the model and version overrides, the
// hardware display name.
#import <Foundation/Foundation.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "api/objc/KEVTerminalInfo.h"
#include "platform/apple/machine_facts.h"
#include "platform/apple/ui_device.h"

namespace {

TEST(KEVTerminalInfoTest, TerminalIDHasAStableDeviceHalfAndAFreshHalf) {
  [KEVTerminalInfo setDeviceModel:@"iPhone"];
  [KEVTerminalInfo setDeviceVersion:@"16.1"];
  std::string first = [[KEVTerminalInfo terminalID] UTF8String];
  std::string second = [[KEVTerminalInfo terminalID] UTF8String];
  std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
  EXPECT_TRUE(std::regex_match(first, form)) << first;
  EXPECT_EQ(first.substr(0, 19), second.substr(0, 19));  // 16 hex digits from model and version
  EXPECT_NE(first.substr(19), second.substr(19));
  [KEVTerminalInfo setDeviceVersion:@"17.0"];
  EXPECT_NE(std::string([[KEVTerminalInfo terminalID] UTF8String]).substr(0, 19), first.substr(0, 19));
}

TEST(KEVTerminalInfoTest, ModelAndVersionComeFromTheDeviceOnceThenFromTheApp) {
  [KEVTerminalInfo resetForTesting];
  platform::apple::UIDevice::SetSystemVersionForTesting("15.4");
  EXPECT_TRUE([[KEVTerminalInfo deviceVersion] isEqualToString:@"15.4"]);
  EXPECT_TRUE([[KEVTerminalInfo terminalModel] isEqualToString:
                   [NSString stringWithUTF8String:platform::apple::UIDevice::Model().c_str()]]);
  // Once fetched, nil set by the app stays nil; the device is not asked again.
  [KEVTerminalInfo setDeviceVersion:nil];
  EXPECT_EQ([KEVTerminalInfo deviceVersion], nil);
  platform::apple::UIDevice::SetSystemVersionForTesting(std::nullopt);
}

TEST(KEVTerminalInfoTest, AModelOrVersionOfAnotherClassIsKeptAsGivenAndReadSafely) {
  // What "setDeviceInfo" passes on from its JSON: a number and a list.
  NSNumber* version = [NSNumber numberWithDouble:16.5];
  NSArray* model = [NSArray arrayWithObject:@"phone"];
  [KEVTerminalInfo setDeviceVersion:(NSString*)version];
  [KEVTerminalInfo setDeviceModel:(NSString*)model];
  EXPECT_TRUE([(id)[KEVTerminalInfo deviceVersion] isEqual:version]);
  EXPECT_TRUE([(id)[KEVTerminalInfo terminalModel] isEqual:model]);
  // The readers that need a text take the object's own text.
  std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
  EXPECT_TRUE(std::regex_match(std::string([[KEVTerminalInfo terminalID] UTF8String]), form));
  NSString* type = [KEVTerminalInfo terminalType];
  EXPECT_TRUE([type isKindOfClass:[NSString class]]);
  [KEVTerminalInfo setDeviceModel:@"iPhone"];
  [KEVTerminalInfo setDeviceVersion:@"16.1"];
}

TEST(KEVTerminalInfoTest, HardwareNameAndUsage) {
  NSString* machine = [KEVTerminalInfo platform];
  EXPECT_TRUE([machine isEqualToString:[NSString stringWithUTF8String:platform::apple::SysctlHardwareMachine().c_str()]]);
  [KEVTerminalInfo setDeviceModel:@"iPhone"];
  NSString* type = [KEVTerminalInfo terminalType];
  if ([machine isEqualToString:@"x86_64"] || [machine isEqualToString:@"i386"]) {
    EXPECT_TRUE([type isEqualToString:@"iPhone Simulator"]) << [type UTF8String];
  } else {
    EXPECT_TRUE([type isEqualToString:machine]) << [type UTF8String];
  }
  EXPECT_GT([KEVTerminalInfo appMemoryUsage], 0.0f);
  float cpu = [KEVTerminalInfo systemCpuUsage];
  EXPECT_GE(cpu, 0.0f);
  EXPECT_LE(cpu, 1.0f);
}

}  // namespace
