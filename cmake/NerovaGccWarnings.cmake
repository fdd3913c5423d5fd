# GCC 12 false positives, silenced per source file and for GCC before 13 only.
#
# -Wrestrict: with -O3 GCC 12 reports an overlapping memcpy inside
# std::string's operator+(const char*, std::string&&) (the literal is copied
# into the front of the temporary), for instance in
#   text += "<" + item.ToString() + ">";
# The two buffers cannot overlap; GCC 13 no longer warns. The files below are
# the ones where a Release build of GCC 12 reports it; elsewhere the warning
# stays on.
# A source with options of its own is left out of the unity build's batches
# (CMake compiles it alone, so that its options stay its own).
# A source's properties can be set only in a folder that this configuration
# adds (a library-only or benchmark build leaves tests/ or testing/ out).
get_property(nerova_added_dirs DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY SUBDIRECTORIES)

if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  set(nerova_gcc12_restrict_sources
      src/core/conversation/store/conversation_sql.cc
      src/core/engine/core/im_engine_impl_relationship.cc
      src/core/group/info/group_info_storage.cc
      src/core/group/member/group_member_storage.cc
      src/core/message/extension/message_extension.cc
      src/core/message/extension/message_extension_notify.cc
      src/core/message/revoke/message_revoke.cc
      src/core/message/search/message_search.cc
      src/core/message/store/message_storage_search.cc
      src/core/model/conversation/conversation.cc
      src/core/model/conversation_change/conversation_system_element.cc
      src/core/model/group_change/group_info_change_item.cc
      src/core/model/group_element/group_system_element.cc
      src/core/model/group_element/group_tips_element.cc
      src/core/model/message/message.cc
      src/core/model/notify_element/friend_info_change_element.cc
      src/core/model/notify_element/friend_info_update_item.cc
      src/core/model/notify_element/friendship_change_element.cc
      src/core/model/settings/sdk_config.cc
      src/core/network/quality/quality_detection_report.cc
      src/core/network/quality/quality_detection_result_item.cc
      src/core/network/switcher/channel_switcher.cc
      src/core/relationship/store/friend_info_storage.cc)
  list(TRANSFORM nerova_gcc12_restrict_sources PREPEND ${CMAKE_SOURCE_DIR}/)
  set_source_files_properties(${nerova_gcc12_restrict_sources} DIRECTORY ${CMAKE_SOURCE_DIR}
                              PROPERTIES COMPILE_OPTIONS -Wno-restrict)
  # The test service is built in testing/.
  if(${CMAKE_SOURCE_DIR}/testing IN_LIST nerova_added_dirs)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/testing/server/message_world_commands.cc
                                DIRECTORY ${CMAKE_SOURCE_DIR}/testing PROPERTIES COMPILE_OPTIONS -Wno-restrict)
  endif()
endif()

# -Warray-bounds, -Wstringop-overread: GCC 12 at -O2 reports a memcpy past the end of a 10-byte
# vector when a test appends a range of another vector to it (the range is
# inside its source and the destination grows first). Test sources only.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13
   AND ${CMAKE_SOURCE_DIR}/tests IN_LIST nerova_added_dirs)
  set_source_files_properties(${CMAKE_SOURCE_DIR}/tests/message/message_storage_codec_test.cc
                              DIRECTORY ${CMAKE_SOURCE_DIR}/tests PROPERTIES COMPILE_OPTIONS "-Wno-array-bounds;-Wno-stringop-overread")
endif()
