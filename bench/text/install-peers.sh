#!/usr/bin/env bash
# install-peers.sh: the peers the text benchmark times beside this system,
# installed only for it (they are no part of the build): pdfTeX with the
# plain format, and Scribus 1.5.8 run without a window under Xvfb.
exec "$(dirname "$0")/../install-packages.sh" texlive-base texlive-binaries scribus xvfb xauth
