/*
 * Manages the lifetime of a ticket and of the secrets in it. Copying, assigning, clearing and
 * destroying all leave the reference count to AddRef and Release, and every path that drops a
 * secret goes through Wipe first.
 */
#include "core/foundation/ticket/login_user_ticket.h"

#include <string.h>

namespace {

// Overwrites the characters before dropping them, so the secret does not
// stay behind in freed memory.
void Wipe(std::string& secret) {
  // explicit_bzero is not optimised away, as a plain memset before a free may be.
  if (!secret.empty()) explicit_bzero(secret.data(), secret.size());
  secret.clear();
}

}  // namespace

LoginUserTicket::LoginUserTicket(const LoginUserTicket& other)
    : sdk_app_id(other.sdk_app_id),
      user_sig(other.user_sig),
      user_id(other.user_id),
      tiny_id(other.tiny_id),
      encrypt_type(other.encrypt_type),
      a2(other.a2),
      d2(other.d2),
      d2_key(other.d2_key) {}

LoginUserTicket& LoginUserTicket::operator=(const LoginUserTicket& other) {
  // Without this check, self-assignment would wipe the secrets it is about to copy.
  if (this == &other) return *this;
  sdk_app_id = other.sdk_app_id;
  Wipe(user_sig);
  user_sig = other.user_sig;
  user_id = other.user_id;
  tiny_id = other.tiny_id;
  encrypt_type = other.encrypt_type;
  Wipe(a2);
  a2 = other.a2;
  Wipe(d2);
  d2 = other.d2;
  Wipe(d2_key);
  d2_key = other.d2_key;
  return *this;
}

LoginUserTicket::~LoginUserTicket() {
  Wipe(user_sig);
  Wipe(a2);
  Wipe(d2);
  Wipe(d2_key);
}

void LoginUserTicket::AddRef() const { ref_count_.fetch_add(1, std::memory_order_relaxed); }

void LoginUserTicket::Release() const {
  // acq_rel makes writes by threads that released earlier visible before the delete.
  if (ref_count_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

bool LoginUserTicket::HasOneRef() const { return ref_count_.load(std::memory_order_acquire) == 1; }

void LoginUserTicket::Clear() {
  Wipe(user_sig);
  user_id.clear();
  Wipe(a2);
  Wipe(d2);
  Wipe(d2_key);
  tiny_id = 0;
  encrypt_type = kDefaultEncryptType;
}
