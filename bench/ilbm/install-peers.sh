#!/usr/bin/env bash
# install-peers.sh: the peers the ILBM benchmark times beside this system,
# installed only for it: netpbm's ilbmtoppm and ppmtoilbm.
exec "$(dirname "$0")/../install-packages.sh" netpbm
