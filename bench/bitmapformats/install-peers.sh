#!/usr/bin/env bash
# install-peers.sh: the peers the bitmap formats benchmark times beside this
# system, installed only for it: giflib's headers and library, netpbm and
# ImageMagick.
exec "$(dirname "$0")/../install-packages.sh" libgif-dev netpbm imagemagick
