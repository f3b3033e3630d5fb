#!/usr/bin/env bash
# The newcomer's check: the README's two commands, one after the other, in fresh minimal Debian 12
# roots (scripts/fresh-root.sh), as root and as a user with sudo, side by side; and, as a user
# without sudo, that set-up says which command to run as root. Prints each command's result,
# time and number of lines; their whole output goes to build/fresh-check/. Needs root and
# debootstrap, and takes a while (every package is installed anew in each root).
#   fresh-check.sh [root|user|no-sudo ...]   (all three unless given)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$root/build/fresh-check
mkdir -p "$out"
checks=("$@")
[ ${#checks[@]} -eq 0 ] && checks=(root user no-sudo)

# Runs both commands in one root and reports each: check NAME FRESH_ROOT_OPTION...
both_commands() {
  local name=$1
  shift
  # Each command's output, exit code and time, kept apart inside the root's one run.
  local script='cd /src && for c in run test; do
      start=$(date +%s)
      ./scripts/$c.sh >/tmp/$c.out 2>&1; rc=$?
      echo "$c.sh exit $rc, $(( $(date +%s) - start )) s, $(wc -l </tmp/$c.out) lines"
      sed "s/^/  | /" /tmp/$c.out
      [ $rc -eq 0 ] || exit $rc
    done'
  "$root/scripts/fresh-root.sh" "$@" "$script" >"$out/$name.log" 2>&1
  local rc=$?
  grep -E '^(run|test)\.sh exit' "$out/$name.log" | sed "s/^/$name: /"
  [ $rc -eq 0 ] && echo "$name: passed" || echo "$name: FAILED (exit $rc; log: $out/$name.log)"
  return $rc
}

without_sudo() {
  "$root/scripts/fresh-root.sh" --user-without-sudo 'cd /src && ./scripts/run.sh' >"$out/no-sudo.log" 2>&1
  local rc=$?
  if [ $rc -eq 1 ] && grep -q 'as root, run:' "$out/no-sudo.log" && grep -q 'apt-get install' "$out/no-sudo.log"; then
    echo "no-sudo: run.sh stopped with the apt-get command to run as root: passed"
  else
    echo "no-sudo: FAILED (exit $rc; log: $out/no-sudo.log)"
    return 1
  fi
}

pids=()
for check in "${checks[@]}"; do
  case $check in
    root) both_commands root & ;;
    user) both_commands user --user & ;;
    no-sudo) without_sudo & ;;
    *) echo "usage: scripts/fresh-check.sh [root|user|no-sudo ...]" >&2; exit 2 ;;
  esac
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
exit $failed
