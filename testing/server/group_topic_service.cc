/*
 * Answers a community's four topic requests (create, destroy, modify, get) out of an in-memory
 * table keyed by community ID, then topic ID. A registered wrapper counts the request, applies any
 * refusal and finds the user before it calls the operation's method. Each topic is also a group in
 * the message side's table, so creating and destroying change both places. mutex_ guards the topic
 * table and the test controls. It is not recursive, so methods that lock it must be called without
 * it, while TopicEntry expects it to be held.
 */
#include "testing/server/group_topic_service.h"

#include <ctime>
#include <optional>

#include "testing/server/group_service.h"
#include "testing/server/message_service.h"
#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

constexpr char kTopicServiceTopicMark[] = "@TOPIC#_";
constexpr char kGetCommand[] = "million_group_open_tcp_svc.get_topic";

PbWireWriter Result(uint32_t code, const std::string& text) {
  PbWireWriter result;
  result.Varint(1, code);
  result.Bytes(2, text);
  return result;
}

// A complete answer that carries only a result. The first member of SsoAnswer stays 0 even for a
// failure, because the code travels inside the body.
SsoAnswer Plain(uint32_t code, const std::string& text) {
  PbWireWriter answer;
  answer.Message(1, Result(code, text));
  return SsoAnswer{0, "", answer.Take()};
}

SsoAnswer TopicServiceBadRequest() { return Plain(GroupTopicService::kBadRequestCode, "bad request"); }

// Everything before the topic mark: "@QRV#_5@TOPIC#_1" gives "@QRV#_5". An ID without the mark
// gives an empty string.
std::string CommunityOf(const std::string& topic_id) {
  const size_t mark = topic_id.find(kTopicServiceTopicMark);
  return mark == std::string::npos ? std::string() : topic_id.substr(0, mark);
}

}  // namespace

GroupTopicService::GroupTopicService(TestService* service, MessageService* messages, GroupService* groups)
    : service_(service), messages_(messages), groups_(groups) {
  Register("million_group_open_svc.create_topic", &GroupTopicService::OnCreate);
  Register("million_group_open_svc.destroy_topic", &GroupTopicService::OnDestroy);
  Register("million_group_open_svc.modify_topic", &GroupTopicService::OnModify);
  Register(kGetCommand, &GroupTopicService::OnGet);
}

GroupTopicService::~GroupTopicService() {
  // The registered lambdas capture this, so they are unregistered before the members go away. The
  // held answers are sent after that, so their requests do not stay unanswered.
  for (const std::string& command : commands_) service_->UnregisterHandler(command);
  Hold(false);
}

void GroupTopicService::Register(const std::string& command, Answer answer) {
  commands_.push_back(command);
  // The lock is taken twice, around the bookkeeping before and after the operation, and is free in
  // between because the operations lock mutex_ themselves.
  service_->RegisterHandler(command, [this, command, answer](SsoRequest& request) -> std::optional<SsoAnswer> {
    std::optional<SsoAnswer> refused;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Counted before the refusal and user checks, so Requests() includes requests that were
      // turned down.
      ++requests_[command];
      auto refusal = refusals_.find(command);
      if (refusal != refusals_.end()) {
        // The second number is how many requests still pass before the refusal starts. With 2, the
        // first two are answered normally and the third and later ones are refused until the entry
        // is erased.
        if (refusal->second.second > 0) {
          --refusal->second.second;
        } else {
          refused = Plain(refusal->second.first, "refused");
        }
      }
    }
    SsoAnswer reply;
    if (refused) {
      reply = *refused;
    } else {
      const std::string user = UserOf(request);
      reply = user.empty() ? Plain(kPermissionCode, "unknown user") : (this->*answer)(user, request.body);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // Only answers to the get command are held, refused ones included. The reply is already built,
    // so it shows the topics as they were when the request was handled, not when it is released.
    // Returning nullopt leaves the answering to the stored responder.
    if (hold_ && command == kGetCommand) {
      held_.emplace_back(request.responder, std::move(reply));
      return std::nullopt;
    }
    return reply;
  });
}

// Finds the user by the request's D2. An empty result makes the wrapper answer kPermissionCode
// without calling the operation.
std::string GroupTopicService::UserOf(const SsoRequest& request) const {
  std::shared_ptr<const TestUser> user = service_->users().FindByD2(request.d2);
  return user != nullptr ? user->user_id : std::string();
}

// The topic's group gets the members the community has at this moment. The group table is used
// before mutex_ is taken. A topic already stored under the same ID is replaced.
void GroupTopicService::AddTopic(const std::string& community_id, const std::string& topic_id, const Topic& topic) {
  std::vector<std::string> members = messages_->groups().Members(community_id);
  messages_->groups().AddGroup(topic_id, "Community", members);
  std::lock_guard<std::mutex> lock(mutex_);
  topics_[community_id][topic_id] = topic;
}

bool GroupTopicService::HasTopic(const std::string& topic_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto community = topics_.find(CommunityOf(topic_id));
  return community != topics_.end() && community->second.count(topic_id) != 0;
}

std::string GroupTopicService::NameOf(const std::string& topic_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto community = topics_.find(CommunityOf(topic_id));
  if (community == topics_.end()) return "";
  auto topic = community->second.find(topic_id);
  return topic != community->second.end() ? topic->second.name : std::string();
}

void GroupTopicService::SetReadSequence(const std::string& topic_id, const std::string& user_id, uint32_t sequence) {
  std::lock_guard<std::mutex> lock(mutex_);
  read_sequences_[topic_id][user_id] = sequence;
}

void GroupTopicService::SetNextSequence(const std::string& topic_id, uint32_t sequence) {
  std::lock_guard<std::mutex> lock(mutex_);
  next_sequences_[topic_id] = sequence;
}

void GroupTopicService::SetPageSize(uint32_t page_size) {
  std::lock_guard<std::mutex> lock(mutex_);
  page_size_ = page_size;
}

// A code of 0 removes the refusal, and a new call replaces both the code and the count of requests
// still let through.
void GroupTopicService::Refuse(const std::string& command, uint32_t code, uint32_t after) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (code == 0) {
    refusals_.erase(command);
  } else {
    refusals_[command] = {code, after};
  }
}

size_t GroupTopicService::Requests(const std::string& command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = requests_.find(command);
  return found != requests_.end() ? found->second : 0;
}

std::vector<std::vector<std::string>> GroupTopicService::AskedTopics() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return asked_;
}

void GroupTopicService::Hold(bool hold) {
  std::vector<std::pair<SsoResponder, SsoAnswer>> release;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    hold_ = hold;
    if (!hold) release.swap(held_);
  }
  // Answers go out in the order they were held, and outside the lock, so sending them cannot block
  // or re-enter code that needs mutex_.
  for (const auto& [responder, answer] : release) responder.Answer(answer);
}

size_t GroupTopicService::Held() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return held_.size();
}

SsoAnswer GroupTopicService::OnCreate(const std::string& user, const std::string& body) {
  PbWireReader outer;
  if (!outer.Parse(body)) return TopicServiceBadRequest();
  // The create fields are nested in field 2 of the body, unlike the other operations, which read
  // theirs from the top level.
  std::optional<PbWireReader> request = outer.Message(2);
  if (!request) return TopicServiceBadRequest();
  const std::string community_id = request->Text(3);
  if (!messages_->groups().HasGroup(community_id)) return Plain(kNotFoundCode, "community not found");
  if (!groups_->IsOwnerOrAdministrator(community_id, user)) return Plain(kPermissionCode, "no permission");
  Topic topic;
  topic.name = request->Text(1);
  topic.face_url = request->Text(4);
  topic.custom_string = request->Text(7);
  // A key that occurs twice keeps its last value.
  for (const PbWireReader& entry : request->Messages(8)) topic.custom[entry.Text(1)] = entry.Text(2);
  topic.create_time = static_cast<uint32_t>(std::time(nullptr));
  std::string topic_id = request->Text(2);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // One counter serves all communities: if it stands at 3, a create without an ID in "@QRV#_5"
    // gets "@QRV#_5@TOPIC#_3". The block ends before AddTopic because that locks mutex_ itself.
    if (topic_id.empty()) topic_id = community_id + kTopicServiceTopicMark + std::to_string(next_topic_++);
    if (topics_[community_id].count(topic_id) != 0) return Plain(kBadRequestCode, "topic id used");
  }
  AddTopic(community_id, topic_id, topic);
  PbWireWriter answer;
  answer.Message(1, Result(0, ""));
  answer.Bytes(3, topic_id);
  return SsoAnswer{0, "", answer.Take()};
}

SsoAnswer GroupTopicService::OnDestroy(const std::string& user, const std::string& body) {
  PbWireReader request;
  if (!request.Parse(body)) return TopicServiceBadRequest();
  const std::string community_id = request.Text(1);
  if (!messages_->groups().HasGroup(community_id)) return Plain(kNotFoundCode, "community not found");
  if (!groups_->IsOwnerOrAdministrator(community_id, user)) return Plain(kPermissionCode, "no permission");
  PbWireWriter answer;
  answer.Message(1, Result(0, ""));
  // The overall result is 0 even if some topics fail, since each ID gets its own result in field
  // 2. An ID listed twice succeeds once and is then answered as not found.
  for (const std::string& topic_id : request.Texts(2)) {
    bool erased = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Erasing only from this community's topics means another community's topic is answered as
      // not found and its group stays.
      erased = topics_[community_id].erase(topic_id) != 0;
    }
    if (erased) messages_->groups().RemoveGroup(topic_id);
    PbWireWriter item;
    item.Message(1, erased ? Result(0, "") : Result(kNotFoundCode, "topic not found"));
    item.Bytes(2, topic_id);
    answer.Message(2, item);
  }
  return SsoAnswer{0, "", answer.Take()};
}

SsoAnswer GroupTopicService::OnModify(const std::string& user, const std::string& body) {
  PbWireReader request;
  if (!request.Parse(body)) return TopicServiceBadRequest();
  const std::string community_id = request.Text(1);
  const std::string topic_id = request.Text(2);
  // This also turns down a topic ID without the mark, as its community comes out empty and cannot
  // equal a real one.
  if (CommunityOf(topic_id) != community_id) return TopicServiceBadRequest();
  if (!groups_->IsOwnerOrAdministrator(community_id, user)) return Plain(kPermissionCode, "no permission");
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = topics_[community_id].find(topic_id);
  if (found == topics_[community_id].end()) return Plain(kNotFoundCode, "topic not found");
  Topic& topic = found->second;
  // Has() tells an absent field from an empty one, so a text can be cleared by sending it empty,
  // and fields left out keep their value.
  if (request.Has(3)) topic.name = request.Text(3);
  if (request.Has(4)) topic.face_url = request.Text(4);
  if (request.Has(5)) topic.introduction = request.Text(5);
  if (request.Has(6)) topic.notification = request.Text(6);
  if (request.Has(7)) topic.all_shutup = request.Number(7) != 0;
  if (request.Has(8)) topic.custom_string = request.Text(8);
  // Custom entries are merged: keys that are not sent stay as they were.
  for (const PbWireReader& entry : request.Messages(10)) topic.custom[entry.Text(1)] = entry.Text(2);
  PbWireWriter answer;
  answer.Message(1, Result(0, ""));
  answer.Bytes(2, topic_id);
  return SsoAnswer{0, "", answer.Take()};
}

// One topic item of a read answer (guarded by mutex_).
std::string GroupTopicService::TopicEntry(const std::string& user, const std::string& topic_id) const {
  // The caller must hold mutex_, as this method reads the tables without locking. An unknown topic
  // still yields an item, with the error result and the bare ID, so the client can match it to its
  // request.
  PbWireWriter item;
  auto community = topics_.find(CommunityOf(topic_id));
  const Topic* topic = nullptr;
  if (community != topics_.end()) {
    auto found = community->second.find(topic_id);
    if (found != community->second.end()) topic = &found->second;
  }
  if (topic == nullptr) {
    item.Message(1, Result(kNotFoundCode, "topic not found"));
    PbWireWriter bare;
    bare.Bytes(4, topic_id);
    item.Message(2, bare);
    return item.Take();
  }
  item.Message(1, Result(0, ""));
  PbWireWriter info;
  info.Bytes(4, topic_id);
  info.Varint(5, topic->create_time);
  auto next = next_sequences_.find(topic_id);
  // A topic whose next sequence was never set reports 1.
  info.Varint(6, next != next_sequences_.end() ? next->second : 1);
  info.Bytes(7, topic->name);
  if (!topic->face_url.empty()) info.Bytes(8, topic->face_url);
  if (!topic->introduction.empty()) info.Bytes(9, topic->introduction);
  if (!topic->notification.empty()) info.Bytes(10, topic->notification);
  info.Varint(11, topic->all_shutup ? 1 : 0);
  if (!topic->custom_string.empty()) info.Bytes(13, topic->custom_string);
  for (const auto& [sequence, type] : topic->at_infos) {
    PbWireWriter at;
    at.Varint(1, type);
    at.Varint(2, 0);
    at.Varint(3, sequence);
    info.Message(15, at);
  }
  item.Message(2, info);
  PbWireWriter self;
  auto reads = read_sequences_.find(topic_id);
  if (reads != read_sequences_.end()) {
    auto read = reads->second.find(user);
    // Without a stored read sequence for this user the field is left out, but the self record
    // itself is still written, empty.
    if (read != reads->second.end()) self.Varint(1, read->second);
  }
  item.Message(3, self);
  return item.Take();
}

SsoAnswer GroupTopicService::OnGet(const std::string& user, const std::string& body) {
  PbWireReader request;
  if (!request.Parse(body)) return TopicServiceBadRequest();
  const std::string community_id = request.Text(2);
  std::vector<std::string> ids = request.Texts(3);
  if (!messages_->groups().IsMember(community_id, user)) return Plain(kNotMemberCode, "not a member");
  std::lock_guard<std::mutex> lock(mutex_);
  // Recorded before the list is filled in below, so a request for all topics shows up in
  // AskedTopics() as an empty list.
  asked_.push_back(ids);
  PbWireWriter list;
  std::vector<std::string> more;
  // No IDs means all topics of the community. The first page_size_ of them are answered in full
  // and the rest by ID only, for the client to ask for. With a page size of 2 and five topics, two
  // full entries go in field 1 and three IDs in field 2. IDs the client names itself are not cut
  // to a page.
  if (ids.empty()) {
    auto community = topics_.find(community_id);
    if (community != topics_.end()) {
      for (const auto& [topic_id, topic] : community->second) {
        (ids.size() < page_size_ ? ids : more).push_back(topic_id);
      }
    }
  }
  for (const std::string& topic_id : ids) {
    // Topics of another community are not this community's to answer.
    if (CommunityOf(topic_id) != community_id) continue;
    list.Bytes(1, TopicEntry(user, topic_id));
  }
  for (const std::string& topic_id : more) list.Bytes(2, topic_id);
  PbWireWriter answer;
  answer.Message(1, Result(0, ""));
  answer.Message(2, list);
  return SsoAnswer{0, "", answer.Take()};
}

}  // namespace nerova::testing
