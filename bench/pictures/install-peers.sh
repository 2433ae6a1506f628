#!/usr/bin/env bash
# install-peers.sh: the peer the pictures benchmark times beside this
# system, installed only for it: Scribus 1.5.8 run without a window under
# Xvfb, and libtiff's headers, with which the benchmark writes its pictures.
exec "$(dirname "$0")/../install-packages.sh" scribus xvfb xauth libtiff-dev
