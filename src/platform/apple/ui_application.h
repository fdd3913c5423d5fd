// UIApplication stand-in: what the Objective-C interface uses of the shared
// application on the phone: the two life-cycle notification names, the
// background tasks that keep the app running for a while after it went to
// the background, and the icon badge number. On Linux nothing suspends the
// process, so a background task is only counted until it is ended; the
// badge number is a stored value that tests read back.
// Process-wide (SharedApplication, never freed); every method on any thread.
#ifndef NEROVA_PLATFORM_APPLE_UI_APPLICATION_H_
#define NEROVA_PLATFORM_APPLE_UI_APPLICATION_H_

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>

namespace platform::apple {

// The names under which the app's notification centre announces the
// life-cycle changes.
inline constexpr const char kDidEnterBackgroundNotification[] = "UIApplicationDidEnterBackgroundNotification";
inline constexpr const char kDidBecomeActiveNotification[] = "UIApplicationDidBecomeActiveNotification";

class UIApplication {
 public:
  using BackgroundTaskId = uint64_t;
  // The id that no task has ("UIBackgroundTaskInvalid").
  static constexpr BackgroundTaskId kInvalidBackgroundTask = 0;

  static UIApplication* SharedApplication();

  // Starts a background task; |expiration| would run if the system ended the
  // task (never on Linux). Returns a new id, never kInvalidBackgroundTask.
  BackgroundTaskId BeginBackgroundTask(std::function<void()> expiration);
  // Ends the task; an unknown or invalid id does nothing.
  void EndBackgroundTask(BackgroundTaskId id);
  std::size_t ActiveBackgroundTaskCount() const;

  int64_t ApplicationIconBadgeNumber() const;
  void SetApplicationIconBadgeNumber(int64_t number);

 private:
  mutable std::mutex mutex_;
  BackgroundTaskId next_id_ = 1;                                  // guarded by mutex_
  std::map<BackgroundTaskId, std::function<void()>> tasks_;       // guarded by mutex_
  int64_t badge_number_ = 0;                                      // guarded by mutex_
};

}  // namespace platform::apple

#endif  // NEROVA_PLATFORM_APPLE_UI_APPLICATION_H_
