// IDConvertor: converts sets of IDs between the string user IDs of the app
// and the local records and the numeric tiny IDs that the server uses in
// most bodies, for every module. Each conversion drops the invalid IDs
// (tiny IDs of 9999 or less, empty user IDs), reads the memory cache and the
// table "idcache" (IDStorage), and asks the server for what is still missing
// ("bravik.pbtinyidtouserid", "bravik.pbuseridtotinyid", at most 1000 IDs a
// request, one request after the other) when the long connection is
// connected or the caller forces it. What the server answers is saved to
// the table and the cache.
//
// Every callback runs exactly once, on the logic thread, with every ID that
// was converted (the others are absent): at once when nothing is valid or
// the converter is not initialised, else after the cache, the table and the
// server. The server is asked only while the user is logged in (login status
// 1); a logout ends the server requests of conversions in progress (they
// answer with what they have).
//
// An ID that a request is already asking the server for is not asked again:
// the conversion waits for that request's answer (IDsInFlight), so a burst
// of sends to a receiver not yet cached costs one request, not one per send.
//
// Logic thread only. GetInstance() creates the process-wide converter on
// first use and never destroys it; the engine calls Init and Uninit. Tests
// may build their own with a database and a long connection of their own.
#ifndef NEROVA_CORE_ENGINE_ID_ID_CONVERTOR_H_
#define NEROVA_CORE_ENGINE_ID_ID_CONVERTOR_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/engine/id/id_in_flight.h"
#include "core/engine/id/id_storage.h"
#include "core/foundation/buffer/nq_copy_on_write_buffer.h"
#include "platform/base/callback.h"
#include "platform/base/tick_clock.h"
#include "platform/base/weak_ptr.h"

class Database;
class LongConnection;

class IDConvertor {
 public:
  static constexpr char kTinyIDToUserIDCommand[] = "bravik.pbtinyidtouserid";
  static constexpr char kUserIDToTinyIDCommand[] = "bravik.pbuseridtotinyid";
  static constexpr size_t kMaxIDsPerRequest = 1000;

  using UserIDCallback = base::OnceCallback<void(const std::map<uint64_t, std::string>& user_ids)>;
  using TinyIDCallback = base::OnceCallback<void(const std::map<std::string, uint64_t>& tiny_ids)>;
  // The ...WithCode forms' |code|: 0 when every ID left out was asked and the server's answer
  // lacked it (or it is invalid); otherwise the failure of the last request
  // that got no answer for some ID left out (a time-out, an interruption, a
  // closed connection; 6014 when nobody was logged in to ask): those IDs
  // are not known to be wrong, only not converted yet.
  using UserIDResultCallback =
      base::OnceCallback<void(int32_t code, const std::map<uint64_t, std::string>& user_ids)>;
  using TinyIDResultCallback =
      base::OnceCallback<void(int32_t code, const std::map<std::string, uint64_t>& tiny_ids)>;

  static IDConvertor* GetInstance();

  // Null collaborators: the process-wide database and long connection, and
  // the real monotonic clock.
  explicit IDConvertor(Database* database = nullptr, LongConnection* connection = nullptr,
                       const base::TickClock* clock = nullptr);
  IDConvertor(const IDConvertor&) = delete;
  IDConvertor& operator=(const IDConvertor&) = delete;
  virtual ~IDConvertor();

  // The engine's initialisation and shutdown. Before Init and after Uninit
  // every conversion answers at once with an empty map. Uninit also runs
  // OnLogout.
  void Init();
  void Uninit();
  bool IsInited() const { return inited_; }

  // After a login of a new user: nothing to do.
  void OnLogin();
  // At logout and shutdown: empties the memory cache and stops the server
  // requests of conversions in progress.
  void OnLogout();

  // tiny IDs -> user IDs. |force_server| asks the server for missing IDs
  // also when the long connection is not connected. A null callback is
  // allowed (the conversion still runs and fills the cache).
  void GetUserIDByTinyID(std::set<uint64_t> tiny_ids, UserIDCallback callback, bool force_server = false);
  // The same, with why IDs are missing (see UserIDResultCallback).
  void GetUserIDByTinyIDWithCode(std::set<uint64_t> tiny_ids, UserIDResultCallback callback,
                                 bool force_server = false);
  // The user ID of |tiny_id| when the memory cache holds it (null before
  // Init, after Uninit and for an ID not cached): what GetUserIDByTinyID
  // would answer at once, without its round of callbacks.
  const std::string* CachedUserID(uint64_t tiny_id);
  // user IDs -> tiny IDs, the same way.
  void GetTinyIDByUserID(std::set<std::string> user_ids, TinyIDCallback callback, bool force_server = false);
  // The same, with why IDs are missing: a sender tells a receiver that does
  // not exist from one that could not be asked about.
  void GetTinyIDByUserIDWithCode(std::set<std::string> user_ids, TinyIDResultCallback callback,
                                 bool force_server = false);

  // Replaces the database and the long connection (null: the process-wide
  // ones); for tests that drive the process-wide converter.
  void SetCollaborators(Database* database, LongConnection* connection);

  IDStorage* storage() { return &storage_; }

 private:
  struct UserIDContext;
  struct TinyIDContext;

  LongConnection* connection() const;
  bool IsConnected() const;

  void OnGetUserIDFromStorage(std::shared_ptr<UserIDContext> context, bool force_server,
                              std::map<uint64_t, std::string> result, std::set<uint64_t> missing);
  void GetUserIDFromServer(std::shared_ptr<UserIDContext> context);
  // Asks the server for |batch|; |spent| is what earlier requests for it
  // used of the retry budget.
  // Asks the server for |batch| (request number |request|); |spent| is what
  // earlier requests for it used of the retry budget.
  void SendUserIDRequest(std::shared_ptr<UserIDContext> context, std::set<uint64_t> batch, uint64_t request,
                         uint32_t sdk_app_id, int spent);
  void OnGetUserIDFromServer(std::shared_ptr<UserIDContext> context, std::set<uint64_t> batch, uint64_t request,
                             int spent, int32_t code, const std::string& message,
                             im::basic::NQCopyOnWriteBuffer body);
  // The final outcome of request |request| for |batch|: what it |found|
  // goes to the conversions that waited for it; |code| is its failure when
  // it got no answer.
  void EndUserIDRequest(const std::set<uint64_t>& batch, uint64_t request,
                        const std::map<uint64_t, std::string>& found, int32_t code);
  // The context asks the server no more; it answers once nothing it waits
  // for is left.
  void FinishUserID(std::shared_ptr<UserIDContext> context);
  void AnswerUserIDIfDone(const std::shared_ptr<UserIDContext>& context);

  void OnGetTinyIDFromStorage(std::shared_ptr<TinyIDContext> context, bool force_server,
                              std::map<std::string, uint64_t> result, std::set<std::string> missing);
  void GetTinyIDFromServer(std::shared_ptr<TinyIDContext> context);
  void SendTinyIDRequest(std::shared_ptr<TinyIDContext> context, std::set<std::string> batch, uint64_t request,
                         uint32_t sdk_app_id, int spent);
  void OnGetTinyIDFromServer(std::shared_ptr<TinyIDContext> context, std::set<std::string> batch, uint64_t request,
                             int spent, int32_t code, const std::string& message,
                             im::basic::NQCopyOnWriteBuffer body);
  void EndTinyIDRequest(const std::set<std::string>& batch, uint64_t request,
                        const std::map<std::string, uint64_t>& found, int32_t code);
  void FinishTinyID(std::shared_ptr<TinyIDContext> context);
  void AnswerTinyIDIfDone(const std::shared_ptr<TinyIDContext>& context);

  LongConnection* connection_;
  IDStorage storage_;
  // The IDs asked of the server right now, with the conversions waiting
  // for them.
  IDsInFlight<uint64_t, UserIDContext> user_ids_in_flight_;
  IDsInFlight<std::string, TinyIDContext> tiny_ids_in_flight_;
  uint64_t last_request_ = 0;
  bool inited_ = false;
  // Bumped by OnLogout: a conversion of an older generation sends no more
  // requests and saves nothing it hears afterwards.
  uint64_t generation_ = 0;
  base::WeakPtrFactory<IDConvertor> weak_factory_{this};
};

#endif  // NEROVA_CORE_ENGINE_ID_ID_CONVERTOR_H_
