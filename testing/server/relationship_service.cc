/*
 * Answers a test server's profile, friend, blacklist and subscription requests from in-memory maps
 * keyed by tiny ID. Register wraps each handler so that a request is counted, applied, and then
 * either answered at once or parked until Hold releases it. Handlers resolve the requester from
 * the ticket, parse the body, change or read the maps under mu_, and build a protobuf reply.
 * Handlers that send notices do so after letting go of mu_, since the sink is outside code. Test
 * code reaches the same maps through the public methods, which take mu_ themselves.
 */
#include "testing/server/relationship_service.h"

#include <ctime>

#include <memory>
#include <optional>

#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

// Encodes an item as one nested message under the given field. The type alone picks the value
// field, so an item whose type is 2 but whose number is also set writes just its tag and text.
void WriteItem(PbWireWriter* out, uint32_t field, const RelationshipService::Item& item) {
  PbWireWriter entry;
  entry.Bytes(1, item.tag);
  if (item.type == 1) entry.Varint(2, item.number);
  if (item.type == 2) entry.Bytes(3, item.text);
  if (item.type == 3) {
    for (const std::string& text : item.texts) entry.Bytes(4, text);
  }
  out->Message(field, entry);
}

// Decodes an item, taking the type from whichever value field is present. The checks run in order
// and later ones win: an item carrying both field 2 and field 3 ends with type 2, its number kept
// in memory but not written back by WriteItem. With no value field the type stays at its default,
// 2, with an empty text.
RelationshipService::Item ReadItem(const PbWireReader& reader) {
  RelationshipService::Item item;
  item.tag = reader.Text(1);
  if (reader.Has(2)) {
    item.type = 1;
    item.number = reader.Number(2);
  }
  if (reader.Has(3)) {
    item.type = 2;
    item.text = reader.Text(3);
  }
  if (reader.Has(4)) {
    item.type = 3;
    item.texts = reader.Texts(4);
  }
  return item;
}

// Closes a successful reply by adding the result code after the payload. It takes the writer's
// bytes, so the handler must have written everything else before calling it.
SsoAnswer Ok(PbWireWriter* answer) {
  answer->Varint(1001, 0);
  return SsoAnswer{0, "", answer->Take()};
}

// The refusal differs from Ok in the body: the first member of SsoAnswer stays 0 in both, and
// field 1001 being 1 tells the client that the request failed.
SsoAnswer BadRequest() {
  PbWireWriter answer;
  answer.Varint(1001, 1);
  answer.Bytes(1002, "bad request");
  return SsoAnswer{0, "", answer.Take()};
}

}  // namespace

// Binds each command name to its handler. The option, application and status commands are bound by
// their own Register functions, but all of them are removed together in the destructor.
RelationshipService::RelationshipService(TestService* service) : service_(service) {
  Register(kGetProfilesCommand, &RelationshipService::OnGetProfiles);
  Register(kSetProfileCommand, &RelationshipService::OnSetProfile);
  Register(kGetFriendListCommand, &RelationshipService::OnGetFriendList);
  Register(kGetFriendsInfoCommand, &RelationshipService::OnGetFriendsInfo);
  Register(kSetFriendInfoCommand, &RelationshipService::OnSetFriendInfo);
  Register(kSubscribeCommand, &RelationshipService::OnSubscribe);
  // Both commands share one handler, which looks at the request's command name to tell them apart.
  Register(kUnsubscribeCommand, &RelationshipService::OnSubscribe);
  Register(kAddFriendCommand, &RelationshipService::OnAddFriend);
  Register(kRespondCommand, &RelationshipService::OnRespond);
  Register(kDeleteFriendCommand, &RelationshipService::OnDeleteFriends);
  Register(kCheckFriendCommand, &RelationshipService::OnCheckFriends);
  Register(kGetBlackListCommand, &RelationshipService::OnGetBlackList);
  Register(kAddBlackListCommand, &RelationshipService::OnAddBlackList);
  Register(kDeleteBlackListCommand, &RelationshipService::OnDeleteBlackList);
  Register(kGetGroupsCommand, &RelationshipService::OnGetGroups);
  Register(kCreateGroupCommand, &RelationshipService::OnCreateGroup);
  Register(kDeleteGroupCommand, &RelationshipService::OnDeleteGroups);
  Register(kUpdateGroupCommand, &RelationshipService::OnUpdateGroup);
  RegisterOptionCommands();
  RegisterApplicationCommands();
  RegisterStatusCommands();
}

// The registered lambdas capture this, so a handler left behind would run on a destroyed object. A
// command added to the constructor or to one of the three Register functions it calls must be
// added to this list too.
RelationshipService::~RelationshipService() {
  for (const char* command : {kGetProfilesCommand, kSetProfileCommand, kGetFriendListCommand, kGetFriendsInfoCommand,
                              kSetFriendInfoCommand, kSubscribeCommand, kUnsubscribeCommand, kAddFriendCommand,
                              kRespondCommand, kDeleteFriendCommand, kCheckFriendCommand, kGetBlackListCommand,
                              kAddBlackListCommand, kDeleteBlackListCommand, kGetGroupsCommand,
                              kCreateGroupCommand, kDeleteGroupCommand, kUpdateGroupCommand, kGetPeerOptionsCommand,
                              kSetPeerOptionsCommand, kSetAllOptionCommand, kGetAllOptionCommand,
                              kGetApplicationsCommand, kReportApplicationsCommand, kDeleteApplicationsCommand,
                              kGetStatusCommand, kSetCustomStatusCommand, kSubscribeStatusCommand,
                              kUnsubscribeStatusCommand}) {
    service_->UnregisterHandler(command);
  }
}

// The lambda keeps the command pointer rather than a copy of the text, so callers must pass a
// string that outlives the registration, as the static constants do.
void RelationshipService::Register(const char* command,
                                   SsoAnswer (RelationshipService::*answer)(const SsoRequest&)) {
  service_->RegisterHandler(command, [this, answer, command](SsoRequest& request) -> std::optional<SsoAnswer> {
    Count(command);
    // The handler runs before the hold check and outside mu_, which it locks itself. A held
    // command has therefore already changed the maps and may have sent its notices; just its
    // answer is delayed.
    SsoAnswer reply = (this->*answer)(request);
    std::lock_guard<std::mutex> lock(mu_);
    if (held_commands_.count(command) == 0) return reply;
    held_answers_.emplace_back(request.responder, std::move(reply));
    // An empty result means no answer is given now; the stored responder sends it when Hold
    // releases it.
    return std::nullopt;
  });
}

// Starting a hold affects answers produced from then on. Ending one moves the parked answers out
// under the lock and sends them afterwards in the order they were stored.
void RelationshipService::Hold(const std::string& command, bool hold) {
  std::vector<std::pair<SsoResponder, SsoAnswer>> release;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (hold) {
      held_commands_.insert(command);
      return;
    }
    held_commands_.erase(command);
    release.swap(held_answers_);
  }
  // Sent without mu_, so that whatever an answer sets off can call back into this class without
  // deadlocking.
  for (const auto& [responder, answer] : release) responder.Answer(answer);
}

size_t RelationshipService::held() const {
  std::lock_guard<std::mutex> lock(mu_);
  return held_answers_.size();
}

void RelationshipService::Count(const std::string& command) {
  std::lock_guard<std::mutex> lock(mu_);
  ++requests_[command];
}

// Looks the command up with find, so asking about one that never arrived gives 0 and adds no entry
// to the counts.
size_t RelationshipService::requests(const std::string& command) const {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = requests_.find(command);
  return it == requests_.end() ? 0 : it->second;
}

// Returns a copy made under the lock, so a test can go through it while the service's thread
// appends further requests.
std::vector<std::vector<uint64_t>> RelationshipService::friend_list_requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return friend_list_requests_;
}

std::vector<std::vector<uint64_t>> RelationshipService::friends_info_requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return friends_info_requests_;
}

// Finds the user by the request's D2 ticket. The result 0 stands for no such user, and the
// handlers that need a requester turn it into a bad request.
uint64_t RelationshipService::RequesterOf(const SsoRequest& request) const {
  std::shared_ptr<const TestUser> user = service_->users().FindByD2(request.d2);
  return user != nullptr ? user->tiny_id : 0;
}

uint64_t RelationshipService::TinyOf(const std::string& user_id) const {
  std::shared_ptr<const TestUser> user = service_->users().FindByUserId(user_id);
  return user != nullptr ? user->tiny_id : 0;
}

// Replaces the whole item, so a number or list stored before under the same tag is gone; the type
// is left at its default, text. Unlike OnSetProfile, it sends no notice.
bool RelationshipService::SetProfileText(const std::string& user_id, const std::string& tag,
                                         const std::string& text) {
  const uint64_t tiny_id = TinyOf(user_id);
  if (tiny_id == 0) return false;
  std::lock_guard<std::mutex> lock(mu_);
  Profile& profile = profiles_[tiny_id];
  Item item;
  item.tag = tag;
  item.text = text;
  profile.items[tag] = item;
  ++profile.standard_sequence;
  return true;
}

bool RelationshipService::AddFriend(const std::string& a, const std::string& b) {
  const uint64_t tiny_a = TinyOf(a);
  const uint64_t tiny_b = TinyOf(b);
  if (tiny_a == 0 || tiny_b == 0) return false;
  std::lock_guard<std::mutex> lock(mu_);
  // The subscript is used for its side effect: it creates an empty entry when there is none and
  // leaves an existing entry with its items alone, so repeating the call is harmless.
  friends_[tiny_a][tiny_b];
  return true;
}

bool RelationshipService::MakeFriends(const std::string& a, const std::string& b) {
  // The first call already checks both names, so an unknown user on either side stops it before a
  // one-way entry is made.
  return AddFriend(a, b) && AddFriend(b, a);
}

// Returns the text member whatever the item's type, so an item stored as a number gives an empty
// string, the same as a missing owner, friend or tag.
std::string RelationshipService::FriendText(const std::string& owner, const std::string& friend_id,
                                            const std::string& tag) const {
  const uint64_t tiny_owner = TinyOf(owner);
  const uint64_t tiny_friend = TinyOf(friend_id);
  std::lock_guard<std::mutex> lock(mu_);
  auto list = friends_.find(tiny_owner);
  if (list == friends_.end()) return "";
  auto entry = list->second.find(tiny_friend);
  if (entry == list->second.end()) return "";
  auto item = entry->second.items.find(tag);
  return item == entry->second.items.end() ? "" : item->second.text;
}

std::string RelationshipService::ProfileText(const std::string& user_id, const std::string& tag) const {
  const uint64_t tiny_id = TinyOf(user_id);
  std::lock_guard<std::mutex> lock(mu_);
  auto profile = profiles_.find(tiny_id);
  if (profile == profiles_.end()) return "";
  auto item = profile->second.items.find(tag);
  return item == profile->second.items.end() ? "" : item->second.text;
}

// Encodes the user's profile items followed by the items the owner keeps for that user, each as
// field 2. It takes no lock because its callers hold mu_, which is not recursive. A user who is
// not the owner's friend still yields the profile items.
std::string RelationshipService::ItemsOf(uint64_t owner, uint64_t user) const {
  PbWireWriter items;
  auto profile = profiles_.find(user);
  if (profile != profiles_.end()) {
    for (const auto& [tag, item] : profile->second.items) WriteItem(&items, 2, item);
  }
  auto list = friends_.find(owner);
  if (list != friends_.end()) {
    auto entry = list->second.find(user);
    if (entry != list->second.end()) {
      for (const auto& [tag, item] : entry->second.items) WriteItem(&items, 2, item);
    }
  }
  return items.Take();
}

SsoAnswer RelationshipService::OnGetProfiles(const SsoRequest& request) {
  PbWireReader body;
  if (!body.Parse(request.body)) return BadRequest();
  PbWireWriter answer;
  std::lock_guard<std::mutex> lock(mu_);
  for (const PbWireReader& user : body.Messages(2)) {
    const uint64_t tiny_id = user.Number(1);
    if (service_->users().FindByTinyId(tiny_id) == nullptr) {
      answer.Varint(3, tiny_id);
      continue;
    }
    // The subscript makes an empty profile for a known user who has none yet, so such a user is
    // answered with no items and both sequences 0 rather than being left out.
    const Profile& profile = profiles_[tiny_id];
    PbWireWriter entry;
    entry.Varint(1, tiny_id);
    for (const auto& [tag, item] : profile.items) WriteItem(&entry, 2, item);
    entry.Varint(5, profile.standard_sequence);
    entry.Varint(6, profile.custom_sequence);
    answer.Message(1, entry);
  }
  return Ok(&answer);
}

// Merges the given items into the requester's own profile: tags not named in the request keep
// their values. The standard sequence grows by one per request, not per item.
SsoAnswer RelationshipService::OnSetProfile(const SsoRequest& request) {
  PbWireReader body;
  const uint64_t requester = RequesterOf(request);
  if (!body.Parse(request.body) || requester == 0) return BadRequest();
  {
    std::lock_guard<std::mutex> lock(mu_);
    Profile& profile = profiles_[requester];
    for (const PbWireReader& entry : body.Messages(2)) {
      Item item = ReadItem(entry);
      profile.items[item.tag] = item;
    }
    ++profile.standard_sequence;
  }
  // Field 2 is read again as raw bytes, because the notice carries the items in encoded form. The
  // inner block has ended by now, so mu_ is free when the notice goes out.
  NoticeProfileChanged(requester, body.Texts(2));
  PbWireWriter answer;
  return Ok(&answer);
}

// Pages through the friend map, whose key order makes an index mean the same friend as long as the
// list does not change between requests. With 250 friends and a page size of 100, start 0 gives
// next 100, start 100 gives next 200, and start 200 writes 50 entries, reaches 250 and is marked
// as the last page.
SsoAnswer RelationshipService::OnGetFriendList(const SsoRequest& request) {
  PbWireReader body;
  const uint64_t requester = RequesterOf(request);
  if (!body.Parse(request.body) || requester == 0) return BadRequest();
  const uint64_t start = body.Number(2);
  std::lock_guard<std::mutex> lock(mu_);
  // The client's two markers are recorded for tests to inspect; they play no part in choosing the
  // page.
  friend_list_requests_.push_back({start, body.Number(3), body.Number(4)});
  const std::map<uint64_t, FriendEntry>& list = friends_[requester];
  PbWireWriter answer;
  uint64_t index = 0;
  size_t written = 0;
  for (const auto& [tiny_id, entry] : list) {
    // The index counts skipped entries as well, so it is compared with the start before it grows:
    // start 2 skips indexes 0 and 1.
    if (index++ < start) continue;
    if (written == page_size_) break;
    // The entry: 1 tiny ID, then its items (field 2 each).
    PbWireWriter head;
    head.Varint(1, tiny_id);
    // Protobuf fields can simply be joined: the ID's bytes followed by the field 2 items form one
    // valid entry message.
    answer.Bytes(1, head.Take() + ItemsOf(requester, tiny_id));
    ++written;
  }
  answer.Varint(2, kFirstMarker);
  answer.Varint(3, kSecondMarker);
  const uint64_t next = start + written;
  // A start beyond the end writes nothing and also lands here, so the client is told that the list
  // is finished instead of being sent on.
  if (next >= list.size()) {
    answer.Varint(5, 1);
  } else {
    answer.Varint(6, next);
  }
  return Ok(&answer);
}

// Answers in the order asked and once per mention, so a repeated ID gets a repeated entry. Unknown
// users are passed over silently; known users who are not friends are included, with their
// relation word.
SsoAnswer RelationshipService::OnGetFriendsInfo(const SsoRequest& request) {
  PbWireReader body;
  const uint64_t requester = RequesterOf(request);
  if (!body.Parse(request.body) || requester == 0) return BadRequest();
  std::lock_guard<std::mutex> lock(mu_);
  const std::vector<uint64_t> asked = body.Numbers(2);
  friends_info_requests_.push_back(asked);
  PbWireWriter answer;
  for (uint64_t tiny_id : asked) {
    if (service_->users().FindByTinyId(tiny_id) == nullptr) continue;
    PbWireWriter entry;
    entry.Varint(1, tiny_id);
    entry.Varint(2, 0);
    entry.Bytes(3, "");
    entry.Bytes(4, RelationWord(requester, tiny_id));
    // ItemsOf writes its items under field 2 while this reply needs them under field 7, so its
    // output is parsed again and each item is copied over.
    PbWireReader items;
    items.Parse(ItemsOf(requester, tiny_id));
    for (const PbWireReader& item : items.Messages(2)) {
      PbWireWriter copy;
      copy.Bytes(1, item.Text(1));
      if (item.Has(2)) copy.Varint(2, item.Number(2));
      if (item.Has(3)) copy.Bytes(3, item.Text(3));
      for (const std::string& text : item.Texts(4)) copy.Bytes(4, text);
      entry.Message(7, copy);
    }
    answer.Message(1, entry);
  }
  return Ok(&answer);
}

// A body without the change message is a bad request, while naming a user who is not a friend is
// an ordinary reply with an error code in its entry. In that second case nothing is stored and no
// notice is sent.
SsoAnswer RelationshipService::OnSetFriendInfo(const SsoRequest& request) {
  PbWireReader body;
  const uint64_t requester = RequesterOf(request);
  if (!body.Parse(request.body) || requester == 0) return BadRequest();
  std::optional<PbWireReader> change = body.Message(2);
  if (!change) return BadRequest();
  const uint64_t tiny_id = change->Number(1);
  PbWireWriter result;
  result.Varint(1, tiny_id);
  // Carries the outcome out of the locked block, so that the notice can be sent once mu_ is free.
  bool updated = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto entry = friends_[requester].find(tiny_id);
    if (entry == friends_[requester].end()) {
      result.Varint(2, kNotFriendCode);
      result.Bytes(3, "not friend");
    } else {
      for (const PbWireReader& reader : change->Messages(2)) {
        Item item = ReadItem(reader);
        entry->second.items[item.tag] = item;
      }
      result.Varint(2, 0);
      result.Bytes(3, "");
      updated = true;
    }
  }
  if (updated) NoticeFriendDataUpdated(requester, tiny_id, change->Texts(2));
  PbWireWriter answer;
  answer.Message(1, result);
  return Ok(&answer);
}

// Serves both subscribing and unsubscribing. A request from an unknown user stores nothing yet
// still gets the success answer, which here is field 1 and not the result code that Ok adds.
SsoAnswer RelationshipService::OnSubscribe(const SsoRequest& request) {
  PbWireReader body;
  const uint64_t requester = RequesterOf(request);
  if (!body.Parse(request.body)) return BadRequest();
  if (requester != 0) {
    std::lock_guard<std::mutex> lock(mu_);
    std::set<uint64_t>& users = profile_subscriptions_[requester];
    // Field 3 set to 1 drops all subscriptions, but only for an unsubscribe; a subscribe request
    // carrying it still adds the IDs it lists.
    if (request.command != kSubscribeCommand && body.Number(3) == 1) {
      users.clear();
    } else {
      for (uint64_t tiny_id : body.Numbers(2)) {
        if (request.command == kSubscribeCommand) {
          users.insert(tiny_id);
        } else {
          users.erase(tiny_id);
        }
      }
    }
  }
  PbWireWriter answer;
  answer.Varint(1, 0);
  return SsoAnswer{0, "", answer.Take()};
}

bool RelationshipService::IsListed(const std::string& owner, const std::string& friend_id) const {
  const uint64_t tiny_owner = TinyOf(owner);
  const uint64_t tiny_friend = TinyOf(friend_id);
  std::lock_guard<std::mutex> lock(mu_);
  auto list = friends_.find(tiny_owner);
  return list != friends_.end() && list->second.count(tiny_friend) != 0;
}

std::vector<std::string> RelationshipService::add_wordings() const {
  std::lock_guard<std::mutex> lock(mu_);
  return add_wordings_;
}

// Names the relation from the requester's side, A being the requester and B the other user. If 10
// lists 20 but 20 does not list 10, asking as 10 gives AWithB and asking as 20 gives BWithA. The
// caller must hold mu_.
std::string RelationshipService::RelationWord(uint64_t requester, uint64_t other) const {
  auto mine_list = friends_.find(requester);
  auto their_list = friends_.find(other);
  const bool mine = mine_list != friends_.end() && mine_list->second.count(other) != 0;
  const bool theirs = their_list != friends_.end() && their_list->second.count(requester) != 0;
  return mine && theirs ? "CheckResult_Type_BothWay"
         : mine         ? "CheckResult_Type_AWithB"
         : theirs       ? "CheckResult_Type_BWithA"
                        : "CheckResult_Type_NoRelation";
}

namespace {

// The per-user result shared by the add, respond, delete and blacklist replies. OnCheckFriends
// builds its own entry, because there field 2 is the relation word and the code moves to field 3.
PbWireWriter OperationEntry(uint64_t tiny_id, uint32_t code, const std::string& text) {
  PbWireWriter entry;
  entry.Varint(1, tiny_id);
  entry.Varint(2, code);
  entry.Bytes(3, text);
  return entry;
}

RelationshipService::Item TextItem(const std::string& tag, const std::string& text) {
  RelationshipService::Item item;
  item.tag = tag;
  item.text = text;
  return item;
}

}  // namespace

// Ends in one of three ways: an unknown user gets an error entry, a user who requires confirmation
// gets an application, and otherwise the requester's list grows at once. A user with no profile or
// no allow-type item counts as not requiring confirmation.
SsoAnswer RelationshipService::OnAddFriend(const SsoRequest& request) {
  PbWireReader body;
  const uint64_t requester = RequesterOf(request);
  if (!body.Parse(request.body) || requester == 0) return BadRequest();
  std::optional<PbWireReader> item = body.Message(2);
  if (!item) return BadRequest();
  const uint64_t tiny_id = item->Number(1);
  // A unique_lock, since two of the paths below must release mu_ early to send their notices.
  std::unique_lock<std::mutex> lock(mu_);
  // Stored before the user is looked up, so the wordings also include requests that are then
  // refused or left waiting.
  add_wordings_.push_back(item->Text(5));
  PbWireWriter answer;
  if (service_->users().FindByTinyId(tiny_id) == nullptr) {
    answer.Message(1, OperationEntry(tiny_id, kNoSuchUserCode, "no such user"));
    return Ok(&answer);
  }
  bool needs_confirm = false;
  if (auto profile = profiles_.find(tiny_id); profile != profiles_.end()) {
    auto allow = profile->second.items.find("Tag_Profile_IM_AllowType");
    needs_confirm = allow != profile->second.items.end() && allow->second.text == "AllowType_Type_NeedConfirm";
  }
  if (needs_confirm) {
    const uint64_t now = static_cast<uint64_t>(std::time(nullptr));
    // The application is stored twice, incoming (1) for the user asked and outgoing (2) for the
    // requester. OnRespond relies on this pairing to remove both halves. Both share one timestamp,
    // which the notice carries too.
    pendencies_[tiny_id].push_back(Pendency{requester, now, item->Text(5), 1});
    pendencies_[requester].push_back(Pendency{tiny_id, now, item->Text(5), 2});
    answer.Message(1, OperationEntry(tiny_id, kPendingCode, "waiting for the user's confirmation"));
    lock.unlock();
    NoticeApplicationAdded(tiny_id, requester, item->Text(4), item->Text(5), now);
    return Ok(&answer);
  }
  const bool both = body.Text(3) == "Add_Type_Both";
  {
    FriendEntry& entry = friends_[requester][tiny_id];
    // These three items are overwritten even when the friend was already listed; other items of
    // that entry stay.
    entry.items["Tag_SNS_IM_Remark"] = TextItem("Tag_SNS_IM_Remark", item->Text(2));
    entry.items["Tag_SNS_IM_AddSource"] = TextItem("Tag_SNS_IM_AddSource", item->Text(4));
    entry.items["Tag_SNS_IM_AddWording"] = TextItem("Tag_SNS_IM_AddWording", item->Text(5));
    // The other side gets a bare entry: remark, source and wording belong to the requester's view
    // alone.
    if (both) friends_[tiny_id][requester];
  }
  answer.Message(1, OperationEntry(tiny_id, 0, ""));
  lock.unlock();
  NoticeFriendAdded(requester, tiny_id);
  if (both) NoticeFriendAdded(tiny_id, requester);
  return Ok(&answer);
}

// The requester here is the user who was asked, and field 1 names the applicant. If 20 answers 10
// with Agree, 10 lists 20; AgreeAndAdd makes 20 list 10 as well. Any other action word leaves the
// lists alone but still clears the application.
SsoAnswer RelationshipService::OnRespond(const SsoRequest& request) {
  PbWireReader body;
  const uint64_t requester = RequesterOf(request);
  if (!body.Parse(request.body) || requester == 0) return BadRequest();
  std::optional<PbWireReader> item = body.Message(2);
  if (!item) return BadRequest();
  const uint64_t applicant = item->Number(1);
  const std::string action = item->Text(4);
  std::unique_lock<std::mutex> lock(mu_);
  PbWireWriter answer;
  if (service_->users().FindByTinyId(applicant) == nullptr) {
    answer.Message(1, OperationEntry(applicant, kNoSuchUserCode, "no such user"));
    return Ok(&answer);
  }
  const bool agree = action == "Response_Action_Agree" || action == "Response_Action_AgreeAndAdd";
  const bool add_back = action == "Response_Action_AgreeAndAdd";
  if (agree) friends_[applicant][requester];
  if (add_back) friends_[requester][applicant];
  // A response ends the application for both users, accepted or not.
  const bool came_in = std::erase_if(pendencies_[requester], [&](const Pendency& entry) {
                         return entry.other == applicant && entry.type == 1;
                       }) != 0;
  const bool sent_out = std::erase_if(pendencies_[applicant], [&](const Pendency& entry) {
                          return entry.other == requester && entry.type == 2;
                        }) != 0;
  answer.Message(1, OperationEntry(applicant, 0, ""));
  lock.unlock();
  if (agree) NoticeFriendAdded(applicant, requester);
  if (add_back) NoticeFriendAdded(requester, applicant);
  // Kind 4, under field 5, reports a deleted application. Each side is told with the other user as
  // the one named.
  if (came_in) NoticeListChange(requester, 4, 5, {applicant});
  if (sent_out) NoticeListChange(applicant, 4, 5, {requester});
  return Ok(&answer);
}

// Does nothing without a sink, while notices are off, or when either user cannot be found. The
// applicant's user ID fills the nick field. Must be called without mu_, because the sink is called
// directly from here.
void RelationshipService::NoticeApplicationAdded(uint64_t owner, uint64_t applicant, const std::string& source,
                                                 const std::string& wording, uint64_t add_time) {
  if (!notice_sink_ || !notices_on_.load()) return;
  std::shared_ptr<const TestUser> to = service_->users().FindByTinyId(owner);
  std::shared_ptr<const TestUser> from = service_->users().FindByTinyId(applicant);
  if (to == nullptr || from == nullptr) return;
  PbWireWriter entry;
  entry.Varint(1, applicant);
  entry.Bytes(2, from->user_id);
  entry.Bytes(3, source);
  entry.Bytes(4, wording);
  entry.Varint(5, add_time);
  PbWireWriter list;
  list.Message(1, entry);
  PbWireWriter content;
  content.Varint(1, 3);  // application added
  content.Message(4, list);
  notice_sink_(to->user_id, from->user_id, content.Take());
}

void RelationshipService::NoticeFriendAdded(uint64_t owner, uint64_t added) {
  if (!notice_sink_ || !notices_on_.load()) return;
  std::shared_ptr<const TestUser> to = service_->users().FindByTinyId(owner);
  std::shared_ptr<const TestUser> from = service_->users().FindByTinyId(added);
  if (to == nullptr || from == nullptr) return;
  PbWireWriter ids;
  ids.Varint(1, added);
  PbWireWriter content;
  content.Varint(1, 1);  // friends added
  content.Message(2, ids);
  // The notice goes to the owner of the list and appears to come from the user who was added, not
  // from whoever made the request.
  notice_sink_(to->user_id, from->user_id, content.Take());
}

void RelationshipService::NoticeFriendDeleted(uint64_t owner, uint64_t deleted) {
  if (!notice_sink_ || !notices_on_.load()) return;
  std::shared_ptr<const TestUser> to = service_->users().FindByTinyId(owner);
  std::shared_ptr<const TestUser> from = service_->users().FindByTinyId(deleted);
  if (to == nullptr || from == nullptr) return;
  PbWireWriter ids;
  ids.Varint(1, deleted);
  PbWireWriter content;
  content.Varint(1, 2);  // friends deleted
  content.Message(3, ids);
  notice_sink_(to->user_id, from->user_id, content.Take());
}

// Handles each ID on its own, so one reply can mix successes and errors. For a two-way delete of 5
// and 6, where 5 is a mutual friend and 6 is not listed, 5 gets code 0 and two notices while 6
// gets kNotFriendCode and none. An ID given twice fails the second time.
SsoAnswer RelationshipService::OnDeleteFriends(const SsoRequest& request) {
  PbWireReader body;
  const uint64_t requester = RequesterOf(request);
  if (!body.Parse(request.body) || requester == 0) return BadRequest();
  const bool both = body.Text(3) == "Delete_Type_Both";
  // (owner, deleted) pairs told after the lock is released.
  std::vector<std::pair<uint64_t, uint64_t>> notices;
  PbWireWriter answer;
  {
    std::lock_guard<std::mutex> lock(mu_);
    for (uint64_t tiny_id : body.Numbers(2)) {
      if (friends_[requester].erase(tiny_id) == 0) {
        answer.Message(1, OperationEntry(tiny_id, kNotFriendCode, "not friend"));
        continue;
      }
      notices.emplace_back(requester, tiny_id);
      // The other user's list is touched only after the requester's own entry was removed, and
      // that user is told only if the requester was really on it.
      if (both && friends_[tiny_id].erase(requester) != 0) notices.emplace_back(tiny_id, requester);
      answer.Message(1, OperationEntry(tiny_id, 0, ""));
    }
  }
  for (const auto& [owner, deleted] : notices) NoticeFriendDeleted(owner, deleted);
  return Ok(&answer);
}

// An unknown user does not stop the check: the entry still carries a relation word, with the code
// and text reporting that the user does not exist.
SsoAnswer RelationshipService::OnCheckFriends(const SsoRequest& request) {
  PbWireReader body;
  const uint64_t requester = RequesterOf(request);
  if (!body.Parse(request.body) || requester == 0) return BadRequest();
  std::lock_guard<std::mutex> lock(mu_);
  PbWireWriter answer;
  for (uint64_t tiny_id : body.Numbers(2)) {
    PbWireWriter entry;
    entry.Varint(1, tiny_id);
    entry.Bytes(2, RelationWord(requester, tiny_id));
    const bool known = service_->users().FindByTinyId(tiny_id) != nullptr;
    entry.Varint(3, known ? 0 : kNoSuchUserCode);
    entry.Bytes(4, known ? "" : "no such user");
    answer.Message(1, entry);
  }
  return Ok(&answer);
}

bool RelationshipService::IsBlacklisted(const std::string& owner, const std::string& user_id) const {
  const uint64_t tiny_owner = TinyOf(owner);
  const uint64_t tiny_user = TinyOf(user_id);
  std::lock_guard<std::mutex> lock(mu_);
  auto list = blacklists_.find(tiny_owner);
  return list != blacklists_.end() && list->second.count(tiny_user) != 0;
}

std::vector<std::vector<uint64_t>> RelationshipService::black_list_requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return black_list_requests_;
}

// Pages like OnGetFriendList but reports the end differently: the next index is 0 when nothing is
// left. With 2500 entries and a page size of 1000, the answers carry 1000, 2000 and then 0.
SsoAnswer RelationshipService::OnGetBlackList(const SsoRequest& request) {
  PbWireReader body;
  const uint64_t requester = RequesterOf(request);
  if (!body.Parse(request.body) || requester == 0) return BadRequest();
  const uint64_t start = body.Number(2);
  std::lock_guard<std::mutex> lock(mu_);
  black_list_requests_.push_back({start, body.Number(3), body.Number(4)});
  const std::set<uint64_t>& list = blacklists_[requester];
  PbWireWriter answer;
  uint64_t index = 0;
  size_t written = 0;
  for (uint64_t tiny_id : list) {
    if (index++ < start) continue;
    if (written == black_page_size_) break;
    PbWireWriter entry;
    entry.Varint(1, tiny_id);
    answer.Message(1, entry);
    ++written;
  }
  const uint64_t next = start + written;
  answer.Varint(2, next >= list.size() ? 0 : next);
  answer.Varint(3, kSecondMarker);
  return Ok(&answer);
}

// Serves both adding and deleting. An unknown user is refused either way, and the IDs after it are
// still handled.
SsoAnswer RelationshipService::OnChangeBlackList(const SsoRequest& request, bool add) {
  PbWireReader body;
  const uint64_t requester = RequesterOf(request);
  if (!body.Parse(request.body) || requester == 0) return BadRequest();
  PbWireWriter answer;
  std::vector<uint64_t> changed;
  {
    std::lock_guard<std::mutex> lock(mu_);
    std::set<uint64_t>& list = blacklists_[requester];
    for (uint64_t tiny_id : body.Numbers(2)) {
      if (service_->users().FindByTinyId(tiny_id) == nullptr) {
        answer.Message(1, OperationEntry(tiny_id, kNoSuchUserCode, "no such user"));
        continue;
      }
      if (add) {
        // Adding a user who is already on the blacklist succeeds, but is not noted as a change, so
        // it causes no notice.
        if (list.insert(tiny_id).second) changed.push_back(tiny_id);
      } else if (list.erase(tiny_id) == 0) {
        // Reuses the not-friend code for a missing blacklist entry; the text tells the two cases
        // apart.
        answer.Message(1, OperationEntry(tiny_id, kNotFriendCode, "not in black list"));
        continue;
      } else {
        changed.push_back(tiny_id);
      }
      answer.Message(1, OperationEntry(tiny_id, 0, ""));
    }
  }
  // Blacklist entries added (5, field 6) or deleted (6, field 7).
  NoticeListChange(requester, add ? 5 : 6, add ? 6 : 7, changed);
  return Ok(&answer);
}

}  // namespace nerova::testing
