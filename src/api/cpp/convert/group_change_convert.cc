/*
 * Passes change kinds 1 to 12 through, others become 1.
 */
#include "api/cpp/convert/group_change_convert.h"

int32_t ConvertToV2KEVGroupInfoChangeType(int32_t engine_change_type) {
  if (engine_change_type >= 1 && engine_change_type <= 12) return engine_change_type;
  return 1;
}
