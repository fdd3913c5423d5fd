/*
 * Carries out the text line commands that steer and inspect a MessageWorld, each giving a one-line
 * answer. Handles offers the command to RelationshipCommands first, then picks a branch by name;
 * short commands run there, longer ones in a method of their own. Arguments go through the small
 * parsers at the top, and a malformed one gives an "error usage:" line before anything in the
 * world is changed. The world's services hold the resulting state, such as faults, failures and
 * stored messages, so a command's effect lasts beyond its answer.
 */
#include "testing/server/message_world_commands.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <vector>

#include "testing/server/id_service.h"
#include "testing/server/login_world.h"
#include "testing/server/message_bodies.h"
#include "testing/server/relationship_commands.h"
#include "testing/server/test_object_store.h"

namespace nerova::testing {

namespace {

// Takes plain digits only: a sign, a space or a hex prefix is refused, and so is the empty text,
// which the digit search alone would let through. On false the output keeps its value.
bool ParseCount(const std::string& text, size_t* out) {
  // Nine digits give at most 999999999, which fits 32 bits, so strtoul cannot overflow and the
  // callers' casts to uint32_t lose nothing.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *out = static_cast<size_t>(std::strtoul(text.c_str(), nullptr, 10));
  return true;
}

// A decimal number of up to 19 digits (message sequences, randoms, times).
bool ParseWide(const std::string& text, uint64_t* out) {
  // Nineteen digits give at most 9999999999999999999, below the 64-bit limit of
  // 18446744073709551615; a twentieth digit could overflow.
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *out = std::strtoull(text.c_str(), nullptr, 10);
  return true;
}

// |fallback| when the option is absent; false when it is not a count.
bool CountOption(const LineCommand& command, const std::string& key, size_t fallback, size_t* out) {
  if (!command.HasOption(key)) {
    *out = fallback;
    return true;
  }
  // An option that is present but malformed is an error; it does not fall back.
  return ParseCount(command.Option(key), out);
}

// There is no fallback parameter: when the option is absent the output keeps what the caller put
// there and the result is true. Only the exact words "on" and "off" are taken.
bool OnOffOption(const LineCommand& command, const std::string& key, bool* out) {
  if (!command.HasOption(key)) return true;
  const std::string value = command.Option(key);
  if (value != "on" && value != "off") return false;
  *out = value == "on";
  return true;
}

}  // namespace

// True means the name was recognised, even when the answer is a usage error. The relationship
// commands come first, so they win a name that both sides know.
bool MessageWorldCommands::Handles(const LineCommand& command, std::string* answer) {
  const std::string& name = command.name();
  MessagePushService& pushes = world_->pushes();
  if (RelationshipCommands(&world_->relationships()).Handles(command, answer)) return true;
  if (name == "add_group") {
    *answer = AddGroup(command);
  } else if (name == "push_faults") {
    *answer = PushFaults(command);
  } else if (name == "release_pushes") {
    pushes.Release();
    *answer = "release_pushes ok";
  } else if (name == "fail_send") {
    *answer = FailSend(command);
  } else if (name == "fail_group_get") {
    *answer = FailGroupGet(command);
  } else if (name == "drop_send_answers") {
    size_t count = 0;
    if (!ParseCount(command.Word(0), &count)) {
      *answer = "error usage: drop_send_answers <count>";
    } else {
      // The count replaces what is left of an earlier one, so 0 ends the fault.
      world_->messages().DropSendAnswers(count);
      *answer = "drop_send_answers ok";
    }
  } else if (name == "send_counts") {
    if (command.Word(0).empty()) {
      *answer = "error usage: send_counts <user>";
    } else {
      const MessageService::SendCounts counts = world_->messages().SendCountsOf(command.Word(0));
      *answer = "send_counts stored=" + std::to_string(counts.stored) + " retried=" + std::to_string(counts.retried);
    }
  } else if (name == "push_counts") {
    *answer = "push_counts sent=" + std::to_string(pushes.pushes_sent()) + " acks=" + std::to_string(pushes.acks()) +
              " unacked=" + std::to_string(pushes.unacknowledged());
  } else if (name == "acked") {
    *answer = Acked(command);
  } else if (name == "deliver_c2c") {
    *answer = DeliverC2C(command);
  } else if (name == "deliver_group") {
    *answer = DeliverGroup(command);
  } else if (name == "expire_group") {
    // expire_group <group_id> <through>: the group's history up to there
    // is gone.
    size_t through = 0;
    if (command.words().size() != 2 || !ParseCount(command.Word(1), &through)) {
      *answer = "error usage: expire_group <group_id> <through>";
    } else {
      const size_t gone = world_->messages().store().ExpireGroup(command.Word(0), through);
      *answer = "expire_group ok count=" + std::to_string(gone);
    }
  } else if (name == "hide_group") {
    // hide_group <group_id> <first> <last>: answered as invisible.
    size_t first = 0;
    size_t last = 0;
    if (command.words().size() != 3 || !ParseCount(command.Word(1), &first) || !ParseCount(command.Word(2), &last)) {
      *answer = "error usage: hide_group <group_id> <first> <last>";
    } else {
      world_->messages().store().HideGroup(command.Word(0), first, last);
      *answer = "hide_group ok";
    }
  } else if (name == "sync_page") {
    size_t count = 0;
    if (!ParseCount(command.Word(0), &count)) {
      *answer = "error usage: sync_page <count>";
    } else {
      // A count of 0 is accepted and brings back MessageService::kPageSize, which is 20.
      world_->messages().SetSyncPageSize(count);
      *answer = "sync_page ok";
    }
  } else if (name == "sync_queue") {
    *answer = SyncQueue(command);
  } else if (name == "removed") {
    *answer = Removed(command);
  } else if (name == "store_fault") {
    *answer = StoreFault(command);
  } else if (name == "store_release") {
    world_->world().service().object_store().Release();
    *answer = "store_release ok";
  } else if (name == "store_gets") {
    size_t gets = 0;
    // Each comparison adds 1 or 0. The total covers every GET in the store's request list, not
    // just those since the last store_gets.
    for (const auto& request : world_->world().service().object_store().requests()) gets += request.method == "GET";
    *answer = "store_gets count=" + std::to_string(gets);
  } else if (name == "receipt_counts") {
    // receipt_counts <group_id> <sequence>: the read and unread members.
    size_t sequence = 0;
    if (command.words().size() != 2 || !ParseCount(command.Word(1), &sequence)) {
      *answer = "error usage: receipt_counts <group_id> <sequence>";
    } else {
      const auto counts = world_->receipts().GroupCounts(command.Word(0), sequence);
      *answer = "receipt_counts read=" + std::to_string(counts.first) + " unread=" + std::to_string(counts.second);
    }
  } else if (name == "speech_text") {
    // speech_text <url> <text>: what the sound at the URL says.
    if (command.words().size() != 2) {
      *answer = "error usage: speech_text <url> <text>";
    } else {
      world_->translations().SetRecognition(command.Word(0), command.Word(1));
      *answer = "speech_text ok";
    }
  } else if (name == "fail_delete") {
    *answer = FailDelete(command);
  } else if (name == "forge_modify") {
    *answer = ForgeModify(command);
  } else if (name == "refuse_search") {
    size_t code = 0;
    if (!ParseCount(command.Word(0), &code)) {
      *answer = "error usage: refuse_search <code> [text]";
    } else {
      std::string text;
      // Joins the words after the code with single spaces; the space goes before each word but the
      // first, so the text has none at its start.
      for (size_t i = 1; i < command.words().size(); ++i) text += (i > 1 ? " " : "") + command.Word(i);
      world_->searches().SetRefusal(static_cast<uint32_t>(code), text.empty() ? "search refused" : text);
      *answer = "refuse_search ok";
    }
  } else if (name == "server_config") {
    if (command.words().size() != 1) {
      *answer = "error usage: server_config <json>";
    } else {
      // Each accepted configuration takes the next version number, and a usage error uses none up.
      // It has to be set before the push, which takes no argument and sends what the service
      // holds.
      world_->world().service().SetServerConfig(next_config_version_++, command.Word(0), 0);
      world_->world().service().PushServerConfig();
      *answer = "server_config ok";
    }
  } else if (name == "group_online") {
    // group_online <user> on|off: whether the group side counts the user as
    // online, as a server counts the members with a live connection.
    const std::string state = command.Word(1);
    if (command.words().size() != 2 || (state != "on" && state != "off")) {
      *answer = "error usage: group_online <user> on|off";
    } else {
      world_->group_members().SetOnline(command.Word(0), state == "on");
      *answer = "group_online ok";
    }
  } else if (name == "id_faults") {
    *answer = IDFaults(command);
  } else if (name == "hold_answers") {
    // hold_answers <command> on|off: the answers to that command kept
    // unwritten, or written now; the answer counts those kept.
    const std::string state = command.Word(1);
    if (command.words().size() != 2 || (state != "on" && state != "off")) {
      *answer = "error usage: hold_answers <command> on|off";
    } else {
      TestService& service = world_->world().service();
      // The count is read before the switch, because turning the hold off writes the kept answers
      // out. With three answers kept, "off" therefore answers held=3.
      const size_t held = service.held_answers(command.Word(0));
      service.HoldAnswers(command.Word(0), state == "on");
      *answer = "hold_answers ok held=" + std::to_string(held);
    }
  } else if (name == "push_state") {
    *answer = command.Word(0).empty() ? "error usage: push_state <user>"
                                      : "push_state " + world_->offline_push().Describe(command.Word(0));
  } else {
    // An unknown name leaves the answer unwritten by this chain, so the caller can tell it from a
    // command that failed.
    return false;
  }
  return true;
}

// At least one user is required, which also makes the offset of 2 below valid. The words from the
// third on are the members; they are not checked against the user table here.
std::string MessageWorldCommands::AddGroup(const LineCommand& command) {
  if (command.words().size() < 3) return "error usage: add_group <group_id> <type> <user>...";
  std::vector<std::string> members(command.words().begin() + 2, command.words().end());
  world_->AddGroup(command.Word(0), command.Word(1), members);
  return "add_group ok";
}

// Without the fail option this only reports the counts. With it the switch is set first, and the
// same counts are then answered.
std::string MessageWorldCommands::IDFaults(const LineCommand& command) {
  IDService& ids = world_->world().ids();
  if (command.HasOption("fail")) {
    bool fail = false;
    if (!OnOffOption(command, "fail", &fail)) return "error usage: id_faults [fail=on|off]";
    ids.SetTinyIDFailure(fail);
  }
  return "id_faults requests=" + std::to_string(ids.tiny_id_requests()) +
         " failed=" + std::to_string(ids.tiny_id_failures());
}

// Builds a whole new set of faults each time, so an option left out goes back to its default and
// does not keep an earlier setting. After "push_faults hold=on", "push_faults drop=3" no longer
// asks for a hold. SetFaults runs only once every option has parsed, so a bad line leaves the old
// faults in force.
std::string MessageWorldCommands::PushFaults(const LineCommand& command) {
  MessagePushService::Faults faults;
  size_t sync = 0;
  if (!CountOption(command, "drop", 0, &faults.drop_every) ||
      !CountOption(command, "double", 0, &faults.duplicate_every) || !OnOffOption(command, "hold", &faults.hold) ||
      !OnOffOption(command, "reverse", &faults.reverse_on_release) || !CountOption(command, "sync", 0, &sync) ||
      !OnOffOption(command, "tiny_sender", &faults.group_sender_by_tiny_id)) {
    return "error usage: push_faults [drop=<n>] [double=<n>] [hold=on|off] [reverse=on|off] [sync=<flag>] "
           "[tiny_sender=on|off]";
  }
  // The flag is parsed into a local because CountOption writes a size_t, while the field is
  // narrower.
  faults.sync_flag = static_cast<uint32_t>(sync);
  world_->pushes().SetFaults(faults);
  return "push_faults ok";
}

// The failure stays in force until "fail_send 0" clears it. For example, "fail_send 120 too fast"
// makes every send answer code 120 with "too fast"; without words the text is "send refused".
std::string MessageWorldCommands::FailSend(const LineCommand& command) {
  size_t code = 0;
  if (!ParseCount(command.Word(0), &code) || code > std::numeric_limits<uint32_t>::max()) {
    return "error usage: fail_send <code> [text]";
  }
  std::string text;
  for (size_t i = 1; i < command.words().size(); ++i) text += (i > 1 ? " " : "") + command.Word(i);
  world_->messages().SetSendFailure(static_cast<uint32_t>(code), text.empty() ? "send refused" : text);
  return "fail_send ok";
}

// Works as FailSend does, but for group fetches: code 0 clears it, and the text is "fetch refused"
// when none is given.
std::string MessageWorldCommands::FailGroupGet(const LineCommand& command) {
  size_t code = 0;
  if (!ParseCount(command.Word(0), &code) || code > std::numeric_limits<uint32_t>::max()) {
    return "error usage: fail_group_get <code> [text]";
  }
  std::string text;
  for (size_t i = 1; i < command.words().size(); ++i) text += (i > 1 ? " " : "") + command.Word(i);
  world_->messages().SetGroupGetFailure(static_cast<uint32_t>(code), text.empty() ? "fetch refused" : text);
  return "fail_group_get ok";
}

// Lists each acknowledged message as sender:sequence:random, so a test can match it with the
// sequence and random that deliver_c2c answered. Group messages are listed without their group ID.
std::string MessageWorldCommands::Acked(const LineCommand& command) {
  if (command.Word(0).empty()) return "error usage: acked <user>";
  const std::vector<TestMessage> acked = world_->pushes().AckedMessages(command.Word(0));
  std::string line = "acked count=" + std::to_string(acked.size());
  for (const TestMessage& m : acked) {
    line += " " + m.sender_user_id + ":" + std::to_string(m.sequence) + ":" + std::to_string(m.random);
  }
  return line;
}

// A count that is absent or 0 delivers one message through DeliverC2C. Any other count goes
// through DeliverC2CBatch, so count=1 is a batch of one and takes a different path from no count.
std::string MessageWorldCommands::DeliverC2C(const LineCommand& command) {
  size_t sub_type = 0;
  size_t count = 0;
  if (command.Word(0).empty() || command.Word(1).empty() || !CountOption(command, "sub", 6, &sub_type) ||
      !CountOption(command, "count", 0, &count)) {
    return "error usage: deliver_c2c <from> <to> [sub=<type>] [text=<word>] [count=<n>]";
  }
  // At least one element is needed, since the single delivery also takes its message from the
  // batch.
  std::vector<TestMessage> batch(std::max<size_t>(count, 1));
  // All the messages are made before the first is delivered, so an unknown user ends the command
  // with nothing sent.
  for (TestMessage& one : batch) {
    if (!world_->MakeC2C(command.Word(0), command.Word(1), static_cast<uint32_t>(sub_type),
                         command.Option("text", "delivered"), &one)) {
      return "error unknown user";
    }
  }
  // The answer names the last message only. In a fresh world, count=3 makes sequences 900001 to
  // 900003 and answers 900003, provided no other message is made meanwhile.
  const TestMessage& message = batch.back();
  if (count == 0) {
    world_->pushes().DeliverC2C(message);
  } else {
    world_->pushes().DeliverC2CBatch(command.Word(1), batch);
  }
  return "deliver_c2c ok sequence=" + std::to_string(message.sequence) + " random=" + std::to_string(message.random);
}

// The group comes first and the sender second, the reverse of MakeGroup's parameters. A count of 0
// is refused because there would be no first or last sequence to answer.
std::string MessageWorldCommands::DeliverGroup(const LineCommand& command) {
  size_t count = 0;
  if (command.Word(0).empty() || command.Word(1).empty() || !CountOption(command, "count", 1, &count) ||
      count == 0) {
    return "error usage: deliver_group <group_id> <from> [text=<word>] [count=<n>]";
  }
  // Copied once before the loop, so every message of the run goes to the same member list, even if
  // the group changes meanwhile.
  const std::vector<std::string> members = world_->messages().groups().Members(command.Word(0));
  uint64_t first = 0;
  uint64_t last = 0;
  for (size_t i = 0; i < count; ++i) {
    TestMessage message;
    // Unlike in DeliverC2C, each message is delivered as soon as it is made. If the sender leaves
    // the group partway, the earlier messages have already gone out.
    if (!world_->MakeGroup(command.Word(1), command.Word(0), command.Option("text", "delivered"), &message)) {
      return "error unknown group or member";
    }
    // DeliverGroup returns the sequence the message was given. For a group whose last sequence is
    // 4, count=3 answers first=5 last=7 when nobody else sends in between.
    last = world_->pushes().DeliverGroup(std::move(message), members);
    if (i == 0) first = last;
  }
  return "deliver_group ok first=" + std::to_string(first) + " last=" + std::to_string(last);
}

// Compares what the store holds for the user with what it lists from position 0, using the stored
// count as the limit so that a page size does not cut the listing short. An answer of stored=5
// listed=3 means two messages are held but no longer listed.
std::string MessageWorldCommands::SyncQueue(const LineCommand& command) {
  if (command.Word(0).empty()) return "error usage: sync_queue <user>";
  const TestMessageStore& store = world_->messages().store();
  const size_t stored = store.C2CMessageCount(command.Word(0));
  size_t next = 0;
  const size_t listed = store.C2CMessagesAfter(command.Word(0), 0, stored, &next).size();
  return "sync_queue stored=" + std::to_string(stored) + " listed=" + std::to_string(listed);
}

std::string MessageWorldCommands::StoreFault(const LineCommand& command) {
  const std::string& kind = command.Word(0);
  size_t count = 0;
  size_t status = 500;
  // The status may be left out and is then 500, so "store_fault fail 2" adds two faults with
  // status 500. A status that is given must be a number.
  if ((kind != "fail" && kind != "fail_id" && kind != "stall") || !ParseCount(command.Word(1), &count) ||
      (!command.Word(2).empty() && !ParseCount(command.Word(2), &status))) {
    return "error usage: store_fault fail|fail_id|stall <count> [status]";
  }
  // The kind has been checked above, so the last arm is reached only for "stall".
  const TestObjectStore::Fault fault = kind == "fail"      ? TestObjectStore::Fault::kFail
                                       : kind == "fail_id" ? TestObjectStore::Fault::kFailWithRequestId
                                                           : TestObjectStore::Fault::kStall;
  world_->world().service().object_store().AddFaults(fault, count, static_cast<int>(status));
  return "store_fault ok";
}

// The count and the keys are this user's, while requests is the total of removal requests the
// service has received from all users. Each key is written as sender tiny ID, receiver tiny ID,
// sequence and random, joined by colons.
std::string MessageWorldCommands::Removed(const LineCommand& command) {
  if (command.Word(0).empty()) return "error usage: removed <user>";
  const std::vector<TestMessageKey> keys = world_->messages().store().RemovedFromSync(command.Word(0));
  std::string line = "removed count=" + std::to_string(keys.size()) +
                     " requests=" + std::to_string(world_->messages().remove_requests());
  for (const TestMessageKey& k : keys) {
    line += " " + std::to_string(k.sender_tiny_id) + ":" + std::to_string(k.receiver_tiny_id) + ":" +
            std::to_string(k.sequence) + ":" + std::to_string(k.random);
  }
  return line;
}

// The code and the optional text go to the delete service; without words the text is "delete
// refused".
std::string MessageWorldCommands::FailDelete(const LineCommand& command) {
  size_t code = 0;
  if (!ParseCount(command.Word(0), &code)) return "error usage: fail_delete <code> [text]";
  std::string text;
  for (size_t i = 1; i < command.words().size(); ++i) text += (i > 1 ? " " : "") + command.Word(i);
  world_->deletes().SetFailure(static_cast<uint32_t>(code), text.empty() ? "delete refused" : text);
  return "fail_delete ok";
}

// Pushes a modify notice for a group message made up from the arguments alone. The message is not
// looked up in the store, nor the group in the group table, so the notice can name a message that
// was never sent.
std::string MessageWorldCommands::ForgeModify(const LineCommand& command) {
  uint64_t sequence = 0;
  uint64_t random = 0;
  uint64_t client_time = 0;
  if (command.words().size() < 6 || !ParseWide(command.Word(2), &sequence) ||
      !ParseWide(command.Word(3), &random) || !ParseWide(command.Word(4), &client_time)) {
    return "error usage: forge_modify <to> <group_id> <sequence> <random> <client_time> <sender> [text=<word>]";
  }
  // The sender must be a known user because the tiny ID comes from the user table; the receiver is
  // not checked here.
  std::shared_ptr<const TestUser> sender = world_->world().service().users().FindByUserId(command.Word(5));
  if (sender == nullptr) return "error unknown user";
  TestMessage message;
  message.kind = TestMessage::kKindGroup;
  message.group_id = command.Word(1);
  message.sequence = sequence;
  // Only the low 32 bits are kept here and for the times below, so 4294967297 becomes 1.
  message.random = static_cast<uint32_t>(random);
  message.client_time = static_cast<uint32_t>(client_time);
  // The command has one time argument, so it serves as the server time too, and again as the time
  // of the notice.
  message.server_time = static_cast<uint32_t>(client_time);
  message.sender_tiny_id = sender->tiny_id;
  message.sender_user_id = sender->user_id;
  message.modified = true;
  // The version in the body and the one passed to ModifyNotify are both 1; change them together so
  // that the notice agrees with the message it carries.
  message.body = ModifyService::WithVersion(MessageBodies::TextBody(command.Option("text", "forged")), 1);
  world_->pushes().PushNotify(command.Word(0),
                              ModifyService::ModifyNotify(message, sender->tiny_id, message.server_time, 1));
  return "forge_modify ok";
}

}  // namespace nerova::testing
