/*
 * Provides memberwise copying and the one-line text of a C2C read receipt; the text leaves out
 * tiny_id, so a receipt whose user_id is not yet filled prints an empty user_id.
 */
#include "core/model/receipt/c2c_message_receipt_info.h"

#include "core/model/internal/text_format.h"

namespace im {

C2CMessageReceiptInfo::C2CMessageReceiptInfo() = default;
C2CMessageReceiptInfo::C2CMessageReceiptInfo(const C2CMessageReceiptInfo&) = default;
C2CMessageReceiptInfo::C2CMessageReceiptInfo(C2CMessageReceiptInfo&&) noexcept = default;
C2CMessageReceiptInfo& C2CMessageReceiptInfo::operator=(const C2CMessageReceiptInfo&) = default;
C2CMessageReceiptInfo& C2CMessageReceiptInfo::operator=(C2CMessageReceiptInfo&&) noexcept = default;
C2CMessageReceiptInfo::~C2CMessageReceiptInfo() = default;

std::string C2CMessageReceiptInfo::ToString() const {
  // uint64_t is unsigned long on some platforms, while %llu needs unsigned long long, hence
  // internal::Ull. The flag prints as 1 or 0.
  return internal::Format("user_id:%s|receipt_timestamp:%llu|message_id:%s|is_peer_read:%d", user_id.c_str(),
                          internal::Ull(receipt_timestamp), message_id.c_str(), is_peer_read ? 1 : 0);
}

}  // namespace im
