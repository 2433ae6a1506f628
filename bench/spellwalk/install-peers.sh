#!/usr/bin/env bash
# install-peers.sh: the peer the spellwalk benchmark times beside this
# system, installed only for it: hunspell with its American dictionary.
exec "$(dirname "$0")/../install-packages.sh" hunspell hunspell-en-us
