#!/usr/bin/env bash
# Installs what building and testing Brambold needs on Debian 12.
# Idempotent: apt is touched only when a package is missing.
set -euo pipefail

packages=(
    # Build. juce-modules-source pulls the X11, ALSA, FreeType, GL, PNG and
    # JPEG development files itself, but not JACK's.
    cmake make g++ pkg-config juce-modules-source libjack-jackd2-dev
    # Engine tests and benchmarks.
    libgtest-dev libgmock-dev libbenchmark-dev
    # The engine's fuzz target: clang and its libFuzzer and sanitizer runtimes.
    clang libclang-rt-14-dev
    # Headless GUI and audio tests.
    xvfb xauth xdotool x11-utils imagemagick sox fonts-dejavu-core jackd2
    # Locale sources, from which a test builds a comma-decimal locale.
    locales
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    if [[ "$status" != "install ok installed" ]]; then
        missing+=("$package")
    fi
done

if ((${#missing[@]} == 0)); then
    echo "setup: all ${#packages[@]} packages present"
    exit 0
fi

echo "setup: installing ${missing[*]}"
if ((EUID != 0)); then
    echo "setup: must run as root to install packages" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# Wait for another apt run instead of failing on its lock.
lock_wait=(-o DPkg::Lock::Timeout=900)
apt-get "${lock_wait[@]}" update
apt-get "${lock_wait[@]}" install -y --no-install-recommends "${missing[@]}"
