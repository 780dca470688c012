#!/usr/bin/env bash
# Installs the Debian packages a fresh machine may lack. Safe to run again: it only installs what
# is missing, and only when it runs as root (otherwise it says what to install).
set -euo pipefail

packages=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev pkg-config
          clang libclang-rt-14-dev midicsv primesieve-bin libprimesieve-dev pari-gp
          libcli11-dev nlohmann-json3-dev librsvg2-bin librsvg2-dev libxml2-utils
          python3-dev pybind11-dev python3-pybind11 python3-numpy python3-distributed python3-pytest)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then exit 0; fi
if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]} (install them with apt-get as root)" >&2
  exit 0
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq >/dev/null
# Optional peers (midicsv, primesieve, pari-gp, librsvg2-bin) must not stop the build when a mirror lacks them.
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || {
  for p in "${missing[@]}"; do apt-get install -y -qq --no-install-recommends "$p" >/dev/null || echo "could not install $p" >&2; done
}
