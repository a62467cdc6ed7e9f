# Debian packages, by what needs them. Sourced by scripts/run and scripts/test.
BUILD_PACKAGES="g++ cmake pkg-config libwebkitgtk-6.0-dev libbrotli-dev brotli nlohmann-json3-dev nodejs npm"
RUN_PACKAGES="gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad"
TEST_PACKAGES="libgtest-dev xvfb xauth x11-utils openbox wmctrl xdotool webkit2gtk-driver gstreamer1.0-plugins-base-apps fluid-soundfont-gm flac chromium"

# Installs only what is missing, so a second run costs nothing.
install_packages() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  # node and npm usually come with the machine; take Debian's only when absent.
  if command -v node >/dev/null && command -v npm >/dev/null; then
    local keep=()
    for p in "${missing[@]}"; do [ "$p" = nodejs ] || [ "$p" = npm ] || keep+=("$p"); done
    missing=("${keep[@]}")
    [ ${#missing[@]} -eq 0 ] && return 0
  fi
  echo "installing: ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}
