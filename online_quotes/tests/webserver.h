#pragma once
// A stand-in for the POS web-server program: reads WEB\COMMS and WEB\LISTQUOTE from the
// settings store, notes them in webserver_runs.txt and drops one document of the asked
// kind into downloads.
#include <QFile>
#include <QString>

namespace quotestest {

// Writes an executable shell script.
inline void writeScript(const QString &path, const QByteArray &body)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write("#!/bin/sh\n" + body + "\n");
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

// A web-server program that writes one quote of ten lines slowly: three lines, then a pause
// longer than a tick (`pause`, in seconds), then a line every 0.1 s. Its process id is in
// webserver.pid.
inline void writeSlowWebServer(const QString &path, const QByteArray &pause = "1.5")
{
    writeScript(path, R"(echo $$ > "$VELTRIX_APP_DIR/webserver.pid"
mkdir -p "$VELTRIX_APP_DIR/downloads"
f="$VELTRIX_APP_DIR/downloads/QUOTEDOC_Main_42_Q100_20261212101500.txt"
printf 'INVNUMBER,Q100\r\nCUSTID,42\r\n<DETAIL>\r\n' > "$f"
for i in 1 2 3 4 5 6 7 8 9 10; do
  if [ $i = 4 ]; then sleep )" + pause + R"(; else sleep 0.1; fi
  printf 'Item %s,C%s,1,2.50,0,2.50\r\n' $i $i >> "$f"
done)");
}

// A web-server program that runs on for `seconds` and then leaves the file "finished".
inline void writeLongWebServer(const QString &path, int seconds)
{
    writeScript(path, "sleep " + QByteArray::number(seconds) + "\ntouch \"$VELTRIX_APP_DIR/finished\"");
}

// A web-server program that never ends; its pid is in webserver.pid.
inline void writeEndlessWebServer(const QString &path)
{
    writeScript(path, "echo $$ > \"$VELTRIX_APP_DIR/webserver.pid\"\nexec sleep 3600");
}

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
