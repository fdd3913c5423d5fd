// GroupAttrService: the group attribute commands.
#include <optional>

#include "testing/server/group_attr_service.h"
#include "testing/server/message_service.h"
#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"

namespace nerova::testing {

namespace {

// Change types sent in field 1 of the pushed change; they tell the receiver how to apply the items
// that come with it.
constexpr int32_t kReset = 1;
constexpr int32_t kUpdate = 2;
constexpr int32_t kAttrServiceAttributesClear = 3;
constexpr int32_t kAttrServiceAttributesDelete = 4;

// The answer's result, then |field| = |payload| when given.
SsoAnswer AttributeAnswer(uint32_t code, const std::string& text, uint32_t field = 0,
                          const PbWireWriter* payload = nullptr) {
  PbWireWriter result;
  result.Varint(1, code);
  result.Bytes(2, text);
  PbWireWriter answer;
  answer.Message(1, result);
  if (payload != nullptr) answer.Message(field, *payload);
  return SsoAnswer{0, "", answer.Take()};
}

void WriteItem(PbWireWriter* out, uint32_t field, const std::string& key, const std::string& value,
               int64_t sequence) {
  PbWireWriter item;
  item.Bytes(1, key);
  item.Bytes(2, value);
  item.Varint(3, static_cast<uint64_t>(sequence));
  out->Message(field, item);
}

}  // namespace

// Strips the key sequences and returns a copy, so the caller needs no lock. An unknown group gives
// an empty map and is not added.
std::map<std::string, std::string> GroupAttrService::Attributes(const std::string& group_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::map<std::string, std::string> values;
  auto found = attributes_.find(group_id);
  if (found == attributes_.end()) return values;
  for (const auto& [key, attribute] : found->second.values) values[key] = attribute.value;
  return values;
}

// Keys not named in values keep their value and key sequence. The member check and the size limits
// of OnSetAttributes are not applied here.
void GroupAttrService::WriteAttributesQuietly(const std::string& group_id,
                                              const std::map<std::string, std::string>& values) {
  std::lock_guard<std::mutex> lock(mutex_);
  AttributeSet& set = attributes_[group_id];
  // next_key_sequence_ is shared by all groups, so key sequences within one group rise but may
  // have gaps.
  for (const auto& [key, value] : values) set.values[key] = Attribute{value, ++next_key_sequence_};
  ++set.sequence;
}

uint64_t GroupAttrService::AttributeSequence(const std::string& group_id) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = attributes_.find(group_id);
  return found != attributes_.end() ? found->second.sequence : 0;
}

// Builds the new attributes in a separate map and stores them only after all limits have passed,
// so a refused request leaves the group's attributes and sequence as they were.
SsoAnswer GroupAttrService::OnSetAttributes(const std::string& user, const std::string& body) {
  PbWireReader outer;
  if (!outer.Parse(body)) return AttributeAnswer(kBadRequestCode, "bad request");
  const bool reset = outer.Number(1) == 1;
  std::optional<PbWireReader> request = outer.Message(reset ? 2 : 3);
  if (!request) return AttributeAnswer(kBadRequestCode, "bad request");
  const std::string group_id = request->Text(1);
  if (uint32_t code = MemberCheck(group_id, user)) return AttributeAnswer(code, "not a member");
  std::map<std::string, Attribute> written;
  uint64_t sequence = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    AttributeSet& set = attributes_[group_id];
    // A reset starts from nothing, an update from a copy of what is held; the item loop is then
    // the same for both.
    std::map<std::string, Attribute> next = reset ? std::map<std::string, Attribute>() : set.values;
    for (const PbWireReader& item : request->Messages(2)) {
      const std::string key = item.Text(1);
      const std::string value = item.Text(2);
      // Sizes are in bytes and the limits themselves are allowed: a key of 32 bytes passes, one of
      // 33 does not. An empty key is refused with the same code.
      if (key.empty() || key.size() > kMaxAttributeKey || value.size() > kMaxAttributeValue) {
        return AttributeAnswer(kAttributeLimitCode, "attribute too large");
      }
      // The same entry goes into both maps, so the held, pushed and answered key sequences agree.
      // For a key sent twice the last item wins, with the later sequence.
      written[key] = Attribute{value, ++next_key_sequence_};
      next[key] = written[key];
    }
    // Checked on the merged result, so overwriting never counts double: with 15 held, an update of
    // one old and one new key gives 16 and passes, while two new keys give 17 and fail.
    if (next.size() > kMaxAttributes) return AttributeAnswer(kAttributeLimitCode, "too many attributes");
    set.values = std::move(next);
    sequence = ++set.sequence;
  }
  // After a reset the written items are the group's complete attributes; after an update they are
  // only the changed ones.
  PushAttributeChange(group_id, user, reset ? kReset : kUpdate, sequence, written);
  PbWireWriter payload;
  payload.Varint(1, sequence);
  // Values are left empty, since the caller has just sent them; the new key sequences are what it
  // needs to learn.
  for (const auto& [key, attribute] : written) WriteItem(&payload, 2, key, "", attribute.sequence);
  return AttributeAnswer(0, "", reset ? 3 : 4, &payload);
}

// Takes the attributes out under the lock and pushes them afterwards with their last values and
// key sequences.
SsoAnswer GroupAttrService::OnDeleteAttributes(const std::string& user, const std::string& body) {
  PbWireReader outer;
  if (!outer.Parse(body)) return AttributeAnswer(kBadRequestCode, "bad request");
  // Any type other than 2 is read as a deletion of named keys.
  const bool clear = outer.Number(1) == 2;
  std::optional<PbWireReader> request = outer.Message(clear ? 3 : 2);
  if (!request) return AttributeAnswer(kBadRequestCode, "bad request");
  const std::string group_id = request->Text(1);
  if (uint32_t code = MemberCheck(group_id, user)) return AttributeAnswer(code, "not a member");
  std::map<std::string, Attribute> removed;
  uint64_t sequence = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    AttributeSet& set = attributes_[group_id];
    if (clear) {
      removed = std::move(set.values);
      // A moved-from map is valid but its content is unspecified, so it is emptied explicitly.
      set.values.clear();
    } else {
      for (const std::string& key : request->Texts(2)) {
        auto found = set.values.find(key);
        if (found == set.values.end()) continue;
        // Copied before the erase invalidates the iterator. A key that is unknown, or named a
        // second time, is skipped.
        removed.insert(*found);
        set.values.erase(found);
      }
    }
    sequence = ++set.sequence;
  }
  PushAttributeChange(group_id, user, clear ? kAttrServiceAttributesClear : kAttrServiceAttributesDelete, sequence, removed);
  PbWireWriter payload;
  payload.Varint(1, sequence);
  return AttributeAnswer(0, "", clear ? 4 : 3, &payload);
}

SsoAnswer GroupAttrService::OnGetAttributes(const std::string& user, const std::string& body) {
  PbWireReader outer;
  if (!outer.Parse(body)) return AttributeAnswer(kBadRequestCode, "bad request");
  std::optional<PbWireReader> request = outer.Message(2);
  if (!request) return AttributeAnswer(kBadRequestCode, "bad request");
  const std::string group_id = request->Text(1);
  if (uint32_t code = MemberCheck(group_id, user)) return AttributeAnswer(code, "not a member");
  PbWireWriter payload;
  // Held until the answer is complete, because set refers into attributes_. For a group without
  // attributes operator[] adds an empty set, answered with sequence 0.
  std::lock_guard<std::mutex> lock(mutex_);
  const AttributeSet& set = attributes_[group_id];
  for (const auto& [key, attribute] : set.values) WriteItem(&payload, 1, key, attribute.value, attribute.sequence);
  payload.Varint(2, set.sequence);
  return AttributeAnswer(0, "", 3, &payload);
}

// Nests the change in field 7 of the info, which goes in field 4 of the tips, and leaves the
// delivery to PushTips. It takes the sequence and items as arguments rather than reading
// attributes_, so it needs no lock and describes exactly the change its caller made.
void GroupAttrService::PushAttributeChange(const std::string& group_id, const std::string& user, int32_t change_type,
                                           uint64_t sequence, const std::map<std::string, Attribute>& items) {
  PbWireWriter change;
  change.Varint(1, static_cast<uint64_t>(change_type));
  change.Varint(2, sequence);
  change.Varint(4, 1);
  for (const auto& [key, attribute] : items) WriteItem(&change, 5, key, attribute.value, attribute.sequence);
  PbWireWriter info;
  info.Message(7, change);
  PbWireWriter tips;
  tips.Varint(1, kInfoTipsType);
  tips.Message(4, info);
  PushTips(group_id, user, tips);
}

}  // namespace nerova::testing
