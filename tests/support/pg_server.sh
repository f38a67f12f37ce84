#!/bin/sh
# A throwaway PostgreSQL cluster for the tests, in a temporary folder:
#   pg_server.sh start STATE   makes and starts one; STATE/url then holds its
#                              connection url (a Unix socket in the folder)
#   pg_server.sh stop STATE    stops the cluster of `start` and removes it
#   pg_server.sh pause STATE / resume STATE   stops and starts it again
# As root the cluster runs as the unprivileged user nobody (the server
# refuses root). Without the server programs `start` says so and leaves no
# url: the tests that need one are skipped.
set -u
action=$1
state=$2

bindir=""
for d in "$(pg_config --bindir 2>/dev/null)" /usr/lib/postgresql/*/bin; do
  if [ -x "$d/initdb" ] && [ -x "$d/pg_ctl" ]; then bindir=$d; break; fi
done

as_owner() {
  if [ "$(id -u)" = 0 ]; then runuser -u nobody -- "$@"; else "$@"; fi
}

ctl() {
  as_owner "$bindir/pg_ctl" -D "$(cat "$state/dir")/data" -l "$(cat "$state/dir")/log" "$@"
}

case $action in
  start)
    rm -rf "$state"
    mkdir -p "$state"
    if [ -z "$bindir" ]; then
      echo "no PostgreSQL server programs (Debian: apt-get install postgresql)" >"$state/missing"
      echo "pg_server: no PostgreSQL server programs; the tests that need one are skipped" >&2
      exit 0
    fi
    dir=$(mktemp -d /tmp/tq-pg.XXXXXX) || exit 1
    echo "$dir" >"$state/dir"
    [ "$(id -u)" = 0 ] && chown nobody "$dir"
    chmod 0755 "$dir"
    as_owner "$bindir/initdb" -D "$dir/data" -U zantq -A trust -E UTF8 --locale=C.UTF-8 \
      --no-sync >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
    ctl -w -o "-k $dir -c listen_addresses= -c fsync=off -c max_connections=200" start \
      >/dev/null || { cat "$dir/log" >&2; exit 1; }
    echo "postgresql://zantq@/postgres?host=$dir" >"$state/url"
    ;;
  stop)
    [ -f "$state/dir" ] || exit 0
    dir=$(cat "$state/dir")
    ctl -m immediate stop >/dev/null 2>&1
    rm -rf "$dir" "$state"
    ;;
  pause) ctl -w -m fast stop >/dev/null ;;
  resume) ctl -w -o "-k $(cat "$state/dir") -c listen_addresses= -c fsync=off -c max_connections=200" start >/dev/null ;;
  *) echo "usage: pg_server.sh start|stop|pause|resume STATE" >&2; exit 2 ;;
esac
