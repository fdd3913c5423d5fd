// The private half of the built-in server public key (KeySettings
// kServerPublicKey), so that the local test service can complete the login
// key agreement against a client that keeps its defaults. Test-only.
#ifndef NEROVA_TESTING_SUPPORT_TEST_SERVER_KEY_H_
#define NEROVA_TESTING_SUPPORT_TEST_SERVER_KEY_H_

namespace nerova::testing {

// secp192k1 private scalar, 24 bytes as hex.
inline constexpr char kTestServerPrivateKeyHex[] = "c84feac6c9f5c48417b4eb31048e127eac3c434affcbdee6";

}  // namespace nerova::testing

#endif  // NEROVA_TESTING_SUPPORT_TEST_SERVER_KEY_H_
