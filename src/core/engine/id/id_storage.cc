/*
 * Looks up ID pairs in either direction, first in two memory maps and then in the database table,
 * and hands back what it found together with the IDs still missing. A lookup that needs the table
 * puts its state in a shared query object, which passes from each select to its handler and back
 * until no batch is left. Both maps point to the same entries, so a use through one map also
 * counts for the other. New pairs go to the table and the cache. Clearing the cache raises a
 * generation number, which keeps selects already running from filling it again.
 */
#include "core/engine/id/id_storage.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/engine/id/id_batch.h"
#include "core/engine/util/module_util.h"
#include "core/foundation/log/logger.h"
#include "core/storage/database/database.h"
#include "core/storage/schema/database_schema.h"
#include "core/storage/sql/sql_builders.h"
#include "platform/base/bind.h"
#include "platform/base/default_tick_clock.h"

namespace {

// The two column names serve the select conditions, the reading of rows and the inserted rows
// alike, so they have to match the table.
constexpr char kUserIDColumn[] = "user_id";
constexpr char kTinyIDColumn[] = "tiny_id";

// One {column: ID} condition per ID: the statement builder joins them with
// " or ", every ID bound.
template <typename T>
base::Value ConditionList(const char* column, const std::vector<T>& ids) {
  base::Value list(base::Value::Type::LIST);
  for (const T& id : ids) {
    base::Value term(base::Value::Type::DICTIONARY);
    term.SetKey(column, base::Value(id));
    list.Append(std::move(term));
  }
  return list;
}

// At most this many "wrong userid" lines per select; the rest are counted.
constexpr size_t kIdStorageMaxWrongIDLines = 5;

// The valid (user ID, tiny ID) pairs of the rows of one select. Rows lacking
// a column are skipped; rows with an invalid ID are logged and skipped; a
// failed select gives nothing.
std::vector<std::pair<std::string, uint64_t>> ValidPairs(int code, const std::string& message,
                                                         const base::Value& rows) {
  std::vector<std::pair<std::string, uint64_t>> pairs;
  if (code != 0) {
    NEROVA_LOG(kLogError, "select idcache failed|error code:%d|error message:%s", code, message.c_str());
    return pairs;
  }
  if (!rows.is_list()) return pairs;
  size_t wrong = 0;
  for (const base::Value& row : rows.GetList()) {
    if (!row.is_dict()) continue;
    const std::string* user_id = row.FindStringKey(kUserIDColumn);
    std::optional<uint64_t> tiny_id = row.FindUint64Key(kTinyIDColumn);
    if (user_id == nullptr || !tiny_id.has_value()) continue;
    if (!IsValidUserID(*user_id) || !IsValidTinyID(*tiny_id)) {
      // The counter goes on past the limit: 8 wrong rows give five lines and then one line with
      // the total, count:8.
      if (++wrong <= kIdStorageMaxWrongIDLines) {
        NEROVA_LOG(kLogError, "wrong userid:%s or tinyid:%llu", user_id->c_str(),
                   static_cast<unsigned long long>(*tiny_id));
      }
      continue;
    }
    pairs.emplace_back(*user_id, *tiny_id);
  }
  if (wrong > kIdStorageMaxWrongIDLines) NEROVA_LOG(kLogError, "wrong ids skipped|count:%zu", wrong);
  return pairs;
}

}  // namespace

// State of one lookup across its selects. An ID leaves remaining when a row for it is found, and
// leaves to_query when its batch is sent, so whatever is in remaining after the last batch is the
// missing set.
struct IDStorage::UserIDQuery {
  std::map<uint64_t, std::string> result;
  std::set<uint64_t> remaining;
  std::set<uint64_t> to_query;
  UserIDDone done;
  // The storage's generation when the lookup began; compared again before rows are cached.
  uint64_t generation = 0;
};

struct IDStorage::TinyIDQuery {
  std::map<std::string, uint64_t> result;
  std::set<std::string> remaining;
  std::set<std::string> to_query;
  TinyIDDone done;
  uint64_t generation = 0;
};

IDStorage::IDStorage(Database* database, const base::TickClock* clock)
    : database_(database), clock_(clock != nullptr ? clock : base::DefaultTickClock::GetInstance()) {}

IDStorage::~IDStorage() = default;

// Null is resolved at each call, not in the constructor, so the process-wide database is first
// touched when a statement is run.
Database* IDStorage::database() const {
  return database_ != nullptr ? database_ : Database::GetInstance();
}

base::TimeTicks IDStorage::Now() const {
  return clock_->NowTicks();
}

// Cached IDs move from the set into the result, and only the rest go to the table. For 10001 and
// 10002 with 10001 cached, the select asks for 10002 alone. When all are cached, or the set is
// empty, done runs before this method returns, so callers must be ready for that.
void IDStorage::GetUserIDByTinyID(std::set<uint64_t> ids, UserIDDone done) {
  std::map<uint64_t, std::string> result;
  const base::TimeTicks now = Now();
  for (auto it = ids.begin(); it != ids.end();) {
    auto hit = by_tiny_id_.find(*it);
    if (hit == by_tiny_id_.end()) {
      ++it;
      continue;
    }
    hit->second->last_used = now;
    result[*it] = hit->second->user_id;
    it = ids.erase(it);
  }
  if (ids.empty()) {
    if (done) std::move(done).Run(std::move(result), std::move(ids));
    return;
  }
  auto query = std::make_shared<UserIDQuery>();
  query->result = std::move(result);
  // Copied first, because the next line moves the set away; in the other order nothing would be
  // left to track as missing.
  query->remaining = ids;
  query->to_query = std::move(ids);
  query->done = std::move(done);
  query->generation = generation_;
  QueryUserIDFromDatabase(std::move(query));
}

// The pointer leads into the cache entry, so it must not be kept across calls that may replace,
// evict or clear entries. A hit counts as a use and delays eviction.
const std::string* IDStorage::CachedUserID(uint64_t tiny_id) {
  auto hit = by_tiny_id_.find(tiny_id);
  if (hit == by_tiny_id_.end()) return nullptr;
  hit->second->last_used = Now();
  return &hit->second->user_id;
}

// Mirror of GetUserIDByTinyID on the other map, with the same immediate answer when nothing is
// left to look up.
void IDStorage::GetTinyIDByUserID(std::set<std::string> ids, TinyIDDone done) {
  std::map<std::string, uint64_t> result;
  const base::TimeTicks now = Now();
  for (auto it = ids.begin(); it != ids.end();) {
    auto hit = by_user_id_.find(*it);
    if (hit == by_user_id_.end()) {
      ++it;
      continue;
    }
    hit->second->last_used = now;
    result[*it] = hit->second->tiny_id;
    it = ids.erase(it);
  }
  if (ids.empty()) {
    if (done) std::move(done).Run(std::move(result), std::move(ids));
    return;
  }
  auto query = std::make_shared<TinyIDQuery>();
  query->result = std::move(result);
  query->remaining = ids;
  query->to_query = std::move(ids);
  query->done = std::move(done);
  query->generation = generation_;
  QueryTinyIDFromDatabase(std::move(query));
}

// Sends one select for the next batch. The handler calls back here while to_query holds IDs, so
// the chain ends only because each batch is taken out of that set.
void IDStorage::QueryUserIDFromDatabase(std::shared_ptr<UserIDQuery> query) {
  std::vector<uint64_t> batch = TakeSmallestIDs(&query->to_query, kMaxIDsPerSelect);
  base::Value condition = ConditionList(kTinyIDColumn, batch);
  base::Value params(base::Value::Type::LIST);
  const std::string sql = DatabaseUtil::CreateAdvanceSelectSql(DatabaseUtil::kIdCacheTable, condition,
                                                               base::Value(), "", &params);
  // The handler is bound to a weak pointer: if the storage is destroyed before the select answers,
  // the handler does not run and neither does done.
  database()->AdvanceSelect(sql, std::move(params),
                            base::BindOnce(&IDStorage::OnGetUserIDFromDatabase, weak_factory_.GetWeakPtr(),
                                           std::move(query)),
                            false);
}

// Merges the rows of one batch, then sends the next batch or answers. A failed select yields no
// pairs, so its IDs stay in remaining and are reported missing, while later batches are still
// tried. A second row for the same tiny ID is ignored, since the first one already took it out of
// remaining.
void IDStorage::OnGetUserIDFromDatabase(std::shared_ptr<UserIDQuery> query, int code, const std::string& message,
                                        base::Value rows) {
  std::map<uint64_t, std::string> found;
  for (auto& [user_id, tiny_id] : ValidPairs(code, message, rows)) {
    // Only rows for an ID of this query count (the select asked for them).
    if (query->remaining.erase(tiny_id) == 0) continue;
    // The result takes a copy before the next line moves the string out.
    query->result[tiny_id] = user_id;
    found[tiny_id] = std::move(user_id);
  }
  // After a Clear the generations differ: the caller still gets the rows, but they stay out of the
  // emptied cache.
  if (!found.empty() && query->generation == generation_) AddToCache(found);
  if (!query->to_query.empty()) {
    QueryUserIDFromDatabase(std::move(query));
    return;
  }
  if (query->done) std::move(query->done).Run(std::move(query->result), std::move(query->remaining));
}

void IDStorage::QueryTinyIDFromDatabase(std::shared_ptr<TinyIDQuery> query) {
  std::vector<std::string> batch = TakeSmallestIDs(&query->to_query, kMaxIDsPerSelect);
  base::Value condition = ConditionList(kUserIDColumn, batch);
  base::Value params(base::Value::Type::LIST);
  const std::string sql = DatabaseUtil::CreateAdvanceSelectSql(DatabaseUtil::kIdCacheTable, condition,
                                                               base::Value(), "", &params);
  database()->AdvanceSelect(sql, std::move(params),
                            base::BindOnce(&IDStorage::OnGetTinyIDFromDatabase, weak_factory_.GetWeakPtr(),
                                           std::move(query)),
                            false);
}

void IDStorage::OnGetTinyIDFromDatabase(std::shared_ptr<TinyIDQuery> query, int code, const std::string& message,
                                        base::Value rows) {
  std::map<uint64_t, std::string> found;
  for (auto& [user_id, tiny_id] : ValidPairs(code, message, rows)) {
    // Matched by user ID here, the key this query asked for; the map for the cache is still keyed
    // by tiny ID, as AddToCache expects.
    if (query->remaining.erase(user_id) == 0) continue;
    query->result[user_id] = tiny_id;
    found[tiny_id] = std::move(user_id);
  }
  if (!found.empty() && query->generation == generation_) AddToCache(found);
  if (!query->to_query.empty()) {
    QueryTinyIDFromDatabase(std::move(query));
    return;
  }
  if (query->done) std::move(query->done).Run(std::move(query->result), std::move(query->remaining));
}

// Stores new pairs in both places. An empty map returns early, so no insert without rows is built.
void IDStorage::Save(const std::map<uint64_t, std::string>& ids) {
  if (ids.empty()) return;
  SaveToDatabase(ids);
  AddToCache(ids);
}

void IDStorage::SaveToDatabase(const std::map<uint64_t, std::string>& ids) {
  base::Value rows(base::Value::Type::LIST);
  for (const auto& [tiny_id, user_id] : ids) {
    base::Value row(base::Value::Type::DICTIONARY);
    row.SetStringKey(kUserIDColumn, user_id);
    row.SetUint64Key(kTinyIDColumn, tiny_id);
    rows.Append(std::move(row));
  }
  base::Value params(base::Value::Type::LIST);
  const std::string sql = DatabaseUtil::CreateAdvanceInsertSql(DatabaseUtil::kIdCacheTable, rows, true, &params);
  // The outcome is not awaited: the cache already holds the pairs, and a
  // pair missing from the table is asked of the server again later.
  database()->AdvanceExecuteOne(sql, std::move(params), DatabaseCallback(), false);
}

void IDStorage::AddToCache(const std::map<uint64_t, std::string>& ids) {
  const base::TimeTicks now = Now();
  for (const auto& [tiny_id, user_id] : ids) {
    auto hit = by_tiny_id_.find(tiny_id);
    if (hit != by_tiny_id_.end()) {
      // A pair read again keeps its shared entry and only has its time renewed.
      hit->second->last_used = now;
      continue;
    }
    auto entry = std::make_shared<IDCacheEntry>(IDCacheEntry{user_id, tiny_id, now});
    // A user not cached yet gets a null slot here, which the check below relies on. If u1 moves
    // from 10001 to 10002, the slot still holds the old entry, so 10001 can be found and removed
    // before the slot is overwritten.
    auto& slot = by_user_id_[user_id];
    // The user's old pair is superseded: drop it from the other map too, so
    // both maps keep naming the same entries.
    if (slot != nullptr) {
      auto old = by_tiny_id_.find(slot->tiny_id);
      if (old != by_tiny_id_.end() && old->second == slot) by_tiny_id_.erase(old);
    }
    slot = entry;
    by_tiny_id_[tiny_id] = std::move(entry);
  }
  // Checked once after the whole batch, so the cache may exceed its limit while the loop runs.
  if (by_tiny_id_.size() > kMaxCacheEntries) Evict();
}

// Cuts the cache down to the most recently used entries and rebuilds both maps from them, which
// keeps the maps in step. The local vector shares ownership, so the kept entries survive the
// clearing of the maps.
void IDStorage::Evict() {
  std::vector<std::shared_ptr<IDCacheEntry>> entries;
  entries.reserve(by_tiny_id_.size());
  for (const auto& [tiny_id, entry] : by_tiny_id_) entries.push_back(entry);
  // Newest first; entries used at the same moment keep their tiny-ID order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a->last_used > b->last_used; });
  // The order is newest first, so the cut removes the entries unused for longest.
  if (entries.size() > kEntriesKeptOnEviction) entries.resize(kEntriesKeptOnEviction);
  by_user_id_.clear();
  by_tiny_id_.clear();
  for (auto& entry : entries) {
    // This copy must come before the move below, which leaves entry null.
    by_user_id_[entry->user_id] = entry;
    by_tiny_id_[entry->tiny_id] = std::move(entry);
  }
}

// Empties the memory only; the table keeps its rows. Raising the generation marks lookups in
// progress as old, so they still answer but no longer add to the cache.
void IDStorage::Clear() {
  by_user_id_.clear();
  by_tiny_id_.clear();
  ++generation_;
}
