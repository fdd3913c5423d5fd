// LogAppender: the file output of the logger. Lines are compressed into a
// block buffer that lives in a memory-mapped cache file (<folder>/<prefix>_C
// .mmap2, 153600 bytes), so a crash loses nothing that was logged; a writer
// thread moves full blocks (a third of the buffer) or, at the latest every
// 5 minutes, whatever is there into the log file <folder>/<prefix>_C_YYYYMMDD
// .vrail, named after the date of the opening's first write. At the next
// opening a block left in the cache file is written between the
// "~~~~~ begin of mmap ~~~~~" and "~~~~~ end of mmap ~~~~~" notes.
//
// Threads: Write runs on every logging thread and never does file I/O (it
// compresses into the mapped area under the buffer lock); the writer thread
// (an ordinary std::thread) and Flush do the file I/O under the file lock.
// The buffer lock is never held while the file lock is taken. Owned by the
// Logger (one per process); tests may own their own instances.
#ifndef NEROVA_CORE_FOUNDATION_LOG_LOG_APPENDER_H_
#define NEROVA_CORE_FOUNDATION_LOG_LOG_APPENDER_H_

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/foundation/log/growable_buffer.h"
#include "core/foundation/log/log_buffer.h"
#include "core/foundation/log/memory_mapped_file.h"

class LogAppender {
 public:
  static constexpr std::size_t kBufferBlockLength = 153600;
  static constexpr std::size_t kWakeLength = kBufferBlockLength / 3;           // 51200
  static constexpr std::size_t kWarnLength = kBufferBlockLength * 4 / 5;       // 122880
  static constexpr std::size_t kLineBufferSize = 16384;
  static constexpr std::size_t kMaxLineText = kLineBufferSize - 130;           // 16254
  static constexpr int64_t kFileTimeoutSeconds = 10 * 24 * 60 * 60;            // 864000
  static constexpr int64_t kClockJumpSeconds = 300;
  static constexpr int kWriterWaitMs = 300000;

  // The clocks the appender reads; tests replace them.
  struct Clock {
    std::function<int64_t()> wall_seconds;
    std::function<uint64_t()> steady_ms;
  };

  LogAppender();
  // Closes the appender if it is open.
  ~LogAppender();
  LogAppender(const LogAppender&) = delete;
  LogAppender& operator=(const LogAppender&) = delete;

  // Opens the appender on |folder| (created with mode 0700) with names from
  // |prefix|. Mode 0 (asynchronous) is the only mode. A second Open while
  // open only writes an "appender has already been opened" note.
  void Open(int mode, const char* folder, const char* prefix, bool compress);
  // Stores one line (a "\n" is added when missing; at most 16254 bytes of
  // text are kept). Never blocks on file I/O; never fails towards the caller.
  void Write(const char* line);
  void Write(const char* line, std::size_t n);
  // Writes the current block to the log file now, on the calling thread.
  void Flush();
  // Writes the close marker, stops the writer (which writes the last block)
  // and releases the cache file, zero-filled.
  void Close();

  bool is_open() const { return !closed_.load(); }
  // The log file of this opening ("" before the first write after Open).
  std::string CurrentLogFilePath();
  std::string CacheFilePath() const;
  bool uses_mmap() const { return use_mmap_; }
  // Deletes |path| when it holds exactly |size| bytes. Runs under the file
  // lock, so no block of this appender lands between the check and the
  // deletion. False when the file is missing, of another size or stays.
  bool DeleteFileOfSize(const std::string& path, uint64_t size);
  // Bytes of the open block in the buffer.
  std::size_t BufferLength();

  // Replaces the clocks; call while closed.
  void SetClockForTesting(Clock clock) { clock_ = std::move(clock); }

 private:
  void SetMode(int mode);
  void AsyncWriterLoop();
  void WakeWriter();
  void WriteToFile(const uint8_t* bytes, std::size_t n);
  bool OpenLogFile(const std::string& folder);
  void CloseLogFile();
  std::string MakeLogFileName(int64_t now, const std::string& folder, const std::string& prefix,
                              const char* extension);
  bool WriteFileBytes(const uint8_t* bytes, std::size_t n);
  void WriteTips(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void WriteTipsOnFile(const char* format, ...) __attribute__((format(printf, 2, 3)));
  std::string GetMarkInfo();
  void DeleteTimeoutFiles(const std::string& folder);
  void WritePendingNotes();
  // Writes the pending notes and the closed blocks to the file. REQUIRES:
  // file_mutex_ held. False when there is no buffer (the appender is closed).
  bool WriteBufferToFileLocked();
  std::string LocalTimeText(int64_t seconds) const;

  std::atomic<bool> closed_{true};
  int mode_ = 0;
  Clock clock_;

  // Guarded by buffer_mutex_.
  std::mutex buffer_mutex_;
  std::unique_ptr<LogBuffer> buffer_;
  MemoryMappedFile cache_file_;
  std::unique_ptr<uint8_t[]> heap_area_;
  bool use_mmap_ = false;

  // Guarded by file_mutex_.
  mutable std::mutex file_mutex_;
  std::string log_folder_;
  std::string file_prefix_;
  std::string current_folder_;
  std::optional<std::string> date_suffix_;
  FILE* file_ = nullptr;
  int64_t open_time_ = 0;
  int64_t last_open_time_ = 0;
  uint64_t last_open_tick_ = 0;
  std::string last_file_path_;
  // The folder and name prefix that last_file_path_ was made from.
  std::string last_file_series_;

  // Notes queued by logging threads for the writer (they must not do file
  // I/O themselves). Guarded by notes_mutex_.
  std::mutex notes_mutex_;
  std::vector<std::string> pending_notes_;

  std::mutex thread_mutex_;
  std::unique_ptr<std::thread> writer_;

  std::mutex wake_mutex_;
  std::condition_variable wake_cv_;
  bool wake_requested_ = false;
  std::atomic<bool> wake_posted_{false};
};

#endif  // NEROVA_CORE_FOUNDATION_LOG_LOG_APPENDER_H_
