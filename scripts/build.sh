# Builds the interface and then the native host, which embeds the interface's build output.
# Sourced by scripts/run and scripts/test after the packages are in place.
build_all() {
  local build_type=$1
  npm ci --no-audit --no-fund
  npm run build
  cmake -S . -B build/native -DCMAKE_BUILD_TYPE="$build_type" "${@:2}"
  cmake --build build/native -j"$(nproc)"
}
