# Sourced by the scripts that drive the real window: a virtual display of their own and the
# window's process on it. start_window sets $window to the window's id; stop_window ends both
# (call it from the script's own cleanup).
xvfb_pid=
app_pid=
window=

start_display() {
  local display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=$display
  for _ in $(seq 50); do
    xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
  done
}

# start_window APPDATA COMMAND [ARG ...]: the program on the display, with its own APPDATA.
start_window() {
  local appdata=$1
  shift
  APPDATA=$appdata QT_QPA_PLATFORM=xcb "$@" >/dev/null 2>&1 &
  app_pid=$!
  window=$(timeout 30 xdotool search --sync --onlyvisible --name "Объединение пачек ПУ-3" | head -n 1)
  [ -n "$window" ] || { echo "the window did not appear" >&2; exit 1; }
}

stop_window() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
