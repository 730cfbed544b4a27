# The Debian 12 packages of the build, the tests and the benchmarks: one list
# for run.sh and test.sh. Sourced; vtq_install_packages installs what is missing
# (as root or with sudo).
vtq_packages=(cmake ninja-build g++ lld libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev ccache python3 libpcre2-dev
  qt6-base-dev libcurl4-openssl-dev tinyproxy-bin microsocks fonts-wqy-microhei clang libxml2-utils dbus-daemon libglib2.0-bin libxcb1-dev
  libharfbuzz-dev libharfbuzz-bin libicu-dev libfontconfig-dev fonts-dejavu-core fonts-noto-cjk libre2-dev libboost-regex-dev
  fonts-noto-color-emoji culmus fonts-hosny-amiri qt6-translations-l10n x11-xkb-utils libxkbcommon-dev
  perl tcl nodejs openjdk-17-jdk-headless php-cli ruby unrtf xvfb xclip poppler-utils adwaita-icon-theme)

vtq_install_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    local SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${missing[@]}"
  fi
}
