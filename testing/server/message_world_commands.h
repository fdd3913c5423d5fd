// MessageWorldCommands: the line commands of a MessageWorld, shared by
// nerova-testserver's --commands and the in-process ServiceHost so that a
// test drives both forms with the same words. Each answer is one line that
// begins with the command's name (or "error" for a command that cannot run):
//
//   add_group <group_id> <type> <user>...  add_group ok
//   push_faults [drop=<n>] [double=<n>] [hold=on|off] [reverse=on|off]
//               [sync=<flag>] [tiny_sender=on|off]
//                                          push_faults ok (tiny_sender: group
//                                          messages pushed name their sender
//                                          by tiny ID alone)
//   id_faults [fail=on|off]                id_faults requests=<n> failed=<n>
//                                          (on: tiny ID -> user ID requests
//                                          answered "unavailable"; the counts
//                                          of such requests so far)
//   release_pushes                         release_pushes ok
//   fail_send <code> [text]                fail_send ok   (0 clears)
//   fail_group_get <code> [text]           fail_group_get ok (every group
//                                          message fetch refused with that
//                                          result; 0 clears)
//   drop_send_answers <n>                  drop_send_answers ok (the next n
//                                          sends take effect, unanswered)
//   send_counts <user>                     send_counts stored=<n> retried=<n>
//   push_counts                            push_counts sent=<n> acks=<n> unacked=<n>
//   acked <user>                           acked count=<n> <sender>:<sequence>:<random>...
//   deliver_c2c <from> <to> [sub=<type>] [text=<word>] [count=<n>]
//                                          deliver_c2c ok sequence=<n> random=<n>
//                                          (with a count, that many messages
//                                          stored and pushed in one multiple
//                                          push; the last one's keys)
//   deliver_group <group_id> <from> [text=<word>] [count=<n>]
//                                          deliver_group ok first=<n> last=<n>
//                                          (that many texts of a member stored
//                                          in the group, each pushed to the
//                                          other members online; their
//                                          sequences)
//   expire_group <group_id> <through>      expire_group ok count=<n> (the
//                                          group's messages up to that
//                                          sequence are gone, as history past
//                                          its keeping time; n: how many)
//   hide_group <group_id> <first> <last>   hide_group ok (those messages are
//                                          answered as invisible sequences)
//   sync_page <count>                      sync_page ok (messages per C2C
//                                          synchronisation page; 0: default)
//   sync_queue <user>                      sync_queue stored=<n> listed=<n>
//   removed <user>                         removed count=<n> requests=<n>
//                                              <sender tiny>:<receiver tiny>:<sequence>:<random>...
//   store_fault fail|fail_id|stall <count> [status]
//                                          store_fault ok   (the object store's
//                                          next requests; see TestObjectStore)
//   store_release                          store_release ok
//   store_gets                             store_gets count=<n> (GET requests seen)
//   refuse_search <code> [text]            refuse_search ok (every cloud search
//                                          answered with that error; 0 clears)
//   server_config <json>                   server_config ok (answered to the
//                                          clients' fetch and pushed now)
//   receipt_counts <group_id> <sequence>   receipt_counts read=<n> unread=<n>
//                                          (the members who have and have not
//                                          read the group message)
//   speech_text <url> <text>               speech_text ok (what speech to
//                                          text answers for the sound)
//   fail_delete <code> [text]              fail_delete ok (every delete and
//                                          clear request; 0 clears)
//   forge_modify <to> <group_id> <sequence> <random> <client_time> <sender>
//                [text=<word>]             forge_modify ok (a modify notify
//                                          pushed to <to> naming that group
//                                          message as sent by <sender>)
//   group_online <user> on|off             group_online ok (whether the group
//                                          side counts the user as online in
//                                          its online member counts)
//   hold_answers <command> on|off          hold_answers ok held=<n> (on: the
//                                          answers to that command are kept
//                                          unwritten; off: written now, in
//                                          order; n: those kept before)
//   push_state <user>                      push_state token_size=<n> business=<n>
//                                              brand=<n> kind=<n> open=<n> background=<0|1>
//                                              unread=<n> backgrounds=<n> foregrounds=<n>
//                                          (what the user's client registered
//                                          and reported for offline push)
//
// The relationship side's commands (RelationshipCommands) are tried first.
//
// Handles returns false for a name it does not know, so a caller can try
// its own commands first. Used from the thread that reads the commands.
#ifndef NEROVA_TESTING_SERVER_MESSAGE_WORLD_COMMANDS_H_
#define NEROVA_TESTING_SERVER_MESSAGE_WORLD_COMMANDS_H_

#include <cstdint>
#include <string>

#include "testing/server/message_world.h"
#include "testing/support/line_command.h"

namespace nerova::testing {

class MessageWorldCommands {
 public:
  explicit MessageWorldCommands(MessageWorld* world) : world_(world) {}

  // Runs |command| when it is one of the message world's and sets |answer|;
  // false (and |answer| untouched) otherwise.
  bool Handles(const LineCommand& command, std::string* answer);

 private:
  std::string AddGroup(const LineCommand& command);
  std::string PushFaults(const LineCommand& command);
  std::string IDFaults(const LineCommand& command);
  std::string FailSend(const LineCommand& command);
  std::string FailGroupGet(const LineCommand& command);
  std::string Acked(const LineCommand& command);
  std::string DeliverC2C(const LineCommand& command);
  std::string DeliverGroup(const LineCommand& command);
  std::string SyncQueue(const LineCommand& command);
  std::string Removed(const LineCommand& command);
  std::string StoreFault(const LineCommand& command);
  std::string FailDelete(const LineCommand& command);
  std::string ForgeModify(const LineCommand& command);

  MessageWorld* const world_;
  uint64_t next_config_version_ = 1;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_MESSAGE_WORLD_COMMANDS_H_
