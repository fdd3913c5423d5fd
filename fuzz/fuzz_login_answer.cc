// Login answers of arbitrary bytes: the ticket-exchange answer package (also
// sealed under the agreed key, so the fuzzer reaches the inner answer and
// its TLV list without guessing the cipher), the framed ticket answer, and
// the online, heartbeat and kick-out bodies. Nothing may read outside its
// input, and the packer must stay in a mode it can pack in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/engine/login/codec/heartbeat_codec.h"
#include "core/engine/login/codec/kickout_notify_codec.h"
#include "core/engine/login/codec/online_codec.h"
#include "core/engine/login/codec/open_a2d2_online_codec.h"
#include "core/engine/login/codec/open_a2d2_packer.h"
#include "core/foundation/crypto/tea.h"

namespace {

const std::string kSharedKey = "0123456789abcdef";

void Unpack(const im::basic::NQCopyOnWriteBuffer& package) {
  OpenA2D2Packer packer;
  packer.SetKeysForTesting(kSharedKey, std::string("\x02") + std::string(24, '\x11'));
  im::basic::NQCopyOnWriteBuffer plain;
  std::string message;
  packer.Unpack(package, &plain, &message);
  if (packer.backsig_for_testing().size() > OpenA2D2Packer::kMaxBacksigLength) std::abort();
  if (packer.Pack(im::basic::NQCopyOnWriteBuffer("p", 1)).empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 60000) return 0;
  const im::basic::NQCopyOnWriteBuffer input(data, size);
  Unpack(input);

  // The bytes as the inner answer of a well-formed package.
  const int cipher_length = TeaEncryptedLength(static_cast<int>(size));
  const size_t total = 20 + static_cast<size_t>(cipher_length) + 1;
  im::basic::NQCopyOnWriteBuffer package(total, total);
  uint8_t* out = package.data();
  out[0] = 0x02;
  out[1] = static_cast<uint8_t>(total >> 8);
  out[2] = static_cast<uint8_t>(total);
  int written = 0;
  TeaEncrypt(data, static_cast<int>(size), reinterpret_cast<const uint8_t*>(kSharedKey.data()), out + 20, &written);
  out[total - 1] = 0x03;
  Unpack(package);

  uint64_t tiny_id = 0;
  std::string a2, d2, d2_key, text;
  uint32_t number = 0, other = 0, third = 0;
  OpenA2D2OnlineCodec().DecodeTicketResponse(input, &tiny_id, &a2, &d2, &d2_key, &number);
  im::basic::NQCopyOnWriteBuffer transport, online;
  OpenA2D2OnlineCodec().DecodeResponse(input, &transport, &online);
  OnlineCodec().Decode(input, &number, &other, &a2, &third, &text);
  HeartbeatCodec().Decode(input, &number, &a2, &other);
  KickoutNotifyCodec::Decode(input, &number, &other, &third);
  return 0;
}
