// GroupAttrCommands: the scriptable client's commands for group counters,
// attributes and applications, and the group observer that prints their
// change events (one of the client's group observers: the engine tells each).
//
//   group_counter_set <group ID> <key> <value>
//                            result group_counter_set code=<n> counters=<k:v,...>
//   group_counter_get <group ID>
//                            result group_counter_get code=<n> counters=<k:v,...>
//   group_attr_set <group ID> <key> <value>
//                            result group_attr_set code=<n>
//   group_attr_get <group ID>
//                            result group_attr_get code=<n> attributes=<k:v,...>
//   group_applications       group_application group=<ID> from=<user> to=<user> type=<n> status=<n>
//                            result group_applications code=<n> count=<n> unread=<n>
//   group_application_accept <group ID> <applicant>
//   group_application_refuse <group ID> <applicant>
//                            result group_application_<accept|refuse> code=<n>
//                            (lists the applications first; 7011 when none matches)
//   group_invite_option <group ID> <1 forbid any|2 need approval|3 allow any>
//                            result group_invite_option code=<n>
//
// Events: "event group_counter_changed group=<ID> counters=<k:v,...>",
// "event group_counter_deleted group=<ID> keys=<k,...>",
// "event group_attributes_changed group=<ID> attributes=<k:v,...>
// updated=<k,...> deleted=<k,...>", "event group_application_received
// type=<2|3> group=<ID> from=<user> members=<user,...>" (an invitation that
// waits for this user). Results and events print from the
// engine's logic thread. Owned by main with the client.
#ifndef NEROVA_TESTING_CLIENT_GROUP_ATTR_COMMANDS_H_
#define NEROVA_TESTING_CLIENT_GROUP_ATTR_COMMANDS_H_

#include <memory>

#include "testing/client/event_printer.h"
#include "testing/client/test_client.h"
#include "testing/support/line_command.h"

namespace im {
class IMEngine;
class IMGroupObserver;
}  // namespace im

namespace nerova::testing {

class GroupAttrCommands {
 public:
  GroupAttrCommands(EventPrinter* printer, im::IMEngine* engine);
  GroupAttrCommands(const GroupAttrCommands&) = delete;
  GroupAttrCommands& operator=(const GroupAttrCommands&) = delete;
  ~GroupAttrCommands();

  void Register(TestClient* client);

 private:
  void SetCounter(const LineCommand& command);
  void GetCounters(const LineCommand& command);
  void SetAttribute(const LineCommand& command);
  void GetAttributes(const LineCommand& command);
  void ListApplications(const LineCommand& command);
  void Respond(const LineCommand& command, bool accept);
  void SetInviteOption(const LineCommand& command);

  EventPrinter* const printer_;
  im::IMEngine* const engine_;
  std::shared_ptr<im::IMGroupObserver> events_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_CLIENT_GROUP_ATTR_COMMANDS_H_
