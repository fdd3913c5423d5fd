/*
 * Take spends units, Yield posts one resumption, and Resume, Idle or Reset refills the count.
 */
#include "core/foundation/thread/turn_budget.h"

#include <algorithm>
#include <utility>

#include "platform/base/bind.h"
#include "platform/base/thread_task_runner_handle.h"

TurnBudget::TurnBudget(size_t units) : units_(units), left_(units) {}

TurnBudget::~TurnBudget() = default;

bool TurnBudget::Bounded() { return base::ThreadTaskRunnerHandle::IsSet(); }

size_t TurnBudget::Take(size_t wanted) {
  if (!Bounded()) return wanted;
  // With 10 units left, Take(25) returns 10, and the next call returns 0 until a refill.
  const size_t taken = std::min(wanted, left_);
  left_ -= taken;
  return taken;
}

void TurnBudget::Yield(base::OnceClosure resume) {
  if (yielding_ || !Bounded()) return;
  yielding_ = true;
  base::ThreadTaskRunnerHandle::Get()->PostTask(
      FROM_HERE, base::BindOnce(&TurnBudget::Resume, weak_factory_.GetWeakPtr(), std::move(resume)));
}

void TurnBudget::Idle() {
  if (!yielding_) left_ = units_;
}

void TurnBudget::Reset() {
  // Cancels the posted Resume, which could otherwise run its old closure after the reset.
  weak_factory_.InvalidateWeakPtrs();
  yielding_ = false;
  left_ = units_;
}

void TurnBudget::Resume(base::OnceClosure resume) {
  // Cleared before the closure runs, so that it can Take and Yield again.
  yielding_ = false;
  left_ = units_;
  if (resume) std::move(resume).Run();
}
