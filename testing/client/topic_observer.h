// TopicObserver: the scriptable client's group observer for community
// topics; prints one line per topic event:
//
//   event topic_created community=<ID> topic=<ID>
//   event topic_deleted community=<ID> topics=<ID,...>
//   event topic_changed community=<ID> topic=<ID> name=<name> unread=<n>
//
// Called on the engine's logic thread; owned by main for the life of the
// process (the engine holds it weakly).
#ifndef NEROVA_TESTING_CLIENT_TOPIC_OBSERVER_H_
#define NEROVA_TESTING_CLIENT_TOPIC_OBSERVER_H_

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/engine/observer/im_group_observer.h"
#include "testing/client/event_printer.h"
#include "testing/support/null_group_observer.h"

namespace nerova::testing {

class TopicObserver : public NullGroupObserver {
 public:
  explicit TopicObserver(EventPrinter* printer) : printer_(printer) {}

  void OnTopicCreated(const std::string& group_id, const std::string& topic_id) override;
  void OnTopicDeleted(const std::string& group_id, const std::vector<std::string>& topic_ids) override;
  void OnTopicChanged(const std::string& group_id, const im::GroupTopicInfo& topic_info) override;


 private:
  EventPrinter* const printer_;
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_CLIENT_TOPIC_OBSERVER_H_
