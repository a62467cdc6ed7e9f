#!/bin/sh
# Runs a command against a secret store of the test's own, in a fresh home folder:
#   keyring  a D-Bus session with a keyring daemon whose login collection is unlocked
#   bare     a D-Bus session with no keyring running (the command may claim the store's name)
#   none     no D-Bus session at all
# The bus is started without DISPLAY, so an unlock prompt cannot open and fails at once. Its
# policy takes in $HOME/bus-policy.conf when the bus reloads its configuration, so that a test
# can have the bus refuse calls to the store.
# Every process the session started is ended with it: a daemon activated on the bus may outlive
# the bus and keep the test's output pipe open.
set -eu
mode=$1
shift
home=$(mktemp -d)

# The session's processes are the ones that carry its own home folder.
end_session() {
  for environ in $(grep -lzxF "HOME=$home" /proc/[0-9]*/environ 2>/dev/null); do
    pid=${environ#/proc/}
    pid=${pid%/environ}
    [ "$pid" = $$ ] || kill "$pid" 2>/dev/null || true
  done
  rm -rf "$home"
}
trap end_session EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home"
unset DISPLAY WAYLAND_DISPLAY
cat >"$home/bus.conf" <<'CONF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <include>/usr/share/dbus-1/session.conf</include>
  <include ignore_missing="yes">bus-policy.conf</include>
</busconfig>
CONF
case $mode in
  keyring)
    # The newline is the login keyring's password; without it no login collection is made.
    dbus-run-session --config-file="$home/bus.conf" -- \
      sh -c 'echo | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' sh "$@" ;;
  bare)
    dbus-run-session --config-file="$home/bus.conf" -- "$@" ;;
  none)
    DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-bus" "$@" ;;
esac
