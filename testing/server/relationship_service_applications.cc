// RelationshipService: the friend-application commands (see the header).
#include <algorithm>

#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/relationship_service.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

// Closes a successful reply: field 1001 set to 0 goes in after whatever the caller has already
// written, and Take then hands over the bytes. Call it last, since fields added afterwards would
// not be in this reply.
SsoAnswer Answer(PbWireWriter* answer) {
  answer->Varint(1001, 0);
  return SsoAnswer{0, "", answer->Take()};
}

// The refusal travels inside the body, as 1 in field 1001 with a text in 1002. The first SsoAnswer
// member stays 0 here just as in a successful reply, so a client has to read field 1001 to tell
// the two apart.
SsoAnswer ServiceApplicationsBadRequest() {
  PbWireWriter answer;
  answer.Varint(1001, 1);
  answer.Bytes(1002, "bad request");
  return SsoAnswer{0, "", answer.Take()};
}

}  // namespace

void RelationshipService::RegisterApplicationCommands() {
  Register(kGetApplicationsCommand, &RelationshipService::OnGetApplications);
  Register(kReportApplicationsCommand, &RelationshipService::OnReportApplications);
  Register(kDeleteApplicationsCommand, &RelationshipService::OnDeleteApplications);
}

// Stores one application as two mirrored entries, type 2 in the sender's list and type 1 in the
// receiver's, both under one lock so that no reader sees half of it. If either id resolves to 0,
// nothing is stored. Repeated calls append again, as duplicates are not checked.
bool RelationshipService::AddApplication(const std::string& from, const std::string& to, const std::string& wording,
                                         uint64_t add_time) {
  const uint64_t tiny_from = TinyOf(from);
  const uint64_t tiny_to = TinyOf(to);
  if (tiny_from == 0 || tiny_to == 0) return false;
  std::lock_guard<std::mutex> lock(mu_);
  pendencies_[tiny_to].push_back(Pendency{tiny_from, add_time, wording, 1});
  pendencies_[tiny_from].push_back(Pendency{tiny_to, add_time, wording, 2});
  return true;
}

// Copies the list under mu_ and looks the users up after releasing it. An entry whose user is no
// longer found stays in the result with an empty id, so positions and count match the stored list.
std::vector<std::pair<std::string, int>> RelationshipService::Applications(const std::string& owner) const {
  const uint64_t tiny_owner = TinyOf(owner);
  std::vector<Pendency> entries;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto found = pendencies_.find(tiny_owner);
    if (found != pendencies_.end()) entries = found->second;
  }
  std::vector<std::pair<std::string, int>> out;
  for (const Pendency& entry : entries) {
    std::shared_ptr<const TestUser> user = service_->users().FindByTinyId(entry.other);
    out.emplace_back(user ? user->user_id : std::string(), entry.type);
  }
  return out;
}

uint64_t RelationshipService::ApplicationReadTime(const std::string& owner) const {
  const uint64_t tiny_owner = TinyOf(owner);
  std::lock_guard<std::mutex> lock(mu_);
  auto found = pendency_read_times_.find(tiny_owner);
  return found == pendency_read_times_.end() ? 0 : found->second;
}

SsoAnswer RelationshipService::OnGetApplications(const SsoRequest& request) {
  PbWireReader body;
  const uint64_t requester = RequesterOf(request);
  if (!body.Parse(request.body) || requester == 0) return ServiceApplicationsBadRequest();
  // Fields 3 and 4 are the start index and the wanted page size, which pendency_page_size_ caps.
  // With five entries and a page of 2, start 2 sends entries 2 and 3 and returns 4 as the next
  // start; start 4 sends the last entry and returns 0.
  const size_t start = static_cast<size_t>(body.Number(3));
  const size_t page = std::min<size_t>(pendency_page_size_, static_cast<size_t>(body.Number(4)));
  std::lock_guard<std::mutex> lock(mu_);
  const std::vector<Pendency>& entries = pendencies_[requester];
  const uint64_t read_time = pendency_read_times_[requester];
  // Unread is counted over the whole list, not just the page sent. Only incoming entries (type 1)
  // count, and the comparison is strict: with a read time of 100, an entry added at 100 is read
  // and one added at 101 is not.
  uint64_t unread = 0;
  for (const Pendency& entry : entries) {
    if (entry.type == 1 && entry.add_time > read_time) ++unread;
  }
  PbWireWriter answer;
  size_t index = start;
  for (; index < entries.size() && index < start + page; ++index) {
    const Pendency& entry = entries[index];
    PbWireWriter item;
    item.Varint(1, entry.other);
    item.Varint(2, entry.add_time);
    item.Bytes(3, "AddSource_Type_Test");
    item.Bytes(4, entry.wording);
    auto profile = profiles_.find(entry.other);
    if (profile != profiles_.end()) {
      auto nick = profile->second.items.find("Tag_Profile_IM_Nick");
      if (nick != profile->second.items.end()) item.Bytes(5, nick->second.text);
    }
    item.Bytes(6, entry.type == 1 ? "Pendency_Type_ComeIn" : "Pendency_Type_SendOut");
    answer.Message(1, item);
  }
  // 0 means the list is finished, which also covers a start at or past the end.
  answer.Varint(2, index < entries.size() ? index : 0);
  answer.Varint(3, unread);
  answer.Varint(4, kSecondMarker);
  return Answer(&answer);
}

SsoAnswer RelationshipService::OnReportApplications(const SsoRequest& request) {
  PbWireReader body;
  const uint64_t requester = RequesterOf(request);
  if (!body.Parse(request.body) || requester == 0) return ServiceApplicationsBadRequest();
  {
    std::lock_guard<std::mutex> lock(mu_);
    // The time is stored as the client gave it, replacing the former one; OnGetApplications
    // compares entries against it for the unread count.
    pendency_read_times_[requester] = body.Number(2);
  }
  // Sent after the lock is released, because the notice ends in a sink call and mu_ is not
  // recursive: a sink that called back into, say, ApplicationReadTime would otherwise deadlock.
  NoticeApplicationsRead(requester);
  PbWireWriter answer;
  return Answer(&answer);
}

SsoAnswer RelationshipService::OnDeleteApplications(const SsoRequest& request) {
  PbWireReader body;
  const uint64_t requester = RequesterOf(request);
  if (!body.Parse(request.body) || requester == 0) return ServiceApplicationsBadRequest();
  const std::string word = body.Text(2);
  // "Both" sets both flags. Any other unknown word sets neither, so every id then comes back as
  // "not pending".
  const bool in = word == "Pendency_Type_ComeIn" || word == "Pendency_Type_Both";
  const bool out = word == "Pendency_Type_SendOut" || word == "Pendency_Type_Both";
  PbWireWriter answer;
  std::vector<uint64_t> deleted;
  {
    std::lock_guard<std::mutex> lock(mu_);
    std::vector<Pendency>& entries = pendencies_[requester];
    // Each id gets its own result, judged by whether the list shrank. If user 7 has an incoming
    // and an outgoing entry, "Both" removes the two and reports 0 once; a second 7 in the same
    // request reports "not pending". Only the requester's list is touched, so the other party
    // keeps the mirrored entry.
    for (uint64_t other : body.Numbers(3)) {
      const size_t before = entries.size();
      std::erase_if(entries, [&](const Pendency& e) {
        return e.other == other && ((e.type == 1 && in) || (e.type == 2 && out));
      });
      PbWireWriter result;
      result.Varint(1, other);
      result.Varint(2, entries.size() == before ? kNoSuchUserCode : 0);
      result.Bytes(3, entries.size() == before ? "not pending" : "");
      answer.Message(1, result);
      if (entries.size() != before) deleted.push_back(other);
    }
  }
  // Applications deleted (4, field 5).
  NoticeListChange(requester, 4, 5, deleted);
  return Answer(&answer);
}

}  // namespace nerova::testing
