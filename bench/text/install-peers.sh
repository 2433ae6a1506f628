#!/usr/bin/env bash
# install-peers.sh: the peers the text benchmark times beside this system,
# installed only for it (they are no part of the build): pdfTeX with the
# plain format, and Scribus 1.5.8 run without a window under Xvfb.
set -euo pipefail
packages=(texlive-base texlive-binaries scribus xvfb xauth)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0
sudo=""
[[ $(id -u) -ne 0 ]] && sudo=sudo
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
