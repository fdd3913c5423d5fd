/*
 * Stores key-value extensions per message and keeps clients in step through sequence numbers. Each
 * handler parses the body, has ExtMessageTarget read the key and find the message, and then works
 * on the State filed under the key's Identity. OnSet raises that state's global sequence once per
 * accepted change and records the change; OnGet reads the current items by sequence, and
 * OnGetBySequence replays recorded changes. The mutex guards states and request counts, and OnSet
 * releases it before it pushes a notify.
 */
#include "testing/server/extension_service.h"

#include <memory>
#include <optional>
#include <utility>

#include "testing/server/ext_message_target.h"
#include "testing/server/message_push_service.h"
#include "testing/server/message_service.h"
#include "testing/server/pb_wire_reader.h"
#include "testing/server/pb_wire_writer.h"
#include "testing/server/test_service.h"

namespace nerova::testing {

namespace {

// The values must stay consecutive: OnSet checks them as a range and derives the notify's field
// number from them.
constexpr uint32_t kSet = 1;
constexpr uint32_t kDelete = 2;
constexpr uint32_t kClear = 3;

PbWireWriter Head(uint32_t code) {
  PbWireWriter head;
  head.Varint(1, code);
  head.Bytes(2, code == 0 ? "" : "refused");
  return head;
}

SsoAnswer Refused(uint32_t code) {
  PbWireWriter answer;
  answer.Message(1, Head(code));
  return SsoAnswer{0, "", answer.Take()};
}

// The value is left out for the entries of a delete notify, where the key and sequence are enough.
PbWireWriter ItemMessage(const ExtensionService::Item& item, bool with_value) {
  PbWireWriter out;
  out.Bytes(1, item.key);
  if (with_value) out.Bytes(2, item.value);
  out.Varint(3, item.sequence);
  return out;
}

}  // namespace

ExtensionService::ExtensionService(TestService* service, MessageService* messages, MessagePushService* pushes)
    : service_(service), messages_(messages), pushes_(pushes) {
  Register(kSetCommand, &ExtensionService::OnSet);
  Register(kGetCommand, &ExtensionService::OnGet);
  Register(kGetBySequenceCommand, &ExtensionService::OnGetBySequence);
}

ExtensionService::~ExtensionService() {
  for (const char* command : {kSetCommand, kGetCommand, kGetBySequenceCommand}) service_->UnregisterHandler(command);
}

void ExtensionService::Register(const char* command, SsoAnswer (ExtensionService::*answer)(const SsoRequest&)) {
  service_->RegisterHandler(command, [this, answer](SsoRequest& request) {
    {
      // The lock ends before the handler runs, because the handlers lock the same non-recursive
      // mutex themselves and would otherwise deadlock.
      std::lock_guard<std::mutex> lock(mutex_);
      ++requests_[request.command];
    }
    return std::optional<SsoAnswer>((this->*answer)(request));
  });
}

size_t ExtensionService::requests(const std::string& command) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = requests_.find(command);
  return it != requests_.end() ? it->second : 0;
}

// Deleted keys are included, with empty values, until a clear removes them. An unknown identity
// gives an empty list and creates no state.
std::vector<ExtensionService::Item> ExtensionService::Items(const std::string& identity) const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<Item> items;
  auto it = states_.find(identity);
  if (it == states_.end()) return items;
  for (const auto& [key, item] : it->second.items) items.push_back(item);
  return items;
}

std::string ExtensionService::UserOf(const SsoRequest& request) const {
  std::shared_ptr<const TestUser> user = service_->users().FindByD2(request.d2);
  return user != nullptr ? user->user_id : std::string();
}

SsoAnswer ExtensionService::OnSet(const SsoRequest& request) {
  const std::string user_id = UserOf(request);
  PbWireReader body;
  ExtWireKey key;
  if (!body.Parse(request.body) || !ExtMessageTarget::ReadKey(body, 1, 2, &key)) return Refused(kBadRequestCode);
  const uint32_t operation = static_cast<uint32_t>(body.Number(3));
  if (operation < kSet || operation > kClear) return Refused(kBadRequestCode);
  TestMessage message;
  if (!ExtMessageTarget::Find(messages_, service_, user_id, key, &message)) return Refused(kNotFoundCode);
  if (!message.support_extension) return Refused(kNotSupportedCode);

  PbWireWriter answer;
  answer.Message(1, Head(0));
  PbWireWriter entry;
  uint32_t global = 0;
  bool changed = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    State& state = states_[key.Identity()];
    if (operation == kClear) {
      // With global at 4, a clear becomes change 5. Its empty change list lets OnGetBySequence
      // still answer for 5, and as the items are gone, the next set of any key must carry sequence
      // 0.
      global = ++state.global;
      state.clear = global;
      state.items.clear();
      state.changes[global] = {};
      changed = true;
    } else {
      std::vector<Item> accepted;
      std::vector<std::pair<uint32_t, Item>> results;
      for (const PbWireReader& raw : body.Messages(4)) {
        Item asked{raw.Text(1), operation == kSet ? raw.Text(2) : std::string(),
                   static_cast<uint32_t>(raw.Number(3))};
        auto stored = state.items.find(asked.key);
        // A key not stored counts as sequence 0, so a client creates one by sending 0. If the
        // stored sequence is 3, a request with 3 is accepted and one with 2 gets the conflict code
        // and the stored item.
        const uint32_t current = stored != state.items.end() ? stored->second.sequence : 0;
        if (asked.sequence != current) {
          // The key as the service knows it (none: empty, sequence 0).
          results.emplace_back(kConflictCode, stored != state.items.end() ? stored->second : Item{asked.key, "", 0});
        } else {
          accepted.push_back(asked);
          results.emplace_back(0, asked);
        }
      }
      if (!accepted.empty()) {
        // All accepted keys of a request share one new sequence: with global at 5, two accepted
        // keys both become 6. If every key is refused, global does not move.
        global = ++state.global;
        changed = true;
        for (Item& item : accepted) {
          item.sequence = global;
          // A delete also lands here, as an item with an empty value. Keeping it with its new
          // sequence lets OnGet report the removal to clients that ask later.
          state.items[item.key] = item;
        }
        // The results hold their own copies of the items, so the new sequence must be written to
        // them as well; refused entries keep the stored one.
        for (auto& [code, item] : results) {
          if (code == 0) item.sequence = global;
        }
        state.changes[global] = accepted;
      }
      for (const auto& [code, item] : results) {
        PbWireWriter result;
        result.Varint(1, code);
        result.Message(2, ItemMessage(item, true));
        answer.Message(2, result);
      }
      entry.Varint(1, global);
      // Field 3 set to 1 stands in for the items that a set notify does not carry; in a delete
      // notify the same field number holds the removed keys.
      if (operation == kSet && !carry_items_) entry.Varint(3, 1);
      for (const Item& item : accepted) {
        if (operation == kSet && carry_items_) entry.Message(4, ItemMessage(item, true));
        if (operation == kDelete) entry.Message(3, ItemMessage(item, false));
      }
    }
    // When nothing was accepted, the answer still reports the message's current sequence.
    if (global == 0) global = state.global;
  }
  answer.Varint(3, global);
  if (changed) {
    // A clear skipped the branch that fills the entry, so its sequence is written here.
    if (operation == kClear) entry.Varint(1, global);
    PbWireWriter notify;
    ExtMessageTarget::WriteKey(&notify, 1, 2, key);
    notify.Varint(4, operation);
    // The entry's field follows the operation: 5 for set, 6 for delete and 7 for clear.
    notify.Message(operation + 4, entry);
    ExtMessageTarget::Push(pushes_, messages_, service_, user_id, request.connection_id, message, kNotifySubType,
                           notify.Take(), ++counter_);
  }
  return SsoAnswer{0, "", answer.Take()};
}

SsoAnswer ExtensionService::OnGet(const SsoRequest& request) {
  const std::string user_id = UserOf(request);
  PbWireReader body;
  ExtWireKey key;
  if (!body.Parse(request.body) || !ExtMessageTarget::ReadKey(body, 1, 2, &key)) return Refused(kBadRequestCode);
  TestMessage message;
  if (!ExtMessageTarget::Find(messages_, service_, user_id, key, &message)) return Refused(kNotFoundCode);
  if (!message.support_extension) return Refused(kNotSupportedCode);
  const uint32_t first = static_cast<uint32_t>(body.Number(3));
  PbWireWriter answer;
  answer.Message(1, Head(0));
  std::lock_guard<std::mutex> lock(mutex_);
  const State& state = states_[key.Identity()];
  // The changed keys by the sequence of their change; a page ends after a
  // whole change.
  std::map<uint32_t, std::vector<const Item*>> by_sequence;
  // Items are ordered by key, so they are regrouped by sequence to be sent oldest change first.
  for (const auto& [name, item] : state.items) {
    if (item.sequence >= first) by_sequence[item.sequence].push_back(&item);
  }
  size_t taken = 0;
  uint32_t reached = state.global;
  bool complete = true;
  for (auto it = by_sequence.begin(); it != by_sequence.end(); ++it) {
    // The limit is checked only between changes, so a page can exceed it. With page size 2 and
    // changes 4, 5 and 6 of 1, 3 and 1 items, the page holds 4 items, reaches 5 and is marked
    // incomplete.
    if (taken >= page_size_.load()) {
      complete = false;
      break;
    }
    for (const Item* item : it->second) {
      answer.Message(5, ItemMessage(*item, true));
      ++taken;
    }
    reached = it->first;
  }
  // A complete answer reaches the global sequence even when no item carries it, as after a clear.
  if (complete) reached = state.global;
  answer.Varint(2, complete ? 1 : 0);
  answer.Varint(3, reached);
  answer.Varint(4, state.clear);
  return SsoAnswer{0, "", answer.Take()};
}

// Returns each change as it was recorded, even if its keys have since been overwritten. Unknown
// sequences are skipped without an error, and a clear gives an entry with a sequence and no items.
SsoAnswer ExtensionService::OnGetBySequence(const SsoRequest& request) {
  const std::string user_id = UserOf(request);
  PbWireReader body;
  ExtWireKey key;
  if (!body.Parse(request.body) || !ExtMessageTarget::ReadKey(body, 1, 2, &key)) return Refused(kBadRequestCode);
  TestMessage message;
  if (!ExtMessageTarget::Find(messages_, service_, user_id, key, &message)) return Refused(kNotFoundCode);
  PbWireWriter answer;
  answer.Message(1, Head(0));
  std::lock_guard<std::mutex> lock(mutex_);
  const State& state = states_[key.Identity()];
  for (uint64_t sequence : body.Numbers(3)) {
    auto it = state.changes.find(static_cast<uint32_t>(sequence));
    if (it == state.changes.end()) continue;
    PbWireWriter entry;
    entry.Varint(1, it->first);
    for (const Item& item : it->second) entry.Message(2, ItemMessage(item, true));
    answer.Message(2, entry);
  }
  return SsoAnswer{0, "", answer.Take()};
}

}  // namespace nerova::testing
