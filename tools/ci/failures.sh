#!/usr/bin/env bash
# Prints, after a red `make test`, each failed check of each failed test program with a few lines
# around it, so that a log cut short in the middle still ends with what went wrong.
# Usage: failures.sh <build dir>
log="${1:-build}/Testing/Temporary/LastTest.log"
failed="${1:-build}/Testing/Temporary/LastTestsFailed.log"
[ -r "$log" ] || exit 0
echo
echo "==== What failed ===="
[ -r "$failed" ] && sed 's/^/failed test: /' "$failed"
# GoogleTest: "file:line: Failure" and the "[  FAILED  ]" lines; Qt Test: "FAIL!" and the "Loc:" after it;
# a crash or a time-out as CTest reports it.
grep -n -A8 -E '(: Failure$|^\[  FAILED  \]|^FAIL!  :|Loc: \[|\*\*\*Timeout|\*\*\*Exception|Segmentation fault|Subprocess aborted)' "$log" \
    | grep -v -E '^[0-9]+-\s*$' | head -n 300
