// V2KEVSDKConfig: what the app hands to V2KEVManager::InitSDK, read once
// there; changing it afterwards has no effect.
//
// Thread safety: a plain value. Ownership: the texts are copies; the log
// listener is the app's and must outlive its registration (it is dropped by
// V2KEVManager::UnInitSDK).
#ifndef NEROVA_V2KEV_SDK_CONFIG_H_
#define NEROVA_V2KEV_SDK_CONFIG_H_

#include "nerova/V2KEVExport.h"

#include <cstdint>

#include "nerova/V2KEVString.h"

class V2KEVLogListener;

enum NEROVA_API V2KEVLogLevel : int32_t {
  V2KEV_LOG_NONE = 0,
  V2KEV_LOG_DEBUG = 3,
  V2KEV_LOG_INFO = 4,
  V2KEV_LOG_WARN = 5,
  V2KEV_LOG_ERROR = 6,
};

class NEROVA_API V2KEVSDKConfig {
 public:
  V2KEVSDKConfig();
  V2KEVSDKConfig(const V2KEVSDKConfig& other);
  V2KEVSDKConfig& operator=(const V2KEVSDKConfig& other) = default;
  ~V2KEVSDKConfig();

  // Data folder; empty: the platform's data folder.
  V2KEVString initPath;
  // Log folder; empty: the platform's log folder.
  V2KEVString logPath;
  V2KEVLogLevel logLevel;
  // Receives the log lines on the main queue; not owned; null: none.
  V2KEVLogListener* logListener;
};

#endif  // NEROVA_V2KEV_SDK_CONFIG_H_
