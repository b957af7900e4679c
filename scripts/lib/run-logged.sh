# Sourced by scripts/build, build-targets and install-deps.
# run_logged LOG FILTER COMMAND [ARG...]: runs COMMAND with its output (and
# errors) appended to LOG and passed through FILTER (a command or shell
# function reading standard input) to the terminal; returns COMMAND's exit
# code, which a pipe would otherwise lose.
run_logged() {
  _rl_log=$1
  _rl_filter=$2
  shift 2
  _rl_status=$(mktemp "${TMPDIR:-/tmp}/tarnwick-status.XXXXXX")
  # (Under set -e a failing command would end the group before the echo.)
  { "$@" 2>&1 && echo 0 >"$_rl_status" || echo $? >"$_rl_status"; } | tee -a "$_rl_log" | "$_rl_filter" || true
  _rl_rc=$(cat "$_rl_status")
  rm -f "$_rl_status"
  return "$_rl_rc"
}
