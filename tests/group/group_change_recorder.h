// GroupChangeRecorder: a group observer for the road tests that writes the
// counter and attribute changes it hears as lines ("counter g a=1 b=2",
// "counter-deleted g a", "attributes g a=1 +a -b") and wakes the engine
// waiters. Every other observer call is ignored. Called on the logic
// thread, read from the test's thread.
#ifndef NEROVA_TESTS_GROUP_GROUP_CHANGE_RECORDER_H_
#define NEROVA_TESTS_GROUP_GROUP_CHANGE_RECORDER_H_

#include <mutex>
#include <string>
#include <vector>

#include "core/engine/observer/im_group_observer.h"
#include "testing/support/engine_waiter.h"
#include "testing/support/null_group_observer.h"

namespace group_test {

class GroupChangeRecorder : public nerova::testing::NullGroupObserver {
 public:
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.clear();
  }

  void OnGroupCounterChanged(const std::string& group_id, const std::map<std::string, int64_t>& counters) override {
    std::string line = "counter " + group_id;
    for (const auto& [key, value] : counters) line += " " + key + "=" + std::to_string(value);
    Add(line);
  }
  void OnGroupCounterDeleted(const std::string& group_id, const std::set<std::string>& keys) override {
    std::string line = "counter-deleted " + group_id;
    for (const std::string& key : keys) line += " " + key;
    Add(line);
  }
  void OnGroupAttributeChanged(const std::string& group_id, const std::map<std::string, std::string>& attributes,
                               const std::set<std::string>& updated, const std::set<std::string>& deleted) override {
    std::string line = "attributes " + group_id;
    for (const auto& [key, value] : attributes) line += " " + key + "=" + value;
    for (const std::string& key : updated) line += " +" + key;
    for (const std::string& key : deleted) line += " -" + key;
    Add(line);
  }


 private:
  void Add(std::string line) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(std::move(line));
    }
    nerova::testing::EngineWaiters().Changed();
  }

  std::mutex mutex_;
  std::vector<std::string> lines_;
};

}  // namespace group_test

#endif  // NEROVA_TESTS_GROUP_GROUP_CHANGE_RECORDER_H_
