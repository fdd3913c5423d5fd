# Warnings for our own targets only; third-party headers come in as SYSTEM.
set(NEROVA_WARNING_FLAGS -Wall -Wextra -Wno-unused-parameter)
if(NEROVA_WERROR)
  list(APPEND NEROVA_WARNING_FLAGS -Werror)
endif()
