#!/usr/bin/env bash
# Builds the Debian packages (scripts/package.sh) and tests them as a user gets them: in a fresh
# Debian 12 root, which has none of the packages the build needs, they are installed with apt-get
# and used (the tool, its manual page and completion, the viewer, a program built against the
# libraries), then removed, and nothing of them may be left.
#   package-check.sh [DIR]   builds into DIR (default build-deb/); needs root and debootstrap
# The root is scripts/fresh-root.sh's.
set -euo pipefail

# The part that runs inside the fresh root, from /packages, which holds the packages, this
# script, the program of tests/package/outside, an example drawing and its PNG rendered by the
# build tree.
inside() {
    cd /packages
    export DEBIAN_FRONTEND=noninteractive
    step() { echo "== $*"; }
    fail() { echo "package-check: $*" >&2; exit 1; }
    installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
    apt_get() {  # apt-get, showing its summary line, or all it said when it fails
        local out
        out=$(apt-get -y -q "$@" 2>&1) || { echo "$out" >&2; fail "apt-get $* failed"; }
        grep -E '^[0-9]+ upgraded|^(Setting up|Purging) (kova|libkova)' <<<"$out" || true
    }
    apt_install() { apt_get install "$@"; }

    step "a fresh Debian 12 root, without the build's packages"
    for p in g++ clang cmake ninja-build pkg-config libcli11-dev nlohmann-json3-dev libpng-dev \
        libgif-dev qt6-base-dev; do
        ! installed "$p" || fail "$p is installed in the fresh root"
    done
    apt-get update -qq
    # What a user's desktop system has beside: the manual, bash completion, the file type and
    # desktop entry databases (strace only shows what the viewer opens).
    apt_install --no-install-recommends man-db bash-completion shared-mime-info desktop-file-utils strace

    step "apt-get install ./kova_*.deb ./kova-viewer_*.deb ./libkova-dev_*.deb"
    apt_install ./kova_*.deb ./kova-viewer_*.deb ./libkova-dev_*.deb
    version=$(dpkg-query -W -f='${Version}' kova)
    for p in kova-viewer libkova-dev; do
        [ "$(dpkg-query -W -f='${Version}' "$p")" = "$version" ] || fail "$p has another version"
    done
    dpkg-query -W -f='${Package} ${Version}: Depends: ${Depends}\n' kova kova-viewer libkova-dev

    step "kova --version"
    kova --version
    [ "$(kova --version)" = "kova $version" ] || fail "kova --version does not say kova $version"

    step "kova render clock.kva -o clock.png"
    kova render clock.kva -o /tmp/clock.png
    cmp /tmp/clock.png clock-expected.png || fail "the installed kova renders another PNG than the build tree's"
    echo "the PNG equals the build tree's ($(stat -c %s /tmp/clock.png) bytes)"

    step "man -w kova; man kova"
    man -w kova
    man -w kova-viewer
    for command in $(kova --help | awk '/^Subcommands:/ { s = 1; next } s && /^  [a-z]/ { print $1 }'); do
        MANWIDTH=100 MANPAGER=cat man kova 2>/dev/null | grep -q "^   kova $command " ||
            fail "man kova has no section for kova $command"
    done
    MANWIDTH=100 MANPAGER=cat man kova 2>/dev/null | sed -n '/^SYNOPSIS/,/^DESCRIPTION/p'

    step "bash completion: kova re<TAB>, file names by extension"
    mkdir -p /tmp/complete/folder
    touch /tmp/complete/a.kva /tmp/complete/b.kvt /tmp/complete/c.png
    complete_words() {
        (cd /tmp/complete && bash -c '
            source /usr/share/bash-completion/bash_completion
            COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
            __load_completion "$1" || exit 1
            function=$(complete -p "$1" | sed -E "s/.* -F ([^ ]+) .*/\1/")
            "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
            printf "%s\n" "${COMPREPLY[@]}" | sort | paste -sd " "' complete "$@")
    }
    check_completion() {  # expected words, then the command line
        local expected=$1 got
        shift
        got=$(complete_words "$@")
        printf '%-32s -> %s\n' "$*<TAB>" "$got"
        [ "$got" = "$expected" ] || fail "completing '$*' gives '$got', not '$expected'"
    }
    check_completion "render" kova re
    check_completion "a.kva folder" kova render ""
    check_completion "b.kvt folder" kova compile ""
    check_completion "bw color gray" kova render a.kva --colour ""
    check_completion "--frame-only --frames" kova render --fr
    check_completion "a.kva folder" kova-viewer ""

    step "the viewer's desktop entry, icon and file types"
    grep -q '^application/x-kova-drawing=kova-viewer.desktop' /usr/share/applications/mimeinfo.cache ||
        fail "the desktop database does not open drawings with kova-viewer"
    for type in application/x-kova-drawing text/x-kova-drawing-text; do
        [ -f "/usr/share/mime/$type.xml" ] || fail "the file type database has no $type"
        echo "$type: $(sed -n 's/.*<comment>\(.*\)<\/comment>.*/\1/p' "/usr/share/mime/$type.xml" | head -1)"
    done
    [ -f /usr/share/icons/hicolor/48x48/apps/kova-viewer.png ] || fail "no icon"

    step "QT_QPA_PLATFORM=offscreen kova-viewer clock.kva"
    kova-viewer --version
    rc=0
    QT_QPA_PLATFORM=offscreen strace -f -qq -e trace=openat -o /tmp/viewer.trace \
        timeout 5 kova-viewer /packages/clock.kva 2>/tmp/viewer.err || rc=$?
    sed 's/^/  viewer: /' /tmp/viewer.err
    [ "$rc" -eq 124 ] || fail "the viewer ended with $rc within 5 seconds instead of running"
    grep -qE 'openat\(.*"/packages/clock.kva", O_RDONLY.*= [0-9]+$' /tmp/viewer.trace ||
        fail "the viewer did not open the drawing"
    echo "the viewer opened /packages/clock.kva and was still running after 5 seconds"

    step "a CMake project and a pkg-config build against libkova-dev"
    apt_install --no-install-recommends gcc g++ cmake make pkg-config
    cmake -S /packages/outside -B /tmp/outside -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build /tmp/outside >/dev/null
    /tmp/outside/uses_kova && echo "find_package(Kova): uses_kova passed"
    /tmp/outside/uses_kova_c && echo "find_package(Kova): uses_kova_c (C99, the C interface) passed"
    echo "pkg-config --cflags --libs kova: $(pkg-config --cflags --libs kova)"
    [ "$(pkg-config --modversion kova)" = "$version" ] || fail "pkg-config gives another version"
    # shellcheck disable=SC2046
    g++ -std=c++20 -O2 -o /tmp/uses_kova_pc /packages/outside/uses_kova.cpp $(pkg-config --cflags --libs kova)
    /tmp/uses_kova_pc && echo "pkg-config kova: uses_kova passed"
    # shellcheck disable=SC2046
    gcc -std=c99 -pedantic-errors -O2 -c -o /tmp/uses_kova_c.o /packages/outside/uses_kova_c.c $(pkg-config --cflags kova)
    # shellcheck disable=SC2046
    g++ -o /tmp/uses_kova_c_pc /tmp/uses_kova_c.o $(pkg-config --libs kova)
    /tmp/uses_kova_c_pc && echo "pkg-config kova: uses_kova_c (C99) passed"

    step "apt-get purge kova kova-viewer libkova-dev"
    ours=$(dpkg -L kova kova-viewer libkova-dev | sort -u)
    apt_get purge kova kova-viewer libkova-dev
    leftovers=0
    while read -r path; do
        [ -n "$path" ] && [ "$path" != /. ] || continue
        if [ -d "$path" ] && [ ! -L "$path" ]; then
            # A folder may stay only where another package owns it.
            dpkg -S "$path" >/dev/null 2>&1 || { echo "left behind: $path/"; leftovers=1; }
        elif [ -e "$path" ] || [ -L "$path" ]; then
            echo "left behind: $path"; leftovers=1
        fi
    done <<<"$ours"
    found=$(find / -xdev \( -path /packages -o -path /tmp \) -prune -o -iname '*kova*' -print)
    [ -z "$found" ] || { echo "left behind: $found"; leftovers=1; }
    if grep -rlE 'x-kova-drawing|kova-viewer' /usr/share/mime /usr/share/applications 2>/dev/null; then leftovers=1; fi
    ! man -w kova >/dev/null 2>&1 || { echo "man -w kova still finds a page"; leftovers=1; }
    [ "$leftovers" -eq 0 ] || fail "files of the packages are left behind"
    echo "none of the $(wc -l <<<"$ours") paths of the packages is left, and no file named kova"

    # Installing and removing once more must give back exactly the system before: every file,
    # the regenerated databases of file types, desktop entries and manual pages included.
    snapshot() {
        find / -xdev \( -path /packages -o -path /tmp -o -path /var/lib/dpkg -o -path /var/lib/apt \
            -o -path /var/log -o -path /var/cache/apt -o -path /var/cache/debconf \) -prune \
            -o -type f -print0 | sort -z | xargs -0 md5sum
        find / -xdev \( -path /packages -o -path /tmp -o -path /var/lib/dpkg -o -path /var/lib/apt \
            -o -path /var/log -o -path /var/cache/apt -o -path /var/cache/debconf \) -prune \
            -o ! -type f -printf '%p %y %m\n' | sort
    }
    snapshot >/tmp/before
    apt_install ./kova_*.deb ./kova-viewer_*.deb ./libkova-dev_*.deb >/dev/null
    apt_get purge kova kova-viewer libkova-dev >/dev/null
    snapshot >/tmp/after
    if ! diff /tmp/before /tmp/after; then fail "installing and purging again changed the files above"; fi
    echo "installing and purging again leaves every one of $(wc -l </tmp/before) files and folders as it was"
    echo "package-check: passed"
}

if [ "${1:-}" = --inside ]; then
    inside
    exit 0
fi

root=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-$root/build-deb}
[ "$(id -u)" -eq 0 ] || { echo "package-check: needs root (debootstrap, chroot and mount)" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "package-check: needs debootstrap" >&2; exit 1; }
start=$(date +%s)

"$root/scripts/package.sh" "$dir"

# What the root gets in /packages beside a clone of the checkout.
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$dir"/kova_*.deb "$dir"/kova-viewer_*.deb "$dir"/libkova-dev_*.deb "$stage/"
cp "$0" "$stage/package-check.sh"
cp -r "$root/tests/package/outside" "$stage/outside"
cp "$root/examples/clock.kva" "$stage/clock.kva"
"$dir/tools/kova/kova" render "$root/examples/clock.kva" -o "$stage/clock-expected.png"
"$root/scripts/fresh-root.sh" --with "$stage" 'bash /packages/package-check.sh --inside'
echo "package-check: $(($(date +%s) - start)) seconds"
