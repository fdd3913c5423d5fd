#!/bin/sh
# Runs one test program with TMPDIR set to a folder of its own, and removes
# that folder when the program ends, however it ended: what a test left in
# its temporary folders (a crash, a sanitizer's abort, a process-wide folder
# nobody removes) goes with it.
#
#   NerovaTestTmp.sh <root> <program> [arguments...]
#
# The folder is <root>/run-<pid of this script>. A run killed at its
# deadline takes this script with it and leaves its folder: each run first
# removes the folders of runs whose script is gone, and "--sweep" does only
# that (CTest runs it once all the tests are done).
root=$1
shift
mkdir -p "$root" || exit 1
for stale in "$root"/run-*; do
  [ -d "$stale" ] || continue
  kill -0 "${stale##*-}" 2>/dev/null || rm -rf "$stale"
done
[ "$1" = "--sweep" ] && exit 0
dir=$root/run-$$
rm -rf "$dir"
mkdir -m 700 "$dir" || exit 1
TMPDIR=$dir "$@"
status=$?
rm -rf "$dir"
exit $status
