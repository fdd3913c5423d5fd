/*
 * Holds a secp192k1 key pair and derives a 16-byte session key from a client's compressed point by
 * elliptic-curve Diffie-Hellman. The constructors generate the secret or import it from hex, and
 * record in Keys::ok whether every step worked; without it, PublicKeyHex and SessionKey return an
 * empty string. SessionKey recovers the client's y, multiplies the point by the secret and hashes
 * the x of the product with MD5.
 */
#include "testing/server/server_key_agreement.h"

#include <mbedtls/bignum.h>
#include <mbedtls/ctr_drbg.h>
#include <mbedtls/ecp.h>
#include <mbedtls/entropy.h>
#include <mbedtls/md5.h>

#include <cstdint>
#include <cstdio>

namespace nerova::testing {
namespace {

// Bytes in one 192-bit coordinate: a compressed point takes 1 + 24 = 25 bytes, an uncompressed one
// 1 + 48 = 49.
constexpr size_t kCoordinateLength = 24;

// Random source for key generation and the blinding of point products.
struct Random {
  // Both contexts are initialised before seeding, so the destructor can free them even when
  // seeding fails.
  Random() {
    mbedtls_entropy_init(&entropy);
    mbedtls_ctr_drbg_init(&drbg);
    ok = mbedtls_ctr_drbg_seed(&drbg, mbedtls_entropy_func, &entropy, nullptr, 0) == 0;
  }
  ~Random() {
    mbedtls_ctr_drbg_free(&drbg);
    mbedtls_entropy_free(&entropy);
  }
  mbedtls_entropy_context entropy;
  mbedtls_ctr_drbg_context drbg;
  bool ok = false;
};

// Frees the number on every early return. Don't copy it: the copy would share the limbs and free
// them twice. The same goes for Point.
struct Mpi {
  Mpi() { mbedtls_mpi_init(&v); }
  ~Mpi() { mbedtls_mpi_free(&v); }
  mbedtls_mpi v;
};

struct Point {
  Point() { mbedtls_ecp_point_init(&v); }
  ~Point() { mbedtls_ecp_point_free(&v); }
  mbedtls_ecp_point v;
};

}  // namespace

struct ServerKeyAgreement::Keys {
  Keys() { mbedtls_ecp_group_init(&group); }
  ~Keys() { mbedtls_ecp_group_free(&group); }
  mbedtls_ecp_group group;
  Mpi secret;
  Point public_point;
  bool ok = false;
};

ServerKeyAgreement::ServerKeyAgreement() : keys_(std::make_unique<Keys>()) {
  Random random;
  keys_->ok = random.ok && mbedtls_ecp_group_load(&keys_->group, MBEDTLS_ECP_DP_SECP192K1) == 0 &&
              mbedtls_ecp_gen_keypair(&keys_->group, &keys_->secret.v, &keys_->public_point.v,
                                      mbedtls_ctr_drbg_random, &random.drbg) == 0;
}

ServerKeyAgreement::ServerKeyAgreement(const std::string& private_key_hex) : keys_(std::make_unique<Keys>()) {
  Random random;
  // The chain stops at the first failure, and its order matters: the range check and the product
  // need the loaded group. The public point is recomputed as secret times G, so it always fits the
  // imported secret.
  keys_->ok = random.ok && mbedtls_ecp_group_load(&keys_->group, MBEDTLS_ECP_DP_SECP192K1) == 0 &&
              mbedtls_mpi_read_string(&keys_->secret.v, 16, private_key_hex.c_str()) == 0 &&
              mbedtls_ecp_check_privkey(&keys_->group, &keys_->secret.v) == 0 &&
              mbedtls_ecp_mul(&keys_->group, &keys_->public_point.v, &keys_->secret.v, &keys_->group.G,
                              mbedtls_ctr_drbg_random, &random.drbg) == 0;
}

ServerKeyAgreement::~ServerKeyAgreement() = default;

bool ServerKeyAgreement::valid() const { return keys_->ok; }

std::string ServerKeyAgreement::PublicKeyHex() const {
  if (!keys_->ok) return {};
  // Uncompressed form: 49 bytes, thus 98 hex digits that start with "04".
  unsigned char point[1 + 2 * kCoordinateLength];
  size_t length = 0;
  if (mbedtls_ecp_point_write_binary(&keys_->group, &keys_->public_point.v, MBEDTLS_ECP_PF_UNCOMPRESSED, &length,
                                     point, sizeof(point)) != 0) {
    return {};
  }
  std::string hex;
  char pair[3];
  for (size_t i = 0; i < length; ++i) {
    std::snprintf(pair, sizeof(pair), "%02x", point[i]);
    hex += pair;
  }
  return hex;
}

std::string ServerKeyAgreement::SessionKey(std::string_view client_point) const {
  if (!keys_->ok || client_point.size() != 1 + kCoordinateLength) return {};
  const auto prefix = static_cast<uint8_t>(client_point[0]);
  if (prefix != 0x02 && prefix != 0x03) return {};
  const mbedtls_ecp_group& g = keys_->group;
  Point peer;
  // An x of P or more is refused rather than reduced. The cube is formed in full and reduced
  // modulo P only once b has been added.
  Mpi rhs, exponent, y;
  // y^2 = x^3 + a x + b with a = 0; p = 3 (mod 4), so y = rhs^((p+1)/4).
  if (mbedtls_mpi_read_binary(&peer.v.X, reinterpret_cast<const unsigned char*>(client_point.data() + 1),
                              kCoordinateLength) != 0 ||
      mbedtls_mpi_cmp_mpi(&peer.v.X, &g.P) >= 0 || mbedtls_mpi_mul_mpi(&rhs.v, &peer.v.X, &peer.v.X) != 0 ||
      mbedtls_mpi_mul_mpi(&rhs.v, &rhs.v, &peer.v.X) != 0 || mbedtls_mpi_add_mpi(&rhs.v, &rhs.v, &g.B) != 0 ||
      mbedtls_mpi_mod_mpi(&rhs.v, &rhs.v, &g.P) != 0 || mbedtls_mpi_add_int(&exponent.v, &g.P, 1) != 0 ||
      mbedtls_mpi_shift_r(&exponent.v, 2) != 0 ||
      mbedtls_mpi_exp_mod(&y.v, &rhs.v, &exponent.v, &g.P, nullptr) != 0) {
    return {};
  }
  // The prefix's low bit gives the parity of the wanted y. P is odd, so the other root, P - y, has
  // the opposite parity; modulo 23, for example, the roots 4 and 19 pair up.
  if (static_cast<uint8_t>(mbedtls_mpi_get_bit(&y.v, 0)) != (prefix & 1)) {
    if (mbedtls_mpi_sub_mpi(&y.v, &g.P, &y.v) != 0) return {};
  }
  // The power yields a number even when rhs has no square root, so only the curve check tells the
  // two cases apart. Z = 1 marks the coordinates as affine, which that check requires.
  if (mbedtls_mpi_copy(&peer.v.Y, &y.v) != 0 || mbedtls_mpi_lset(&peer.v.Z, 1) != 0 ||
      mbedtls_ecp_check_pubkey(&g, &peer.v) != 0) {
    return {};  // x had no square root: not a curve point
  }
  Random random;
  Point shared;
  // X is written at a fixed 24 bytes with leading zeros kept, so the hash input has the same
  // length for every shared point.
  unsigned char x[kCoordinateLength];
  if (!random.ok ||
      mbedtls_ecp_mul(&keys_->group, &shared.v, &keys_->secret.v, &peer.v, mbedtls_ctr_drbg_random, &random.drbg) !=
          0 ||
      mbedtls_mpi_write_binary(&shared.v.X, x, sizeof(x)) != 0) {
    return {};
  }
  unsigned char digest[16];
  if (mbedtls_md5_ret(x, sizeof(x), digest) != 0) return {};
  // The digest is raw bytes and may contain zeros, hence the explicit length.
  return std::string(reinterpret_cast<const char*>(digest), sizeof(digest));
}

}  // namespace nerova::testing
