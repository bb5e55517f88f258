#!/usr/bin/env bash
# A PostgreSQL server of the tests' own: initdb into a temporary folder as an
# unprivileged user (the server refuses to run as root), its own port on
# loopback and its own socket folder; the roles the company's journal
# tests use. STATE is a folder of the build that remembers where it is.
#   company-server.sh start STATE    makes and starts it (anew each time)
#   company-server.sh stop STATE     stops it and removes its folder
#   company-server.sh pause STATE    stops it, keeps its folder
#   company-server.sh resume STATE   starts it again as it was
# Prints nothing on success but the port (start).
set -euo pipefail

cmd=${1:?start, stop, pause or resume}
state=${2:?the state folder}
bin=$(pg_config --bindir 2>/dev/null || true)
[ -x "$bin/initdb" ] || bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n1)

# Run as the unprivileged user when this script runs as root.
as_owner() {
  if [ "$(id -u)" -eq 0 ]; then
    runuser -u nobody -- "$@"
  else
    "$@"
  fi
}

pgctl() {
  as_owner "$bin/pg_ctl" -D "$(cat "$state/data")" -l "$(cat "$state/data")/../server.log" -w -t 30 "$@" >/dev/null
}

case "$cmd" in
start)
  mkdir -p "$state"
  if [ -f "$state/data" ] && [ -d "$(cat "$state/data")" ]; then
    "$0" stop "$state"
  fi
  top=$(mktemp -d /tmp/zor-company-pg.XXXXXX)
  chmod 755 "$top"
  [ "$(id -u)" -eq 0 ] && chown nobody "$top"
  echo "$top/data" >"$state/data"
  # A free port: the kernel's pick for a socket of our own, then released.
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
  echo "$port" >"$state/port"
  echo "$top" >"$state/socket"
  as_owner "$bin/initdb" -D "$top/data" -U zor_admin --auth-local=trust --auth-host=scram-sha-256 \
    -E UTF8 --locale=C.UTF-8 --no-sync >/dev/null
  cat >>"$top/data/postgresql.conf" <<CONF
listen_addresses = '127.0.0.1'
port = $port
unix_socket_directories = '$top'
fsync = off
lc_messages = 'C'
CONF
  pgctl start
  psql() { as_owner "$bin/psql" -X -q -v ON_ERROR_STOP=1 -h "$top" -p "$port" -U zor_admin "$@"; }
  psql -d postgres <<SQL
ALTER ROLE zor_admin PASSWORD 'admin-pw';
CREATE DATABASE company;
CREATE ROLE ivanov LOGIN PASSWORD 'ivanov-pw';
CREATE ROLE petrov LOGIN PASSWORD 'petrov-pw';
CREATE ROLE visitor LOGIN PASSWORD 'visitor-pw';
SQL
  echo "$port"
  ;;
stop)
  [ -f "$state/data" ] || exit 0
  data=$(cat "$state/data")
  if [ -d "$data" ]; then
    as_owner "$bin/pg_ctl" -D "$data" -m immediate -w stop >/dev/null 2>&1 || true
    rm -rf "$(dirname "$data")"
  fi
  rm -f "$state/data" "$state/port" "$state/socket"
  ;;
pause)
  pgctl -m fast stop
  ;;
resume)
  pgctl start
  ;;
*)
  echo "unknown command $cmd" >&2
  exit 2
  ;;
esac
