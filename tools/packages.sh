# Debian packages the build and the tests need, and a helper that installs only what is missing.
build_packages=(build-essential cmake pkg-config juce-modules-source fonts-liberation)
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth ardour python3-numpy python3-pil)

install_packages()
{
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        local sudo=""
        [ "$(id -u)" -eq 0 ] || sudo="sudo"
        $sudo apt-get update -q
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
    fi
}
