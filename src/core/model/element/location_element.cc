/*
 * Gives a place its summary, copy and log text, with latitude first in both texts although
 * longitude is declared first.
 */
#include "core/model/element/location_element.h"

#include "core/model/internal/text_format.h"

namespace im {

LocationElement::LocationElement() { element_type = kElementTypeLocation; }
LocationElement::LocationElement(const LocationElement&) = default;
LocationElement::LocationElement(LocationElement&&) noexcept = default;
LocationElement& LocationElement::operator=(const LocationElement&) = default;
LocationElement& LocationElement::operator=(LocationElement&&) noexcept = default;
LocationElement::~LocationElement() = default;

std::string LocationElement::GetDescription() const {
  // std::to_string prints six decimals: latitude 1.5, longitude 2 and description Pier give
  // "1.500000 2.000000 Pier". An empty description leaves a trailing space.
  return std::to_string(latitude) + " " + std::to_string(longitude) + " " + description;
}

std::unique_ptr<MessageBaseElement> LocationElement::Clone() const { return std::make_unique<LocationElement>(*this); }

std::string LocationElement::ToString() const {
  // The embedded line breaks spread one element over three log lines.
  return internal::Format("[location] latitude:%f\n           longitude:%f\n           description:%s", latitude,
                          longitude, description.c_str());
}

}  // namespace im
