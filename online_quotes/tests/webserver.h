#pragma once
// A stand-in for the POS web-server program: reads WEB\COMMS and WEB\LISTQUOTE from the
// settings store, notes them in webserver_runs.txt and drops one document of the asked
// kind into downloads.
#include <QFile>
#include <QString>

namespace quotestest {

inline void writeWebServer(const QString &path)
{
    const char *script = R"(#!/bin/sh
get() {
  awk -v want="$1" '{ sub(/\r$/, "") }
    /^\[/ { s = (tolower($0) == "[veltrix\\web]"); next }
    s { i = index($0, "="); if (toupper(substr($0, 1, i - 1)) == want) print substr($0, i + 1) }' "$VELTRIX_SETTINGS"
}
comms=$(get COMMS)
list=$(get LISTQUOTE)
echo "$comms $list" >> "$VELTRIX_APP_DIR/webserver_runs.txt"
mkdir -p "$VELTRIX_APP_DIR/downloads"
case "$comms" in
GETQUOTE) printf 'INVNUMBER,Q100\r\nCUSTID,0042\r\nSDATE,2026-12-12\r\nCUSTNAME,Anna Smit\r\n<DETAIL>\r\nWidget,ABC1,2,10.50,0,21\r\n' \
  > "$VELTRIX_APP_DIR/downloads/QUOTEDOC_Main_42_Q100_20261212101500.txt" ;;
GETPURCH) printf 'INVNUMBER,P200\r\nCUSTID,7\r\nSDATE,2026-12-11\r\n<DETAIL>\r\nBolt,B1,100,0.25,0,25\r\n' \
  > "$VELTRIX_APP_DIR/downloads/PURCHDOC_Main_7_P200_20261211090000.txt" ;;
esac
)";
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(script);
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

} // namespace quotestest
