# The dynamic symbols of libnerova.so are its public interface and nothing
# else: the C++ interface's classes (their members, type information,
# virtual tables and thunks) and constants, the Objective-C interface's
# classes, the core facade's classes and functions (namespaces im and
# imjson, likewise), and what the linker itself defines. A symbol of the engine or a
# standard-library instantiation leaving the library fails the test, as does
# a public class missing from it.
# -DNM, -DLIBRARY, -DOBJC (ON when the Objective-C interface is built).
cmake_policy(VERSION 3.25)
execute_process(COMMAND ${NM} -D --defined-only -C ${LIBRARY} OUTPUT_VARIABLE listing RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${result}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(class "(NQ)?V2KEV[A-Za-z]*(<.*>)?")
set(facade "(im|imjson)::[A-Za-z]")
set(count 0)
set(names "")
foreach(line IN LISTS lines)
  if(line STREQUAL "")
    continue()
  endif()
  # "<address> <type> <name>"
  string(REGEX REPLACE "^[0-9a-f]+ [A-Za-z] " "" name "${line}")
  math(EXPR count "${count} + 1")
  if(name MATCHES "^${class}::"
     OR name MATCHES "^(typeinfo for|typeinfo name for|vtable for|non-virtual thunk to|virtual thunk to) ${class}"
     OR (name MATCHES "^${facade}" AND NOT name MATCHES "::internal::")
     OR name MATCHES "^(typeinfo for|typeinfo name for|vtable for) ${facade}"
     OR name MATCHES "^kNerova_"
     OR name MATCHES "^__objc_(class_name|ivar_offset|ivar_offset_value)_V2KEV"
     OR name MATCHES "^(_end|_edata|__bss_start|_init|_fini)$")
    list(APPEND names "${name}")
  else()
    message(SEND_ERROR "exported but not part of the interface: ${name}")
  endif()
endforeach()
set(required "V2KEVManager::GetInstance()" "typeinfo for V2KEVSDKListener" "typeinfo for V2KEVCallback"
             "NQV2KEVVector<V2KEVString>::PushBack(V2KEVString const&)" "kNerova_MesssageAtALL"
             "im::IMEngine::GetInstance()" "im::Message::Message()" "vtable for im::TextElement"
             "typeinfo for im::MessageBaseElement" "imjson::Deserialize(char const*)"
             "imjson::operator==(imjson::Value const&, imjson::Value const&)")
if(OBJC)
  list(APPEND required "__objc_class_name_V2KEVManager" "__objc_class_name_V2KEVMessage")
endif()
foreach(symbol IN LISTS required)
  if(NOT "${symbol}" IN_LIST names)
    message(SEND_ERROR "not exported: ${symbol}")
  endif()
endforeach()
message(STATUS "libnerova exports ${count} symbols")
