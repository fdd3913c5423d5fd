// LoginUserTicket: what the transport needs to speak for one logged-in
// account: the account (app id, user id, user signature) and what the
// server's ticket exchange returned (tiny id, A2 and D2 tickets, D2 key and
// the packet encrypt type).
//
// Reference-counted with an atomic count (AddRef/Release; the last Release
// deletes it through the virtual destructor), so references may be taken and
// dropped on any thread. The fields are not locked: a ticket is filled before
// it is published to the system configuration, and later changes go through
// a new copy. The secrets (user_sig, a2, d2, d2_key) are wiped from memory by
// Clear and by the destructor; never log them, only their lengths.
#ifndef NEROVA_CORE_FOUNDATION_TICKET_LOGIN_USER_TICKET_H_
#define NEROVA_CORE_FOUNDATION_TICKET_LOGIN_USER_TICKET_H_

#include <atomic>
#include <cstdint>
#include <string>

class LoginUserTicket {
 public:
  static constexpr uint32_t kDefaultEncryptType = 2;

  // Reference count 0, app id 0, empty texts, tiny id 0, encrypt type 2.
  LoginUserTicket() = default;
  // Copies every field but the reference count, which starts at 0: an
  // independent ticket that later changes of |other| do not reach.
  LoginUserTicket(const LoginUserTicket& other);
  // Copies the fields; the reference count of this ticket is kept.
  LoginUserTicket& operator=(const LoginUserTicket& other);
  virtual ~LoginUserTicket();

  void AddRef() const;
  // Drops one reference; the last one deletes the ticket.
  void Release() const;
  bool HasOneRef() const;

  // Empties user_sig, user_id, a2, d2 and d2_key (wiping the secrets), sets
  // tiny_id to 0 and encrypt_type to 2; sdk_app_id stays.
  void Clear();

  uint32_t sdk_app_id = 0;
  // The signature the app gave at login; used by the ticket exchange; not
  // persisted.
  std::string user_sig;
  std::string user_id;
  // Numeric user id assigned by the server; 0 = none.
  uint64_t tiny_id = 0;
  // Packet encrypt type for this account's requests; not persisted.
  uint32_t encrypt_type = kDefaultEncryptType;
  std::string a2;      // sent in the inner head
  std::string d2;      // sent in the outer head
  std::string d2_key;  // 16-byte key of encrypt types 1, 4, 5 and 6

 private:
  mutable std::atomic<int32_t> ref_count_{0};
};

#endif  // NEROVA_CORE_FOUNDATION_TICKET_LOGIN_USER_TICKET_H_
