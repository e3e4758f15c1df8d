#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing.
set -euo pipefail
need=()
command -v cmake >/dev/null 2>&1 || need+=(cmake)
command -v ninja >/dev/null 2>&1 || need+=(ninja-build)
command -v make >/dev/null 2>&1 || need+=(make)
command -v g++ >/dev/null 2>&1 || need+=(g++)
dpkg -s g++-multilib >/dev/null 2>&1 || need+=(g++-multilib)
dpkg -s binutils >/dev/null 2>&1 || need+=(binutils)
command -v python3 >/dev/null 2>&1 || need+=(python3)   # oracles of the conversion tests
# MPFR and MPC: the reference of the mathematics tests' accuracy sweeps.
dpkg -s libmpfr-dev >/dev/null 2>&1 || need+=(libmpfr-dev)
dpkg -s libmpc-dev >/dev/null 2>&1 || need+=(libmpc-dev)
# getfattr and setfattr: the file-system tests read and plant extended attributes.
command -v getfattr >/dev/null 2>&1 || need+=(attr)
# dos2unix and unix2dos: the peers of the descriptors' text mode.
command -v unix2dos >/dev/null 2>&1 || need+=(dos2unix)
# msgfmt: writes the message catalogues of the translation tests.
command -v msgfmt >/dev/null 2>&1 || need+=(gettext)
# libdb1-compat: the classic db(3) library, the peer of the database file tests.
dpkg -s libdb1-compat >/dev/null 2>&1 || need+=(libdb1-compat)
# libnss-wrapper, i386 build: serves the group test's file to the host C
# library, the peer of the group lookups.
dpkg -s libnss-wrapper:i386 >/dev/null 2>&1 || need+=(libnss-wrapper:i386)
# strace: counts the host programs that a fork starts.
command -v strace >/dev/null 2>&1 || need+=(strace)
# The host's crypt library, i386 build: the peer of the password-hash tests
# and benchmark (Debian's multiarch).
if ! dpkg -s libcrypt-dev:i386 >/dev/null 2>&1; then
    dpkg --add-architecture i386
    need+=(libcrypt-dev:i386)
fi
if [ ${#need[@]} -gt 0 ]; then
    echo "Installing: ${need[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${need[@]}"
fi
