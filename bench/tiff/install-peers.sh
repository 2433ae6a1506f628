#!/usr/bin/env bash
# install-peers.sh: the peer the TIFF benchmark times beside this system,
# installed only for it: libtiff's headers and library.
exec "$(dirname "$0")/../install-packages.sh" libtiff-dev
