// im::UserPreference: switches of the logged-in user's modules, kept by the
// user configuration. A plain value type.
#ifndef NEROVA_CORE_MODEL_USER_USER_PREFERENCE_H_
#define NEROVA_CORE_MODEL_USER_USER_PREFERENCE_H_

#include <cstdint>
#include <string>
#include <vector>

#include "core/foundation/export/core_api.h"

namespace im {

class NEROVA_CORE_API UserPreference {
 public:
  UserPreference();
  UserPreference(const UserPreference&);
  UserPreference(UserPreference&&) noexcept;
  UserPreference& operator=(const UserPreference&);
  UserPreference& operator=(UserPreference&&) noexcept;
  virtual ~UserPreference();

  // The conversation and message modules skip their local storage.
  bool disable_storage = false;
  bool enable_read_report = false;
  bool enable_read_receipt = true;
  bool enable_signaling = false;
  // Which group information fields to fetch (bits read by the group module).
  uint32_t group_info_filter = 0xFFFFFFFFu;
  std::vector<std::string> group_custom_info_key_list;
  uint32_t group_member_info_filter = 0xFFFFFFFFu;
  std::vector<std::string> group_member_custom_info_key_list;
};

}  // namespace im

#endif  // NEROVA_CORE_MODEL_USER_USER_PREFERENCE_H_
