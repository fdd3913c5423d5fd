#include "core/foundation/crypto/ecdh_session_key.h"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/ecdh.h>
#include <mbedtls/ecp.h>
#include <mbedtls/entropy.h>
#include <string.h>
#include <sys/random.h>

#include <cerrno>
#include <mutex>

#include "core/foundation/crypto/md5.h"

namespace {

constexpr size_t kUncompressedPointLength = 49;  // 0x04 | X (24) | Y (24)
constexpr size_t kSecretLength = 24;

// Everything one agreement needs, released (and wiped by mbedTLS) together.
struct EcdhState {
  EcdhState() {
    mbedtls_ctr_drbg_init(&drbg);
    mbedtls_mpi_init(&own_secret);
    mbedtls_ecp_point_init(&own_point);
    mbedtls_ecp_point_init(&peer_point);
    mbedtls_mpi_init(&shared);
  }
  ~EcdhState() {
    mbedtls_mpi_free(&shared);
    mbedtls_ecp_point_free(&peer_point);
    mbedtls_ecp_point_free(&own_point);
    mbedtls_mpi_free(&own_secret);
    mbedtls_ctr_drbg_free(&drbg);
  }
  EcdhState(const EcdhState&) = delete;
  EcdhState& operator=(const EcdhState&) = delete;

  mbedtls_ctr_drbg_context drbg;
  mbedtls_mpi own_secret;
  mbedtls_ecp_point own_point;
  mbedtls_ecp_point peer_point;
  mbedtls_mpi shared;
};

// Fills |buffer| from the kernel's random source (getrandom), retrying
// short reads and interruptions. mbedTLS's entropy collector polls every
// source it was built with (its timing source among them) until its
// thresholds are met, which costs a login some hundred microseconds per
// call for bytes the kernel gives at once.
bool FillRandom(unsigned char* buffer, size_t length) {
  size_t filled = 0;
  while (filled < length) {
    const ssize_t got = getrandom(buffer + filled, length - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    filled += static_cast<size_t>(got);
  }
  return true;
}

// secp192k1, loaded once for the process. Its first key pair leaves the
// generator's precomputed table in the group, so later key pairs cost a
// fraction of a product with an arbitrary point. Every use holds the lock:
// that first use writes the table. Never destroyed.
struct Curve {
  Curve() { mbedtls_ecp_group_init(&group); }
  std::mutex mutex;
  mbedtls_ecp_group group;
  bool loaded = false;
};

Curve& SharedCurve() {
  static Curve* curve = new Curve();
  return *curve;
}

// The entropy callback of the CTR-DRBG.
int KernelEntropy(void*, unsigned char* buffer, size_t length) {
  return FillRandom(buffer, length) ? 0 : MBEDTLS_ERR_ENTROPY_SOURCE_FAILED;
}

}  // namespace

int EcdhComputeSessionKey(const void* peer_point, size_t peer_point_length, std::string* own_public_key,
                          std::string* session_key) {
  if (peer_point == nullptr || own_public_key == nullptr || session_key == nullptr) return 1;
  const auto* peer = static_cast<const unsigned char*>(peer_point);
  if (peer_point_length != kUncompressedPointLength || peer[0] != 0x04) return 1;

  EcdhState s;
  if (mbedtls_ctr_drbg_seed(&s.drbg, KernelEntropy, nullptr, nullptr, 0) != 0) return 1;
  Curve& curve = SharedCurve();
  std::lock_guard<std::mutex> lock(curve.mutex);
  if (!curve.loaded) {
    if (mbedtls_ecp_group_load(&curve.group, MBEDTLS_ECP_DP_SECP192K1) != 0) return 1;
    curve.loaded = true;
  }
  mbedtls_ecp_group& group = curve.group;
  if (mbedtls_ecp_gen_keypair(&group, &s.own_secret, &s.own_point, mbedtls_ctr_drbg_random, &s.drbg) != 0) {
    return 1;
  }
  // A point off the curve would leak bits of our secret through the result.
  if (mbedtls_ecp_point_read_binary(&group, &s.peer_point, peer, peer_point_length) != 0 ||
      mbedtls_ecp_check_pubkey(&group, &s.peer_point) != 0) {
    return 1;
  }
  unsigned char own[512];
  size_t own_length = 0;
  if (mbedtls_ecp_point_write_binary(&group, &s.own_point, MBEDTLS_ECP_PF_COMPRESSED, &own_length, own,
                                     sizeof(own)) != 0) {
    return 1;
  }
  if (mbedtls_ecdh_compute_shared(&group, &s.shared, &s.peer_point, &s.own_secret, mbedtls_ctr_drbg_random,
                                  &s.drbg) != 0) {
    return 1;
  }
  unsigned char secret[kSecretLength];
  if (mbedtls_mpi_write_binary(&s.shared, secret, sizeof(secret)) != 0) return 1;
  std::string key;
  const bool hashed = Md5Digest(secret, sizeof(secret), &key);
  explicit_bzero(secret, sizeof(secret));
  if (!hashed) return 1;

  own_public_key->assign(reinterpret_cast<const char*>(own), own_length);
  *session_key = std::move(key);
  return 0;
}

int GenerateRandomKey16(std::string* key) {
  if (key == nullptr) return MBEDTLS_ERR_ENTROPY_SOURCE_FAILED;
  unsigned char bytes[16];
  const int rc = KernelEntropy(nullptr, bytes, sizeof(bytes));
  if (rc == 0) key->assign(reinterpret_cast<const char*>(bytes), sizeof(bytes));
  explicit_bzero(bytes, sizeof(bytes));
  return rc;
}
