#!/usr/bin/env bash
# Installs the Debian packages the toolkit builds with, when any is missing.
set -euo pipefail

packages=(
  g++ clang libclang-rt-14-dev cmake ninja-build pkg-config
  libgtest-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev libpng-dev libgif-dev
  qt6-base-dev fonts-liberation util-linux
  libtinyxml2-dev librsvg2-bin tango-icon-theme adwaita-icon-theme
  emscripten chromium
)
# Node 18 or newer builds the web page and runs its browser tests; Debian's is installed only when
# there is none, since a newer one from elsewhere would conflict with it.
node_major=$(node -p 'process.versions.node.split(".")[0]' 2>/dev/null || echo 0)
[ "$node_major" -ge 18 ] || packages+=(nodejs npm)

# The browser tests' one JavaScript dependency, at the version web/package-lock.json pins.
web_modules() {
  local web wanted have
  web="$(cd "$(dirname "$0")/.." && pwd)/web"
  wanted=$(node -p "require('$web/package-lock.json').packages['node_modules/playwright-core'].version")
  have=$(node -p "require('$web/node_modules/playwright-core/package.json').version" 2>/dev/null || true)
  [ "$wanted" = "$have" ] || npm ci --prefix "$web" --no-audit --no-fund --silent
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  web_modules
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "setup: missing packages (${missing[*]}) and no sudo to install them as root" >&2
  exit 1
fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
web_modules
