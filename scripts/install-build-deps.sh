#!/usr/bin/env bash
# Installs, from Debian's packages, whatever this machine lacks of what a job
# needs, and does nothing when all is there. The one place that says what is
# installed for what:
#
#   install-build-deps.sh            the build and the whole test suite (the README's commands)
#   install-build-deps.sh ci         that, and what CI alone runs (.ci/run): the other
#                                    compiler, the linters, the package tools
#   install-build-deps.sh fuzz       the fuzzing's compiler and runtime
#   install-build-deps.sh windows    the Windows build and wine
#   install-build-deps.sh aarch64    the 64-bit ARM cross build, its :arm64 libraries
#                                    and qemu-user (adds the arm64 architecture to dpkg:
#                                    apt may then bring host libraries to the same version)
#   install-build-deps.sh armhf      the same for 32-bit ARM (:armhf)
#   install-build-deps.sh i686       the same for 32-bit x86 (:i386), with the i686 cross
#                                    compiler (g++-multilib conflicts with the ARM ones)
#   install-build-deps.sh bench      the benchmark's peers and tools
#
# Groups may be named together. As root it runs apt-get itself; otherwise
# through sudo.
set -eu
missing=()
need_command() { command -v "$1" >/dev/null || missing+=("$2"); }
need_file() { [ -e "$1" ] || missing+=("$2"); }
need_glob() { compgen -G "$1" >/dev/null || missing+=("$2"); }
# The development files of the libraries, not the run-time libraries alone,
# for a multiarch triplet and its dpkg architecture.
need_libs_for() {
    local lib dir=/usr/lib/$1/lib
    for lib in z:zlib1g-dev bz2:libbz2-dev lzma:liblzma-dev zstd:libzstd-dev \
        archive:libarchive-dev gtest:libgtest-dev; do
        [ -e "$dir${lib%%:*}.so" ] || [ -e "$dir${lib%%:*}.a" ] || missing+=("${lib#*:}:$2")
    done
}

# The build and the test suite: the compiler, CMake, GoogleTest, the
# compressed formats' libraries, and what the tests run (the manual page's
# lint, the shells whose completions are tried and bash's completion loader,
# python3 for the terminal's tests and the source's check, bzip2 for a
# compressed listing).
need_command cmake cmake
need_command g++ g++
need_command gzip gzip
need_command groff groff
need_command mandoc mandoc
need_command zsh zsh
need_command fish fish
need_file /usr/share/bash-completion/bash_completion bash-completion
need_command python3 python3
need_command bzip2 bzip2
need_file /usr/include/gtest/gtest.h libgtest-dev
need_file /usr/include/zlib.h zlib1g-dev
need_file /usr/include/bzlib.h libbz2-dev
need_file /usr/include/lzma.h liblzma-dev
need_file /usr/include/zstd.h libzstd-dev
need_file /usr/include/archive.h libarchive-dev

for group in "$@"; do
    case $group in
    ci)
        need_command clang++ clang
        need_command clang-format clang-format
        need_command clang-tidy clang-tidy
        need_command man man-db
        need_command dpkg-shlibdeps dpkg-dev
        need_command lintian lintian
        need_command python3 python3
        ;;
    fuzz)
        need_command clang++ clang
        need_glob '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' libclang-rt-14-dev
        ;;
    windows)
        need_command x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
        need_file /usr/x86_64-w64-mingw32/lib/libz.a libz-mingw-w64-dev
        need_command wine wine
        # Debian's wine64 puts its loader out of the PATH.
        need_file /usr/lib/wine/wine64 wine64
        need_file /usr/src/googletest/CMakeLists.txt googletest
        need_command python3 python3
        ;;
    aarch64)
        need_command aarch64-linux-gnu-g++ g++-aarch64-linux-gnu
        need_command qemu-aarch64-static qemu-user-static
        need_libs_for aarch64-linux-gnu arm64
        ;;
    armhf)
        need_command arm-linux-gnueabihf-g++ g++-arm-linux-gnueabihf
        need_command qemu-arm-static qemu-user-static
        need_libs_for arm-linux-gnueabihf armhf
        ;;
    i686)
        need_command i686-linux-gnu-g++ g++-i686-linux-gnu
        # Where this kernel runs no 32-bit program, the stage runs them under qemu.
        need_command qemu-i386-static qemu-user-static
        need_libs_for i386-linux-gnu i386
        ;;
    bench)
        need_file /usr/bin/time time
        need_command mawk mawk
        need_command rg ripgrep
        need_command ugrep ugrep
        need_command bzip2 bzip2
        need_command xz xz-utils
        need_command zstd zstd
        need_command zip zip
        need_command unzip unzip
        ;;
    *)
        echo "install-build-deps.sh: no group '$group' (ci, fuzz, windows, aarch64, armhf, i686, bench)" >&2
        exit 2
        ;;
    esac
done
[ ${#missing[@]} -eq 0 ] && exit 0

# Each package once, in the order first named.
mapfile -t missing < <(printf '%s\n' "${missing[@]}" | awk '!seen[$0]++')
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
for arch in $(printf '%s\n' "${missing[@]}" | sed -n 's/.*:\([a-z0-9]*\)$/\1/p' | sort -u); do
    dpkg --print-foreign-architectures | grep -qx "$arch" || $sudo dpkg --add-architecture "$arch"
done
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
