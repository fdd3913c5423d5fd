#include "api/objc/V2KEVManager+Experimental.h"

#include <map>
#include <string>

#include "api/objc/KEVArgumentChecks.h"
#include "api/objc/KEVBlock.h"
#include "api/objc/KEVConvert.h"
#include "api/objc/KEVMainQueue.h"
#include "api/objc/KEVResultCallback.h"
#include "api/objc/KEVTerminalInfo.h"
#include "api/objc/V2KEVManager+Internal.h"
#include "api/objc/operation/KEVExperimentalKeys.h"
#include "core/engine/im_engine.h"
#include "core/model/enums/doru_types.h"
#include "core/model/server/server_address.h"
#include "core/model/server/server_info_setting.h"

namespace {

constexpr int32_t kCustomServerType = 255;

// The succ(nil) of the keys that answer at once.
void SucceedNow(V2KEVExperimentalAPISucc succ) {
  if (succ != nil) succ(nil);
}

void SucceedLater(V2KEVExperimentalAPISucc succ) {
  KEVBlock<V2KEVExperimentalAPISucc> block(succ);
  KEVDispatchMain(^{
    if (block.get() != nullptr) block.get()(nil);
  });
}

bool IsNumber(id value) { return KEVIsKind(value, [NSNumber class]); }

// The server addresses of one list of "setCustomServerInfo"; an entry
// without "ip" or "port" is skipped.
std::vector<im::ServerAddress> AddressesOf(id list, bool read_quic) {
  std::vector<im::ServerAddress> addresses;
  if (!KEVIsArray(list)) return addresses;
  for (id entry in (NSArray*)list) {
    if (!KEVIsKind(entry, [NSDictionary class])) continue;
    id ip = [entry objectForKey:@"ip"];
    id port = [entry objectForKey:@"port"];
    if (ip == nil || port == nil) continue;
    im::ServerAddress address;
    address.ip = [KEVConvert convertToNativeString:ip];
    address.port = static_cast<uint16_t>(static_cast<int16_t>(KEVJsonInt64(port)));
    address.is_ipv6 = KEVJsonBool([entry objectForKey:@"isIPv6"]);
    address.channel_type = read_quic && KEVJsonBool([entry objectForKey:@"isQuic"]);
    addresses.push_back(address);
  }
  return addresses;
}

struct Branch {
  const char* key;
  SEL selector;
  bool json;  // the parameter is JSON text, read before the branch runs
};

}  // namespace

int64_t KEVJsonInt64(id value) {
  if (KEVIsKind(value, [NSNumber class])) return [(NSNumber*)value longLongValue];
  if (KEVIsString(value)) return [(NSString*)value longLongValue];
  return 0;
}

uint64_t KEVJsonUInt64(id value) {
  if (KEVIsKind(value, [NSNumber class])) return [(NSNumber*)value unsignedLongLongValue];
  if (KEVIsString(value)) return static_cast<uint64_t>([(NSString*)value longLongValue]);
  return 0;
}

bool KEVJsonBool(id value) {
  if (KEVIsKind(value, [NSNumber class])) return [(NSNumber*)value boolValue];
  if (KEVIsString(value)) return [(NSString*)value boolValue];
  return false;
}

@implementation V2KEVManager (Experimental)

- (void)callExperimentalAPI:(NSString*)api
                      param:(NSObject*)param
                       succ:(V2KEVExperimentalAPISucc)succ
                       fail:(V2KEVFail)fail {
  static const Branch kBranches[] = {
      {"setCustomServerInfo", @selector(experimentalSetCustomServerInfo:succ:fail:), true},
      {"setQuicChannelInfo", @selector(experimentalSetQuicChannelInfo:succ:fail:), true},
      {"setProxyInfo", @selector(experimentalSetProxyInfo:succ:fail:), true},
      {"initLocalStorage", @selector(experimentalInitLocalStorage:succ:fail:), false},
      {"setTestEnvironment", @selector(experimentalSetTestEnvironment:succ:fail:), false},
      {"setIPv6Prior", @selector(experimentalSetIPv6Prior:succ:fail:), false},
      {"setQormSaveRegionForConversation", @selector(experimentalSetSaveRegion:succ:fail:), true},
      {"setUIPlatform", @selector(experimentalSetUIPlatform:succ:fail:), false},
      {"setDeviceInfo", @selector(experimentalSetDeviceInfo:succ:fail:), true},
      {"setDatabaseEncryptInfo", @selector(experimentalSetDatabaseEncryptInfo:succ:fail:), true},
      {"setPacketRetryInfo", @selector(experimentalSetPacketRetryInfo:succ:fail:), true},
      {"setOfflinePushState", @selector(experimentalSetOfflinePushState:succ:fail:), false},
      {"getOfflinePushState", @selector(experimentalGetOfflinePushState:succ:fail:), false},
      {"getMessageRevoker", @selector(experimentalGetMessageRevoker:succ:fail:), false},
      {"writeLog", @selector(experimentalWriteLog:succ:fail:), true},
      {"disableBadgeNumber", @selector(experimentalDisableBadgeNumber:succ:fail:), false},
      {"sendHalvoCustomData", @selector(experimentalSendCustomData:succ:fail:), false},
      {"setMessageExtensionsBySequence", @selector(experimentalSetExtensionsBySequence:succ:fail:), false},
      {"getMessageExtensionsBySequence", @selector(experimentalGetExtensionsBySequence:succ:fail:), false},
      {"clearLocalHistoryMessage", @selector(experimentalClearLocalHistory:succ:fail:), true},
      {"reportDoruComponentUsage", @selector(experimentalReportComponentUsage:succ:fail:), true},
      {"setConversationGroupOrderData", @selector(experimentalSetGroupOrderData:succ:fail:), false},
      {"getConversationGroupOrderData", @selector(experimentalGetGroupOrderData:succ:fail:), false},
  };
  if (!KEVIsNonEmptyString(api)) return KEVFailNow(fail, kKEVInvalidParam, @"invalid api");
  for (const Branch& branch : kBranches) {
    if (![api isEqualToString:@(branch.key)]) continue;
    id argument = param;
    if (branch.json) {
      int code = 0;
      NSString* text = nil;
      argument = [self convertParamToJson:param errorCode:&code errorMsg:&text];
      if (code != 0) return KEVFailNow(fail, code, text);
    }
    using Handler = void (*)(id, SEL, id, V2KEVExperimentalAPISucc, V2KEVFail);
    Handler handler = reinterpret_cast<Handler>([self methodForSelector:branch.selector]);
    return handler(self, branch.selector, argument, succ, fail);
  }
  KEVFailNow(fail, kKEVInvalidParam, @"unsupported api");
}

- (void)experimentalSetCustomServerInfo:(NSDictionary*)json succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail {
  im::ServerInfoSetting setting;
  setting.server_type = kCustomServerType;
  if ([json objectForKey:@"longconnectionAddressList"] != nil) {
    setting.localdns_longconnection_address_list = AddressesOf([json objectForKey:@"longconnectionAddressList"], true);
  }
  if ([json objectForKey:@"shortconnectionAddressList"] != nil) {
    setting.localdns_shortconnection_address_list =
        AddressesOf([json objectForKey:@"shortconnectionAddressList"], false);
  }
  id key = [json objectForKey:@"serverPublicKey"];
  if (key != nil) setting.server_public_key = [KEVConvert convertToNativeString:key];
  im::IMEngine::GetInstance()->SetCustomServerInfo(setting);
  SucceedNow(succ);
}

- (void)experimentalSetQuicChannelInfo:(NSDictionary*)json succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail {
  id force = [json objectForKey:@"forceUseQuicChannel"];
  if (force != nil) [self setForceUseQuicChannel:KEVJsonBool(force) ? YES : NO];
  SucceedNow(succ);
}

- (void)experimentalSetProxyInfo:(NSDictionary*)json succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail {
  id type = [json objectForKey:@"proxyType"];
  id host = [json objectForKey:@"proxyHost"];
  id port = [json objectForKey:@"proxyPort"];
  if (type == nil) return KEVFailNow(fail, kKEVInvalidParam, @"proxyType must be set");
  if ((host == nil) != (port == nil)) {
    return KEVFailNow(fail, kKEVInvalidParam, @"proxyHost and proxyPort must be set together if need");
  }
  im::ProxyInfo proxy = [self proxyInfo];
  proxy.proxy_type = static_cast<uint16_t>(KEVJsonInt64(type));
  if (host != nil) {
    proxy.proxy_host = [KEVConvert convertToNativeString:host];
    proxy.proxy_port = static_cast<uint16_t>(KEVJsonInt64(port));
  }
  id user = [json objectForKey:@"proxyUsername"];
  if (user != nil) proxy.proxy_username = [KEVConvert convertToNativeString:user];
  id password = [json objectForKey:@"proxyPassword"];
  if (password != nil) proxy.proxy_password = [KEVConvert convertToNativeString:password];
  [self setProxyInfo:proxy];
  SucceedNow(succ);
}

- (void)experimentalSetTestEnvironment:(id)param succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail {
  if (IsNumber(param)) [self setIsTestEnvironment:[(NSNumber*)param boolValue]];
  SucceedNow(succ);
}

- (void)experimentalSetIPv6Prior:(id)param succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail {
  if (IsNumber(param)) [self setIsIPv6Prior:[(NSNumber*)param boolValue]];
  SucceedNow(succ);
}

- (void)experimentalSetUIPlatform:(id)param succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail {
  if (param == nil) return KEVFailNow(fail, kKEVInvalidParam, @"param is nil");
  if (!KEVIsString(param) && !IsNumber(param)) {
    return KEVFailNow(fail, kKEVInvalidParam, @"param must be NSString or  NSNumber class");
  }
  if (KEVIsString(param)) {
    if ([(NSString*)param length] == 0) return KEVFailNow(fail, kKEVInvalidParam, @"param is empty");
    [self setStringUIPlatform:param];
  } else {
    [self setNumberUIPlatform:[(NSNumber*)param integerValue]];
  }
  SucceedNow(succ);
}

- (void)experimentalSetDeviceInfo:(NSDictionary*)json succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail {
  NSArray* keys = [json allKeys];
  if (![keys containsObject:@"deviceModel"] || ![keys containsObject:@"deviceVersion"]) {
    return KEVFailNow(fail, kKEVInvalidParam, @"invalid param");
  }
  [KEVTerminalInfo setDeviceModel:[json objectForKey:@"deviceModel"]];
  [KEVTerminalInfo setDeviceVersion:[json objectForKey:@"deviceVersion"]];
  SucceedNow(succ);
}

- (void)experimentalSetDatabaseEncryptInfo:(NSDictionary*)json succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail {
  id type = [json objectForKey:@"encryptType"];
  id key = [json objectForKey:@"encryptKey"];
  if (type == nil || key == nil) return KEVFailNow(fail, kKEVInvalidParam, @"encryptType and encryptKey must be set");
  [self setDatabaseEncryptType:static_cast<int>(KEVJsonInt64(type))];
  // A key of another class than text is kept as an empty key.
  [self setDatabaseEncryptKey:KEVIsString(key) ? key : @""];
  SucceedNow(succ);
}

- (void)experimentalSetPacketRetryInfo:(NSDictionary*)json succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail {
  id count = [json objectForKey:@"maxRetryCount"];
  if (count != nil) [self setMaxRetryCount:static_cast<uint32_t>(KEVJsonInt64(count))];
  id timeout = [json objectForKey:@"packetRequestTimeout"];
  if (timeout != nil) [self setPacketRequestTimeout:KEVJsonInt64(timeout)];
  SucceedNow(succ);
}

- (void)experimentalWriteLog:(NSDictionary*)json succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail {
  id level = [json objectForKey:@"logLevel"];
  id file = [json objectForKey:@"fileName"];
  id function = [json objectForKey:@"funcName"];
  id line = [json objectForKey:@"lineNumber"];
  id content = [json objectForKey:@"logContent"];
  if (!IsNumber(level)) return KEVFailNow(fail, kKEVInvalidParam, @"logLevel must be NSNumber class");
  if (file != nil && !KEVIsString(file)) {
    return KEVFailNow(fail, kKEVInvalidParam, @"fileName must be NSString or NSMutableString class");
  }
  if (function != nil && !KEVIsString(function)) {
    return KEVFailNow(fail, kKEVInvalidParam, @"funcName must be NSString or NSMutableString class");
  }
  if (line != nil && !IsNumber(line)) return KEVFailNow(fail, kKEVInvalidParam, @"lineNumber must be NSNumber class");
  if (!KEVIsString(content)) {
    return KEVFailNow(fail, kKEVInvalidParam, @"logContent must be NSString or NSMutableString class");
  }
  im::IMEngine::GetInstance()->WriteLog(
      static_cast<im::LogLevel>([KEVConvert convertToNativeLogLevel:[(NSNumber*)level intValue]]),
      [KEVConvert convertToNativeString:file], [KEVConvert convertToNativeString:function],
      line != nil ? [(NSNumber*)line intValue] : 0, [KEVConvert convertToNativeString:content]);
  SucceedLater(succ);
}

- (void)experimentalDisableBadgeNumber:(id)param succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail {
  if (param == nil) return KEVFailNow(fail, kKEVInvalidParam, @"param must be set");
  if (!IsNumber(param)) return KEVFailNow(fail, kKEVInvalidParam, @"param must be NSNumber class");
  [self setDisableBadgeNumber:[(NSNumber*)param boolValue]];
  SucceedLater(succ);
}

- (void)experimentalReportComponentUsage:(NSDictionary*)json succ:(V2KEVExperimentalAPISucc)succ fail:(V2KEVFail)fail {
  NSArray* keys = [json allKeys];
  if (![keys containsObject:@"UIComponentType"] || ![keys containsObject:@"UIStyleType"]) {
    return KEVFailNow(fail, kKEVInvalidParam, @"invalid param");
  }
  const auto kind = static_cast<int32_t>(KEVJsonInt64([json objectForKey:@"UIComponentType"]));
  const auto style = static_cast<int32_t>(KEVJsonInt64([json objectForKey:@"UIStyleType"]));
  im::IMEngine::GetInstance()->ReportDoruComponentUsage(
      {{static_cast<im::DoruComponentType>(kind), static_cast<im::DoruStyleType>(style)}});
  SucceedLater(succ);
}

@end
