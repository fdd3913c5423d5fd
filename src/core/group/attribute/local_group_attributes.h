// LocalGroupAttributes: the attribute logic's cache entry of one group. A
// plain value held in GroupAttributeLogic's cache.
#ifndef NEROVA_CORE_GROUP_ATTRIBUTE_LOCAL_GROUP_ATTRIBUTES_H_
#define NEROVA_CORE_GROUP_ATTRIBUTE_LOCAL_GROUP_ATTRIBUTES_H_

#include <cstdint>
#include <map>
#include <string>

#include "core/model/group/group_attribute_item.h"

struct LocalGroupAttributes {
  std::string group_id;
  std::map<std::string, im::GroupAttributeItem> attributes;
  // The attribute sequence |attributes| reflect; 0: none.
  uint64_t local_attribute_sequence = 0;
  // The latest attribute sequence the server told of; 0: none.
  uint64_t cloud_attribute_sequence = 0;
  // Server seconds when |attributes| were last replaced; 0: stale.
  uint64_t update_time = 0;
};

#endif  // NEROVA_CORE_GROUP_ATTRIBUTE_LOCAL_GROUP_ATTRIBUTES_H_
