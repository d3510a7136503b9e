#!/usr/bin/env bash
# Runs one test program with a throw-away HOME and XDG_CONFIG_HOME, so no test touches the
# real preferences, and removes them afterwards.
set -u
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorvelle-test.XXXXXX")
mkdir -p "$scratch/config" "$scratch/home/Desktop" "$scratch/runtime"
chmod 700 "$scratch/runtime"
HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_RUNTIME_DIR="$scratch/runtime" "$@"
status=$?
rm -rf "$scratch"
exit $status
