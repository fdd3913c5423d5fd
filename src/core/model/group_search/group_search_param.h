// im::GroupSearchParam: a local search over joined groups. A plain value
// type.
#ifndef NEROVA_CORE_MODEL_GROUP_SEARCH_GROUP_SEARCH_PARAM_H_
#define NEROVA_CORE_MODEL_GROUP_SEARCH_GROUP_SEARCH_PARAM_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API GroupSearchParam {
 public:
  GroupSearchParam();
  GroupSearchParam(const GroupSearchParam&);
  GroupSearchParam(GroupSearchParam&&) noexcept;
  GroupSearchParam& operator=(const GroupSearchParam&);
  GroupSearchParam& operator=(GroupSearchParam&&) noexcept;
  virtual ~GroupSearchParam();

  std::vector<std::string> keyword_list;
  // Fields to search: 1 group ID, 2 group name.
  std::vector<uint32_t> search_field_list;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_GROUP_SEARCH_GROUP_SEARCH_PARAM_H_
