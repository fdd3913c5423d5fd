/*
 * Runs each friendship command as the same chain of three steps. The public method checks its
 * arguments and asks IDConvertor for tiny IDs, the HandleIDConvertResponse step encodes and sends
 * the request, and the last handler decodes the answer and runs the caller's callback. Nothing is
 * stored between the steps: the callback and the user IDs needed later travel as bound arguments,
 * and each step is bound to a weak pointer. Add and respond deal with one user; delete and check
 * take a list and carry a map from tiny ID back to user ID.
 */
#include "core/relationship/friendship/friend_ship_logic.h"

#include <set>
#include <utility>

#include "core/engine/id/id_convertor.h"
#include "core/engine/util/long_connection_request.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/foundation/util/common_util.h"
#include "core/relationship/friendship/friend_ship_codec.h"
#include "core/relationship/wire/converted_ids.h"
#include "core/services/words/sensitive_word_filter.h"
#include "platform/base/bind.h"

namespace {

// 6017 is answered before an ID is converted or a request sent; 6011 means that the conversion
// gave no usable tiny ID. Both come from this class, not from the server.
constexpr int32_t kInvalidParamCode = 6017;
constexpr int32_t kInvalidUserIDCode = 6011;

// Only the asked user's own entry counts.
const uint64_t* TinyIDOf(const std::map<std::string, uint64_t>& tiny_ids, const std::string& user_id) {
  // The returned pointer looks into the map passed in and is valid only as long as that map. Both
  // callers copy the number out at once.
  auto it = tiny_ids.find(user_id);
  return it == tiny_ids.end() ? nullptr : &it->second;
}

}  // namespace

FriendShipLogic::FriendShipLogic() = default;
FriendShipLogic::~FriendShipLogic() = default;

// ---- Add ----

void FriendShipLogic::AddFriend(const im::AddFriendParam& param, OperationCallback callback) {
  // Only a zero type is refused here. Another unlisted value, such as 3, goes on and is sent
  // without an add type word.
  if (param.user_id.empty() || param.add_type == 0) {
    NEROVA_LOG(kLogError, "invalid param");
    if (callback) std::move(callback).Run(kInvalidParamCode, "invalid param", {});
    return;
  }
  // The filter changes the wording in place and |param| is the caller's const object, so the work
  // is done on a copy, which then travels with the request.
  im::AddFriendParam copy = param;
  SensitiveWordFilter* filter = SensitiveWordFilter::GetInstance();
  // An empty wording, or a filter switched off for this scene, skips the check and the add goes on
  // with the text as given.
  if (!copy.add_wording.empty() && filter->IsSceneEnabled(SensitiveWordFilter::kSceneAddFriend)) {
    // A nonzero result stops the add before the ID conversion, and that same number becomes the
    // caller's error code. With 0 the request carries whatever text the filter left in the copy.
    const int32_t result = filter->FilterText(&copy.add_wording);
    if (result != 0) {
      NEROVA_LOG(kLogError, "error_code:%d|error_message:blocked by sensitive word", result);
      if (callback) std::move(callback).Run(result, "blocked by sensitive word", {});
      return;
    }
  }
  // Taken before the call below because |copy| is moved into the bound callback in the same
  // expression. Arguments have no fixed order of evaluation, so reading copy.user_id there could
  // find an emptied string.
  const std::string user_id = copy.user_id;
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      {user_id}, base::BindOnce(&FriendShipLogic::HandleIDConvertResponseForAddFriend, weak_factory_.GetWeakPtr(),
                                std::move(copy), std::move(callback)));
}

// Takes |param| by value because the tiny ID is written into it before encoding.
void FriendShipLogic::HandleIDConvertResponseForAddFriend(im::AddFriendParam param, OperationCallback callback,
                                                          const std::map<std::string, uint64_t>& tiny_ids) {
  const uint64_t* tiny_id = TinyIDOf(tiny_ids, param.user_id);
  if (tiny_id == nullptr) {
    NEROVA_LOG(kLogError, "convert userid to tinyid failed");
    if (callback) std::move(callback).Run(kInvalidUserIDCode, "invalid friend userid", {});
    return;
  }
  // The encoder reads only the tiny ID, not the user ID, so this must be set before the request is
  // built.
  param.tiny_id = *tiny_id;
  // The user ID is bound to the answer handler since the decoded entry holds only a tiny ID.
  // |param| is copied from, not moved, so the encoder and the binding can both read it in either
  // order.
  SendLongConnectionRequest(FriendShipCodec::kAddCommand,
                            FriendShipCodec::EncodeAddFriendRequest(GetSelfTinyID(), param),
                            base::BindOnce(&FriendShipLogic::HandleAddFriendResponse, weak_factory_.GetWeakPtr(),
                                           param.user_id, std::move(callback)));
}

// Errors can come from three levels: the connection's code, the status of the decoded answer and
// the entry's own result code. The first two reach the caller as the code with an empty result.
// The third stays inside the result: an entry with code 5 is answered as code 0 with result_code
// 5.
void FriendShipLogic::HandleAddFriendResponse(std::string user_id, OperationCallback callback, int32_t code,
                                              const std::string& message, im::basic::NQCopyOnWriteBuffer body) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    if (callback) std::move(callback).Run(code, message, {});
    return;
  }
  im::FriendOperationResult result;
  // Set before decoding, which does not write this field, so the caller gets the user ID even when
  // the answer has no entries.
  result.user_id = user_id;
  const relationship_wire::Status status = FriendShipCodec::DecodeAddFriendResponse(body, &result);
  if (status.code != 0) {
    if (callback) std::move(callback).Run(status.code, status.message, {});
    return;
  }
  // A refusal for this user is only logged; control goes on to the callback below with code 0.
  if (result.result_code != 0) {
    NEROVA_LOG(kLogError, "user_id:%s|error_code:%llu|error_message:%s", user_id.c_str(),
               static_cast<unsigned long long>(result.result_code), result.result_info.c_str());
  }
  if (callback) std::move(callback).Run(0, status.message, result);
}

// ---- Respond ----

void FriendShipLogic::RespondFriendApplication(const im::FriendResponse& response, OperationCallback callback) {
  // As with add, only a zero type is refused. An unlisted response type goes on and is encoded
  // with an empty action word.
  if (response.user_id.empty() || response.response_type == 0) {
    NEROVA_LOG(kLogError, "invalid param");
    if (callback) std::move(callback).Run(kInvalidParamCode, "invalid param", {});
    return;
  }
  const std::string user_id = response.user_id;
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      {user_id}, base::BindOnce(&FriendShipLogic::HandleIDConvertResponseForRespondApplication,
                                weak_factory_.GetWeakPtr(), response, std::move(callback)));
}

void FriendShipLogic::HandleIDConvertResponseForRespondApplication(im::FriendResponse response,
                                                                   OperationCallback callback,
                                                                   const std::map<std::string, uint64_t>& tiny_ids) {
  const uint64_t* tiny_id = TinyIDOf(tiny_ids, response.user_id);
  if (tiny_id == nullptr) {
    NEROVA_LOG(kLogError, "convert userid to tinyid failed");
    if (callback) std::move(callback).Run(kInvalidUserIDCode, "invalid friend userid", {});
    return;
  }
  // The user ID came with the bound copy of |response|; the tiny ID is known only now, and the
  // encoder needs it.
  response.tiny_id = *tiny_id;
  SendLongConnectionRequest(FriendShipCodec::kResponseCommand,
                            FriendShipCodec::EncodeRespondFriendApplicationRequest(GetSelfTinyID(), response),
                            base::BindOnce(&FriendShipLogic::HandleRespondFriendApplicationResponse,
                                           weak_factory_.GetWeakPtr(), response.user_id, std::move(callback)));
}

// Follows HandleAddFriendResponse, except that an entry with a nonzero result code is not logged.
// Callers must look at result_code as well as at the code.
void FriendShipLogic::HandleRespondFriendApplicationResponse(std::string user_id, OperationCallback callback,
                                                             int32_t code, const std::string& message,
                                                             im::basic::NQCopyOnWriteBuffer body) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", code, message.c_str());
    if (callback) std::move(callback).Run(code, message, {});
    return;
  }
  im::FriendOperationResult result;
  result.user_id = user_id;
  const relationship_wire::Status status = FriendShipCodec::DecodeRespondFriendApplicationResponse(body, &result);
  if (status.code != 0) {
    if (callback) std::move(callback).Run(status.code, status.message, {});
    return;
  }
  if (callback) std::move(callback).Run(0, status.message, result);
}

// ---- Delete and check ----

void FriendShipLogic::DeleteFriends(const std::vector<std::string>& user_ids, im::FriendType type,
                                    OperationsCallback callback) {
  if (user_ids.empty() || type == 0) {
    NEROVA_LOG(kLogError, "invalid param");
    if (callback) std::move(callback).Run(kInvalidParamCode, "invalid param", {});
    return;
  }
  // The set drops duplicates: "a", "b", "a" asks for two conversions. Results therefore need not
  // match the caller's list in number or order, and should be matched by user ID.
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      std::set<std::string>(user_ids.begin(), user_ids.end()),
      base::BindOnce(&FriendShipLogic::HandleIDConvertResponseForDeleteFriends, weak_factory_.GetWeakPtr(), type,
                     std::move(callback)));
}

void FriendShipLogic::HandleIDConvertResponseForDeleteFriends(im::FriendType type, OperationsCallback callback,
                                                              const std::map<std::string, uint64_t>& tiny_ids) {
  // Only a conversion that yields nothing is an error. If three users are asked for and two are
  // converted, the request goes out with those two.
  if (tiny_ids.empty()) {
    NEROVA_LOG(kLogError, "convert userid to tinyid failed");
    if (callback) std::move(callback).Run(kInvalidUserIDCode, "invalid friend userid", {});
    return;
  }
  // |ids| goes into the request, while |users| waits with the answer handler to turn tiny IDs back
  // into user IDs.
  auto [ids, users] = relationship_wire::SplitConvertedIDs(tiny_ids);
  SendLongConnectionRequest(FriendShipCodec::kDeleteCommand,
                            FriendShipCodec::EncodeDeleteFriendsRequest(GetSelfTinyID(), type, ids),
                            base::BindOnce(&FriendShipLogic::HandleDeleteFriendsResponse, weak_factory_.GetWeakPtr(),
                                           std::move(users), std::move(callback)));
}

void FriendShipLogic::HandleDeleteFriendsResponse(std::map<uint64_t, std::string> users, OperationsCallback callback,
                                                  int32_t code, const std::string& message,
                                                  im::basic::NQCopyOnWriteBuffer body) {
  std::vector<im::FriendOperationResult> results;
  // Starting from the connection's code and message lets one branch below answer both a failed
  // request and a failed decode. The body is decoded only when the code is 0.
  relationship_wire::Status status{code, message};
  if (code == 0) status = FriendShipCodec::DecodeDeleteFriendsResponse(body, &results);
  if (status.code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", status.code, status.message.c_str());
    if (callback) std::move(callback).Run(status.code, status.message, {});
    return;
  }
  // Every result is named, a refused one too: the caller must be able to
  // tell whose delete failed.
  for (im::FriendOperationResult& result : results) {
    // An entry whose tiny ID was not asked for finds no name here but is still passed on, with its
    // tiny ID.
    auto user = users.find(result.tiny_id);
    if (user != users.end()) result.user_id = user->second;
  }
  if (callback) std::move(callback).Run(0, "OK", results);
}

// Takes the same path as DeleteFriends, duplicates and partial conversion included, but ends in
// check results that also hold a relation.
void FriendShipLogic::CheckFriends(const std::vector<std::string>& user_ids, im::FriendType type,
                                   CheckCallback callback) {
  if (user_ids.empty() || type == 0) {
    NEROVA_LOG(kLogError, "invalid param");
    if (callback) std::move(callback).Run(kInvalidParamCode, "invalid param", {});
    return;
  }
  NEROVA_LOG(kLogInfo, "user_id_list:%s", CommonUtil::JoinString(user_ids, ", ").c_str());
  IDConvertor::GetInstance()->GetTinyIDByUserID(
      std::set<std::string>(user_ids.begin(), user_ids.end()),
      base::BindOnce(&FriendShipLogic::HandleIDConvertResponseForCheckFriends, weak_factory_.GetWeakPtr(), type,
                     std::move(callback)));
}

void FriendShipLogic::HandleIDConvertResponseForCheckFriends(im::FriendType type, CheckCallback callback,
                                                             const std::map<std::string, uint64_t>& tiny_ids) {
  // An empty map ends the check here, so the encoder is not called with an empty ID list.
  if (tiny_ids.empty()) {
    NEROVA_LOG(kLogError, "convert userid to tinyid failed");
    if (callback) std::move(callback).Run(kInvalidUserIDCode, "invalid friend userid", {});
    return;
  }
  auto [ids, users] = relationship_wire::SplitConvertedIDs(tiny_ids);
  SendLongConnectionRequest(FriendShipCodec::kCheckCommand,
                            FriendShipCodec::EncodeCheckFriendsRequest(GetSelfTinyID(), type, ids),
                            base::BindOnce(&FriendShipLogic::HandleCheckFriendsResponse, weak_factory_.GetWeakPtr(),
                                           std::move(users), std::move(callback)));
}

// Connection and decode errors share one branch, as in HandleDeleteFriendsResponse. A user whose
// check failed on the server does not end the loop: the entry stays in the list with its own
// result code, and the callback gets code 0.
void FriendShipLogic::HandleCheckFriendsResponse(std::map<uint64_t, std::string> users, CheckCallback callback,
                                                 int32_t code, const std::string& message,
                                                 im::basic::NQCopyOnWriteBuffer body) {
  std::vector<im::FriendCheckResult> results;
  relationship_wire::Status status{code, message};
  if (code == 0) status = FriendShipCodec::DecodeCheckFriendsResponse(body, &results);
  if (status.code != 0) {
    NEROVA_LOG(kLogError, "error_code:%d|error_message:%s", status.code, status.message.c_str());
    if (callback) std::move(callback).Run(status.code, status.message, {});
    return;
  }
  for (im::FriendCheckResult& result : results) {
    auto user = users.find(result.tiny_id);
    if (user != users.end()) result.user_id = user->second;
    // Logged after the lookup so that the user ID is already in the result when ToString runs.
    NEROVA_LOG(kLogInfo, "%s", result.ToString().c_str());
  }
  if (callback) std::move(callback).Run(0, "OK", results);
}
