#!/usr/bin/env bash
# Checks an installed tree as a Linux desktop sees it:
#   check-installed-tree.sh <prefix> <source resources folder>
# the program and its picture decoder; its data folder with every built-in file and help document; the desktop entry, the
# icons and the AppStream metadata, each passed through its validator; and the installed program,
# started from an unrelated folder, finding its data (it writes its preferences only once every
# built-in file was found). Without the validators it skips (exit 77), except in CI, where the install
# script provides them and their absence is a fault.
set -u
prefix=$1
resources=$2
id=example.brandolfen.Quorvelle
status=0
fail() { echo "FAIL: $*"; status=1; }
need() {
    command -v "$1" >/dev/null 2>&1 && return 0
    if [ -n "${CI:-}" ]; then
        echo "FAIL: $1 is missing (package $2, which scripts/install-deps installs)"
        exit 1
    fi
    echo "SKIP: $1 is missing (package $2, which scripts/install-deps installs): the installed tree was not checked"
    exit 77
}
need desktop-file-validate desktop-file-utils
need appstreamcli appstream

[ -x "$prefix/bin/quorvelle" ] || fail "no program at $prefix/bin/quorvelle"
[ -x "$prefix/libexec/quorvelle/quorvelle-decode" ] || fail "no picture decoder at $prefix/libexec/quorvelle/quorvelle-decode"
data="$prefix/share/quorvelle"
while IFS= read -r -d '' file; do
    [ -f "$data/$file" ] || fail "missing from the data folder: $file"
done < <(cd "$resources" && find . -type f -printf '%P\0')
for size in 16 24 32 48 64 128 256 512; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$id.png"
    [ -f "$icon" ] || fail "missing icon: $icon"
done

entry="$prefix/share/applications/$id.desktop"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
if [ -f "$entry" ]; then
    desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"
else
    fail "missing desktop entry: $entry"
fi
if [ -f "$metainfo" ]; then
    # No network here: the addresses in the metadata are not fetched.
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" \
        || fail "the metadata does not name the desktop entry $id.desktop"
else
    fail "missing AppStream metadata: $metainfo"
fi

if [ -x "$prefix/bin/quorvelle" ]; then
    work=$(mktemp -d "${TMPDIR:-/tmp}/quorvelle-installed.XXXXXX")
    mkdir -p "$work/home" "$work/config" "$work/runtime"
    chmod 700 "$work/runtime"
    (cd "$work" && HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime" \
        QT_QPA_PLATFORM=offscreen exec "$prefix/bin/quorvelle") >"$work/log" 2>&1 &
    pid=$!
    prefs="$work/config/Brandolfen/MacPrefsQuorvelle.txt"
    # Bounded wait for the start-up under the sanitizers, not a measure of speed.
    for _ in $(seq 1 900); do
        [ -s "$prefs" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -s "$prefs" ]; then
        echo "the installed program, started in $work, found its data and wrote its preferences"
    else
        fail "the installed program, started in $work, did not get past its start-up; its output:"
        cat "$work/log"
    fi
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    rm -rf "$work"
fi

[ "$status" -eq 0 ] && echo "installed tree at $prefix: all checks passed"
exit "$status"
