# Sourced by tools/demo and tools/check: makes sure the Debian packages the
# build needs are there. As root it installs them; otherwise it prints the
# apt-get line and stops.
# The programs alone need TQ_BUILD_PACKAGES; the tests, benchmarks and fuzz
# targets TQ_TEST_PACKAGES too.
TQ_BUILD_PACKAGES="cmake ninja-build g++ libncurses-dev libtomlplusplus-dev libsqlite3-dev libpq-dev libssl-dev libcsv-dev"
TQ_TEST_PACKAGES="libgtest-dev libgmock-dev libbenchmark-dev tmux clang libclang-rt-dev chromium poppler-utils python3 postgresql"
TQ_PACKAGES="$TQ_BUILD_PACKAGES $TQ_TEST_PACKAGES"

# tq_missing_packages PACKAGES...: those not installed.
tq_missing_packages() {
  missing=""
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  echo "$missing"
}

# tq_install_deps [PACKAGES...]: installs what is missing of PACKAGES
# (default: all of TQ_PACKAGES).
tq_install_deps() {
  [ $# -eq 0 ] && set -- $TQ_PACKAGES
  missing=$(tq_missing_packages "$@")
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" = 0 ]; then
    echo "installing:$missing" >&2
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >/dev/null && apt-get install -y -qq $missing >/dev/null || {
      echo "apt-get could not install:$missing" >&2; return 1; }
  else
    echo "These packages are missing. Install them with:" >&2
    echo "  sudo apt-get install$missing" >&2
    return 1
  fi
}

# tq_build DIR [cmake options...] [--target T]: configure and build one
# tree, or only target T of it. The options are applied to an existing tree
# too, so that one tree serves both the demo and the checks.
tq_build() {
  dir=$1; shift
  target=""
  opts=""
  while [ $# -gt 0 ]; do
    case $1 in
      --target) target="--target $2"; shift 2 ;;
      *) opts="$opts $1"; shift ;;
    esac
  done
  if [ ! -f "$dir/build.ninja" ] || [ -n "$opts" ]; then
    cmake -S "$TQ_ROOT" -B "$dir" -G Ninja $opts >/dev/null || return 1
  fi
  cmake --build "$dir" -j "${TQ_JOBS:-$(nproc)}" $target || return 1
}
