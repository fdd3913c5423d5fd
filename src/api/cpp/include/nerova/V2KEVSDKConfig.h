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

  // Data folder (the SQLite databases and settings, one folder per user);
  // empty: $XDG_DATA_HOME/com_ormel_nerova_data/ ($XDG_DATA_HOME unset,
  // empty or relative: $HOME/.local/share).
  V2KEVString initPath;
  // Log folder (daily compressed files, read with nerova-logcat); empty:
  // $XDG_CACHE_HOME/com_ormel_nerova_log/ ($XDG_CACHE_HOME unset, empty or
  // relative: $HOME/.cache).
  V2KEVString logPath;
  // The lowest level of the lines that reach the console and the log
  // listener (V2KEV_LOG_NONE: none; default V2KEV_LOG_DEBUG). The log files
  // take every line at or above this level, and at or above the server's
  // file level (debug unless the server sets another) whatever it is.
  V2KEVLogLevel logLevel;
  // Receives the log lines that pass |logLevel| on the main queue; not
  // owned; null: none.
  V2KEVLogListener* logListener;
  // The lines that pass |logLevel| are also printed on the process's
  // standard output while this is true (the default); false keeps the
  // console quiet and leaves the log files and the listener as they are.
  bool enableConsoleLog;
};

#endif  // NEROVA_V2KEV_SDK_CONFIG_H_
