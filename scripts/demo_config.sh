# scripts/demo's build: its configure flags and its targets, shared with
# scripts/test, whose link check (scripts/check-links) reads a configure of
# the same flags. Sourced; run from the repository root.

# nerova_demo_configure <build folder>: clang, which builds both the C++ and
# the Objective-C side, optimized, no debug information, no tests,
# benchmarks or fuzz targets, as a unity build; lld when it is there.
nerova_demo_configure() {
  local use_lld=OFF
  command -v ld.lld >/dev/null && use_lld=ON
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DNEROVA_USE_LLD=$use_lld \
    -DNEROVA_BUILD_TESTS=OFF -DNEROVA_BUILD_BENCH=OFF -DNEROVA_BUILD_FUZZ=OFF -DNEROVA_BUILD_EXAMPLES=ON \
    -DNEROVA_UNITY_BUILD=ON >/dev/null
}

# nerova_demo_targets <configured build folder>: what scripts/demo builds and
# runs, one a line: the demo, and the Objective-C example, which exists when
# its toolchain does.
nerova_demo_targets() {
  echo nerova-demo
  if grep -q '^build nerova-objc-chat:' "$1/build.ninja"; then
    echo nerova-objc-chat
  fi
}
