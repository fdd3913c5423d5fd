// ChannelQualityDetection: what the two quality probes (TCP, HTTP) share:
// the start checks, the gate of the task interval, the delay before
// probing, the stop and restart rules on network and proxy changes, the
// accounting that closes each target, and the report built when nothing is
// left to probe.
//
// A run: Start copies the task and waits its delay (the testing flag set);
// DoDelayExecuteTask hands over to the probe, which sends its probes and
// calls Finish once nothing is queued or in flight; Finish builds the report,
// resets, and runs the completion once. Every step that runs later (timers,
// name answers, probe answers, releases) begins with CheckTesting: a run
// that was stopped, or interrupted by a network or proxy change, ends there,
// and an interrupted one starts again from its delay with the same task.
//
// Bounds of a pushed task are applied before Start (QualityDetection); a
// probe never has more than kMaxProbesInFlight probes open at once: a
// pacing tick that finds that many waits for the next tick.
//
// Lives on the logic thread; owned by the dispatcher (QualityDetection).
// Timers and posted steps are bound to weak pointers, so nothing runs for a
// destroyed detector.
#ifndef NEROVA_CORE_NETWORK_QUALITY_CHANNEL_QUALITY_DETECTION_H_
#define NEROVA_CORE_NETWORK_QUALITY_CHANNEL_QUALITY_DETECTION_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/network/quality/quality_detection_report.h"
#include "core/network/quality/quality_detection_result_item.h"
#include "core/network/quality/quality_detection_task.h"
#include "platform/base/callback.h"
#include "platform/base/location.h"
#include "platform/base/one_shot_timer.h"
#include "platform/base/repeating_timer.h"
#include "platform/base/weak_ptr.h"

class ChannelQualityDetection {
 public:
  // Runs once with the report of a finished run.
  using Callback = base::OnceCallback<void(const QualityDetectionReport& report)>;

  static constexpr size_t kMaxProbesInFlight = 32;
  static constexpr int32_t kNetworkConnected = 2;

  ChannelQualityDetection(const ChannelQualityDetection&) = delete;
  ChannelQualityDetection& operator=(const ChannelQualityDetection&) = delete;
  virtual ~ChannelQualityDetection();

  // Takes |task| unless a run is under way ("<probe> is testing"), the task
  // is not of this probe's type or has no targets ("invalid task"), or a
  // target is an address the probes may not reach (logged, dropped). An
  // accepted task waits for the task interval of the last report, then for
  // its delay.
  virtual void Start(const QualityDetectionTask& task, Callback callback);
  // Ends any run and forgets the task; the completion is dropped unrun.
  virtual void Stop();
  // A run is waiting, probing, or waiting to restart.
  virtual bool IsTesting() const { return testing_ || restart_; }
  // A change to connected (2) interrupts a run, which restarts at its next
  // step; the status is kept for the report's signal texts.
  virtual void NotifySystemNetworkChange(int32_t network_status);
  // Interrupts a run while the network is connected.
  virtual void NotifyProxyInfoChange();

 protected:
  // |task_type|: 2 or 3; |name|: "tcp" or "http", for the log lines.
  ChannelQualityDetection(int32_t task_type, const char* name);

  // The probe's part.
  // The task's targets for this probe are not empty.
  virtual bool HasTargets(const QualityDetectionTask& task) const = 0;
  // False (with the refused target logged) when a target aims at an
  // address the probes may not reach.
  virtual bool CheckTargets(const QualityDetectionTask& task) const = 0;
  // The delay is over and the run is still on: queue and send the probes.
  virtual void DoDelayExecuteTask() = 0;
  // Stops the probe's timers' work, closes every probe in flight and
  // empties its queues and results.
  virtual void ResetProbe() = 0;
  // The result items in the probe's map order.
  virtual std::vector<QualityDetectionResultItem> GetResultItems() const = 0;

  // The stop check every later step begins with: false, logged, and a
  // pending restart started, when the run is no longer on.
  bool CheckTesting();
  // Posts a restart when one is pending.
  void CheckRestart();
  // Builds the report, resets, and runs the completion.
  void Finish();
  // Closes |item| once all its probes are accounted: the signal text, the
  // end time, and the byte counts turned into bytes per second.
  void AccountTargetEnd(QualityDetectionResultItem* item) const;
  // Posts |task| to the current thread's runner; without one logs
  // "Unexpect here" and drops it.
  static void PostToCurrentThread(const base::Location& from_here, base::OnceClosure task);

  bool testing() const { return testing_; }
  const QualityDetectionTask& task() const { return task_; }
  int32_t network_status() const { return network_status_; }
  base::RepeatingTimer& send_timer() { return send_timer_; }

 private:
  void ScheduleExecuteTask();
  void OnDelayElapsed();
  void Restart();
  void Reset(bool keep_task);

  const int32_t task_type_;
  const std::string name_;
  bool testing_ = false;
  bool restart_ = false;
  bool restart_posted_ = false;
  int32_t network_status_ = 0;
  QualityDetectionTask task_;
  Callback callback_;
  base::OneShotTimer delay_timer_;
  base::RepeatingTimer send_timer_;

  base::WeakPtrFactory<ChannelQualityDetection> weak_factory_{this};
};

#endif  // NEROVA_CORE_NETWORK_QUALITY_CHANNEL_QUALITY_DETECTION_H_
