# Warnings for our own targets only; third-party headers come in as SYSTEM.
set(NEROVA_WARNING_FLAGS -Wall -Wextra -Wno-unused-parameter)
if(NEROVA_WERROR)
  list(APPEND NEROVA_WARNING_FLAGS -Werror)
endif()
# GCC takes every source that a unity batch includes for a header, and so
# warns about each class there whose member uses a type of the source's
# anonymous namespace (as it would in a header shared by several units).
# Each source is still compiled exactly once, so the warning means nothing
# in a batched build; builds of one object per source keep it.
if(NEROVA_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND NEROVA_WARNING_FLAGS -Wno-subobject-linkage)
endif()
