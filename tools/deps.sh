# Sourced by tools/demo and tools/check: makes sure the Debian packages the
# build needs are there. As root it installs them; otherwise it prints the
# apt-get line and stops.
TQ_PACKAGES="cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libncurses-dev libtomlplusplus-dev libsqlite3-dev libssl-dev tmux clang libclang-rt-dev"

tq_missing_packages() {
  missing=""
  for p in $TQ_PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  echo "$missing"
}

tq_install_deps() {
  missing=$(tq_missing_packages)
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

# tq_build DIR [cmake options...] [--target T]: configure (once) and build
# one tree, or only target T of it.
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
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$TQ_ROOT" -B "$dir" -G Ninja $opts >/dev/null || return 1
  fi
  cmake --build "$dir" -j "$(nproc)" $target || return 1
}
