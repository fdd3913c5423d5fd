#include "api/objc/KEVReachability.h"

#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "api/objc/KEVTerminalInfo.h"
#include "platform/apple/interface_addresses.h"
#include "platform/apple/network_reachability.h"
#include "platform/apple/telephony_network_info.h"

// The measured facts, replaced whole by each measurement.
struct KEVNetworkFacts {
  int32_t network_type = 0;
  std::string network_ssid;
  std::string network_service_provider;
  int32_t ip_type = 0;
  im::NetworkInterface wifi_interface;
  im::NetworkInterface xg_interface;
  int32_t network_status = 0;
  int64_t initialize_cost_time = 0;
};

// What a measurement needs and what it yields. The change callback holds it
// for as long as it runs, so the object that owns it may be released on
// another thread meanwhile (unInitSDK, then initSDK, off the main queue).
struct KEVReachabilityCore {
  // Set at creation, then only read.
  std::unique_ptr<platform::apple::NetworkReachability> reachability;
  // The change callback measures on the main queue while the owner's thread
  // reads the getters (initSDK right after startNotifier, for one), so the
  // facts are read and replaced under the mutex, never while being measured.
  std::mutex mutex;
  KEVNetworkFacts facts;  // guarded by mutex
};

struct KEVReachabilityState {
  std::shared_ptr<KEVReachabilityCore> core = std::make_shared<KEVReachabilityCore>();
};

namespace {

namespace apple = platform::apple;

// Radio access technologies and the engine's network-type codes, compared
// in this order; the 5G radios are known from system 14.1 on.
constexpr float kFiveGSystemVersion = 14.1f;
struct RadioCode {
  const char* technology;
  int32_t code;
  float since_version;
};
constexpr RadioCode kRadioCodes[] = {
    {"CTRadioAccessTechnologyLTE", 113, 0.0f},
    {"CTRadioAccessTechnologyHSDPA", 108, 0.0f},
    {"CTRadioAccessTechnologyWCDMA", 99, 0.0f},
    {"CTRadioAccessTechnologyHSUPA", 109, 0.0f},
    {"CTRadioAccessTechnologyCDMAEVDORev0", 105, 0.0f},
    {"CTRadioAccessTechnologyCDMAEVDORevA", 106, 0.0f},
    {"CTRadioAccessTechnologyCDMAEVDORevB", 112, 0.0f},
    {"CTRadioAccessTechnologyeHRPD", 114, 0.0f},
    {"CTRadioAccessTechnologyEdge", 102, 0.0f},
    {"CTRadioAccessTechnologyGPRS", 101, 0.0f},
    {"CTRadioAccessTechnologyCDMA1x", 104, 0.0f},
    {"CTRadioAccessTechnologyNRNSA", 120, kFiveGSystemVersion},
    {"CTRadioAccessTechnologyNR", 121, kFiveGSystemVersion},
};

// The radio's code on a system of |version|; 0 when no entry known there
// matches.
int32_t RadioCodeFor(const std::string& technology, float version) {
  for (const RadioCode& entry : kRadioCodes) {
    if (version >= entry.since_version && technology == entry.technology) return entry.code;
  }
  return 0;
}

// The system version as a number. The version may be any object the app set
// (a JSON number too); one without a numeric value reads as 0.
float SystemVersion() {
  id version = [KEVTerminalInfo deviceVersion];
  return [version respondsToSelector:@selector(floatValue)] ? [version floatValue] : 0.0f;
}

// The network type of a cellular connection: the radio of the data service
// (from system 13 on; before it, the one radio there is), by the table.
int32_t CellularNetworkType() {
  const float version = SystemVersion();
  if (version < 7.0f) {
    NSLog(@"Unkwon network type");
    return 0;
  }
  std::string technology;
  if (version >= 13.0f) {
    if (!apple::TelephonyNetworkInfo::DataServiceIdentifier().empty()) {
      technology = apple::TelephonyNetworkInfo::CurrentRadioAccessTechnology();
    }
  } else {
    technology = apple::TelephonyNetworkInfo::CurrentRadioAccessTechnology();
  }
  const int32_t code = RadioCodeFor(technology, version);
  if (code == 0 && version < kFiveGSystemVersion) NSLog(@"Unkwon network type");
  return code;
}

// Reads the interface list into |facts|: both interfaces emptied, then the
// names and the IP type found; a failed listing leaves the IP type as it was.
void ReadInterfaces(KEVNetworkFacts* facts) {
  facts->wifi_interface = im::NetworkInterface();
  facts->xg_interface = im::NetworkInterface();
  auto list = apple::ReadInterfaceAddresses();
  if (!list) return;
  int32_t wifi = 0;
  int32_t cellular = 0;
  int32_t tunnel = 0;
  for (const platform::InterfaceAddress& entry : *list) {
    if (!entry.up || entry.loopback || entry.address.empty()) continue;
    int32_t mark = 0;
    if (entry.family == platform::AddressFamily::kIPv4) {
      if (entry.address.rfind("169.254", 0) == 0) continue;
      mark = 1;
    } else if (entry.family == platform::AddressFamily::kIPv6) {
      if (entry.address.rfind("fe80", 0) == 0) continue;
      mark = 2;
    } else {
      continue;
    }
    if (entry.name == "en0") {
      facts->wifi_interface.network_interface_name = "en0";
      wifi |= mark;
    } else if (entry.name == "pdp_ip0") {
      facts->xg_interface.network_interface_name = "pdp_ip0";
      cellular |= mark;
    } else if (entry.name == "utun0") {
      tunnel |= mark;
    }
  }
  facts->ip_type = wifi != 0 ? wifi : (cellular != 0 ? cellular : tunnel);
}

// 0 not reachable, 1 Wi-Fi (or wired), 2 cellular.
int NetworkStatusForFlags(uint32_t flags) {
  if ((flags & apple::kReachabilityFlagReachable) == 0) return 0;
  if (flags & apple::kReachabilityFlagIsWWAN) return 2;
  if (flags & apple::kReachabilityFlagConnectionRequired) {
    bool automatic = (flags & (apple::kReachabilityFlagConnectionOnDemand |
                               apple::kReachabilityFlagConnectionOnTraffic)) != 0;
    if (!automatic || (flags & apple::kReachabilityFlagInterventionRequired) != 0) return 0;
  }
  return 1;
}

int StatusFromSystem(const KEVReachabilityCore& core) {
  uint32_t flags = 0;
  if (!core.reachability || !core.reachability->GetFlags(&flags)) return 0;
  return NetworkStatusForFlags(flags);
}

// Measures into a record of its own and publishes it at once, so a reader
// never sees a half-done measurement. Touches nothing but |core|.
void Measure(KEVReachabilityCore* core) {
  auto started = std::chrono::steady_clock::now();
  KEVNetworkFacts facts;
  ReadInterfaces(&facts);
  int status = StatusFromSystem(*core);
  if (status == 1) {
    facts.network_type = 1;
    facts.network_status = 2;
  } else if (status == 2) {
    facts.network_type = CellularNetworkType();
    facts.network_status = 2;
  }
  facts.initialize_cost_time = std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - started).count();
  std::lock_guard<std::mutex> lock(core->mutex);
  core->facts = std::move(facts);
}

}  // namespace

@implementation KEVReachability

+ (instancetype)reachabilityWithAddress:(const struct sockaddr*)address {
  std::unique_ptr<apple::NetworkReachability> system = apple::NetworkReachability::CreateWithAddress(address);
  if (!system) return nil;
  KEVReachability* reachability = [[[self alloc] init] autorelease];
  if (reachability == nil) return nil;
  reachability->_state->core->reachability = std::move(system);
  [reachability updateLocalNetworkInfo];
  return reachability;
}

+ (instancetype)reachabilityForInternetConnection {
  struct sockaddr_in zero;
  std::memset(&zero, 0, sizeof(zero));
  zero.sin_family = AF_INET;
  return [self reachabilityWithAddress:reinterpret_cast<const struct sockaddr*>(&zero)];
}

+ (NSString*)notificationName {
  return @"kKEVNetworkReachabilityChangedNotificationOC";
}

- (instancetype)init {
  self = [super init];
  if (self == nil) return nil;
  _state = new KEVReachabilityState();
  return self;
}

- (void)dealloc {
  [self stopNotifier];
  delete _state;
  _state = nullptr;
  [super dealloc];
}

- (BOOL)startNotifier {
  KEVReachabilityCore* core = _state->core.get();
  if (!core->reachability) return NO;
  // The callback never reaches this object, which another thread may
  // release while the main queue runs it: it measures into the core, which
  // it keeps alive for the call (and skips once the owner has let it go).
  std::weak_ptr<KEVReachabilityCore> weak = _state->core;
  core->reachability->SetCallback([weak](uint32_t) {
    std::shared_ptr<KEVReachabilityCore> held = weak.lock();
    if (!held) return;
    Measure(held.get());
    [[NSNotificationCenter defaultCenter] postNotificationName:[KEVReachability notificationName]
                                                        object:nil];
  });
  return core->reachability->Schedule() ? YES : NO;
}

- (void)stopNotifier {
  KEVReachabilityCore* core = _state->core.get();
  if (core->reachability) {
    core->reachability->Unschedule();
    core->reachability->SetCallback(nullptr);
  }
}

- (int)networkStatusForFlags:(uint32_t)flags {
  return NetworkStatusForFlags(flags);
}

- (int)getReachabilityStatusFromSystem {
  return StatusFromSystem(*_state->core);
}

- (BOOL)connectionRequired {
  uint32_t flags = 0;
  KEVReachabilityCore* core = _state->core.get();
  if (!core->reachability || !core->reachability->GetFlags(&flags)) return NO;
  return (flags & apple::kReachabilityFlagConnectionRequired) ? YES : NO;
}

- (void)updateIPTypeAndNetworkInterface {
  KEVReachabilityCore* core = _state->core.get();
  KEVNetworkFacts facts;
  {
    std::lock_guard<std::mutex> lock(core->mutex);
    facts = core->facts;
  }
  ReadInterfaces(&facts);
  std::lock_guard<std::mutex> lock(core->mutex);
  core->facts.ip_type = facts.ip_type;
  core->facts.wifi_interface = facts.wifi_interface;
  core->facts.xg_interface = facts.xg_interface;
}

- (void)updateLocalNetworkInfo {
  Measure(_state->core.get());
}

- (int32_t)ipType {
  std::lock_guard<std::mutex> lock(_state->core->mutex);
  return _state->core->facts.ip_type;
}

- (int32_t)networkStatus {
  std::lock_guard<std::mutex> lock(_state->core->mutex);
  return _state->core->facts.network_status;
}

- (int32_t)networkType {
  std::lock_guard<std::mutex> lock(_state->core->mutex);
  return _state->core->facts.network_type;
}

- (NSString*)networkID {
  std::string id_text;
  {
    std::lock_guard<std::mutex> lock(_state->core->mutex);
    const KEVNetworkFacts& facts = _state->core->facts;
    id_text = facts.network_type == 1 ? facts.network_ssid : facts.network_service_provider;
  }
  return [NSString stringWithUTF8String:id_text.c_str()];
}

- (im::NetworkInterface)wifiNetworkInterface {
  std::lock_guard<std::mutex> lock(_state->core->mutex);
  return _state->core->facts.wifi_interface;
}

- (im::NetworkInterface)xgNetworkInterface {
  std::lock_guard<std::mutex> lock(_state->core->mutex);
  return _state->core->facts.xg_interface;
}

- (int64_t)initializeCostTime {
  std::lock_guard<std::mutex> lock(_state->core->mutex);
  return _state->core->facts.initialize_cost_time;
}

@end
