// Recorders of the app-side interface tests: callbacks that keep every
// report they were given, with the thread it ran on and whether that thread
// was the main queue's. They lock app_test::Mutex(), so WaitFor predicates
// may read them, and they let the main queue finish a handler before they go
// (see SettleBeforeDestroy).
#ifndef NEROVA_TESTS_API_CPP_APP_APP_RECORDERS_H_
#define NEROVA_TESTS_API_CPP_APP_APP_RECORDERS_H_

#include <nerova/V2KEVCallback.h>
#include <nerova/V2KEVMessage.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/api_cpp_app/app_wait.h"

namespace app_test {

// One report: its code and text, and where it ran.
struct Report {
  int code = -1;
  std::string desc;
  bool on_main_queue = false;
  std::thread::id thread;
};

// What every recorder shares: the reports in order and a hook run after
// each one (on the reporting thread, outside the lock).
class ReportLog {
 public:
  int calls() const { return Locked([&] { return static_cast<int>(reports_.size()); }); }
  Report last() const { return Locked([&] { return reports_.empty() ? Report() : reports_.back(); }); }
  int code() const { return last().code; }
  std::string desc() const { return last().desc; }
  std::vector<Report> reports() const { return Locked([&] { return reports_; }); }
  // Every report ran on the main queue (none inside the call, none elsewhere).
  bool all_on_main_queue() const {
    return Locked([&] {
      for (const Report& report : reports_) {
        if (!report.on_main_queue) return false;
      }
      return true;
    });
  }
  // Waits for the |n|th report.
  bool Wait(int n = 1) const { return WaitFor([&] { return calls() >= n; }); }

  std::function<void()> on_call;

 protected:
  void Add(int code, const std::string& desc, const std::function<void()>& fill = nullptr) {
    Update([&] {
      if (fill) fill();
      reports_.push_back({code, desc, OnMainQueue(), std::this_thread::get_id()});
    });
    if (on_call) on_call();
  }
  template <typename F>
  auto Locked(F f) const -> decltype(f()) {
    std::lock_guard<std::recursive_mutex> lock(Mutex());
    return f();
  }

 private:
  std::vector<Report> reports_;
};

class RecordingCallback : public V2KEVCallback, public ReportLog {
 public:
  ~RecordingCallback() override { SettleBeforeDestroy(calls() > 0); }
  void OnSuccess() override { Add(0, ""); }
  void OnError(int code, const V2KEVString& desc) override { Add(code, Text(desc)); }
};

template <typename T>
class RecordingValueCallback : public V2KEVValueCallback<T>, public ReportLog {
 public:
  ~RecordingValueCallback() override { SettleBeforeDestroy(calls() > 0); }
  void OnSuccess(const T& value) override {
    Add(0, "", [&] { value_ = value; });
  }
  void OnError(int code, const V2KEVString& desc) override { Add(code, Text(desc)); }
  T value() const { return Locked([&] { return value_; }); }

 private:
  T value_{};
};

class RecordingSendCallback : public V2KEVSendCallback, public ReportLog {
 public:
  ~RecordingSendCallback() override { SettleBeforeDestroy(calls() > 0 || !progress().empty()); }
  void OnSuccess(const V2KEVMessage& message) override {
    Add(0, "", [&] { message_ = message; });
  }
  void OnError(int code, const V2KEVString& desc) override { Add(code, Text(desc)); }
  void OnProgress(uint32_t progress) override {
    Update([&] {
      progress_.push_back(progress);
      if (!OnMainQueue()) progress_off_main_queue_ = true;
    });
  }
  V2KEVMessage message() const { return Locked([&] { return message_; }); }
  std::vector<uint32_t> progress() const { return Locked([&] { return progress_; }); }
  bool progress_off_main_queue() const { return Locked([&] { return progress_off_main_queue_; }); }

 private:
  V2KEVMessage message_;
  std::vector<uint32_t> progress_;
  bool progress_off_main_queue_ = false;
};

template <typename T>
class RecordingCompleteCallback : public V2KEVCompleteCallback<T>, public ReportLog {
 public:
  ~RecordingCompleteCallback() override { SettleBeforeDestroy(calls() > 0); }
  void OnComplete(int code, const V2KEVString& desc, const T& value) override {
    Add(code, Text(desc), [&] { value_ = value; });
  }
  T value() const { return Locked([&] { return value_; }); }

 private:
  T value_{};
};

class RecordingDownloadCallback : public V2KEVDownloadCallback, public ReportLog {
 public:
  ~RecordingDownloadCallback() override { SettleBeforeDestroy(calls() > 0 || !progress().empty()); }
  void OnSuccess() override { Add(0, ""); }
  void OnError(int code, const V2KEVString& desc) override { Add(code, Text(desc)); }
  void OnDownloadProgress(uint32_t current, uint32_t total) override {
    Update([&] { progress_.emplace_back(current, total); });
  }
  std::vector<std::pair<uint32_t, uint32_t>> progress() const { return Locked([&] { return progress_; }); }

 private:
  std::vector<std::pair<uint32_t, uint32_t>> progress_;
};

// The recorder |member| of the set |r|, or null when |r| is: a check calls
// each operation once with a recorder and once without a callback.
template <typename Recorders, typename T>
T* MemberOrNull(Recorders* r, T Recorders::*member) {
  return r == nullptr ? nullptr : &(r->*member);
}

}  // namespace app_test

#endif  // NEROVA_TESTS_API_CPP_APP_APP_RECORDERS_H_
