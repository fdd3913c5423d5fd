// TopicCommands: the scriptable client's community topic commands (added to
// a TestClient beside GroupCommands); registering them also installs the
// TopicObserver that prints topic events.
//
//   topic_create <community ID> <name>
//                            result topic_create code=<n> topic_id=<ID>
//   topic_delete <community ID> <topic ID> [<topic ID> ...]
//                            result topic_delete code=<n> results=<ID:code,...>
//   topic_rename <topic ID> <name>
//                            result topic_rename code=<n>
//   topic_list <community ID> [<topic ID> ...]
//                            topic id=<ID> name=<name> code=<n> unread=<n> last=<0|1>  (one per topic)
//                            result topic_list code=<n> count=<n>
//
// Results print from the engine's logic thread when it answers; a failure
// adds message=<text>. Owned by main with the client.
#ifndef NEROVA_TESTING_CLIENT_TOPIC_COMMANDS_H_
#define NEROVA_TESTING_CLIENT_TOPIC_COMMANDS_H_

#include <memory>

#include "testing/client/event_printer.h"
#include "testing/client/test_client.h"
#include "testing/client/topic_observer.h"
#include "testing/support/line_command.h"

namespace im {
class IMEngine;
}  // namespace im

namespace nerova::testing {

class TopicCommands {
 public:
  TopicCommands(EventPrinter* printer, im::IMEngine* engine);
  TopicCommands(const TopicCommands&) = delete;
  TopicCommands& operator=(const TopicCommands&) = delete;

  void Register(TestClient* client);

 private:
  void Create(const LineCommand& command);
  void Delete(const LineCommand& command);
  void Rename(const LineCommand& command);
  void List(const LineCommand& command);

  EventPrinter* const printer_;
  im::IMEngine* const engine_;
  std::shared_ptr<TopicObserver> observer_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_CLIENT_TOPIC_COMMANDS_H_
