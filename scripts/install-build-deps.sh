#!/usr/bin/env bash
# Installs, from Debian's packages, whatever of the build's and the test
# suite's needs this machine lacks, and does nothing when all is there:
# g++, CMake, GoogleTest, and the libraries of the compressed formats (zlib,
# libbz2, liblzma, libzstd, and libarchive for zip and .Z). The README's two
# commands and .ci/run start with it. As root it runs apt-get itself;
# otherwise through sudo.
set -eu
missing=()
need_command() { command -v "$1" >/dev/null || missing+=("$2"); }
need_file() { [ -e "$1" ] || missing+=("$2"); }
need_command cmake cmake
need_command g++ g++
need_command gzip gzip
need_file /usr/include/gtest/gtest.h libgtest-dev
need_file /usr/include/zlib.h zlib1g-dev
need_file /usr/include/bzlib.h libbz2-dev
need_file /usr/include/lzma.h liblzma-dev
need_file /usr/include/zstd.h libzstd-dev
need_file /usr/include/archive.h libarchive-dev
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing ${missing[*]}" >&2
sudo=
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || {
        echo "install these packages as root: ${missing[*]}" >&2
        exit 1
    }
    sudo=sudo
fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
