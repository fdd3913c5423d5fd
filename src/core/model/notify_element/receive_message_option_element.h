// im::ReceiveMessageOptionElement (kind 21: options set for some users; kind
// 23, set by the decoder: the global option with its quiet period). Owned by
// its message.
#ifndef NEROVA_CORE_MODEL_NOTIFY_ELEMENT_RECEIVE_MESSAGE_OPTION_ELEMENT_H_
#define NEROVA_CORE_MODEL_NOTIFY_ELEMENT_RECEIVE_MESSAGE_OPTION_ELEMENT_H_

#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "core/foundation/export/core_api.h"
#include "core/model/element/message_base_element.h"

namespace im {

class NEROVA_CORE_API ReceiveMessageOptionElement : public MessageBaseElement {
 public:
  ReceiveMessageOptionElement();
  ReceiveMessageOptionElement(const ReceiveMessageOptionElement&);
  ReceiveMessageOptionElement(ReceiveMessageOptionElement&&) noexcept;
  ReceiveMessageOptionElement& operator=(const ReceiveMessageOptionElement&);
  ReceiveMessageOptionElement& operator=(ReceiveMessageOptionElement&&) noexcept;
  ~ReceiveMessageOptionElement() override;

  std::unique_ptr<MessageBaseElement> Clone() const override;

  // "[message_receive] tinyid_description:%s" with the IDs, the option, the period
  // and a final line feed.
  std::string ToString() const override;

  // Kind 21: the users concerned.
  std::set<uint64_t> tiny_id_set;
  std::set<std::string> user_id_set;
  // Kind 23: the daily quiet period.
  uint32_t start_time = 0;
  uint32_t end_time = 0;
  bool is_repeated = false;
  // 1 auto receive, 2 not receive, 3 receive without offline push.
  int32_t receive_option = 1;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_NOTIFY_ELEMENT_RECEIVE_MESSAGE_OPTION_ELEMENT_H_
