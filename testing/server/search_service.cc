/*
 * Answers a message search over the test message store and returns the matches grouped by
 * conversation, one page at a time. A request is decoded and recorded, candidate messages are
 * collected for the requesting user, filtered, sorted newest first and grouped. A search within
 * one group or with one peer pages through messages, while a search across conversations pages
 * through conversations. The cookie is a plain position in that sorted list, so the search is
 * redone for each page and no paging state is kept between requests. A configured refusal is
 * checked after recording and before the store is read.
 */
#include "testing/server/search_service.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "testing/server/message_bodies.h"
#include "testing/server/message_service.h"
#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

// The largest size_t, passed as the count in store calls so that it never cuts the result short.
constexpr size_t kEverything = static_cast<size_t>(-1);

std::string Lower(std::string text) {
  // The cast to unsigned char is required: tolower is undefined for negative values, which bytes
  // above 127 give where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

SsoAnswer SearchServiceErrorAnswer(uint32_t code, const std::string& message) {
  PbWireWriter error;
  error.Varint(1, code);
  error.Bytes(2, message);
  PbWireWriter answer;
  answer.Message(1, error);
  return SsoAnswer{0, "", answer.Take()};
}

// Returns false before touching |request| if the body does not parse. The cookie stays text here
// and is interpreted by CookiePosition.
bool ReadRequest(const std::string& body, TestSearchRequest* request) {
  PbWireReader reader;
  if (!reader.Parse(body)) return false;
  request->group_id = reader.Text(1);
  request->sender_tiny_ids = reader.Numbers(2);
  request->peer_tiny_id = reader.Number(3);
  request->keywords = reader.Texts(4);
  request->match_type = static_cast<uint32_t>(reader.Number(5));
  request->start_time = static_cast<uint32_t>(reader.Number(6));
  request->end_time = static_cast<uint32_t>(reader.Number(7));
  for (uint64_t type : reader.Numbers(8)) request->message_types.push_back(static_cast<uint32_t>(type));
  request->count = static_cast<uint32_t>(reader.Number(10));
  request->cookie = reader.Text(11);
  return true;
}

bool Matches(const TestMessage& message, const TestSearchRequest& request) {
  if (message.state == TestMessage::kStateDeleted || message.state == TestMessage::kStateRevoked) return false;
  // Both ends are inclusive: start 100 and end 200 keep a message from 200 and drop one from 201.
  // Zero has no special meaning, so an end of 0 is not an open end.
  if (message.server_time > request.end_time || message.server_time < request.start_time) return false;
  if (!request.sender_tiny_ids.empty() &&
      std::find(request.sender_tiny_ids.begin(), request.sender_tiny_ids.end(), message.sender_tiny_id) ==
          request.sender_tiny_ids.end()) {
    return false;
  }
  if (!request.message_types.empty()) {
    const std::vector<uint32_t> types = SearchService::ElementTypesOf(message.body);
    // One element of a wanted type is enough. A message whose body yields no types fails as soon
    // as the request names any.
    if (std::none_of(types.begin(), types.end(), [&](uint32_t type) {
          return std::find(request.message_types.begin(), request.message_types.end(), type) !=
                 request.message_types.end();
        })) {
      return false;
    }
  }
  if (request.keywords.empty()) return true;
  std::vector<std::string> texts = SearchService::TextsOf(message.body);
  for (std::string& text : texts) text = Lower(std::move(text));
  // A keyword is found if it occurs inside any one text, ignoring case. A message without texts
  // therefore matches no keyword, not even an empty one.
  auto found = [&](const std::string& keyword) {
    const std::string lower = Lower(keyword);
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& text) { return text.find(lower) != std::string::npos; });
  };
  // A non-zero match_type needs all keywords, though they may be in different texts. For texts
  // "Red car" and "blue", the keywords "car" and "BLUE" pass either way, while "red" and "green"
  // pass only with match_type 0.
  return request.match_type != 0 ? std::all_of(request.keywords.begin(), request.keywords.end(), found)
                                 : std::any_of(request.keywords.begin(), request.keywords.end(), found);
}

// Newest first, as a search page lists them.
void SortNewestFirst(std::vector<TestMessage>* messages) {
  // Equal times fall back to the higher sequence, and stable_sort keeps candidate order for what
  // is still equal. Cookies are positions in this order, so it has to come out the same for an
  // unchanged store.
  std::stable_sort(messages->begin(), messages->end(), [](const TestMessage& a, const TestMessage& b) {
    return a.server_time != b.server_time ? a.server_time > b.server_time : a.sequence > b.sequence;
  });
}

// Reads a cookie as a position, with 0, the start, for anything that is not one to nine digits:
// "12" gives 12, "12a" and "-1" give 0. Nine digits fit even a 32-bit unsigned long, so stoul
// cannot throw.
size_t CookiePosition(const std::string& cookie) {
  if (cookie.empty() || cookie.size() > 9 ||
      !std::all_of(cookie.begin(), cookie.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return 0;
  }
  return static_cast<size_t>(std::stoul(cookie));
}

}  // namespace

SearchService::SearchService(TestService* service, MessageService* messages)
    : service_(service), messages_(messages) {
  service_->RegisterHandler(kCommand,
                            [this](SsoRequest& request) { return std::optional<SsoAnswer>(OnSearch(request)); });
}

// The registered handler holds a plain |this|, so it is removed before the members go away.
SearchService::~SearchService() { service_->UnregisterHandler(kCommand); }

// A non-zero code refuses the searches that follow; 0 lets them through again.
void SearchService::SetRefusal(uint32_t code, const std::string& message) {
  std::lock_guard<std::mutex> lock(mutex_);
  refusal_code_ = code;
  refusal_message_ = message;
}

std::vector<TestSearchRequest> SearchService::seen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return seen_;
}

std::vector<uint32_t> SearchService::ElementTypesOf(const std::string& body) {
  // Maps the field number inside an entry to the element type used by the request's filter: field
  // 4, for example, counts as type 3. Fields not listed here add no type.
  static const std::map<uint32_t, uint32_t> kEntryKinds = {{1, 1}, {2, 8}, {4, 3}, {19, 5}, {31, 2}, {32, 7}, {54, 10}};
  std::vector<uint32_t> types;
  PbWireReader reader;
  if (!reader.Parse(body)) return types;
  std::optional<PbWireReader> rich = reader.Message(1);
  if (!rich) return types;
  for (const PbWireReader& entry : rich->Messages(2)) {
    for (uint32_t field : entry.FieldOrder()) {
      auto kind = kEntryKinds.find(field);
      if (kind != kEntryKinds.end()) types.push_back(kind->second);
    }
  }
  // These two sit beside the entries, not inside them, so they are added after the loop whatever
  // their place in the body.
  if (rich->Has(3)) types.push_back(6);
  if (rich->Has(4)) types.push_back(4);
  return types;
}

std::vector<std::string> SearchService::TextsOf(const std::string& body) {
  std::vector<std::string> texts;
  PbWireReader reader;
  if (!reader.Parse(body)) return texts;
  std::optional<PbWireReader> rich = reader.Message(1);
  if (!rich) return texts;
  for (const PbWireReader& entry : rich->Messages(2)) {
    if (std::optional<PbWireReader> text = entry.Message(1)) texts.push_back(text->Text(1));
  }
  return texts;
}

// The group ID wins over the peer when both are set. With neither, the user's C2C messages are
// joined with those of the groups the user is in. Membership of a named group is not checked here;
// OnSearch does that before calling.
std::vector<TestMessage> SearchService::Candidates(const std::string& user_id,
                                                   const TestSearchRequest& request) const {
  TestMessageStore& store = messages_->store();
  if (!request.group_id.empty()) return store.GroupBySequence(request.group_id, 0, kEverything);
  if (request.peer_tiny_id != 0) return store.C2CConversation(user_id, request.peer_tiny_id);
  std::vector<TestMessage> all = store.C2CMessagesAfter(user_id, 0, kEverything, nullptr);
  for (const std::string& group_id : messages_->groups().GroupsOf(user_id)) {
    std::vector<TestMessage> group = store.GroupBySequence(group_id, 0, kEverything);
    all.insert(all.end(), group.begin(), group.end());
  }
  return all;
}

SsoAnswer SearchService::OnSearch(const SsoRequest& request) {
  // Counts bad requests as well, unlike seen_, which gets just those that could be read.
  ++requests_;
  std::shared_ptr<const TestUser> user = service_->users().FindByD2(request.d2);
  TestSearchRequest search;
  if (user == nullptr || !ReadRequest(request.body, &search)) return SearchServiceErrorAnswer(kBadRequestCode, "bad request");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Recorded before the refusal check, so a test can inspect refused searches too.
    seen_.push_back(search);
    if (refusal_code_ != 0) return SearchServiceErrorAnswer(refusal_code_, refusal_message_);
  }
  if (!search.group_id.empty() && !messages_->groups().IsMember(search.group_id, user->user_id)) {
    return SearchServiceErrorAnswer(kNotMemberCode, "not a member of the group");
  }
  std::vector<TestMessage> found;
  for (const TestMessage& message : Candidates(user->user_id, search)) {
    if (Matches(message, search)) found.push_back(message);
  }
  SortNewestFirst(&found);

  // One entry per conversation, in the order of their newest matches.
  struct Entry {
    uint64_t peer_tiny_id = 0;
    std::string peer_user_id;
    std::string group_id;
    std::vector<TestMessage> messages;
  };
  std::vector<Entry> entries;
  std::map<std::string, size_t> positions;
  for (const TestMessage& message : found) {
    const bool sent = message.sender_user_id == user->user_id;
    // The prefix keeps a group and a user with the same ID apart. The other side of a C2C message
    // is its receiver if the user sent it and its sender otherwise, so both directions share one
    // entry.
    const std::string key = message.is_group() ? "group_" + message.group_id
                                               : "c2c_" + (sent ? message.receiver_user_id : message.sender_user_id);
    // entries.size() is the index the new entry is about to get; for a known key emplace changes
    // nothing and returns the old index. Matches A3, B2, A1 in sorted order give the entries A
    // with 3 and 1, then B with 2.
    auto [it, added] = positions.emplace(key, entries.size());
    if (added) {
      Entry entry;
      if (message.is_group()) {
        entry.group_id = message.group_id;
      } else {
        entry.peer_tiny_id = sent ? message.receiver_tiny_id : message.sender_tiny_id;
        entry.peer_user_id = sent ? message.receiver_user_id : message.sender_user_id;
      }
      entries.push_back(std::move(entry));
    }
    entries[it->second].messages.push_back(message);
  }

  const bool by_conversation = !search.group_id.empty() || search.peer_tiny_id != 0;
  const size_t from = CookiePosition(search.cookie);
  PbWireWriter answer;
  auto write_entry = [&answer](const Entry& entry, const std::vector<TestMessage>& messages) {
    PbWireWriter out;
    if (entry.peer_tiny_id != 0) out.Varint(1, entry.peer_tiny_id);
    if (!entry.peer_user_id.empty()) out.Bytes(2, entry.peer_user_id);
    if (!entry.group_id.empty()) out.Bytes(3, entry.group_id);
    // The count covers the conversation's matches, not just the messages written on this page.
    // front() is the newest and always exists, as an entry gets its first message in the same step
    // that creates it.
    out.Varint(4, entry.messages.size());
    out.Varint(5, entry.messages.front().server_time);
    for (const TestMessage& message : messages) out.Bytes(6, MessageBodies::WholeMessage(message));
    answer.Message(4, out);
  };
  size_t next = 0;
  size_t total = 0;
  if (by_conversation) {
    const std::vector<TestMessage> all = entries.empty() ? std::vector<TestMessage>() : entries.front().messages;
    total = all.size();
    // The count is measured from the cookie position. With 10 matches, count 6 and
    // messages_per_answer_ 4, the first answer holds positions 0 to 3 and cookie 4; asking for 2
    // more from there gives a limit of 6, positions 4 and 5, and no cookie.
    const size_t limit = std::min<size_t>(all.size(), from + search.count);
    size_t end = limit;
    if (messages_per_answer_ != 0) end = std::min(end, from + messages_per_answer_);
    end = std::max(end, from);
    // False when there are no matches or the cookie lies past them, so entries.front() is not
    // reached with an empty list.
    if (from < end) {
      write_entry(entries.front(), std::vector<TestMessage>(all.begin() + from, all.begin() + end));
    }
    next = end < limit ? end : 0;
  } else {
    total = entries.size();
    size_t end = entries.size();
    // The cookie counts conversations here. With 5 entries and entries_per_answer_ 2, the answers
    // carry cookie 2, then 4, then none.
    if (entries_per_answer_ != 0) end = std::min(end, from + entries_per_answer_);
    for (size_t i = from; i < end; ++i) {
      const Entry& entry = entries[i];
      // A message is included just where it is the sole match. A conversation with three matches
      // is sent with count 3 and no messages, and the client can search within it for them.
      write_entry(entry, entry.messages.size() == 1 ? entry.messages : std::vector<TestMessage>());
    }
    next = end < entries.size() ? end : 0;
  }
  // Claims there is more and hands back the same position, so a client that follows the cookie
  // gets this page again without end. An empty cookie becomes "0", which CookiePosition also reads
  // as the start.
  if (never_complete_) {
    answer.Varint(2, 0);
    answer.Varint(3, total);
    answer.Bytes(5, search.cookie.empty() ? "0" : search.cookie);
    return SsoAnswer{0, "", answer.Take()};
  }
  // Field 2 is 1 when the search is complete. 0 can stand for "nothing left" because a page that
  // stops early ends at least one position after its start.
  answer.Varint(2, next == 0 ? 1 : 0);
  answer.Varint(3, total);
  if (next != 0) answer.Bytes(5, std::to_string(next));
  return SsoAnswer{0, "", answer.Take()};
}

}  // namespace nerova::testing
