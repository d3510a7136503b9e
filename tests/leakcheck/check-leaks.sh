#!/usr/bin/env bash
# Runs the leaking canary and passes only when LeakSanitizer reports its leak and fails the run.
set -u
output=$("$@" 2>&1)
status=$?
if [ "$status" -ne 0 ] && grep -q "LeakSanitizer: detected memory leaks" <<<"$output"; then
    echo "leak reported as it should be"
    exit 0
fi
echo "$output"
echo "check-leaks: a deliberate leak went unreported (exit status $status)" >&2
exit 1
