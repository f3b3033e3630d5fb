#!/usr/bin/env bash
# Installs what the toolkit builds and runs with, when any of it is missing:
#   setup.sh run    the viewer and kova (what run.sh needs)
#   setup.sh test   everything test.sh needs too: the tests' libraries, clang for the sanitizer
#                   and fuzzing builds, emscripten, chromium, Node and the browser tests' module
# It prints one line a step; apt-get's and npm's whole output goes to build/logs/setup.log.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
what=${1:-test}
case $what in
  run|test) ;;
  *) echo "usage: scripts/setup.sh [run|test]" >&2; exit 2 ;;
esac

# The viewer and kova. DejaVu Sans is the face the viewer's dialog is designed in; Liberation
# Sans stands in for Arial in its large texts.
packages=(
  g++ cmake ninja-build pkg-config
  libcli11-dev nlohmann-json3-dev libpng-dev libgif-dev libtinyxml2-dev
  qt6-base-dev fonts-dejavu-core fonts-liberation
)
if [ "$what" = test ]; then
  packages+=(
    clang libclang-rt-14-dev libgtest-dev libbenchmark-dev util-linux time dpkg-dev groff-base
    # Other common desktop faces, in which the viewer's layout is checked too.
    fonts-noto-core fonts-cantarell fonts-freefont-ttf
    emscripten chromium zopfli
    # Real art for the SVG import's tests and its agreement benchmark.
    librsvg2-bin tango-icon-theme adwaita-icon-theme
    gcc-arm-none-eabi libnewlib-arm-none-eabi libstdc++-arm-none-eabi-newlib qemu-system-arm
  )
  # Node builds the web page and runs its browser tests. Debian's is installed only when there is
  # none, since a newer one from elsewhere would conflict with it.
  command -v node >/dev/null 2>&1 || packages+=(nodejs npm)
fi

log_dir=$root/build/logs
log=$log_dir/setup.log
mkdir -p "$log_dir"
: >"$log"

# The last lines of the log, after a step failed.
show_log() {
  echo "setup: the end of $log:" >&2
  tail -n 25 "$log" | sed 's/^/  /' >&2
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  install=(apt-get install -y --no-install-recommends "${missing[@]}")
  as_root() {
    echo "setup: as root, run:" >&2
    echo "  apt-get update && DEBIAN_FRONTEND=noninteractive ${install[*]}" >&2
    echo "then run this script again." >&2
    exit 1
  }
  if [ "$(id -u)" -eq 0 ]; then
    sudo=()
  elif ! command -v sudo >/dev/null 2>&1; then
    echo "setup: ${#missing[@]} packages are missing (${missing[*]}) and there is no sudo to install them." >&2
    as_root
  else
    # Asks for the password once, here, where a refusal can be told from a failed install.
    if ! sudo -v; then
      echo "setup: sudo refused to install the ${#missing[@]} missing packages (${missing[*]})." >&2
      as_root
    fi
    sudo=(sudo)
  fi
  echo "setup: installing ${#missing[@]} packages with apt-get (${missing[*]}); log: $log"
  started=$SECONDS
  if ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update >>"$log" 2>&1; then
    echo "setup: apt-get update failed" >&2
    show_log
    exit 1
  fi
  if ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${install[@]}" >>"$log" 2>&1; then
    echo "setup: apt-get install failed" >&2
    show_log
    exit 1
  fi
  echo "setup: packages installed in $((SECONDS - started)) s"
fi

[ "$what" = test ] || exit 0

# The browser tests' one JavaScript module, at the version web/package-lock.json pins, on a Node
# that the module accepts.
web=$root/web
node_version=$(node -p 'process.versions.node')
read -r module wanted engines < <(node -p "const p = require('$web/package-lock.json').packages['node_modules/playwright-core'];
  ['playwright-core', p.version, (p.engines || {}).node || ''].join(' ')")
needed=$(sed -n 's/^>= *\([0-9][0-9]*\).*/\1/p' <<<"$engines")
if [ -n "$needed" ] && [ "${node_version%%.*}" -lt "$needed" ]; then
  echo "setup: Node $node_version is too old for $module $wanted, which the browser tests pin (it needs Node $engines)." >&2
  echo "  Install Node $needed or newer, or remove this one so that Debian's is installed." >&2
  exit 1
fi
have=$(node -p "require('$web/node_modules/$module/package.json').version" 2>/dev/null || true)
if [ "$wanted" != "$have" ]; then
  echo "setup: installing $module $wanted for the browser tests with npm; log: $log"
  if ! npm ci --prefix "$web" --no-audit --no-fund >>"$log" 2>&1; then
    echo "setup: npm ci failed: $module $wanted could not be installed into web/node_modules" >&2
    show_log
    exit 1
  fi
fi
