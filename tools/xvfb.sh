#!/usr/bin/env bash
# Starts a private Xvfb when DISPLAY is unset; sourced by ./run and ./test.
# The server is stopped when the sourcing script exits.
start_private_display() {
  [[ -n "${DISPLAY:-}" ]] && return 0
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1600x1200x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  TESSARK_XVFB_PID=$!
  local number
  read -r -t 20 number <"$fifo" || true
  rm -f "$fifo"
  if [[ -z "$number" ]]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$number"
  trap 'kill "$TESSARK_XVFB_PID" 2>/dev/null || true' EXIT
  echo "No display: running under a private Xvfb on $DISPLAY"
}
