#!/usr/bin/env bash
# install-peers.sh: the peers the text import benchmark times beside this
# system, installed only for it (they are no part of the build): pandoc,
# which also writes the files read, and LibreOffice Writer without a window.
exec "$(dirname "$0")/../install-packages.sh" pandoc libreoffice-writer-nogui
