# Builds the interface and then the native host, which embeds the interface's build output.
# Sourced by scripts/run and scripts/test after the packages are in place. Each step is skipped
# when what it would make is already in place, so a second start costs seconds.

# The interface's packages: installed afresh only when package-lock.json differs from the one
# they were installed from.
ensure_node_modules() {
  local stamp=node_modules/.velmora-installed-lock
  if [ -f "$stamp" ] && cmp -s package-lock.json "$stamp"; then return 0; fi
  npm ci --no-audit --no-fund
  cp package-lock.json "$stamp"
}

# Builds the interface into $1 unless its sources, its tools and its build settings are older
# than the last build into that folder with the same VELMORA_PROBE setting. The stamp lies beside
# the folder: everything inside the folder is embedded into the program.
build_interface() {
  local out=$1 stamp=$1.stamp mode="probe=${VELMORA_PROBE:-0}"
  if [ -d "$out" ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$mode" ] &&
    [ -z "$(find ui assets demo tools package.json package-lock.json tsconfig.json vite.config.ts \
      -newer "$stamp" -print -quit)" ]; then
    return 0
  fi
  rm -f "$stamp"
  npm run build -- --outDir "$PWD/$out"
  echo "$mode" >"$stamp"
}

# Configures the host in $1 (about a second when it was configured before) and builds what is
# out of date. $2 is the build type; the rest are cache settings.
build_host() {
  local dir=$1 build_type=$2
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE="$build_type" "${@:3}" >/dev/null
  cmake --build "$dir" -j"$(nproc)"
}
