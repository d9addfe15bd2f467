# Shared by the scripts beside it: source it, do not run it. It moves to the project's root.

set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
export PATH="$PATH:/usr/sbin:/sbin"

JOBS=${JOBS:-$(nproc)}

# What is slow to make and the same for every checkout.
CACHE=${XDG_CACHE_HOME:-$HOME/.cache}/p2pquorvasdk
I386_EMULATOR=$CACHE/qemu-i386

BUILD_PACKAGES=(g++ cmake ninja-build pkg-config iproute2
                libevent-dev rapidjson-dev libjsoncpp-dev libssl-dev libgtest-dev libgmock-dev)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# Installs those of the named Debian packages that are missing.
install_packages() {
    local package missing=()
    for package in "$@"; do
        dpkg-query -W -f='${db:Status-Status}\n' "$package" 2>/dev/null | grep -qx installed || missing+=("$package")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    echo "Installing ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Some virtual machines cannot run 32-bit programs, and Wine for 32-bit Windows is one.
runs_i386() {
    /lib/ld-linux.so.2 --version >/dev/null 2>&1
}

# configure PRESET
configure() {
    cmake --preset "$1" --log-level=WARNING >/dev/null
}

# build PRESET [TARGET...]
build() {
    local preset=$1
    shift
    configure "$preset"
    cmake --build "build/$preset" -j "$JOBS" ${1+--target "$@"}
}
