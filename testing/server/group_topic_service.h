// GroupTopicService: the test service's side of a community's topics, on
// the communities of the message side's TestGroupTable. A topic is a group
// of its own there too (type "Community", the community's members at its
// creation), so group messages to a topic ID reach the community's members.
// It answers:
//
//   "million_group_open_svc.create_topic": the community's owner and
//     administrators only (kPermissionCode); the ID is the requested one or
//     "<community>@TOPIC#_<n>".
//   "million_group_open_svc.destroy_topic": the owner and administrators
//     only; one result per topic, an unknown topic answered kNotFoundCode.
//   "million_group_open_svc.modify_topic": the owner and administrators
//     only; the fields the request carries change.
//   "million_group_open_tcp_svc.get_topic": members only. Without topic IDs
//     the first page of the community's topics (up to the page size) and
//     the IDs of the rest as further IDs; with topic IDs those topics, an
//     unknown one with its own kNotFoundCode.
//
// Every answer is 1 {1 code, 2 text}. Handlers run on the service's thread;
// every public method may be called from any thread. Unregisters its
// handlers when destroyed.
#ifndef NEROVA_TESTING_SERVER_GROUP_TOPIC_SERVICE_H_
#define NEROVA_TESTING_SERVER_GROUP_TOPIC_SERVICE_H_

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "testing/server/sso_answer.h"
#include "testing/server/sso_request.h"
#include "testing/server/sso_responder.h"

namespace nerova::testing {

class GroupService;
class MessageService;
class TestService;

class GroupTopicService {
 public:
  static constexpr uint32_t kBadRequestCode = 10003;
  static constexpr uint32_t kPermissionCode = 10004;
  static constexpr uint32_t kNotMemberCode = 10010;
  static constexpr uint32_t kNotFoundCode = 10015;

  struct Topic {
    std::string name;
    std::string face_url;
    std::string introduction;
    std::string notification;
    std::string custom_string;
    std::map<std::string, std::string> custom;
    bool all_shutup = false;
    uint32_t create_time = 0;
    // Unread mentions of every member: (sequence, type).
    std::vector<std::pair<uint32_t, uint32_t>> at_infos;
  };

  GroupTopicService(TestService* service, MessageService* messages, GroupService* groups);
  GroupTopicService(const GroupTopicService&) = delete;
  GroupTopicService& operator=(const GroupTopicService&) = delete;
  ~GroupTopicService();

  // A topic made by the test itself (no permission check).
  void AddTopic(const std::string& community_id, const std::string& topic_id, const Topic& topic);
  bool HasTopic(const std::string& topic_id) const;
  std::string NameOf(const std::string& topic_id) const;
  // The read position and the next sequence reported for a user's topic.
  void SetReadSequence(const std::string& topic_id, const std::string& user_id, uint32_t sequence);
  void SetNextSequence(const std::string& topic_id, uint32_t sequence);
  // The most topics a whole-list page carries (default 50).
  void SetPageSize(uint32_t page_size);
  // Answers every later request of |command| with |code| (0 clears); with
  // |after| > 0 only from the request after that many more.
  void Refuse(const std::string& command, uint32_t code, uint32_t after = 0);
  // Requests of |command| answered so far, and the topic IDs each carried.
  size_t Requests(const std::string& command) const;
  std::vector<std::vector<std::string>> AskedTopics() const;
  // Holds every answer of "get_topic" until Release (for concurrency tests),
  // and how many are held.
  void Hold(bool hold);
  size_t Held() const;

 private:
  using Answer = SsoAnswer (GroupTopicService::*)(const std::string& user, const std::string& body);

  void Register(const std::string& command, Answer answer);
  std::string UserOf(const SsoRequest& request) const;
  SsoAnswer OnCreate(const std::string& user, const std::string& body);
  SsoAnswer OnDestroy(const std::string& user, const std::string& body);
  SsoAnswer OnModify(const std::string& user, const std::string& body);
  SsoAnswer OnGet(const std::string& user, const std::string& body);
  std::string TopicEntry(const std::string& user, const std::string& topic_id) const;

  TestService* const service_;
  MessageService* const messages_;
  GroupService* const groups_;
  std::vector<std::string> commands_;
  mutable std::mutex mutex_;
  uint32_t next_topic_ = 1;                                                   // guarded by mutex_
  std::map<std::string, std::map<std::string, Topic>> topics_;               // guarded by mutex_
  std::map<std::string, std::map<std::string, uint32_t>> read_sequences_;    // guarded by mutex_
  std::map<std::string, uint32_t> next_sequences_;                           // guarded by mutex_
  uint32_t page_size_ = 50;                                                  // guarded by mutex_
  std::map<std::string, std::pair<uint32_t, uint32_t>> refusals_;            // guarded by mutex_
  std::map<std::string, size_t> requests_;                                   // guarded by mutex_
  std::vector<std::vector<std::string>> asked_;                              // guarded by mutex_
  bool hold_ = false;                                                        // guarded by mutex_
  std::vector<std::pair<SsoResponder, SsoAnswer>> held_;                     // guarded by mutex_
};

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SERVER_GROUP_TOPIC_SERVICE_H_
