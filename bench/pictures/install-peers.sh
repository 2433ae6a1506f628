#!/usr/bin/env bash
# install-peers.sh: the peer the pictures benchmark times beside this
# system, installed only for it: Scribus 1.5.8 run without a window under
# Xvfb, and libtiff's headers, with which the benchmark writes its pictures.
set -euo pipefail
packages=(scribus xvfb xauth libtiff-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0
sudo=""
[[ $(id -u) -ne 0 ]] && sudo=sudo
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
