# Libraries that come from Debian's packages (scripts/test installs them).
set(THREADS_PREFER_PTHREAD_FLAG ON)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PROTOBUF_LITE REQUIRED IMPORTED_TARGET protobuf-lite)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
# QUIC: ngtcp2 with its GnuTLS crypto helper (IETF QUIC v1, TLS 1.3).
pkg_check_modules(NGTCP2 REQUIRED IMPORTED_TARGET libngtcp2)
pkg_check_modules(NGTCP2_CRYPTO_GNUTLS REQUIRED IMPORTED_TARGET libngtcp2_crypto_gnutls)
pkg_check_modules(GNUTLS REQUIRED IMPORTED_TARGET gnutls)

# Standalone Asio is header-only.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(nerova::asio INTERFACE IMPORTED)
target_include_directories(nerova::asio SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(nerova::asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED)

# mbedTLS ships no CMake or pkg-config files on Debian 12.
find_path(MBEDTLS_INCLUDE_DIR mbedtls/aes.h REQUIRED)
find_library(MBEDCRYPTO_LIBRARY mbedcrypto REQUIRED)
add_library(nerova::mbedtls INTERFACE IMPORTED)
target_include_directories(nerova::mbedtls SYSTEM INTERFACE ${MBEDTLS_INCLUDE_DIR})
target_link_libraries(nerova::mbedtls INTERFACE ${MBEDCRYPTO_LIBRARY})

if(NEROVA_BUILD_TESTS OR NEROVA_BUILD_BENCH)
  find_package(GTest REQUIRED)
endif()
if(NEROVA_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
