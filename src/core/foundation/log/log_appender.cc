#include "core/foundation/log/log_appender.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstring>
#include <ctime>

#include "core/foundation/log/log_block_header.h"
#include "core/foundation/time/time_util.h"
#include "platform/base/file_util.h"

namespace {

int64_t DefaultWallSeconds() { return static_cast<int64_t>(time(nullptr)); }

// Opens |path| for appending, creating it with mode 0600 when missing, with
// the stream placed at the end as fopen's "a" would place it.
FILE* OpenAppendFile(const std::string& path) {
  const int fd = base::OpenPrivateFile(path, O_WRONLY | O_APPEND);
  if (fd < 0) return nullptr;
  FILE* file = lseek(fd, 0, SEEK_END) < 0 ? nullptr : fdopen(fd, "ab");
  if (file == nullptr) close(fd);
  return file;
}

bool HasLogExtension(const char* name) {
  const char* dot = strrchr(name, '.');
  return dot != nullptr && strcmp(dot + 1, "vrail") == 0;
}

// Per-thread state of Write: how deeply it is running on this thread, and a
// note about a recursive call waiting to be written.
thread_local int t_write_depth = 0;
thread_local std::unique_ptr<std::string> t_pending_note;

struct DepthGuard {
  DepthGuard() { ++t_write_depth; }
  ~DepthGuard() { --t_write_depth; }
};

struct ErrnoKeeper {
  int saved = errno;
  ~ErrnoKeeper() { errno = saved; }
};

}  // namespace

LogAppender::LogAppender() : clock_{DefaultWallSeconds, GetSteadyClockMs} {}

LogAppender::~LogAppender() { Close(); }

std::string LogAppender::LocalTimeText(int64_t seconds) const {
  time_t t = static_cast<time_t>(seconds);
  struct tm tm_value;
  if (localtime_r(&t, &tm_value) == nullptr) return "";
  char text[64];
  std::size_t n = strftime(text, sizeof(text), "%Y-%m-%d %z %H:%M:%S", &tm_value);
  return std::string(text, n);
}

std::string LogAppender::GetMarkInfo() {
  // The two id hooks of the mark report 0 in this system.
  char mark[128];
  snprintf(mark, sizeof(mark), "[%jd,%jd][%s]", static_cast<intmax_t>(0), static_cast<intmax_t>(0),
           LocalTimeText(clock_.wall_seconds()).c_str());
  return mark;
}

std::string LogAppender::CacheFilePath() const {
  std::lock_guard<std::mutex> lock(file_mutex_);
  return log_folder_.empty() ? "" : log_folder_ + "/" + file_prefix_ + ".mmap2";
}

void LogAppender::Open(int mode, const char* folder, const char* prefix, bool compress) {
  const std::string dir = folder ? folder : "";
  const std::string name_prefix = prefix ? prefix : "";
  if (!closed_.load()) {
    WriteTips("appender has already been opened. dir:%s nameprefix:%s", dir.c_str(),
              name_prefix.c_str());
    return;
  }
  if (!dir.empty()) base::CreateDirectory(dir);

  uint64_t start = clock_.steady_ms();
  DeleteTimeoutFiles(dir);
  const uint64_t delete_ms = clock_.steady_ms() - start;
  start = clock_.steady_ms();

  GrowableBuffer recovered;
  {
    std::lock_guard<std::mutex> lock(buffer_mutex_);
    const std::string cache_path = dir.empty() ? "" : dir + "/" + name_prefix + "_C.mmap2";
    uint8_t* area;
    if (cache_file_.Open(cache_path, kBufferBlockLength)) {
      area = cache_file_.data();
      use_mmap_ = true;
    } else {
      heap_area_.reset(new uint8_t[kBufferBlockLength]());
      area = heap_area_.get();
      use_mmap_ = false;
    }
    buffer_ = std::make_unique<LogBuffer>(area, kBufferBlockLength, compress);
    buffer_->Flush(&recovered);
  }
  {
    std::lock_guard<std::mutex> lock(file_mutex_);
    log_folder_ = dir;
    file_prefix_ = name_prefix + "_C";
  }
  closed_.store(false);
  SetMode(mode);

  const std::string mark = GetMarkInfo();
  if (!recovered.empty()) {
    WriteTips("~~~~~ begin of mmap ~~~~~\n");
    WriteToFile(recovered.data(), recovered.length());
    WriteTips("~~~~~ end of mmap ~~~~~%s\n", mark.c_str());
  }
  const uint64_t mmap_ms = clock_.steady_ms() - start;

  char line[512];
  snprintf(line, sizeof(line), "^^^^^^^^^^" __DATE__ "^^^" __TIME__ "^^^^^^^^^^%s", mark.c_str());
  Write(line);
  snprintf(line, sizeof(line), "del time out files time: %llu",
           static_cast<unsigned long long>(delete_ms));
  Write(line);
  snprintf(line, sizeof(line), "get mmap time: %llu", static_cast<unsigned long long>(mmap_ms));
  Write(line);
  snprintf(line, sizeof(line), "log appender mode:%d, use mmap:%d", mode, use_mmap_ ? 1 : 0);
  Write(line);
}

void LogAppender::Write(const char* line) {
  if (line != nullptr) Write(line, strlen(line));
}

void LogAppender::Write(const char* line, std::size_t n) {
  if (closed_.load(std::memory_order_relaxed) || line == nullptr) return;
  ErrnoKeeper errno_keeper;
  DepthGuard depth;
  if (t_write_depth >= 2) {
    // Something called while storing a line logged again on this thread (a
    // signal handler, a hook). Never take the buffer lock again here: keep
    // one note and write it with this thread's next line.
    if (t_write_depth <= 10 && t_pending_note == nullptr) {
      char note[4096];
      int len = snprintf(note, sizeof(note), "ERROR!!! nqclogger_appender Recursive calls!!!, count:%d",
                         t_write_depth);
      std::string text(note, static_cast<std::size_t>(std::max(len, 0)));
      text.append(line, std::min<std::size_t>(n, 4096));
      if (text.size() > 4095) text.resize(4095);
      text.push_back('\n');
      t_pending_note = std::make_unique<std::string>(std::move(text));
    }
    return;
  }
  if (t_pending_note != nullptr) {
    {
      std::lock_guard<std::mutex> lock(notes_mutex_);
      pending_notes_.push_back(std::move(*t_pending_note));
    }
    t_pending_note.reset();
    WakeWriter();
  }

  // LogFormatter: at most 16254 bytes of text, ending in "\n".
  char text[kLineBufferSize];
  std::size_t len = std::min(n, kMaxLineText);
  std::memcpy(text, line, len);
  if (len == 0 || text[len - 1] != '\n') text[len++] = '\n';

  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(buffer_mutex_);
    if (!buffer_) return;
    const std::size_t used = buffer_->Length();
    if (used >= kWarnLength) {
      // The writer is late: keep the buffer for a warning rather than lines.
      len = static_cast<std::size_t>(snprintf(
          text, sizeof(text), "[F][ sg_buffer_async.Length() >= BUFFER_BLOCK_LENTH*4/5, len: %d\n",
          static_cast<int>(used)));
    }
    if (buffer_->Write(text, len) && buffer_->Length() >= kWakeLength) wake = true;
  }
  if (wake) WakeWriter();
}

void LogAppender::WakeWriter() {
  if (wake_posted_.exchange(true)) return;
  std::lock_guard<std::mutex> lock(wake_mutex_);
  wake_requested_ = true;
  wake_cv_.notify_one();
}

void LogAppender::SetMode(int mode) {
  mode_ = mode;
  if (mode_ == 0) {
    std::lock_guard<std::mutex> lock(thread_mutex_);
    if (!writer_) writer_ = std::make_unique<std::thread>(&LogAppender::AsyncWriterLoop, this);
  }
}

void LogAppender::AsyncWriterLoop() {
  for (;;) {
    // Wait first: the writer has nothing to do until a third of the buffer
    // is used, 5 minutes pass, or Close asks for the last block.
    {
      std::unique_lock<std::mutex> lock(wake_mutex_);
      wake_cv_.wait_for(lock, std::chrono::milliseconds(kWriterWaitMs),
                        [this] { return wake_requested_; });
      wake_requested_ = false;
      wake_posted_.store(false);
    }
    {
      // The file lock is taken first and held across flush and write, so
      // that blocks reach the file in the order they were closed.
      std::lock_guard<std::mutex> file_lock(file_mutex_);
      if (!WriteBufferToFileLocked()) break;
    }
    if (closed_.load()) break;
  }
}

void LogAppender::Flush() {
  std::lock_guard<std::mutex> file_lock(file_mutex_);
  WriteBufferToFileLocked();
}

bool LogAppender::WriteBufferToFileLocked() {
  WritePendingNotes();
  GrowableBuffer out;
  {
    std::lock_guard<std::mutex> lock(buffer_mutex_);
    if (!buffer_) return false;
    buffer_->Flush(&out);
  }
  if (!out.empty() && OpenLogFile(log_folder_)) {
    WriteFileBytes(out.data(), out.length());
    CloseLogFile();
  }
  return true;
}

void LogAppender::WritePendingNotes() {
  std::vector<std::string> notes;
  {
    std::lock_guard<std::mutex> lock(notes_mutex_);
    notes.swap(pending_notes_);
  }
  for (const std::string& note : notes) {
    uint8_t block[8192] = {};
    std::size_t size = sizeof(block);
    if (!LogBuffer::WriteSyncBlock(note.data(), std::min<std::size_t>(note.size(), 4096), block,
                                   &size)) {
      continue;
    }
    if (OpenLogFile(log_folder_)) {
      WriteFileBytes(block, size);
      CloseLogFile();
    }
  }
}

void LogAppender::WriteToFile(const uint8_t* bytes, std::size_t n) {
  if (bytes == nullptr || n == 0) return;
  std::lock_guard<std::mutex> lock(file_mutex_);
  if (log_folder_.empty()) return;
  if (OpenLogFile(log_folder_)) {
    WriteFileBytes(bytes, n);
    CloseLogFile();
  }
}

void LogAppender::WriteTips(const char* format, ...) {
  char text[4096] = {};
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  uint8_t block[8192] = {};
  std::size_t size = sizeof(block);
  if (LogBuffer::WriteSyncBlock(text, strnlen(text, sizeof(text)), block, &size)) {
    WriteToFile(block, size);
  }
}

// As WriteTips, into the file that is open right now (file lock held).
void LogAppender::WriteTipsOnFile(const char* format, ...) {
  char text[4096] = {};
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof(text), format, args);
  va_end(args);
  uint8_t block[8192] = {};
  std::size_t size = sizeof(block);
  if (file_ != nullptr && LogBuffer::WriteSyncBlock(text, strnlen(text, sizeof(text)), block, &size)) {
    fwrite(block, size, 1, file_);
  }
}

std::string LogAppender::MakeLogFileName(int64_t now, const std::string& folder,
                                         const std::string& prefix, const char* extension) {
  if (!date_suffix_) {
    // Named once per opening, after the date of its first write: a file
    // opened at 23:50 keeps receiving lines after midnight.
    time_t t = static_cast<time_t>(now);
    struct tm tm_value;
    if (localtime_r(&t, &tm_value) == nullptr) std::memset(&tm_value, 0, sizeof(tm_value));
    char suffix[32];
    snprintf(suffix, sizeof(suffix), "_%d%02d%02d", tm_value.tm_year + 1900, tm_value.tm_mon + 1,
             tm_value.tm_mday);
    date_suffix_ = suffix;
  }
  return folder + "/" + prefix + *date_suffix_ + "." + extension;
}

bool LogAppender::OpenLogFile(const std::string& folder) {
  if (folder.empty()) return false;
  const int64_t now = clock_.wall_seconds();
  if (file_ != nullptr) {
    if (folder == current_folder_) return true;
    CloseLogFile();
  }
  const uint64_t tick = clock_.steady_ms();
  open_time_ = now;
  current_folder_ = folder;
  const std::string path = MakeLogFileName(now, folder, file_prefix_, "vrail");
  // The wall clock went back: lines go on into the last file, as long as it
  // belongs to this folder. An opening on another folder starts its own file
  // there, or its lines would land in a folder nobody reads them from.
  const std::string series = folder + "/" + file_prefix_;
  const bool clock_went_back = now < last_open_time_ && last_file_series_ == series;
  if (!clock_went_back) {
    file_ = OpenAppendFile(path);
    if (last_open_time_ != 0 &&
        now - last_open_time_ > static_cast<int64_t>((tick - last_open_tick_) / 1000) + kClockJumpSeconds) {
      WriteTipsOnFile("[F][ last log file:%s from %s to %s, time_diff:%ld, tick_diff:%llu\n",
                      last_file_path_.c_str(), LocalTimeText(last_open_time_).c_str(),
                      LocalTimeText(now).c_str(), static_cast<long>(now - last_open_time_),
                      static_cast<unsigned long long>(tick - last_open_tick_));
    }
    last_file_path_ = path;
    last_file_series_ = series;
    last_open_tick_ = tick;
    last_open_time_ = now;
  } else {
    file_ = OpenAppendFile(last_file_path_);
  }
  return file_ != nullptr;
}

void LogAppender::CloseLogFile() {
  if (file_ != nullptr) fclose(file_);
  file_ = nullptr;
}

bool LogAppender::WriteFileBytes(const uint8_t* bytes, std::size_t n) {
  if (file_ == nullptr) return false;
  const long position = ftell(file_);
  if (position < 0) return false;
  if (fwrite(bytes, n, 1, file_) == 1 && fflush(file_) == 0) return true;
  // Cut the file back so no half block stays, and say so in the file.
  const int error = ferror(file_);
  clearerr(file_);
  if (ftruncate(fileno(file_), position) != 0) {
    // Nothing more can be done; the note below may still land.
  }
  fseek(file_, 0, SEEK_END);
  WriteTipsOnFile("\nwrite file error:%d\n", error);
  fflush(file_);
  return false;
}

void LogAppender::DeleteTimeoutFiles(const std::string& folder) {
  const int64_t now = clock_.wall_seconds();
  DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str());
  if (dir == nullptr) return;
  auto expired = [now](const struct stat& st) {
    return now > st.st_mtime && now - st.st_mtime > kFileTimeoutSeconds;
  };
  while (struct dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    const std::string path = folder + "/" + entry->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !expired(st)) continue;
    if (S_ISREG(st.st_mode)) {
      if (HasLogExtension(entry->d_name)) unlink(path.c_str());
    } else if (S_ISDIR(st.st_mode)) {
      // Only log files are removed from an expired sub-folder; anything else
      // in it belongs to someone else.
      DIR* sub = opendir(path.c_str());
      if (sub == nullptr) continue;
      while (struct dirent* inner = readdir(sub)) {
        const std::string inner_path = path + "/" + inner->d_name;
        struct stat inner_st;
        if (lstat(inner_path.c_str(), &inner_st) == 0 && S_ISREG(inner_st.st_mode) &&
            HasLogExtension(inner->d_name)) {
          unlink(inner_path.c_str());
        }
      }
      closedir(sub);
    }
  }
  closedir(dir);
}

std::string LogAppender::CurrentLogFilePath() {
  std::lock_guard<std::mutex> lock(file_mutex_);
  if (!date_suffix_ || log_folder_.empty()) return "";
  return log_folder_ + "/" + file_prefix_ + *date_suffix_ + ".vrail";
}

bool LogAppender::DeleteFileOfSize(const std::string& path, uint64_t size) {
  std::lock_guard<std::mutex> lock(file_mutex_);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (static_cast<uint64_t>(st.st_size) != size) return false;
  return unlink(path.c_str()) == 0;
}

std::size_t LogAppender::BufferLength() {
  std::lock_guard<std::mutex> lock(buffer_mutex_);
  return buffer_ ? buffer_->Length() : 0;
}

void LogAppender::Close() {
  if (closed_.load()) return;
  char line[512];
  snprintf(line, sizeof(line), "$$$$$$$$$$" __DATE__ "$$$" __TIME__ "$$$$$$$$$$%s\n",
           GetMarkInfo().c_str());
  Write(line);
  closed_.store(true);
  {
    std::lock_guard<std::mutex> lock(thread_mutex_);
    {
      std::lock_guard<std::mutex> wake(wake_mutex_);
      wake_requested_ = true;
      wake_cv_.notify_one();
    }
    if (writer_) {
      writer_->join();
      writer_.reset();
    }
  }
  // Lines that other threads stored after the writer's last flush.
  Flush();
  {
    std::lock_guard<std::mutex> lock(buffer_mutex_);
    buffer_.reset();
    if (cache_file_.is_open()) {
      // Nothing is left to take up at the next opening.
      std::memset(cache_file_.data(), 0, cache_file_.size());
      cache_file_.Close();
    }
    heap_area_.reset();
  }
  {
    std::lock_guard<std::mutex> lock(file_mutex_);
    date_suffix_.reset();
    CloseLogFile();
  }
  wake_posted_.store(false);
}
