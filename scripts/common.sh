# Shared by the build and test scripts: install what is missing, configure and build.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="${JOBS:-$(nproc 2>/dev/null || echo 2)}"

# Debian packages the build and the tests need (groff checks the man page, vim the
# editor recipe of the README).
PACKAGES=(cmake g++ make libgtest-dev groff-base vim)
# The GNU form of the diagnostics is checked with Emacs's compilation mode itself.
PACKAGES+=(emacs-nox)
# The profile-guided build trains on a program that a Python script generates.
PACKAGES+=(python3)
# The windowed program: Qt 6 Widgets and print support; its print tests read PDFs with poppler.
PACKAGES+=(qt6-base-dev poppler-utils)
# The language server reads and writes its messages with nlohmann's JSON; its end-to-end
# test drives it from a headless Neovim.
PACKAGES+=(nlohmann-json3-dev neovim)
# X11 for the lock-key indicators, a font for the offscreen tests.
PACKAGES+=(libx11-dev fonts-dejavu-core)
# The fuzz target needs clang with its fuzzer and sanitizer runtimes.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

ensure_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" </dev/null
}

# configure_and_build BUILD_DIR [cmake options...]; TARGET=name builds only that target.
configure_and_build() {
    local dir="$1"
    shift
    cmake -S "$ROOT" -B "$dir" "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS" ${TARGET:+--target "$TARGET"}
}

# profiled_build BUILD_DIR [cmake options...]: a Release build laid out by a profile.
# An instrumented tevasm in BUILD_DIR-profile assembles the training programs
# (scripts/profile_train.sh), then BUILD_DIR is built from the profile it recorded.
profiled_build() {
    local dir="$1"
    shift
    local train="$dir-profile"
    local profile="$train/data"
    rm -rf "$profile"
    cmake -S "$ROOT" -B "$train" -DCMAKE_BUILD_TYPE=Release -DTEVASM_TESTS=OFF \
        -DTEVASM_PROFILE_GENERATE="$profile" >/dev/null
    cmake --build "$train" -j "$JOBS" --target tevasm >/dev/null
    bash "$ROOT/scripts/profile_train.sh" "$train/cli/tevasm"
    configure_and_build "$dir" -DCMAKE_BUILD_TYPE=Release -DTEVASM_PROFILE_USE="$profile" "$@"
}
