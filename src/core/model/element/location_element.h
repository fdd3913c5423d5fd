// im::LocationElement (kind 7): a place. Owned by its message.
#ifndef NEROVA_CORE_MODEL_ELEMENT_LOCATION_ELEMENT_H_
#define NEROVA_CORE_MODEL_ELEMENT_LOCATION_ELEMENT_H_

#include <memory>
#include <string>

#include "core/foundation/export/core_api.h"
#include "core/model/element/message_base_element.h"

namespace im {

class NEROVA_CORE_API LocationElement : public MessageBaseElement {
 public:
  LocationElement();
  LocationElement(const LocationElement&);
  LocationElement(LocationElement&&) noexcept;
  LocationElement& operator=(const LocationElement&);
  LocationElement& operator=(LocationElement&&) noexcept;
  ~LocationElement() override;

  std::string GetDescription() const override;
  std::unique_ptr<MessageBaseElement> Clone() const override;

  // "[location] latitude:%f" and the indented longitude and description.
  std::string ToString() const override;

  std::string description;
  // Degrees.
  double longitude = 0.0;
  // Degrees.
  double latitude = 0.0;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_ELEMENT_LOCATION_ELEMENT_H_
