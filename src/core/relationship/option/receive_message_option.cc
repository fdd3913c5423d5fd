/*
 * Keeps two settings for the login user: a receive option for each peer and one global option.
 * Peer options are loaded from UserConfig at login, then brought up to date by a sequence-based
 * synchronisation, by the user's own set requests and by notices; each of these paths posts the
 * differences, replaces the held entries and stores the list. The global option lives in memory
 * only and is fetched on first demand, after which it is answered locally. Every login and logout
 * raises session_, and asynchronous steps carry the value they started with so that an answer for
 * an earlier user does not change the present one's state.
 */
#include "core/relationship/option/receive_message_option.h"

#include <utility>
#include <vector>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/model/notify_element/receive_message_option_element.h"
#include "core/relationship/option/receive_message_option_codec.h"
#include "core/storage/config/user_config.h"
#include "core/storage/notify/notify_center.h"
#include "platform/base/bind.h"

namespace {

// Tiny IDs up to and including this value are refused when a synchronised list is read: 9999 is
// dropped, 10000 is kept.
constexpr uint64_t kMinTinyID = 9999;

// Called only once the transport itself has succeeded, to replace its code and message with those
// inside the response. A missing code counts as 0, that is success, and a missing text becomes the
// empty string.
void ReadResult(const base::Value& result, int32_t* code, std::string* message) {
  *code = static_cast<int32_t>(result.FindInt64Key("uint32_code").value_or(0));
  const std::string* text = result.FindStringKey("bytes_err_msg");
  *message = text ? *text : std::string();
}

// Both options that silence a peer count as muted, whether messages are withheld or merely arrive
// without an offline push.
bool IsMuted(im::MessageReceiveOption option) {
  return option == im::kMessageReceiveOptionNotReceive || option == im::kMessageReceiveOptionReceiveWithoutOfflinePush;
}

}  // namespace

ReceiveMessageOption::ReceiveMessageOption(NotifyCenter* notify_center)
    : notify_center_(notify_center ? notify_center : NotifyCenter::GetInstance()) {
  Reset();
}

ReceiveMessageOption::~ReceiveMessageOption() {
  if (listening_) notify_center_->Unregister(kNotificationEvent, this);
}

// Raising the session is what invalidates every request still under way. Any new request must
// therefore be bound after this call, or its own answer would be taken for an old one.
void ReceiveMessageOption::Reset() {
  receive_option_map_.clear();
  all_receive_option_ = AllReceiveMessageOption();
  all_receive_option_fetched_ = false;
  ++session_;
}

// The session is read after Reset, so the load belongs to the new login. A repeated login starts
// the state afresh and loads again, but the registration is made only once.
void ReceiveMessageOption::OnLogin() {
  Reset();
  UserConfig::GetInstance()->ReadStringValue(
      kValueKey, base::BindOnce(&ReceiveMessageOption::OnLoadReceiveMessageOption, weak_factory_.GetWeakPtr(),
                                session_));
  if (listening_) return;
  listening_ = true;
  notify_center_->Register(kNotificationEvent, this,
                           base::BindRepeating(&ReceiveMessageOption::OnReceiveNotifyMessage, weak_factory_.GetWeakPtr()));
}

// State is cleared even when no listener was registered; only the unregistering depends on the
// flag.
void ReceiveMessageOption::OnLogout() {
  Reset();
  if (!listening_) return;
  listening_ = false;
  notify_center_->Unregister(kNotificationEvent, this);
}

void ReceiveMessageOption::OnLoadReceiveMessageOption(uint64_t session, int32_t, const std::string&,
                                                      const std::string& value) {
  // A load that ends after a logout or another login would otherwise put one user's options into
  // the next user's map.
  if (session != session_) return;
  receive_option_map_ = ReceiveMessageOptionCodec::DecodeMessageReceiveOption(value);
  // The event carries the complete set of muted users as loaded, and is posted even if that set is
  // empty. Later changes travel through PostChanges as differences instead.
  std::set<std::string> muted;
  for (const auto& [user_id, option] : receive_option_map_) {
    if (IsMuted(option)) muted.insert(user_id);
  }
  notify_center_->Post(kMutedUsersEvent, muted);
}

// ---- Synchronisation ----

void ReceiveMessageOption::SynchronizeReceiveMessageOption() {
  // The stored sequence tells the server which list this device already has, so it is read before
  // the request is built.
  UserConfig::GetInstance()->ReadNumberValue(
      kSequenceKey, base::BindOnce(&ReceiveMessageOption::SendGetMessageReceiveOptionRequest,
                                   weak_factory_.GetWeakPtr(), session_));
}

void ReceiveMessageOption::SendGetMessageReceiveOptionRequest(uint64_t session, int32_t code, const std::string&,
                                                              uint64_t sequence) {
  if (session != session_) return;
  // If the sequence cannot be read, 0 is sent, the same value StoreOptions writes when it wants
  // the whole list again.
  if (code != 0) sequence = 0;
  SendLongConnectionRequest(
      ReceiveMessageOptionCodec::kGetCommand,
      ReceiveMessageOptionCodec::EncodeGetMessageReceiveOptionRequest(GetSelfTinyID(), sequence),
      base::BindOnce(&ReceiveMessageOption::HandleGetMessageReceiveOptionResponse, weak_factory_.GetWeakPtr(),
                     session));
}

void ReceiveMessageOption::HandleGetMessageReceiveOptionResponse(uint64_t session, int32_t code,
                                                                 const std::string& message,
                                                                 im::basic::NQCopyOnWriteBuffer body) {
  // Checked again at every asynchronous step, since the user may have changed while the request
  // was out.
  if (session != session_) return;
  uint32_t sequence = 0;
  std::map<uint64_t, int32_t> options;
  std::string error = message;
  if (code == 0) {
    ReadResult(ReceiveMessageOptionCodec::DecodeGetMessageReceiveOptionResponse(body, &sequence, &options), &code,
               &error);
  }
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, error.c_str());
    return;
  }
  // An empty list means no news, not that all options were removed. The held map and the stored
  // sequence are left alone.
  if (options.empty()) {
    NEROVA_LOG(kLogInfo, "local user receive message options is the latest");
    return;
  }
  // The server names peers by tiny ID while the map is keyed by user ID, so the accepted IDs are
  // gathered for one conversion.
  std::set<uint64_t> tiny_ids;
  for (const auto& [tiny_id, option] : options) {
    if (tiny_id <= kMinTinyID) {
      NEROVA_LOG(kLogError, "invalid tinyid:%llu", static_cast<unsigned long long>(tiny_id));
      continue;
    }
    tiny_ids.insert(tiny_id);
  }
  // With no ID left to convert, the convertor is bypassed and the next step is called directly
  // with an empty table.
  if (tiny_ids.empty()) {
    ConvertTinyIDToUserID(session, sequence, std::move(options), {});
    return;
  }
  IDConvertor::GetInstance()->GetUserIDByTinyID(
      std::move(tiny_ids), base::BindOnce(&ReceiveMessageOption::ConvertTinyIDToUserID, weak_factory_.GetWeakPtr(),
                                          session, sequence, std::move(options)));
}

void ReceiveMessageOption::ConvertTinyIDToUserID(uint64_t session, uint32_t sequence,
                                                 std::map<uint64_t, int32_t> options,
                                                 const std::map<uint64_t, std::string>& user_ids) {
  if (session != session_) return;
  OptionMap received;
  for (const auto& [tiny_id, option] : options) {
    // |options| still holds the refused IDs, as only the set sent for conversion was filtered, so
    // the limit is applied again. A peer whose user ID is unknown or empty cannot be a key and is
    // left out.
    if (tiny_id <= kMinTinyID) continue;
    auto user = user_ids.find(tiny_id);
    if (user == user_ids.end() || user->second.empty()) continue;
    received.emplace(user->second, static_cast<im::MessageReceiveOption>(option));
  }
  UpdateAllUserReceiveMessageOption(sequence, received);
}

// Treats |options| as the complete list: a held peer it does not mention goes back to AutoReceive.
// With a and b held as NotReceive, and a list of a as NotReceive and c as
// ReceiveWithoutOfflinePush, the changes are b to AutoReceive and c to its new option, and the map
// ends with a and c.
void ReceiveMessageOption::UpdateAllUserReceiveMessageOption(uint32_t sequence, const OptionMap& options) {
  OptionMap changes;
  for (const auto& [user_id, option] : options) {
    auto held = receive_option_map_.find(user_id);
    const bool absent = held == receive_option_map_.end();
    // An absent peer already stands for AutoReceive, so hearing that option for it is no change.
    if ((absent && option != im::kMessageReceiveOptionAutoReceive) || (!absent && held->second != option)) {
      changes[user_id] = option;
    }
  }
  for (const auto& [user_id, option] : receive_option_map_) {
    if (options.count(user_id) == 0) changes[user_id] = im::kMessageReceiveOptionAutoReceive;
  }
  // The differences are worked out against the old map, so this has to come before the map is
  // cleared and refilled.
  PostChanges(changes);
  receive_option_map_.clear();
  for (const auto& [user_id, option] : options) {
    if (option != im::kMessageReceiveOptionAutoReceive) receive_option_map_[user_id] = option;
  }
  // The sequence is written only after the list it names has been stored. When StoreOptions fails
  // it has just reset the sequence to 0, and writing the new one would undo that.
  if (StoreOptions()) UserConfig::GetInstance()->SetNumberValue(kSequenceKey, sequence);
}

// Treats |options| as a partial change: peers it does not mention keep what they have, unlike in
// UpdateAllUserReceiveMessageOption. No sequence comes with such a change, so the stored one is
// not advanced.
void ReceiveMessageOption::UpdateUserReceiveMessageOption(const OptionMap& options) {
  OptionMap changes;
  for (const auto& [user_id, option] : options) {
    auto held = receive_option_map_.find(user_id);
    const bool absent = held == receive_option_map_.end();
    if ((absent && option != im::kMessageReceiveOptionAutoReceive) || (!absent && held->second != option)) {
      changes[user_id] = option;
    }
  }
  PostChanges(changes);
  for (const auto& [user_id, option] : options) {
    // Erasing first covers the return to AutoReceive, which the map expresses by having no entry.
    // If a is held as NotReceive and both a and b are set to AutoReceive, a is removed and
    // reported while b causes nothing.
    receive_option_map_.erase(user_id);
    if (option != im::kMessageReceiveOptionAutoReceive) receive_option_map_[user_id] = option;
  }
  StoreOptions();
}

void ReceiveMessageOption::PostChanges(const OptionMap& changes) {
  if (changes.empty()) return;
  // The conversations read the options as plain numbers.
  std::map<std::string, uint32_t> numbers;
  for (const auto& [user_id, option] : changes) numbers[user_id] = static_cast<uint32_t>(option);
  notify_center_->Post(kUserReceiveOptionEvent, numbers);
}

// Returns whether the stored string stands for the held map. An empty string is correct for an
// empty map; for a map with entries it means the list was not kept, and the caller must not store
// a sequence for it.
bool ReceiveMessageOption::StoreOptions() {
  const std::string encoded = ReceiveMessageOptionCodec::EncodeMessageReceiveOption(receive_option_map_);
  UserConfig* config = UserConfig::GetInstance();
  config->SetStringValue(kValueKey, encoded);
  if (!encoded.empty() || receive_option_map_.empty()) return true;
  // The list went out as the empty string (too large to keep). A stored
  // sequence would still name it, and the next synchronisation would hear
  // that nothing changed: the next login would then go on with no options
  // at all. Without one, that synchronisation brings the whole list.
  NEROVA_LOG(kLogError, "receive options not stored, sequence dropped|count:%zu", receive_option_map_.size());
  config->SetNumberValue(kSequenceKey, 0);
  return false;
}

// ---- Per-peer options ----

void ReceiveMessageOption::SetUserReceiveMessageOption(const std::set<std::string>& user_ids,
                                                       im::MessageReceiveOption option, ModuleCallback<> callback) {
  // An empty request is answered at once with an error, and no conversion is started.
  if (user_ids.empty()) {
    NEROVA_LOG(kLogError, "invalid user list");
    if (callback) std::move(callback).Run(kInvalidParamsCode, "invalid user list");
    return;
  }
  // The request to the server needs tiny IDs, so setting an option takes two asynchronous steps.
  // The user IDs travel along with both because the map is updated by user ID at the end.
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      user_ids, base::BindOnce(&ReceiveMessageOption::HandleUserIDConvertResponse, weak_factory_.GetWeakPtr(),
                               session_, user_ids, option, std::move(callback)));
}

void ReceiveMessageOption::HandleUserIDConvertResponse(uint64_t session, std::set<std::string> user_ids,
                                                       im::MessageReceiveOption option, ModuleCallback<> callback,
                                                       const std::map<std::string, uint64_t>& tiny_ids) {
  std::set<uint64_t> ids;
  for (const auto& [user_id, tiny_id] : tiny_ids) {
    // A tiny ID of 0 is not sent. The call fails with an invalid-parameter code only when none of
    // the IDs could be used.
    if (tiny_id != 0) ids.insert(tiny_id);
  }
  if (ids.empty()) {
    NEROVA_LOG(kLogError, "convert userid to tinyid failed");
    if (callback) std::move(callback).Run(kInvalidParamsCode, "invalid userid");
    return;
  }
  SendLongConnectionRequest(
      ReceiveMessageOptionCodec::kSetCommand,
      ReceiveMessageOptionCodec::EncodeSetUserReceiveMessageOptionRequest(GetSelfTinyID(), ids, option),
      base::BindOnce(&ReceiveMessageOption::HandleSetMessageReceiveOptionResponse, weak_factory_.GetWeakPtr(),
                     session, std::move(user_ids), option, std::move(callback)));
}

void ReceiveMessageOption::HandleSetMessageReceiveOptionResponse(uint64_t session, std::set<std::string> user_ids,
                                                                 im::MessageReceiveOption option,
                                                                 ModuleCallback<> callback, int32_t code,
                                                                 const std::string& message,
                                                                 im::basic::NQCopyOnWriteBuffer body) {
  std::string error = message;
  // There are two layers of failure: the transport's code comes first, and the response is decoded
  // only if that is 0. Either one ends in the same error path, with the map untouched.
  if (code == 0) ReadResult(ReceiveMessageOptionCodec::DecodeSetUserReceiveMessageOptionResponse(body), &code, &error);
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, error.c_str());
    if (callback) std::move(callback).Run(code, error);
    return;
  }
  // A set answered after the user changed is not this user's to record.
  if (session == session_) {
    OptionMap options;
    for (const std::string& user_id : user_ids) options[user_id] = option;
    // Nothing is recorded before the server has agreed, so a failed set needs no undoing. The
    // caller is answered after the map is updated and can read the new option back straight away.
    UpdateUserReceiveMessageOption(options);
  }
  if (callback) std::move(callback).Run(0, "OK");
}

// Every ID asked for appears in the answer. One without an entry is reported as AutoReceive, since
// updates remove entries with that option.
ReceiveMessageOption::OptionMap ReceiveMessageOption::GetUserReceiveMessageOption(
    const std::set<std::string>& user_ids) const {
  OptionMap answer;
  for (const std::string& user_id : user_ids) {
    auto held = receive_option_map_.find(user_id);
    answer[user_id] = held == receive_option_map_.end() ? im::kMessageReceiveOptionAutoReceive : held->second;
  }
  return answer;
}

// ---- The global option ----

void ReceiveMessageOption::SetAllReceiveMessageOption(im::MessageReceiveOption option, uint32_t start_hour,
                                                      uint32_t start_minute, uint32_t start_second,
                                                      uint32_t start_time_stamp, uint32_t duration,
                                                      ModuleCallback<> callback) {
  // Takes the callback by reference and uses it up, so each use must return immediately, as the
  // checks below do.
  auto fail = [&](const char* text) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", kInvalidAllOptionCode, text);
    if (callback) std::move(callback).Run(kInvalidAllOptionCode, text);
  };
  if (option != im::kMessageReceiveOptionAutoReceive && option != im::kMessageReceiveOptionReceiveWithoutOfflinePush) {
    return fail("invalid receive_option");
  }
  // The period matters only for the option that silences; AutoReceive passes with any time values,
  // a zero duration included. The clock fields are checked even when a start time stamp is given
  // and they go unused.
  if (option == im::kMessageReceiveOptionReceiveWithoutOfflinePush) {
    if (duration == 0) return fail("invalid duration");
    if (start_hour > 23 || start_minute > 59 || start_second > 59) return fail("invalid time point");
  }
  // A nonzero time stamp selects a one-time period and the clock fields are ignored. Zero selects
  // a daily one: 22, 0, 0 with 28800 seconds repeats each day from 22:00 for eight hours.
  const AllReceiveMessageOption record =
      start_time_stamp != 0
          ? AllReceiveMessageOption::FromTimeStamps(option, start_time_stamp,
                                                    AllReceiveMessageOption::EndOf(start_time_stamp, duration), false)
          : AllReceiveMessageOption::FromTimeOfDay(option, start_hour, start_minute, start_second, duration);
  // Setting what is already held succeeds without a request. The comparison ignores the date for a
  // daily option, so repeating yesterday's setting also ends here.
  if (record == all_receive_option_) {
    NEROVA_LOG(kLogError, "ignore request with the same parameter");
    if (callback) std::move(callback).Run(0, "OK");
    return;
  }
  // The request carries only the stamps, the repeat flag and the option. Clock time and duration
  // are derived again from the stamps when an option is read back.
  ReceiveMessageOptionCodec::AllOption wire;
  wire.start_time = record.start_time;
  wire.end_time = record.end_time;
  wire.is_repeated = record.is_repeated;
  wire.receive_option = static_cast<int32_t>(record.receive_option);
  SendLongConnectionRequest(ReceiveMessageOptionCodec::kSetAllCommand,
                            ReceiveMessageOptionCodec::EncodeSetAllReceiveMessageOptionRequest(wire),
                            base::BindOnce(&ReceiveMessageOption::HandleSetAllMessageReceiveOptionResponse,
                                           weak_factory_.GetWeakPtr(), session_, record, std::move(callback)));
}

void ReceiveMessageOption::HandleSetAllMessageReceiveOptionResponse(uint64_t session, AllReceiveMessageOption record,
                                                                    ModuleCallback<> callback, int32_t code,
                                                                    const std::string& message,
                                                                    im::basic::NQCopyOnWriteBuffer body) {
  std::string error = message;
  if (code == 0) ReadResult(ReceiveMessageOptionCodec::DecodeSetAllReceiveMessageOptionResponse(body), &code, &error);
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, error.c_str());
    if (callback) std::move(callback).Run(code, error);
    return;
  }
  // The held option changes only if the same login is still active, but the caller is told of the
  // success in either case. Marking it as fetched lets the next query be answered without a
  // request.
  if (session == session_) {
    all_receive_option_ = record;
    all_receive_option_fetched_ = true;
  }
  if (callback) std::move(callback).Run(0, "OK");
}

void ReceiveMessageOption::GetAllReceiveMessageOption(AllOptionCallback callback) {
  // The flag, not the record, decides this, because the default record is itself a valid-looking
  // option. A notice or a successful set raises the flag as well.
  if (all_receive_option_fetched_) return AnswerAllOption(std::move(callback));
  SendLongConnectionRequest(
      ReceiveMessageOptionCodec::kGetAllCommand,
      ReceiveMessageOptionCodec::EncodeGetAllReceiveMessageOptionRequest(GetSelfTinyID()),
      base::BindOnce(&ReceiveMessageOption::HandleGetAllReceiveMessageOptionResponse, weak_factory_.GetWeakPtr(),
                     session_, std::move(callback)));
}

void ReceiveMessageOption::HandleGetAllReceiveMessageOptionResponse(uint64_t session, AllOptionCallback callback,
                                                                    int32_t code, const std::string& message,
                                                                    im::basic::NQCopyOnWriteBuffer body) {
  ReceiveMessageOptionCodec::AllOption wire;
  std::string error = message;
  if (code == 0) {
    ReadResult(ReceiveMessageOptionCodec::DecodeGetAllReceiveMessageOptionResponse(body, &wire), &code, &error);
  }
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, error.c_str());
    // On failure the option and all times are placeholders, so callers have to look at the code
    // first. The fetched flag stays down and the next query asks the server again.
    if (callback) std::move(callback).Run(code, error, im::kMessageReceiveOptionAutoReceive, 0, 0, 0, 0, 0);
    return;
  }
  const AllReceiveMessageOption record = AllReceiveMessageOption::FromTimeStamps(
      static_cast<uint32_t>(wire.receive_option), wire.start_time, wire.end_time, wire.is_repeated);
  if (session != session_) {
    // Answered for an earlier login: the caller still hears it, the held
    // option is not touched.
    if (callback) std::move(callback).Run(0, "OK", static_cast<im::MessageReceiveOption>(record.receive_option), 0, 0, 0,
                                          record.start_time, record.duration);
    return;
  }
  all_receive_option_ = record;
  all_receive_option_fetched_ = true;
  AnswerAllOption(std::move(callback));
}

void ReceiveMessageOption::AnswerAllOption(AllOptionCallback callback) const {
  if (!callback) return;
  const AllReceiveMessageOption& record = all_receive_option_;
  const auto option = static_cast<im::MessageReceiveOption>(record.receive_option);
  // A daily option is reported by its clock time with time stamp 0, a one-time option by its time
  // stamp with the clock time 0. The duration is given in both cases.
  if (record.is_repeated) {
    std::move(callback).Run(0, "OK", option, static_cast<int32_t>(record.start_hour),
                            static_cast<int32_t>(record.start_minute), static_cast<int32_t>(record.start_second), 0,
                            record.duration);
  } else {
    std::move(callback).Run(0, "OK", option, 0, 0, 0, record.start_time, record.duration);
  }
}

// ---- Notices ----

void ReceiveMessageOption::OnReceiveNotifyMessage(uint32_t, const std::shared_ptr<im::Message>& message) {
  if (!message) return;
  // One message may hold both kinds of element, so each is judged by its own type. The type must
  // be known before the unchecked static_cast.
  for (const auto& base : message->message_elements) {
    if (!base) continue;
    if (base->element_type == kPeerOptionElement) {
      const auto& element = static_cast<const im::ReceiveMessageOptionElement&>(*base);
      OptionMap options;
      for (const std::string& user_id : element.user_id_set) {
        if (!user_id.empty()) options[user_id] = static_cast<im::MessageReceiveOption>(element.receive_option);
      }
      // Peer changes share the path of a successful set, so a notice that repeats options already
      // held posts no event, though the list is stored again.
      if (!options.empty()) UpdateUserReceiveMessageOption(options);
    } else if (base->element_type == kAllOptionElement) {
      const auto& element = static_cast<const im::ReceiveMessageOptionElement&>(*base);
      const AllReceiveMessageOption record = AllReceiveMessageOption::FromTimeStamps(
          static_cast<uint32_t>(element.receive_option), element.start_time, element.end_time, element.is_repeated);
      // An unchanged global option is nothing to report; the elements after
      // it (per-peer changes among them) are still this notice's to apply.
      if (record == all_receive_option_) continue;
      // The new value is held before the observer is called, so an observer that queries the
      // option from its callback gets the new one. It receives the times in the same form as
      // AnswerAllOption gives them.
      all_receive_option_ = record;
      all_receive_option_fetched_ = true;
      if (auto observer = observer_.lock()) {
        if (record.is_repeated) {
          observer->OnAllReceiveMessageOptChanged(record.receive_option, record.start_hour, record.start_minute,
                                                  record.start_second, 0, record.duration);
        } else {
          observer->OnAllReceiveMessageOptChanged(record.receive_option, 0, 0, 0, record.start_time,
                                                  record.duration);
        }
      }
    }
  }
}
