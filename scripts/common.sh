# Shared by the scripts in this folder: what they need installed, and how they build.

set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

# Every Debian package that the project uses, by purpose.
declare -A packages=(
    [build]="cmake ninja-build g++ python3 libboost-dev default-jdk-headless libgtest-dev libgmock-dev"
    [clang]="clang libclang-rt-dev llvm"
    [lint]="clang-format clang-tidy git"
    [bench]="libbenchmark-dev"
    [windows]="g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix googletest"
    [wine]="wine wine64 qemu-user wine32:i386 wine32-preloader:i386"
)

as_root() {
    if ((EUID == 0)); then "$@"; else sudo "$@"; fi
}

# need PURPOSE...: installs those packages of the given purposes that are missing.
need() {
    local purpose package wanted=() missing=()
    for purpose; do
        for package in ${packages[$purpose]}; do wanted+=("$package"); done
    done
    if ! command -v apt-get >/dev/null; then
        echo "This needs your system's equivalents of these Debian packages: ${wanted[*]}" >&2
        return
    fi
    for package in "${wanted[@]}"; do
        [[ $(dpkg-query -W -f '${db:Status-Abbrev}' "$package" 2>/dev/null) == ?i* ]] || missing+=("$package")
    done
    ((${#missing[@]})) || return 0
    echo "Installing ${missing[*]}" >&2
    if [[ ${missing[*]} == *:i386* ]]; then as_root dpkg --add-architecture i386; fi
    as_root apt-get update -qq >&2
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

# build PRESET [TARGET...]: configures and builds in build/PRESET.
build() {
    cmake --preset "$1" --log-level=WARNING >/dev/null &&
        cmake --build "build/$1" ${2:+--target "${@:2}"}
}

# The same, silent unless it fails.
build_quietly() {
    local log
    [[ -d build/$1 ]] || echo "Building in build/$1; the first time takes a minute or so." >&2
    log=$(build "$@" 2>&1) || { echo "$log" >&2; return 1; }
}

# run_tests PRESET [CTEST-OPTION...]
run_tests() {
    ctest --test-dir "build/$1" --parallel "$(nproc)" --output-on-failure --no-tests=error "${@:2}"
}
