#!/usr/bin/env bash
# Lays out an installed tree afresh, as `cmake --install` does for a user or a packager:
#   install-tree.sh <cmake> <build folder> <prefix>
set -eu
rm -rf "$3"
"$1" --install "$2" --prefix "$3"
