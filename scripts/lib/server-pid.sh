# shellcheck shell=bash
# Sourced by scripts/demo-server and scripts/test-server.
#
#   server_pid PIDFILE DATADIR   prints the pid in PIDFILE when that process is a server of
#                                DATADIR; fails otherwise
#
# A pid file left by a crash can name a process that has since taken the number: that process
# must never be signalled.
server_pid() {
  [[ -f "$1" ]] || return 1
  local pid; pid=$(cat "$1")
  [[ "$pid" =~ ^[0-9]+$ ]] || return 1
  tr '\0' '\n' <"/proc/$pid/cmdline" 2>/dev/null | grep -qxF -- "--datadir=$2" || return 1
  echo "$pid"
}
