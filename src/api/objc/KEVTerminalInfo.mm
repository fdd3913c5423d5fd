#include "api/objc/KEVTerminalInfo.h"

#include <chrono>
#include <mutex>
#include <random>
#include <string>

#include "core/foundation/crypto/md5.h"
#include "platform/apple/machine_facts.h"
#include "platform/apple/ui_device.h"
#include "platform/system/device_model_name.h"
#include "platform/system/load_sampler.h"
#include "platform/system/uuid.h"

namespace {

std::mutex g_mutex;
NSString* g_model = nil;  // retained; guarded by g_mutex
bool g_model_fetched = false;
NSString* g_version = nil;
bool g_version_fetched = false;

NSString* ToOC(const std::string& text) { return [NSString stringWithUTF8String:text.c_str()]; }

// Bytes 4..11 of the MD5 of |text|'s UTF-8 form.
std::string MiddleOfDigest(NSString* text) {
  const char* utf8 = [text UTF8String];
  std::string digest;
  if (utf8 == NULL || !Md5Digest(utf8, strlen(utf8), &digest) || digest.size() != 16) {
    return std::string(8, '\0');
  }
  return digest.substr(4, 8);
}

// Keeps |value| as given: a copy when it can be copied (an app's mutable
// string must not change under us), else the object itself.
void Store(NSString** slot, bool* fetched, id value) {
  std::lock_guard<std::mutex> lock(g_mutex);
  id copy = [value conformsToProtocol:@protocol(NSCopying)] ? [value copy] : [value retain];
  [*slot release];
  *slot = copy;
  *fetched = true;
}

}  // namespace

@implementation KEVTerminalInfo

+ (void)setDeviceModel:(NSString*)model {
  Store(&g_model, &g_model_fetched, model);
}

+ (NSString*)deviceModel {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_model != nil || g_model_fetched) return [[g_model retain] autorelease];
  }
  Store(&g_model, &g_model_fetched, ToOC(platform::apple::UIDevice::Model()));
  std::lock_guard<std::mutex> lock(g_mutex);
  return [[g_model retain] autorelease];
}

+ (void)setDeviceVersion:(NSString*)version {
  Store(&g_version, &g_version_fetched, version);
}

+ (NSString*)deviceVersion {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_version != nil || g_version_fetched) return [[g_version retain] autorelease];
  }
  Store(&g_version, &g_version_fetched, ToOC(platform::apple::UIDevice::SystemVersion()));
  std::lock_guard<std::mutex> lock(g_mutex);
  return [[g_version retain] autorelease];
}

+ (NSInteger)userInterfaceIdiom {
  static const NSInteger idiom = platform::apple::UIDevice::UserInterfaceIdiom();
  return idiom;
}

+ (NSString*)terminalModel {
  return [self deviceModel];
}

+ (NSString*)terminalVersion {
  return [self deviceVersion];
}

+ (NSString*)createUUID {
  return ToOC(platform::GenerateUUID());
}

+ (NSString*)terminalID {
  NSString* model = [self terminalModel];
  NSString* version = [self terminalVersion];
  NSString* uuid = [self createUUID];
  double now_ms = std::chrono::duration<double, std::milli>(
                      std::chrono::system_clock::now().time_since_epoch()).count();
  static thread_local std::mt19937 rng{std::random_device{}()};
  NSString* a = [NSString stringWithFormat:@"%@,%@,%@", uuid, [NSString stringWithFormat:@"%.f", now_ms],
                                           [NSString stringWithFormat:@"%u", static_cast<unsigned>(rng())]];
  NSString* b = [NSString stringWithFormat:@"%@,%@", model, version];
  std::string bytes = MiddleOfDigest(b) + MiddleOfDigest(a);
  NSMutableString* id_text = [NSMutableString stringWithCapacity:36];
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) [id_text appendString:@"-"];
    [id_text appendFormat:@"%02X", static_cast<unsigned>(static_cast<uint8_t>(bytes[i]))];
  }
  return [[id_text copy] autorelease];
}

+ (NSString*)platform {
  return ToOC(platform::apple::SysctlHardwareMachine());
}

+ (NSString*)terminalType {
  NSString* machine = [self platform];
  NSString* model = [self deviceModel];
  if (machine == nil) return model;
  // A model the app set as another kind of object is named by its text.
  NSString* model_text = model == nil || [model isKindOfClass:[NSString class]] ? model : [model description];
  const char* model_utf8 = model_text != nil ? [model_text UTF8String] : "";
  return ToOC(platform::DeviceModelNameForIdentifier([machine UTF8String], model_utf8 ? model_utf8 : ""));
}

+ (void)resetForTesting {
  std::lock_guard<std::mutex> lock(g_mutex);
  [g_model release];
  g_model = nil;
  g_model_fetched = false;
  [g_version release];
  g_version = nil;
  g_version_fetched = false;
}

+ (float)appMemoryUsage {
  return platform::GetAppMemoryUsageMB();
}

+ (float)appCpuUsage {
  return platform::GetAppCPUUsage();
}

+ (float)systemCpuUsage {
  return platform::GetSystemCPUUsage();
}

@end
