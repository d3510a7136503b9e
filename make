#!/bin/sh
# `make` for a machine that may not have it yet: installs make (with sudo when not root), then
# runs it with the same arguments, e.g. `./make run` or `./make test`.
set -e
cd "$(dirname "$0")"
if ! command -v make >/dev/null 2>&1; then
    if [ "$(id -u)" -eq 0 ]; then
        sudo=""
    elif command -v sudo >/dev/null 2>&1; then
        sudo="sudo"
    else
        echo "make is missing: run this as root, or install sudo, to let it be installed." >&2
        exit 1
    fi
    echo "Installing make"
    export DEBIAN_FRONTEND=noninteractive
    $sudo apt-get update -qq
    $sudo apt-get install -y -qq --no-install-recommends make
fi
exec make "$@"
