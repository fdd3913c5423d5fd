// Logger: the one log sink of the whole system. Every component logs through
// Logger::Log with a level, its source file, function and line, and a message
// built with FormatString. The line (LogLayout) goes to up to three outputs:
// standard output, the app's log observer, and the file appender
// (LogAppender), which writes the compressed daily files. Until the log
// folder is known, file-bound lines wait in a list of the newest 100.
//
// Gates: the file level comes from a level source (the system configuration
// serves it; 3 until one is set) and is read on every call; the app's log
// level (0 = none) gates the console and the observer and is a second gate
// for the file.
//
// Threads: Log runs on every thread and never blocks on file I/O; the
// observer is called on the logging thread, outside every lock of the
// logger. The setters are meant for the engine's logic thread but are safe
// anywhere. SetLogObserver returns only when no call into the observer it
// replaces is under way, so the caller may free that observer right after.
// The upload of the log files (SetLogUploadDelegate, StartUploadLogFileTimer,
// UploadLogFile) belongs to the logic thread alone.
// The process-wide instance (GetInstance) is never destroyed and closes its
// appender at exit; tests may create their own instances.
#ifndef NEROVA_CORE_FOUNDATION_LOG_LOGGER_H_
#define NEROVA_CORE_FOUNDATION_LOG_LOGGER_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "core/foundation/log/format_string.h"
#include "core/foundation/log/im_log_observer.h"
#include "core/foundation/log/log_appender.h"
#include "core/foundation/log/log_level.h"
#include "core/foundation/log/log_upload_delegate.h"
#include "platform/base/coalescing_timer.h"
#include "platform/base/weak_ptr.h"

// The facts of the header banner that belong to the configuration.
struct LogBannerInfo {
  uint32_t sdk_app_id = 0;
  std::string device_type;
  std::string device_id;
  std::string system_version;
  std::string init_path;
};

class Logger {
 public:
  static constexpr std::size_t kMaxEarlyLines = 100;
  static constexpr std::size_t kMaxKeptLogFiles = 7;
  static constexpr int kDefaultFileLevel = kLogDebug;
  static constexpr int64_t kUploadDelaySeconds = 30;
  // The longest the first of a stream of upload calls waits for its attempt.
  static constexpr int64_t kUploadMaxWaitSeconds = 60;
  static constexpr uint64_t kMinUploadIntervalSeconds = 7200;

  using FileLevelSource = int (*)();
  using BannerInfoSource = std::function<LogBannerInfo()>;

  static Logger* GetInstance();

  Logger();
  ~Logger();
  Logger(const Logger&) = delete;
  Logger& operator=(const Logger&) = delete;

  // The log call of every component, through the process-wide instance.
  static void Log(int level, std::string_view file, std::string_view function, int line,
                  std::string_view message);
  // The same on this instance.
  void LogLine(int level, std::string_view file, std::string_view function, int line,
               std::string_view message);
  // True when a line of |level| would reach any output; lets a caller skip
  // building a message nobody reads.
  bool ShouldLog(int level) const;

  void SetLogLevel(int level) { log_level_.store(level); }
  int log_level() const { return log_level_.load(); }
  void SetConsoleLogEnabled(bool enabled) { console_enabled_.store(enabled); }
  bool console_log_enabled() const { return console_enabled_.load(); }
  // Not owned; null clears it. Blocks until every call into the observer
  // it replaces, on any thread, has returned; from then on the old
  // observer is never called again and may be freed. Called from inside
  // the observer's own OnLog (on the thread running it), it cannot wait for
  // that call and returns at once: the old observer must then stay alive
  // until its running calls have returned. The observer must not wait for
  // a thread that is setting the observer, or both wait for ever.
  void SetLogObserver(im::IMLogObserver* observer);
  // Where the file level comes from (null: the default 3).
  void SetFileLevelSource(FileLevelSource source) { file_level_source_.store(source); }
  void SetBannerInfoSource(BannerInfoSource source);

  // Opens the file output in |folder|: keeps at most 7 old log files, opens
  // the appender, writes the waiting lines and then the banner. Nothing
  // happens when the same folder is already open.
  void SetLogDir(const std::string& folder);
  // Flushes and closes the file output; later lines wait in the list again.
  void CloseAppender();
  // Writes the appender's current block to the file now (on this thread).
  void FlushAppender();

  std::string log_dir() const;
  // The log files of the folder ("nerova_" and ".vrail" in the name), oldest
  // first.
  void ListLogFiles(std::set<std::string>* files) const;

  // Packs |files| into <log folder>/nerova_<tiny id>_<last>_<now>.zip for
  // upload and sets |*zip_path|. False when the archive fails.
  bool ZipLogFiles(const std::set<std::string>& files, uint64_t tiny_id, int64_t now,
                   int64_t last_upload, std::string* zip_path);
  // After an upload: on success (code 0) deletes each of |files| that the
  // archive holds whole (a file that has grown since it was packed, or that
  // did not make it into the archive, stays); always deletes the zip.
  void OnUploadLogFileDone(const std::string& zip_path, const std::set<std::string>& files, int code);

  // ---- Upload of the log files: logic thread only ----

  // Where uploads take the last-upload time, the login and the transfer
  // from (the services install theirs at start-up). Without one, an upload
  // attempt does nothing.
  void SetLogUploadDelegate(std::unique_ptr<LogUploadDelegate> delegate);
  // Moves the upload attempt to 30 seconds from now, on the calling thread,
  // which must be the logic thread (it runs tasks); UploadLogFile runs there
  // when the timer fires. Calls within 30 seconds therefore make one attempt,
  // 30 seconds after the last call, but at most 60 seconds after the first
  // call waiting, so that calls that keep coming do not postpone it for ever.
  void StartUploadLogFileTimer();
  // One upload attempt, at most one per 2 hours: when 7200 seconds of server
  // time have passed since the last upload, there are log files and a login,
  // packs them (ZipLogFiles), records now as the last upload time, hands the
  // zip to the delegate and finishes in OnUploadLogFileDone. Otherwise it
  // stops silently. The last upload time is set before the result is known,
  // so a failed transfer also waits 2 hours. Before packing, archives of
  // earlier attempts that no transfer holds any more (a process ended
  // during its upload) are deleted, so they cannot pile up in the folder.
  void UploadLogFile();
  bool IsUploadTimerRunning() const { return upload_timer_.IsRunning(); }

  LogAppender* appender_for_testing() { return &appender_; }
  // Called, under the observer's lock, when SetLogObserver starts waiting
  // for a call into the observer it replaced.
  void SetObserverWaitHookForTesting(std::function<void()> hook);
  std::size_t early_line_count_for_testing();

 private:
  // Takes the state exclusively for a change of the appender, through the
  // turnstile that lines pass.
  std::unique_lock<std::shared_mutex> LockStateForChange();
  void Write(int level, const std::string& console_text, const std::string& line);
  // Hands |line| to the observer, counting the call so that a replacement
  // of the observer can wait for it.
  void CallObserver(int level, const std::string& line);
  std::string BuildHeaderBanner();
  void RemoveOldLogFiles();
  // Deletes the upload archives in the log folder that no transfer of this
  // logger is using. Logic thread.
  void RemoveLeftoverUploadArchives();
  int FileLevel() const;

  std::atomic<int> log_level_{0};
  std::atomic<bool> console_enabled_{true};
  // Written under |observer_mutex_|; read without it only as a hint that
  // an observer is set.
  std::atomic<im::IMLogObserver*> observer_{nullptr};
  std::mutex observer_mutex_;
  std::condition_variable observer_idle_;
  // Raised by every change of the observer; a call counts under the epoch
  // it started in, so a change waits only for calls into the observers it
  // replaced, never for the lines that keep coming to the new one.
  uint64_t observer_epoch_ = 0;
  std::map<uint64_t, int> observer_calls_;
  std::function<void()> observer_wait_hook_;
  std::atomic<FileLevelSource> file_level_source_{nullptr};

  // Serialises SetLogDir and CloseAppender.
  std::mutex config_mutex_;

  mutable std::mutex dir_mutex_;
  std::string log_dir_;
  BannerInfoSource banner_info_source_;

  // Taken shared by every file-bound line, exclusively while the appender
  // opens or closes, so that no line is stranded in the early list.
  std::shared_mutex state_mutex_;
  // Writers of the state hold it while they wait for |state_mutex_|, and
  // every line passes it before taking the state shared, so the reader-first
  // lock cannot starve a change of the appender.
  std::mutex state_turnstile_;
  bool appender_open_ = false;

  std::mutex early_mutex_;
  std::deque<std::string> early_lines_;

  LogAppender appender_;

  // Logic thread.
  std::unique_ptr<LogUploadDelegate> upload_delegate_;
  // Archives handed to the delegate whose result has not come yet.
  std::set<std::string> uploads_in_flight_;
  base::CoalescingTimer upload_timer_;
  base::WeakPtrFactory<Logger> weak_factory_{this};
};

// Builds and logs a message only when some output takes its level.
#define NEROVA_LOG(level, ...)                                                     \
  do {                                                                             \
    if (Logger::GetInstance()->ShouldLog(level)) {                                 \
      Logger::Log((level), __FILE__, __func__, __LINE__, FormatString(__VA_ARGS__)); \
    }                                                                              \
  } while (0)

#endif  // NEROVA_CORE_FOUNDATION_LOG_LOGGER_H_
