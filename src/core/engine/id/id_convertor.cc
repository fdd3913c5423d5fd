#include "core/engine/id/id_convertor.h"

#include <utility>
#include <vector>

#include "core/engine/id/id_batch.h"
#include "core/engine/id/id_convertor_codec.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/network/connection/long_connection.h"
#include "core/network/sso/sso_packet.h"
#include "platform/base/bind.h"

namespace {

std::unique_ptr<SsoPacket> MakePacket(const char* command, const im::basic::NQCopyOnWriteBuffer& body) {
  auto packet = std::make_unique<SsoPacket>();
  packet->SetCommand(command);
  packet->SetBody(body);
  return packet;
}

// At most this many "wrong userid" lines per answer; the rest are counted in
// one line, so a server cannot flood the log.
constexpr size_t kMaxWrongIDLines = 5;

// Reports each valid pair of a decoded answer to |take| (user ID, tiny ID);
// logs a failed answer, a missing list and invalid items.
template <typename Take>
void ReadAnswer(int32_t code, const std::string& message, const im::basic::NQCopyOnWriteBuffer& body, Take take) {
  if (code != 0) {
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", code, message.c_str());
    return;
  }
  base::Value answer = IDConvertorCodec().DecodeResponse(body);
  const uint32_t result = answer.FindUint32Key("uint32_code").value_or(0);
  if (result != 0) {
    const std::string* text = answer.FindStringKey("bytes_err_msg");
    NEROVA_LOG(kLogError, "error code:%d|error message:%s", static_cast<int32_t>(result),
               text != nullptr ? text->c_str() : "");
    return;
  }
  const base::Value* list = answer.FindListKey("rpt_msg_kev_user_id");
  if (list == nullptr) {
    NEROVA_LOG(kLogError, "response null id list");
    return;
  }
  size_t wrong = 0;
  for (const base::Value& item : list->GetList()) {
    const std::string* user_id = item.FindStringKey("bytes_open_id");
    std::optional<uint64_t> tiny_id = item.FindUint64Key("uint64_tiny_id");
    if (user_id == nullptr || !tiny_id.has_value()) continue;
    if (!IsValidUserID(*user_id) || !IsValidTinyID(*tiny_id)) {
      if (++wrong <= kMaxWrongIDLines) {
        NEROVA_LOG(kLogError, "wrong userid:%s or tinyid:%llu", user_id->c_str(),
                   static_cast<unsigned long long>(*tiny_id));
      }
      continue;
    }
    take(*user_id, *tiny_id);
  }
  if (wrong > kMaxWrongIDLines) NEROVA_LOG(kLogError, "wrong ids skipped|count:%zu", wrong);
}

// A request whose answer never came is asked again, within a budget: on a
// lossy link one lost frame must not leave IDs unconverted, which would fail
// every send to the user and every message from him waiting on it. A
// request that timed out or whose answer could not be read costs 2 of the
// budget (three requests at most, 45 s on a dead link); one the connection
// dropped when the session's ticket was renewed after a reconnect costs 1,
// as it comes back at once and each reconnect of a flapping link renews the
// ticket. A request the server answered, even with an error, is not
// repeated; nor is one ended by a logout (nobody is logged in then).
constexpr int kRetryBudget = 4;

int RetryCost(int32_t code) {
  constexpr int32_t kUnreadableAnswer = 9501;
  constexpr int32_t kInterrupted = 7009;
  if (code == kInterrupted) return 1;
  // 9519-9525 are the time-outs of the long connection; 9522, a packet over
  // the size limit, would fail again.
  if (code == kUnreadableAnswer || (code >= 9519 && code <= 9525 && code != 9522)) return 2;
  return 0;
}

// Why a conversion could not ask the server: nobody is logged in.
constexpr int32_t kNotLoginCode = 6014;

// The ticket to ask the server under: only a user who is logged in (not one
// being logged in or out, whose ticket may be another account's or dead).
base::scoped_refptr<LoginUserTicket> LoggedInTicket() {
  if (GetSelfLoginStatus() != kLoginStatusLogined) return nullptr;
  return GetSelfLoginTicket();
}

}  // namespace

// A conversion: what it has found, what it still has to ask the server,
// and how many IDs it awaits from requests that other conversions made.
// It answers once it asks no more (|asking| false) and awaits nothing.
struct IDConvertor::UserIDContext {
  std::map<uint64_t, std::string> result;
  std::set<uint64_t> remaining;
  UserIDResultCallback callback;
  uint64_t generation = 0;
  size_t awaited = 0;
  bool asking = true;
  int32_t code = 0;
};

struct IDConvertor::TinyIDContext {
  std::map<std::string, uint64_t> result;
  std::set<std::string> remaining;
  TinyIDResultCallback callback;
  uint64_t generation = 0;
  size_t awaited = 0;
  bool asking = true;
  int32_t code = 0;
};

IDConvertor* IDConvertor::GetInstance() {
  static IDConvertor* instance = new IDConvertor();
  return instance;
}

IDConvertor::IDConvertor(Database* database, LongConnection* connection, const base::TickClock* clock)
    : connection_(connection), storage_(database, clock) {}

IDConvertor::~IDConvertor() = default;

void IDConvertor::Init() {
  inited_ = true;
}

void IDConvertor::Uninit() {
  OnLogout();
  inited_ = false;
}

void IDConvertor::OnLogin() {}

void IDConvertor::SetCollaborators(Database* database, LongConnection* connection) {
  storage_.SetDatabase(database);
  connection_ = connection;
}

void IDConvertor::OnLogout() {
  storage_.Clear();
  ++generation_;
  // Requests under way belong to the session that ends: what waits for them
  // answers now with what it has, and no later conversion joins them.
  for (const auto& waiter : user_ids_in_flight_.Clear()) {
    --waiter->awaited;
    AnswerUserIDIfDone(waiter);
  }
  for (const auto& waiter : tiny_ids_in_flight_.Clear()) {
    --waiter->awaited;
    AnswerTinyIDIfDone(waiter);
  }
}

LongConnection* IDConvertor::connection() const {
  return connection_ != nullptr ? connection_ : LongConnection::GetInstance();
}

bool IDConvertor::IsConnected() const {
  return connection()->IsConnected();
}

// ---- tiny IDs -> user IDs ----

void IDConvertor::GetUserIDByTinyID(std::set<uint64_t> tiny_ids, UserIDCallback callback, bool force_server) {
  UserIDResultCallback answer;
  if (callback) {
    answer = base::BindOnce([](UserIDCallback callback, int32_t, const std::map<uint64_t, std::string>& user_ids) {
      std::move(callback).Run(user_ids);
    }, std::move(callback));
  }
  GetUserIDByTinyIDWithCode(std::move(tiny_ids), std::move(answer), force_server);
}

const std::string* IDConvertor::CachedUserID(uint64_t tiny_id) {
  if (!inited_ || !IsValidTinyID(tiny_id)) return nullptr;
  return storage_.CachedUserID(tiny_id);
}

void IDConvertor::GetUserIDByTinyIDWithCode(std::set<uint64_t> tiny_ids, UserIDResultCallback callback,
                                            bool force_server) {
  if (!inited_) {
    NEROVA_LOG(kLogError, "id convertor not inited");
    if (callback) std::move(callback).Run(0, {});
    return;
  }
  std::erase_if(tiny_ids, [](uint64_t id) { return !IsValidTinyID(id); });
  if (tiny_ids.empty()) {
    NEROVA_LOG(kLogWarn, "no valid tinyid");
    if (callback) std::move(callback).Run(0, {});
    return;
  }
  auto context = std::make_shared<UserIDContext>();
  context->callback = std::move(callback);
  context->generation = generation_;
  storage_.GetUserIDByTinyID(std::move(tiny_ids), base::BindOnce(&IDConvertor::OnGetUserIDFromStorage,
                                                                 weak_factory_.GetWeakPtr(), context, force_server));
}

void IDConvertor::OnGetUserIDFromStorage(std::shared_ptr<UserIDContext> context, bool force_server,
                                         std::map<uint64_t, std::string> result, std::set<uint64_t> missing) {
  context->result = std::move(result);
  context->remaining = std::move(missing);
  if (!context->remaining.empty() && (force_server || IsConnected())) {
    GetUserIDFromServer(std::move(context));
    return;
  }
  FinishUserID(std::move(context));
}

void IDConvertor::GetUserIDFromServer(std::shared_ptr<UserIDContext> context) {
  if (context->generation != generation_ || context->remaining.empty()) {
    FinishUserID(std::move(context));
    return;
  }
  base::scoped_refptr<LoginUserTicket> ticket = LoggedInTicket();
  if (ticket == nullptr) {
    NEROVA_LOG(kLogError, "not login");
    context->code = kNotLoginCode;
    FinishUserID(std::move(context));
    return;
  }
  context->awaited += user_ids_in_flight_.Join(&context->remaining, context);
  if (context->remaining.empty()) {
    FinishUserID(std::move(context));
    return;
  }
  std::vector<uint64_t> taken = TakeSmallestIDs(&context->remaining, kMaxIDsPerRequest);
  std::set<uint64_t> batch(taken.begin(), taken.end());
  const uint64_t request = ++last_request_;
  user_ids_in_flight_.Start(batch, request);
  SendUserIDRequest(std::move(context), std::move(batch), request, ticket->sdk_app_id, 0);
}

void IDConvertor::SendUserIDRequest(std::shared_ptr<UserIDContext> context, std::set<uint64_t> batch,
                                    uint64_t request, uint32_t sdk_app_id, int spent) {
  auto body = IDConvertorCodec().EncodeTinyIDToUserIDRequest(sdk_app_id,
                                                            std::vector<uint64_t>(batch.begin(), batch.end()));
  if (body == nullptr) {
    NEROVA_LOG(kLogError, "encode request failed|count:%zu", batch.size());
    EndUserIDRequest(batch, request, {}, 0);
    GetUserIDFromServer(std::move(context));
    return;
  }
  connection()->Send(MakePacket(kTinyIDToUserIDCommand, *body),
                     base::BindOnce(&IDConvertor::OnGetUserIDFromServer, weak_factory_.GetWeakPtr(),
                                    std::move(context), std::move(batch), request, spent));
}

void IDConvertor::OnGetUserIDFromServer(std::shared_ptr<UserIDContext> context, std::set<uint64_t> batch,
                                        uint64_t request, int spent, int32_t code, const std::string& message,
                                        im::basic::NQCopyOnWriteBuffer body) {
  if (context->generation != generation_) {
    FinishUserID(std::move(context));
    return;
  }
  if (const int cost = RetryCost(code); cost != 0 && spent + cost <= kRetryBudget) {
    if (base::scoped_refptr<LoginUserTicket> ticket = LoggedInTicket()) {
      NEROVA_LOG(kLogWarn, "tinyid to userid request lost, asking again|error code:%d|count:%zu|spent:%d", code,
                 batch.size(), spent + cost);
      SendUserIDRequest(std::move(context), std::move(batch), request, ticket->sdk_app_id, spent + cost);
      return;
    }
  }
  std::map<uint64_t, std::string> found;
  ReadAnswer(code, message, body, [&](const std::string& user_id, uint64_t tiny_id) {
    // Only what this request asked: an answer cannot add pairs of its own.
    if (batch.count(tiny_id) == 0) return;
    found[tiny_id] = user_id;
    context->result[tiny_id] = user_id;
  });
  storage_.Save(found);
  if (code != 0 && found.size() < batch.size()) context->code = code;
  // The conversion that asked answers before those that joined it later,
  // so messages waiting on one sender go on in the order they came.
  if (context->remaining.empty()) {
    FinishUserID(std::move(context));
    EndUserIDRequest(batch, request, found, code);
    return;
  }
  EndUserIDRequest(batch, request, found, code);
  GetUserIDFromServer(std::move(context));
}

void IDConvertor::EndUserIDRequest(const std::set<uint64_t>& batch, uint64_t request,
                                   const std::map<uint64_t, std::string>& found, int32_t code) {
  for (auto& [tiny_id, waiters] : user_ids_in_flight_.End(batch, request)) {
    auto hit = found.find(tiny_id);
    for (const auto& waiter : waiters) {
      if (hit != found.end()) {
        waiter->result[tiny_id] = hit->second;
      } else if (code != 0) {
        waiter->code = code;
      }
      --waiter->awaited;
      AnswerUserIDIfDone(waiter);
    }
  }
}

void IDConvertor::FinishUserID(std::shared_ptr<UserIDContext> context) {
  context->asking = false;
  AnswerUserIDIfDone(context);
}

void IDConvertor::AnswerUserIDIfDone(const std::shared_ptr<UserIDContext>& context) {
  if (context->asking || context->awaited != 0 || !context->callback) return;
  std::move(context->callback).Run(context->code, context->result);
}

// ---- user IDs -> tiny IDs ----

void IDConvertor::GetTinyIDByUserID(std::set<std::string> user_ids, TinyIDCallback callback, bool force_server) {
  TinyIDResultCallback answer;
  if (callback) {
    answer = base::BindOnce([](TinyIDCallback callback, int32_t, const std::map<std::string, uint64_t>& tiny_ids) {
      std::move(callback).Run(tiny_ids);
    }, std::move(callback));
  }
  GetTinyIDByUserIDWithCode(std::move(user_ids), std::move(answer), force_server);
}

void IDConvertor::GetTinyIDByUserIDWithCode(std::set<std::string> user_ids, TinyIDResultCallback callback,
                                            bool force_server) {
  if (!inited_) {
    NEROVA_LOG(kLogError, "id convertor not inited");
    if (callback) std::move(callback).Run(0, {});
    return;
  }
  std::erase_if(user_ids, [](const std::string& id) { return !IsValidUserID(id); });
  if (user_ids.empty()) {
    NEROVA_LOG(kLogWarn, "no valid userid");
    if (callback) std::move(callback).Run(0, {});
    return;
  }
  auto context = std::make_shared<TinyIDContext>();
  context->callback = std::move(callback);
  context->generation = generation_;
  storage_.GetTinyIDByUserID(std::move(user_ids), base::BindOnce(&IDConvertor::OnGetTinyIDFromStorage,
                                                                 weak_factory_.GetWeakPtr(), context, force_server));
}

void IDConvertor::OnGetTinyIDFromStorage(std::shared_ptr<TinyIDContext> context, bool force_server,
                                         std::map<std::string, uint64_t> result, std::set<std::string> missing) {
  context->result = std::move(result);
  context->remaining = std::move(missing);
  if (!context->remaining.empty() && (force_server || IsConnected())) {
    GetTinyIDFromServer(std::move(context));
    return;
  }
  FinishTinyID(std::move(context));
}

void IDConvertor::GetTinyIDFromServer(std::shared_ptr<TinyIDContext> context) {
  if (context->generation != generation_ || context->remaining.empty()) {
    FinishTinyID(std::move(context));
    return;
  }
  base::scoped_refptr<LoginUserTicket> ticket = LoggedInTicket();
  if (ticket == nullptr) {
    NEROVA_LOG(kLogError, "not login");
    context->code = kNotLoginCode;
    FinishTinyID(std::move(context));
    return;
  }
  context->awaited += tiny_ids_in_flight_.Join(&context->remaining, context);
  if (context->remaining.empty()) {
    FinishTinyID(std::move(context));
    return;
  }
  std::vector<std::string> taken = TakeSmallestIDs(&context->remaining, kMaxIDsPerRequest);
  std::set<std::string> batch(std::make_move_iterator(taken.begin()), std::make_move_iterator(taken.end()));
  const uint64_t request = ++last_request_;
  tiny_ids_in_flight_.Start(batch, request);
  SendTinyIDRequest(std::move(context), std::move(batch), request, ticket->sdk_app_id, 0);
}

void IDConvertor::SendTinyIDRequest(std::shared_ptr<TinyIDContext> context, std::set<std::string> batch,
                                    uint64_t request, uint32_t sdk_app_id, int spent) {
  auto body = IDConvertorCodec().EncodeUserIDToTinyIDRequest(sdk_app_id,
                                                            std::vector<std::string>(batch.begin(), batch.end()));
  if (body == nullptr) {
    NEROVA_LOG(kLogError, "encode request failed|count:%zu", batch.size());
    EndTinyIDRequest(batch, request, {}, 0);
    GetTinyIDFromServer(std::move(context));
    return;
  }
  connection()->Send(MakePacket(kUserIDToTinyIDCommand, *body),
                     base::BindOnce(&IDConvertor::OnGetTinyIDFromServer, weak_factory_.GetWeakPtr(),
                                    std::move(context), std::move(batch), request, spent));
}

void IDConvertor::OnGetTinyIDFromServer(std::shared_ptr<TinyIDContext> context, std::set<std::string> batch,
                                        uint64_t request, int spent, int32_t code, const std::string& message,
                                        im::basic::NQCopyOnWriteBuffer body) {
  if (context->generation != generation_) {
    FinishTinyID(std::move(context));
    return;
  }
  if (const int cost = RetryCost(code); cost != 0 && spent + cost <= kRetryBudget) {
    if (base::scoped_refptr<LoginUserTicket> ticket = LoggedInTicket()) {
      NEROVA_LOG(kLogWarn, "userid to tinyid request lost, asking again|error code:%d|count:%zu|spent:%d", code,
                 batch.size(), spent + cost);
      SendTinyIDRequest(std::move(context), std::move(batch), request, ticket->sdk_app_id, spent + cost);
      return;
    }
  }
  std::map<uint64_t, std::string> found;
  std::map<std::string, uint64_t> by_user_id;
  ReadAnswer(code, message, body, [&](const std::string& user_id, uint64_t tiny_id) {
    if (batch.count(user_id) == 0) return;
    found[tiny_id] = user_id;
    by_user_id[user_id] = tiny_id;
    context->result[user_id] = tiny_id;
  });
  storage_.Save(found);
  if (code != 0 && by_user_id.size() < batch.size()) context->code = code;
  if (context->remaining.empty()) {
    FinishTinyID(std::move(context));
    EndTinyIDRequest(batch, request, by_user_id, code);
    return;
  }
  EndTinyIDRequest(batch, request, by_user_id, code);
  GetTinyIDFromServer(std::move(context));
}

void IDConvertor::EndTinyIDRequest(const std::set<std::string>& batch, uint64_t request,
                                   const std::map<std::string, uint64_t>& found, int32_t code) {
  for (auto& [user_id, waiters] : tiny_ids_in_flight_.End(batch, request)) {
    auto hit = found.find(user_id);
    for (const auto& waiter : waiters) {
      if (hit != found.end()) {
        waiter->result[user_id] = hit->second;
      } else if (code != 0) {
        waiter->code = code;
      }
      --waiter->awaited;
      AnswerTinyIDIfDone(waiter);
    }
  }
}

void IDConvertor::FinishTinyID(std::shared_ptr<TinyIDContext> context) {
  context->asking = false;
  AnswerTinyIDIfDone(context);
}

void IDConvertor::AnswerTinyIDIfDone(const std::shared_ptr<TinyIDContext>& context) {
  if (context->asking || context->awaited != 0 || !context->callback) return;
  std::move(context->callback).Run(context->code, context->result);
}
