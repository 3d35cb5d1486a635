#!/usr/bin/env bash
# Starts a private Xvfb when DISPLAY is unset; sourced by ./run, ./test and
# the tools. The server is stopped when the sourcing script exits (a script
# with an exit trap of its own calls stop_private_display from it).
#
# The server runs in a session of its own: Ctrl-C in the terminal reaches
# the engine, which closes its window and ends, and the server is stopped
# after it, instead of dying first under the engine's feet.
start_private_display() {
  [[ -n "${DISPLAY:-}" ]] && return 0
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  setsid Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  TESSARK_XVFB_PID=$!
  local number
  read -r -t 20 number <"$fifo" || true
  rm -f "$fifo"
  if [[ -z "$number" ]]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$number"
  trap stop_private_display EXIT
  echo "No display: running under a private Xvfb on $DISPLAY"
}

# Stops the server start_private_display started, if any, and waits for it.
stop_private_display() {
  [[ -n "${TESSARK_XVFB_PID:-}" ]] || return 0
  kill "$TESSARK_XVFB_PID" 2>/dev/null || true
  wait "$TESSARK_XVFB_PID" 2>/dev/null || true
  TESSARK_XVFB_PID=
}
