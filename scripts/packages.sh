# Debian packages the build, the tests and the benchmarks need. Sourced by the
# scripts; installs only what is missing.
NEROVA_PACKAGES=(
  cmake ninja-build ccache clang libclang-rt-14-dev pkg-config g++ lld clang-tidy
  libasio-dev libsqlite3-dev sqlite3 libprotobuf-dev protobuf-compiler libmbedtls-dev
  zlib1g-dev libminizip-dev libcurl4-gnutls-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  nlohmann-json3-dev libspdlog-dev libsqlcipher-dev libssl-dev openssl
  iproute2 curl dante-server tinyproxy python3
  libngtcp2-dev libngtcp2-crypto-gnutls-dev libgnutls28-dev
  libgnustep-base-dev libblocksruntime-dev
)

nerova_install_packages() {
  local missing=()
  local p
  for p in "${NEROVA_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$p")
    fi
  done
  if ((${#missing[@]})); then
    echo "installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}
