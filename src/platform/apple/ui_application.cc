/*
 * Keeps the open background tasks and the badge number behind one mutex; ending a task discards
 * its expiration callback without running it.
 */
#include "platform/apple/ui_application.h"

#include <utility>

namespace platform::apple {

UIApplication* UIApplication::SharedApplication() {
  static UIApplication* application = new UIApplication();
  return application;
}

UIApplication::BackgroundTaskId UIApplication::BeginBackgroundTask(std::function<void()> expiration) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Ids count up from 1 (1, 2, 3), so 0 stays free as the invalid id.
  BackgroundTaskId id = next_id_++;
  tasks_.emplace(id, std::move(expiration));
  return id;
}

void UIApplication::EndBackgroundTask(BackgroundTaskId id) {
  std::function<void()> dropped;  // destroyed outside the lock
  // Declared after |dropped|, so released before it: a captured object's destructor may call back
  // into this class without deadlocking on the non-recursive mutex.
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = tasks_.find(id);
  if (it == tasks_.end()) return;
  dropped = std::move(it->second);
  tasks_.erase(it);
}

std::size_t UIApplication::ActiveBackgroundTaskCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tasks_.size();
}

int64_t UIApplication::ApplicationIconBadgeNumber() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return badge_number_;
}

void UIApplication::SetApplicationIconBadgeNumber(int64_t number) {
  std::lock_guard<std::mutex> lock(mutex_);
  badge_number_ = number;
}

}  // namespace platform::apple
