/*
 * Filters log lines by level and sends those that pass to standard output, an observer and an
 * appender's file, and later packs the files into a zip for upload. LogLine checks the level and
 * lays out the text, and Write picks the outputs. A file-bound line goes to the appender while
 * appender_open_ is set and to early_lines_ otherwise; SetLogDir and CloseAppender change that
 * flag under the exclusive state lock but open and close the file outside it. The upload runs from
 * the timer through UploadLogFile to OnUploadLogFileDone, which removes what was sent.
 */
#include "core/foundation/log/logger.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/log_file_zipper.h"
#include "core/foundation/log/log_layout.h"
#include "core/foundation/time/time_util.h"
#include "core/foundation/util/common_util.h"
#include "platform/base/bind.h"
#include "platform/base/location.h"

namespace {

// Set while this thread runs the observer: a line the observer logs itself
// still reaches the console and the file, but not the observer again.
thread_local bool t_in_observer = false;
// The logger whose observer this thread is running (null outside a call):
// SetLogObserver does not wait for the call it is made from.
thread_local const Logger* t_observer_of = nullptr;

const char kRule[] =
    "KEV: ==========================================================================\n";

}  // namespace

// The static initialiser runs once even when several threads log first together, so one exit
// handler is registered. A line logged after that handler has run still finds a live object and
// goes to the early list.
Logger* Logger::GetInstance() {
  static Logger* const instance = [] {
    auto* logger = new Logger();
    std::atexit([] { Logger::GetInstance()->CloseAppender(); });
    return logger;
  }();
  return instance;
}

Logger::Logger() = default;

Logger::~Logger() { CloseAppender(); }

void Logger::Log(int level, std::string_view file, std::string_view function, int line,
                 std::string_view message) {
  GetInstance()->LogLine(level, file, function, line, message);
}

// Runs on whichever thread logs, and more than once for one line, so a source must be cheap and
// must not log through this logger, which would ask it again.
int Logger::FileLevel() const {
  FileLevelSource source = file_level_source_.load(std::memory_order_relaxed);
  return source ? source() : kDefaultFileLevel;
}

// Either gate is enough. With app level 5 and file level 3, a line of level 4 passes through the
// file gate; with app level 2 and file level 3, a line of level 2 passes through the app gate.
bool Logger::ShouldLog(int level) const {
  const int log_level = log_level_.load(std::memory_order_relaxed);
  if (log_level != 0 && level >= log_level) return true;
  return level >= FileLevel();
}

void Logger::LogLine(int level, std::string_view file, std::string_view function, int line,
                     std::string_view message) {
  if (!ShouldLog(level)) return;
  const std::string text = LogLayout(level, file, function, line, message, true);
  Write(level, text, text);
}

void Logger::Write(int level, const std::string& console_text, const std::string& line) {
  const int log_level = log_level_.load(std::memory_order_relaxed);
  const bool app_gate = log_level != 0 && log_level <= level;
  if (app_gate && console_enabled_.load(std::memory_order_relaxed)) {
    fwrite(console_text.data(), 1, console_text.size(), stdout);
  }
  // The flag belongs to the thread, not to one logger: a line logged from inside OnLog through
  // another instance skips that instance's observer too.
  if (app_gate && !t_in_observer && observer_.load(std::memory_order_relaxed) != nullptr) CallObserver(level, line);
  // The app level can open the file to lines below the file level. With app level 2 and file level
  // 3, a line of level 2 goes on to the file; with app level 0 it stops here.
  if (level < FileLevel() && (log_level == 0 || level < log_level)) return;

  // Pass the turnstile first: a change of the appender holds it while it
  // waits, so a stream of lines cannot keep the change out for ever.
  { std::lock_guard<std::mutex> turnstile(state_turnstile_); }
  std::shared_lock<std::shared_mutex> state(state_mutex_);
  if (appender_open_) {
    appender_.Write(line.data(), line.size());
    return;
  }
  std::lock_guard<std::mutex> lock(early_mutex_);
  early_lines_.push_back(line);
  while (early_lines_.size() > kMaxEarlyLines) early_lines_.pop_front();
}

void Logger::SetLogObserver(im::IMLogObserver* observer) {
  std::unique_lock<std::mutex> lock(observer_mutex_);
  // The pointer and the epoch change under one lock, so CallObserver cannot count a call to the
  // old observer under the new epoch.
  const uint64_t replaced_epoch = observer_epoch_;
  observer_.store(observer);
  ++observer_epoch_;
  // A call from inside this logger's own observer cannot wait for itself.
  if (t_observer_of == this) return;
  // The map is sorted, so its first key is the oldest epoch with a call under way. If the replaced
  // epoch is 4 and calls are counted under 4 and 5, this stays false until the entry for 4 is
  // erased; the calls under 5 do not matter.
  auto idle = [this, replaced_epoch] {
    return observer_calls_.empty() || observer_calls_.begin()->first > replaced_epoch;
  };
  if (idle()) return;
  if (observer_wait_hook_) observer_wait_hook_();
  observer_idle_.wait(lock, idle);
}

void Logger::SetObserverWaitHookForTesting(std::function<void()> hook) {
  std::lock_guard<std::mutex> lock(observer_mutex_);
  observer_wait_hook_ = std::move(hook);
}

void Logger::CallObserver(int level, const std::string& line) {
  im::IMLogObserver* observer = nullptr;
  uint64_t epoch = 0;
  {
    // Reads the observer again under the lock, as it may have been cleared since Write looked.
    // Counting the call before the lock is released makes a later SetLogObserver wait for it.
    std::lock_guard<std::mutex> lock(observer_mutex_);
    observer = observer_.load();
    if (observer == nullptr) return;
    epoch = observer_epoch_;
    ++observer_calls_[epoch];
  }
  t_in_observer = true;
  t_observer_of = this;
  observer->OnLog(level, line);
  t_observer_of = nullptr;
  t_in_observer = false;
  std::lock_guard<std::mutex> lock(observer_mutex_);
  auto it = observer_calls_.find(epoch);
  if (--it->second == 0) {
    observer_calls_.erase(it);
    observer_idle_.notify_all();
  }
}

void Logger::SetBannerInfoSource(BannerInfoSource source) {
  std::lock_guard<std::mutex> lock(dir_mutex_);
  banner_info_source_ = std::move(source);
}

std::string Logger::log_dir() const {
  std::lock_guard<std::mutex> lock(dir_mutex_);
  return log_dir_;
}

std::unique_lock<std::shared_mutex> Logger::LockStateForChange() {
  std::lock_guard<std::mutex> turnstile(state_turnstile_);
  return std::unique_lock<std::shared_mutex>(state_mutex_);
}

void Logger::SetLogDir(const std::string& folder) {
  std::lock_guard<std::mutex> config(config_mutex_);
  {
    std::shared_lock<std::shared_mutex> state(state_mutex_);
    if (appender_open_ && folder == log_dir()) return;
  }
  {
    std::unique_lock<std::shared_mutex> state = LockStateForChange();
    // The exclusive lock is granted once the lines already writing have finished, and later lines
    // see the cleared flag and go to the early list, so the flush and close below meet no writer.
    appender_open_ = false;
  }
  appender_.Flush();
  appender_.Close();
  {
    std::lock_guard<std::mutex> lock(dir_mutex_);
    log_dir_ = folder;
  }
  // The appender creates the folder and its parents as it opens below.
  RemoveOldLogFiles();
  // File I/O happens here, before the switch below: meanwhile lines wait in
  // the early list instead of waiting for the disk.
  appender_.Open(0, folder.c_str(), "nerova", true);
  {
    std::unique_lock<std::shared_mutex> state = LockStateForChange();
    std::lock_guard<std::mutex> lock(early_mutex_);
    // Draining and setting the flag under one exclusive hold keeps the order: a new line can
    // neither overtake the waiting ones nor join the list after it was emptied.
    for (const std::string& line : early_lines_) appender_.Write(line.data(), line.size());
    early_lines_.clear();
    appender_open_ = true;
  }
  // Written after the state lock is released, because Write takes that lock itself.
  const std::string banner = BuildHeaderBanner();
  Write(kLogInfo, banner, banner);
}

// A repeated call finds the flag cleared and returns. The folder name is kept, so the log files
// can still be listed while the appender is closed.
void Logger::CloseAppender() {
  std::lock_guard<std::mutex> config(config_mutex_);
  {
    std::unique_lock<std::shared_mutex> state = LockStateForChange();
    if (!appender_open_) return;
    appender_open_ = false;
  }
  appender_.Flush();
  appender_.Close();
}

void Logger::FlushAppender() { appender_.Flush(); }

std::size_t Logger::early_line_count_for_testing() {
  std::lock_guard<std::mutex> lock(early_mutex_);
  return early_lines_.size();
}

std::string Logger::BuildHeaderBanner() {
  LogBannerInfo info;
  std::string folder;
  {
    std::lock_guard<std::mutex> lock(dir_mutex_);
    // Called with dir_mutex_ held, so the source must not call log_dir or SetBannerInfoSource on
    // this logger, or it would wait for itself.
    if (banner_info_source_) info = banner_info_source_();
    folder = log_dir_;
  }
  std::string banner = kRule;
  auto add = [&banner](const char* label, const std::string& value) {
    banner += "KEV: ======  ";
    banner += label;
    banner += value;
    banner += '\n';
  };
  add("SDK APP ID:  ", std::to_string(info.sdk_app_id));
  add("SDK Version: ", GetSDKVersionString());
  add("Platform:    ", "Linux");
  add("Device Type: ", info.device_type);
  add("Device ID:   ", info.device_id);
  add("System Ver:  ", info.system_version);
  add("Process ID:  ", std::to_string(getpid()));
  add("Init Path:   ", info.init_path);
  add("Log Path:    ", folder);
  add("Customer Service: ", "https://support.nerova.example/contact");
  add("Release Notes:    ", "https://docs.nerova.example/release-notes");
  add("API Reference:    ", "https://docs.nerova.example/api");
  add("FAQ:              ", "https://docs.nerova.example/faq");
  add("Report Issues:    ", "https://support.nerova.example/issues");
  banner += kRule;
  return banner;
}

// Adds to the set without clearing it. lstat does not follow links, so a linked folder gives no
// files and linked files are left out.
void Logger::ListLogFiles(std::set<std::string>* files) const {
  const std::string folder = log_dir();
  struct stat st;
  if (folder.empty() || lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return;
  while (struct dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    // Requiring .vrail leaves out the upload archives, whose names also begin with nerova_.
    if (name.find("nerova_") == std::string::npos || name.find(".vrail") == std::string::npos) {
      continue;
    }
    const std::string path = folder + "/" + name;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files->insert(path);
  }
  closedir(dir);
}

void Logger::RemoveOldLogFiles() {
  std::set<std::string> files;
  ListLogFiles(&files);
  // Names end in the date, so name order is oldest first. Leave room for the
  // file the appender is about to open.
  std::size_t count = files.size();
  for (const std::string& path : files) {
    if (count <= kMaxKeptLogFiles) break;
    CommonUtil::DeleteFile(path);
    --count;
  }
}

void Logger::RemoveLeftoverUploadArchives() {
  const std::string folder = log_dir();
  DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
  if (dir == nullptr) return;
  // Collects first and deletes after closedir, so this loop does not change the directory while
  // reading it.
  std::vector<std::string> leftovers;
  while (struct dirent* entry = readdir(dir)) {
    if (!LogFileZipper::IsUploadArchiveName(entry->d_name)) continue;
    const std::string path = folder + "/" + entry->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // The archive of a transfer still under way: its result deletes it.
    if (uploads_in_flight_.count(path) != 0) continue;
    leftovers.push_back(path);
  }
  closedir(dir);
  for (const std::string& path : leftovers) CommonUtil::DeleteFile(path);
}

bool Logger::ZipLogFiles(const std::set<std::string>& files, uint64_t tiny_id, int64_t now,
                         int64_t last_upload, std::string* zip_path) {
  *zip_path = LogFileZipper::MakeZipPath(log_dir(), tiny_id, last_upload, now);
  return LogFileZipper::Zip(files, *zip_path);
}

void Logger::OnUploadLogFileDone(const std::string& zip_path, const std::set<std::string>& files,
                                 int code) {
  uploads_in_flight_.erase(zip_path);
  if (code == 0) {
    // Only what the archive holds went up. A file is deleted when it is
    // still exactly as packed; the file being written now may have taken
    // lines since, and stays (they go with the next upload).
    const std::map<std::string, uint64_t> packed = LogFileZipper::EntrySizes(zip_path);
    for (const std::string& path : files) {
      // The map is keyed by bare file name while the set holds full paths: /a/nerova_x.vrail is
      // looked up as nerova_x.vrail. The sizes are read from the zip itself, so the zip must be
      // deleted last.
      auto it = packed.find(path.substr(path.rfind('/') + 1));
      if (it != packed.end()) appender_.DeleteFileOfSize(path, it->second);
    }
  }
  CommonUtil::DeleteFile(zip_path);
}

void Logger::SetLogUploadDelegate(std::unique_ptr<LogUploadDelegate> delegate) {
  upload_delegate_ = std::move(delegate);
}

void Logger::StartUploadLogFileTimer() {
  upload_timer_.Trigger(base::Location("UploadLogFile", __FILE__, __LINE__), base::Seconds(kUploadDelaySeconds),
                        base::Seconds(kUploadMaxWaitSeconds),
                        base::BindOnce(&Logger::UploadLogFile, base::Unretained(this)));
}

void Logger::UploadLogFile() {
  LogUploadDelegate* delegate = upload_delegate_.get();
  if (delegate == nullptr) return;
  const uint64_t now = GetServerTimeSeconds();
  // With a last time of 1000000, an attempt at 1007199 stops at the test below and one at 1007200
  // goes on.
  const uint32_t last = delegate->GetLogLastUploadTime();
  // Summed in 64 bits: in 32 a stored time near 2^32 would wrap to a small
  // sum and make every attempt due.
  if (static_cast<uint64_t>(last) + kMinUploadIntervalSeconds > now) {
    NEROVA_LOG(kLogInfo, "upload log file too frequently|last_upload_time:%u|now:%llu", last,
               static_cast<unsigned long long>(now));
    return;
  }
  std::set<std::string> files;
  ListLogFiles(&files);
  // This exit, the one without a login and a failed zip leave the last upload time as it was, so
  // the next attempt need not wait 2 hours.
  if (files.empty()) return;
  const std::optional<uint64_t> tiny_id = delegate->GetLoginTinyId();
  if (!tiny_id) return;
  RemoveLeftoverUploadArchives();
  std::string zip_path;
  if (!ZipLogFiles(files, *tiny_id, static_cast<int64_t>(now), last, &zip_path)) {
    // A failed close can leave a broken archive behind.
    CommonUtil::DeleteFile(zip_path);
    NEROVA_LOG(kLogError, "zip log files failed|zip_path:%s", zip_path.c_str());
    return;
  }
  delegate->SetLogLastUploadTime(static_cast<uint32_t>(now));
  NEROVA_LOG(kLogInfo, "upload log file|zip_path:%s|file_count:%zu", zip_path.c_str(), files.size());
  uploads_in_flight_.insert(zip_path);
  // The weak pointer drops the result if this logger is destroyed first; the archive is then left
  // for RemoveLeftoverUploadArchives in a later attempt.
  delegate->UploadLogFile(zip_path, base::BindOnce(&Logger::OnUploadLogFileDone,
                                                   weak_factory_.GetWeakPtr(), zip_path, files));
}
