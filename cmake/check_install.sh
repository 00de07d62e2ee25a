#!/bin/sh
# check_install.sh <cmake> <build> <prefix> <source> <bindir> <sharedir> <program>...
# Installs the build into <prefix> (emptied first) and checks that it holds every program,
# the ticket template and every database script as in the source, each script making a
# database with sqlite3 when that is there, and no development tool.
set -u
cmake=$1 build=$2 prefix=$3 source=$4 bindir=$5 sharedir=$6
shift 6
fail() { echo "install check: $*"; exit 1; }
rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install failed"
for exe in "$@"; do
  test -x "$prefix/$bindir/$exe" || fail "not installed: $bindir/$exe"
done
for tool in make_demo jsonbag_tool; do
  test ! -e "$prefix/$bindir/$tool" || fail "a development tool is installed: $bindir/$tool"
done
cmp -s "$source/pawn_register/templates/Vornel.cel" "$prefix/$sharedir/pawn_register/Vornel.cel" \
  || fail "ticket template missing or different: $sharedir/pawn_register/Vornel.cel"
count=0
for sql in "$source"/schema/*.sql; do
  name=$(basename "$sql")
  installed="$prefix/$sharedir/schema/$name"
  cmp -s "$sql" "$installed" || fail "database script missing or different: $sharedir/schema/$name"
  if command -v sqlite3 >/dev/null 2>&1; then
    db="$prefix/check-${name%.sql}.mdb"
    sqlite3 -bail "$db" <"$installed" >/dev/null || fail "$sharedir/schema/$name makes no database"
    tables=$(sqlite3 "$db" "SELECT count(*) FROM sqlite_master WHERE type = 'table'")
    test "$tables" -gt 0 || fail "$sharedir/schema/$name makes no table"
  fi
  count=$((count + 1))
done
test "$count" -gt 0 || fail "no database scripts in $source/schema"
echo "installed: $# programs, the ticket template, $count database scripts"
