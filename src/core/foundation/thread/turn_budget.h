// TurnBudget: bounds the work a component does before it lets the other
// tasks of its thread run. The owner counts its work in units of its own
// choosing (messages decoded, events handled), takes them from the budget
// before it does them, and when the budget is spent leaves the rest for a
// task it posts through Yield: that task runs after every task queued
// before it (an app call, a database answer, a timer that is due), with a
// new budget. So however much a peer sends at once, no turn of the thread
// holds more than one budget of this owner's work.
//
//   size_t n = budget_.Take(waiting_.size());
//   HandleSome(n);
//   if (!waiting_.empty()) {
//     budget_.Yield(base::BindOnce(&Handler::Resume, weak_factory_.GetWeakPtr()));
//   } else {
//     budget_.Idle();
//   }
//
// The budget bounds a backlog, not the owner's whole life: the task of
// Yield renews it, and so does Idle, which the owner calls once it has
// nothing left to do (unless a resumption waits: that renews it). So work
// that arrives a piece per task of the thread, each piece done at once,
// never waits for a posted task; only a backlog larger than one budget
// does. At most one resumption waits at a time; a Yield while one waits
// drops its closure (the owner's one resumption takes up all its work).
// Reset renews the budget and drops the waiting resumption (a session
// ends).
//
// On a thread without a task runner (a test that runs no loop) the budget
// never runs out. Lives on its owner's thread; owned by the component it
// bounds.
#ifndef NEROVA_CORE_FOUNDATION_THREAD_TURN_BUDGET_H_
#define NEROVA_CORE_FOUNDATION_THREAD_TURN_BUDGET_H_

#include <cstddef>

#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

class TurnBudget {
 public:
  explicit TurnBudget(size_t units);
  TurnBudget(const TurnBudget&) = delete;
  TurnBudget& operator=(const TurnBudget&) = delete;
  ~TurnBudget();

  // How many of |wanted| units may be done now (0 once the budget is
  // spent); they count as spent.
  size_t Take(size_t wanted);
  bool spent() const { return left_ == 0 && Bounded(); }
  // Runs |resume| in a task posted now, with the budget renewed; nothing
  // when a resumption waits already.
  void Yield(base::OnceClosure resume);
  bool yielding() const { return yielding_; }
  // The owner's backlog is worked off: the budget is renewed, unless a
  // resumption waits.
  void Idle();
  // Renews the budget; a waiting resumption is dropped unrun.
  void Reset();

  size_t units() const { return units_; }

 private:
  static bool Bounded();
  void Resume(base::OnceClosure resume);

  const size_t units_;
  size_t left_;
  bool yielding_ = false;
  base::WeakPtrFactory<TurnBudget> weak_factory_{this};
};

#endif  // NEROVA_CORE_FOUNDATION_THREAD_TURN_BUDGET_H_
