// SendMessageTask: the state of one outgoing message while MessageSender
// carries it from the hand-over to the server's answer: the message the
// steps write into, the key of its stored row, the uploads still running,
// the mentioned users' tiny IDs, the error of a failed step, the caller's
// progress and completion, and the marks the end of the send reads.
//
// Shared (std::shared_ptr) between the sender's task table and the callback
// of the request in flight. Logic thread only.
#ifndef NEROVA_CORE_MESSAGE_SEND_SEND_MESSAGE_TASK_H_
#define NEROVA_CORE_MESSAGE_SEND_SEND_MESSAGE_TASK_H_

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/engine/provider/message_provider.h"
#include "core/model/message/message.h"
#include "core/model/message/message_key.h"
#include "platform/base/callback.h"

struct SendMessageTask {
  // The message being sent; the steps write into it.
  std::unique_ptr<im::Message> message;
  // The table key: the message unique ID when the send began.
  std::string unique_id;
  // Tells this send from another send of the same message.
  uint64_t serial = 0;
  // The key of the stored row (taken before the server answers).
  im::MessageKey message_key;
  // False for online-only messages and AV chat rooms: nothing is stored.
  bool need_store = true;
  // Object-storage task ID -> index of the element in the element list.
  std::map<uint64_t, uint32_t> upload_table;
  // Tiny ID -> user ID of the mentioned and targeted users.
  std::map<uint64_t, std::string> tiny_id_table;
  int32_t error_code = 0;
  std::string error_message;
  SendProgressCallback progress;
  // Runs at most once; running it empties it.
  OwnedMessageCallback completion;
  // Monotonic milliseconds when the send began.
  uint64_t start_time = 0;
  // The message had failed before: this send tries it again.
  bool sent_again = false;
  bool has_upload = false;
  bool is_xchatroom = false;
  // The row was written (status 1) before the request.
  bool stored = false;
  // The stored row's write has answered (it is on disk unless it failed):
  // the request may go out (a process killed after it leaves the row to be
  // settled, never no row at all).
  bool row_committed = false;
  // That write failed in the database (not a content that cannot be
  // stored): the sent state has no row on disk to land in.
  bool row_lost = false;
  // The request is ready and waits for that answer.
  bool request_waits_for_row = false;
  // Set once the task has been answered and removed (cancel, logout or the
  // end of the send): a request still in flight then changes nothing.
  bool ended = false;
};

#endif  // NEROVA_CORE_MESSAGE_SEND_SEND_MESSAGE_TASK_H_
