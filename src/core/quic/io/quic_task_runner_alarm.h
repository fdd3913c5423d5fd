// QuicTaskRunnerAlarm: one timer of a QUIC connection (the connection's
// single expiry: loss detection, acknowledgement delay, keep-alive, idle and
// handshake time-outs) as a delayed task on "quic_network". Moving the
// deadline later keeps the task already posted (it re-arms itself when it
// runs early); moving it earlier replaces it.
//
// Lives on "quic_network"; owned by the session. Posted tasks are bound to a
// weak pointer, so a destroyed or re-armed alarm drops them.
#ifndef NEROVA_CORE_QUIC_IO_QUIC_TASK_RUNNER_ALARM_H_
#define NEROVA_CORE_QUIC_IO_QUIC_TASK_RUNNER_ALARM_H_

#include "platform/base/callback.h"
#include "platform/base/scoped_refptr.h"
#include "platform/base/single_thread_task_runner.h"
#include "platform/base/time_ticks.h"
#include "platform/base/weak_ptr.h"

namespace quic {

class QuicTaskRunnerAlarm {
 public:
  QuicTaskRunnerAlarm(scoped_refptr<base::SingleThreadTaskRunner> task_runner, base::RepeatingClosure on_alarm);
  QuicTaskRunnerAlarm(const QuicTaskRunnerAlarm&) = delete;
  QuicTaskRunnerAlarm& operator=(const QuicTaskRunnerAlarm&) = delete;
  ~QuicTaskRunnerAlarm();

  // Arms the alarm for |deadline| (replacing an earlier deadline).
  void Set(base::TimeTicks deadline);
  void Cancel() { deadline_ = base::TimeTicks(); }
  bool IsSet() const { return !deadline_.is_null(); }
  base::TimeTicks deadline() const { return deadline_; }
  // Tasks posted so far; tests check that moving a deadline later posts none.
  int posted_tasks() const { return posted_tasks_; }

 private:
  void SetImpl();
  void OnTask();

  const scoped_refptr<base::SingleThreadTaskRunner> task_runner_;
  const base::RepeatingClosure on_alarm_;
  base::TimeTicks deadline_;
  // The due time of the posted task; null when none is posted.
  base::TimeTicks task_deadline_;
  int posted_tasks_ = 0;

  base::WeakPtrFactory<QuicTaskRunnerAlarm> weak_factory_{this};
};

}  // namespace quic

#endif  // NEROVA_CORE_QUIC_IO_QUIC_TASK_RUNNER_ALARM_H_
