/*
 * Drives one quality run from acceptance to report, leaving the probing itself to the virtual
 * methods. Start passes the interval gate and arms the delay timer, whose end calls
 * DoDelayExecuteTask; the probe later calls Finish. Network and proxy changes only flip flags: the
 * next step to call CheckTesting sees the run is off and posts Restart, which keeps the task and
 * the callback. All paths that end or repeat a run go through Reset.
 */
#include "core/network/quality/channel_quality_detection.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/foundation/enum/enum_texts.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/time/time_util.h"
#include "core/storage/config/system_config.h"
#include "platform/base/bind.h"
#include "platform/base/thread_task_runner_handle.h"
#include "platform/base/time_delta.h"

namespace {

constexpr int32_t kNetworkTypeWifi = 1;
constexpr int32_t kNetworkTypeWired = 200;

}  // namespace

ChannelQualityDetection::ChannelQualityDetection(int32_t task_type, const char* name)
    : task_type_(task_type), name_(name) {}

ChannelQualityDetection::~ChannelQualityDetection() = default;

// A refused task leaves the stored task and callback as they were, and the callback passed with it
// is dropped unrun.
void ChannelQualityDetection::Start(const QualityDetectionTask& task, Callback callback) {
  if (testing_) {
    NEROVA_LOG(kLogWarn, "%s channel quality detection is testing", name_.c_str());
    return;
  }
  if (task.task_type != task_type_ || !HasTargets(task)) {
    NEROVA_LOG(kLogError, "invalid task");
    return;
  }
  if (!CheckTargets(task)) return;
  task_ = task;
  callback_ = std::move(callback);
  // A new detector starts with status 0, with which NotifyProxyInfoChange would ignore proxy
  // changes until a network notice came.
  network_status_ = kNetworkConnected;
  ScheduleExecuteTask();
}

void ChannelQualityDetection::Stop() {
  // Clearing the restart flag also disarms a Restart that is already posted.
  Reset(false);
  callback_.Reset();
}

void ChannelQualityDetection::NotifySystemNetworkChange(int32_t network_status) {
  // Losing the network does not interrupt a run; only a change to connected does. Timers are left
  // running here, because their next tick is what notices the cleared flag.
  if (network_status == kNetworkConnected && testing_) {
    testing_ = false;
    restart_ = true;
    NEROVA_LOG(kLogInfo, "system network has been changed, quality detection need restart");
  }
  network_status_ = network_status;
}

void ChannelQualityDetection::NotifyProxyInfoChange() {
  if (testing_ && network_status_ == kNetworkConnected) {
    testing_ = false;
    restart_ = true;
    NEROVA_LOG(kLogInfo, "proxy info has been changed, quality detection need restart");
  }
}

void ChannelQualityDetection::ScheduleExecuteTask() {
  const uint64_t now = GetServerTimeSeconds();
  const uint32_t next_allowed = SystemConfig::GetInstance()->GetQualityDetectionTimeout();
  // The stored second itself is still closed: with 1000 stored, a run may start at 1001.
  if (now <= next_allowed) {
    NEROVA_LOG(kLogInfo, "task interval:%u|current timestamp:%llu must larger than last test timestamp:%u",
               task_.task_interval, static_cast<unsigned long long>(now), next_allowed);
    return;
  }
  // Set only past the gate, so a task held back by the interval does not count as testing.
  testing_ = true;
  delay_timer_.Start(FROM_HERE, base::Seconds(task_.delay),
                     base::BindOnce(&ChannelQualityDetection::OnDelayElapsed, weak_factory_.GetWeakPtr()));
}

void ChannelQualityDetection::OnDelayElapsed() {
  if (!CheckTesting()) return;
  DoDelayExecuteTask();
}

bool ChannelQualityDetection::CheckTesting() {
  if (testing_) return true;
  NEROVA_LOG(kLogWarn, "quality detection has been stopped");
  CheckRestart();
  return false;
}

void ChannelQualityDetection::CheckRestart() {
  // The restart flag stays up until the posted restart runs (the run still
  // counts as testing); later stopped steps post no second restart.
  if (!restart_ || restart_posted_) return;
  NEROVA_LOG(kLogInfo, "quality detection restart");
  restart_posted_ = true;
  // Posted, not called directly, so that the step that found the run stopped can return before
  // Reset empties the probe's queues.
  PostToCurrentThread(FROM_HERE, base::BindOnce(&ChannelQualityDetection::Restart, weak_factory_.GetWeakPtr()));
}

void ChannelQualityDetection::Restart() {
  // Stopped meanwhile.
  if (!restart_) return;
  Reset(true);
  ScheduleExecuteTask();
}

// The callback is left alone here: a restart still needs it, while Stop and Finish deal with it
// themselves.
void ChannelQualityDetection::Reset(bool keep_task) {
  testing_ = false;
  restart_ = false;
  restart_posted_ = false;
  delay_timer_.Stop();
  send_timer_.Stop();
  ResetProbe();
  if (!keep_task) task_ = QualityDetectionTask();
}

// The report must be filled before Reset, which wipes both the task and the probe's results.
void ChannelQualityDetection::Finish() {
  QualityDetectionReport report;
  report.task_id = task_.task_id;
  report.reqeust_time = task_.reqeust_time;
  report.version = task_.version;
  report.task_type = task_.task_type;
  SystemConfig* config = SystemConfig::GetInstance();
  SystemConfig::TicketPtr ticket = config->GetLoginUserTicket();
  report.tiny_id = ticket ? ticket->tiny_id : 0;
  report.qul_app_id = config->GetQulAppID();
  report.sdk_app_id = config->GetSDKAppID();
  report.sdk_version = GetSDKVersionString();
  report.client_info = config->GetDeviceType() + " " + config->GetSystemVersion();
  report.result_item_list = GetResultItems();

  // The callback is moved out and the state reset before it runs, so it finds an idle detector. No
  // member is touched after Run.
  Callback callback = std::move(callback_);
  Reset(false);
  if (callback) std::move(callback).Run(report);
}

// On entry up_speed and down_speed hold byte counts; on return they hold rates. Call it once per
// item, or the rates would be converted again.
void ChannelQualityDetection::AccountTargetEnd(QualityDetectionResultItem* item) const {
  const int32_t network_type = SystemConfig::GetInstance()->GetNetworkType();
  const std::string signal = NetworkStatusToString(network_status_);
  if (network_type == kNetworkTypeWifi || network_type == kNetworkTypeWired) {
    item->signal_wifi = signal;
  } else {
    item->signal_xg = signal;
  }
  item->send_package_end_time = GetServerTimeMs();
  // Unsigned subtraction of the low 32 bits stays right when they wrap: from 4294967290 to 5 is 11
  // ms.
  const uint32_t elapsed =
      static_cast<uint32_t>(item->send_package_end_time) - static_cast<uint32_t>(item->send_package_begin_time);
  if (elapsed != 0) {
    // Bytes x 1000 may pass 32 bits (an HTTP target's large answers): the
    // product is taken in 64 bits and the speed held at the largest figure.
    auto per_second = [elapsed](uint32_t bytes) {
      // 3000 bytes in 1500 ms give 2000 bytes per second.
      return static_cast<uint32_t>(std::min<uint64_t>(uint64_t{bytes} * 1000u / elapsed, UINT32_MAX));
    };
    item->up_speed = per_second(item->up_speed);
    item->down_speed = per_second(item->down_speed);
  }
}

void ChannelQualityDetection::PostToCurrentThread(const base::Location& from_here, base::OnceClosure task) {
  if (!base::ThreadTaskRunnerHandle::IsSet()) {
    NEROVA_LOG(kLogError, "Unexpect here");
    return;
  }
  base::ThreadTaskRunnerHandle::Get()->PostTask(from_here, std::move(task));
}
