// RepeatMessageChecker: tells whether an arriving message is already known,
// so that a message that arrives twice (pushed and synchronised, pushed
// twice, or the server's echo of one this client sent) is stored and
// announced once.
//
// Two watermarks (the largest client and server time seen, at least the
// login time) let a message newer than both pass without a lookup; the keys
// of recently seen messages stay in memory (at most 999 after an insertion:
// at 1000 the 500 oldest by insertion are forgotten); anything else is
// looked up in the message table.
//
// A message counts as known only once its row is written: a check that
// may store the message (not memory-only) holds its key until the caller
// settles it. A copy of the same message checked meanwhile waits; when the
// row was written it is answered as known, when the write failed the key
// is forgotten and the waiting copy is answered as new (and now holds the
// key), so a failed write never makes the message vanish.
//
// Created by the message center and held by shared_ptr; the dispatcher and
// the sender hold weak references. Logic thread only.
#ifndef NEROVA_CORE_MESSAGE_ROAD_REPEAT_MESSAGE_CHECKER_H_
#define NEROVA_CORE_MESSAGE_ROAD_REPEAT_MESSAGE_CHECKER_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/model/message/message_key.h"
#include "platform/base/callback.h"
#include "platform/base/weak_ptr.h"

class MessageStorage;

class RepeatMessageChecker {
 public:
  // Event of the bus: a group was joined (payload: group ID).
  static constexpr int32_t kGroupJoinedEvent = 10035;
  static constexpr size_t kMaxKeys = 1000;
  static constexpr size_t kKeysForgotten = 500;
  static constexpr int kStorageGoneCode = 7010;

  using CheckCallback = base::OnceCallback<void(int code, const std::string& message, bool exists)>;

  // The order under which two keys name the same message: C2C keys by
  // sequence, client time, random, sender and receiver; group keys of the
  // user's own messages by client time, random and group (an echo gains a
  // sequence but stays the same message); received group keys by sequence,
  // client time, random, group and sender; a received group key is less
  // than a sent one. Keys of another equal type are all the same.
  struct KeyLess {
    bool operator()(const im::MessageKey& a, const im::MessageKey& b) const;
  };

  RepeatMessageChecker();
  RepeatMessageChecker(const RepeatMessageChecker&) = delete;
  RepeatMessageChecker& operator=(const RepeatMessageChecker&) = delete;
  ~RepeatMessageChecker();

  void SetMessageStorage(std::weak_ptr<MessageStorage> storage) { message_storage_ = std::move(storage); }

  // At login: both watermarks become |login_time| (the server time of the
  // login, in seconds) and the checker listens for joined groups.
  void Init(uint64_t login_time);
  // At logout: watermarks 0, keys forgotten, listener removed.
  void Uninit();

  // |memory_only| (online-only messages, long polling, chat rooms, storage
  // disabled) never reads the table. |callback| runs at once or after the
  // table read; the key is remembered before that. A check that is not
  // memory-only holds the key until Settle; a check of a held key is
  // answered only once the holder settles it.
  void CheckMessage(const im::MessageKey& key, bool memory_only, CheckCallback callback);
  // Ends the hold of a check: |written| when the message needs no row or its
  // row is written (its waiting copies are known), false when the row could
  // not be written (the key is forgotten; the first waiting copy is new and
  // holds the key). A key not held is left as it is.
  void Settle(const im::MessageKey& key, bool written);
  void AddMessageKey(const im::MessageKey& key);
  // The key set, then the table.
  void IsMessageExist(const im::MessageKey& key, CheckCallback callback);

  size_t key_count() const { return keys_.size(); }
  bool IsHeld(const im::MessageKey& key) const { return held_.count(key) != 0; }
  bool HasKey(const im::MessageKey& key) const { return keys_.count(key) != 0; }
  uint64_t max_client_time() const { return max_client_time_; }
  uint64_t max_server_time() const { return max_server_time_; }

 private:
  void OnGroupJoined(const std::string& group_id);
  void ForgetOldest();
  void ForgetKey(const im::MessageKey& key);
  // The message table's answer; "storage gone" once it is closed.
  void LookUpStored(const im::MessageKey& key, CheckCallback callback);

  uint64_t max_client_time_ = 0;
  uint64_t max_server_time_ = 0;
  using KeyMap = std::map<im::MessageKey, uint64_t, KeyLess>;
  // Each key with its insertion stamp, and the keys by stamp (entries of
  // |keys_|, so a key is held once).
  KeyMap keys_;
  std::map<uint64_t, KeyMap::iterator> by_age_;
  uint64_t next_stamp_ = 0;
  // Keys held by a check whose row is not settled yet, with the checks of
  // the same message that wait for it (a vector: almost always empty, and
  // an empty one costs no allocation, where a deque makes two).
  using Waiting = std::vector<CheckCallback>;
  std::map<im::MessageKey, Waiting, KeyLess> held_;
  bool listening_ = false;
  std::weak_ptr<MessageStorage> message_storage_;
  base::WeakPtrFactory<RepeatMessageChecker> weak_factory_{this};
};

#endif  // NEROVA_CORE_MESSAGE_ROAD_REPEAT_MESSAGE_CHECKER_H_
