// SynchronizeTask: one run of the synchronisation after a login or a
// re-online, shared by every step of the run. Its three branches (the
// conversation list, the C2C unread information, the group unread
// information) each end once; the run is complete when all three have.
//
// Logic thread only; shared by the callbacks of its run.
#ifndef NEROVA_CORE_ENGINE_SYNC_SYNCHRONIZE_TASK_H_
#define NEROVA_CORE_ENGINE_SYNC_SYNCHRONIZE_TASK_H_

#include <cstdint>
#include <string>

class SynchronizeTask {
 public:
  SynchronizeTask(uint64_t id, bool from_login_complete)
      : task_id(id), invoke_from_login_complete(from_login_complete) {}
  virtual ~SynchronizeTask() = default;

  bool IsComplete() const { return conversation_finished && c2c_unread_finished && group_unread_finished; }

  uint64_t task_id = 0;
  // Started by a login (true) or by a re-online (false).
  bool invoke_from_login_complete = false;
  bool conversation_finished = false;
  bool c2c_unread_finished = false;
  bool group_unread_finished = false;
  // The result of the conversation-list step: what the run reports.
  int32_t error_code = 0;
  std::string error_message;
};

#endif  // NEROVA_CORE_ENGINE_SYNC_SYNCHRONIZE_TASK_H_
