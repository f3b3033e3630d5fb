#!/usr/bin/env bash
# Runs a command in a freshly made minimal Debian 12 root, with a clean clone of this checkout's
# committed state at /src: nothing installed on this machine can hide a missing step.
#   fresh-root.sh [--user | --user-without-sudo] [--with DIR] COMMAND
#     (no option)           COMMAND runs as root
#     --user                as the user "newcomer", who may use sudo without a password (the
#                           root gets Debian's sudo package for that, and nothing else)
#     --user-without-sudo   as "newcomer", with no sudo on the system
#     --with DIR            DIR's files are copied into the root's /packages, in place of the
#                           clone at /src
# Needs root and debootstrap. The minimal root is made once and kept as a tarball in the temp
# folder (KOVA_FRESH_CACHE names another); each run unpacks a new copy and removes it afterwards
# (KOVA_KEEP_ROOT=1 keeps it and prints its path).
set -euo pipefail
as=root
with=""
usage="usage: scripts/fresh-root.sh [--user | --user-without-sudo] [--with DIR] COMMAND"
while [ $# -gt 1 ]; do
  case $1 in
    --user) as=sudo-user; shift ;;
    --user-without-sudo) as=user; shift ;;
    --with) with=$2; shift 2 ;;
    *) break ;;
  esac
done
[ $# -eq 1 ] || { echo "$usage" >&2; exit 2; }
[ -z "$with" ] || [ -d "$with" ] || { echo "fresh-root: $with is no folder" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "fresh-root: needs root (it uses debootstrap, mount and chroot)" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "fresh-root: needs debootstrap (apt-get install debootstrap)" >&2; exit 1; }
src=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(dirname "$(mktemp -u)")
cache=${KOVA_FRESH_CACHE:-$tmp/kova-fresh-root.tgz}

# One minimal root for all runs, made under a lock so that runs started together make it once.
exec 9>"$cache.lock"
flock 9
if [ ! -f "$cache" ]; then
  base=$(mktemp -d)
  mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
  debootstrap --variant=minbase bookworm "$base" "${mirror:-http://deb.debian.org/debian}" \
    >"$tmp/kova-debootstrap.log" 2>&1 ||
    { echo "fresh-root: debootstrap failed (log: $tmp/kova-debootstrap.log)" >&2; exit 1; }
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    cp /etc/apt/sources.list.d/debian.sources "$base/etc/apt/sources.list.d/"
    rm -f "$base/etc/apt/sources.list"
  fi
  tar -C "$base" -czf "$cache.part" . && mv "$cache.part" "$cache" && rm -rf "$base"
fi
flock -u 9

root=$(mktemp -d "$tmp/kova-fresh.XXXX")
cleanup() {
  for m in dev/pts proc dev sys; do umount "$root/$m" 2>/dev/null || true; done
  if [ "${KOVA_KEEP_ROOT:-0}" = 1 ]; then echo "fresh-root: root kept at $root"; else rm -rf --one-file-system "$root"; fi
}
trap cleanup EXIT
tar -C "$root" -xzf "$cache"
chmod 755 "$root"   # mktemp -d makes it 0700, which no user but root (not even apt's) could enter
if [ -z "$with" ]; then
  git clone -q "$src" "$root/src"
else
  mkdir -p "$root/packages" && cp -r "$with/." "$root/packages/"
fi
# The root reaches the package registries as this machine does: its local CA certificates go in
# (apt's ca-certificates takes them up once installed), nothing else of this machine.
if ls /usr/local/share/ca-certificates/*.crt >/dev/null 2>&1; then
  mkdir -p "$root/usr/local/share/ca-certificates"
  cp /usr/local/share/ca-certificates/*.crt "$root/usr/local/share/ca-certificates/"
fi
for m in proc dev sys dev/pts; do mount --bind "/$m" "$root/$m"; done
cp /etc/resolv.conf "$root/etc/resolv.conf"
echo "127.0.1.1 $(hostname)" >>"$root/etc/hosts"   # as an installed system has it (sudo looks it up)

in_root() {
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 /bin/bash -c "$1"
}
case $as in
  root) in_root "$1" ;;
  sudo-user|user)
    prepare='useradd -m -s /bin/bash newcomer && for d in /src /packages; do [ ! -e $d ] || chown -R newcomer: $d; done'
    if [ "$as" = sudo-user ]; then
      prepare="apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq sudo >/dev/null &&
        echo 'newcomer ALL=(ALL) NOPASSWD: ALL' >/etc/sudoers.d/newcomer && $prepare"
    fi
    in_root "$prepare" >/dev/null 2>&1
    in_root "exec runuser -u newcomer -- /usr/bin/env -i HOME=/home/newcomer USER=newcomer LOGNAME=newcomer \
      PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8 /bin/bash -c $(printf %q "$1")" ;;
esac
