#pragma once
// One HTTP(S) GET that returns the reply text. The call waits for the reply, serving window
// events meanwhile, and gives up after the timeout.
#include <QString>

namespace vx {

struct InetReply {
    bool ok = false;      // a reply arrived with a 2xx status
    int status = 0;       // the HTTP status; 0 when no reply arrived
    QString text;         // the reply body (also for an error status), UTF-8 or Windows-1252
                          // by the reply's charset
    QString error;        // why the transfer failed; empty when ok
};

// Needs a Qt application object. The URL is sent as written, except that escapes of the
// characters that never need one (letters, digits, "-", ".", "_", "~") go out decoded, as
// the URL rules make them equivalent ("%2E" is sent as ".").
// A reply body longer than maxBytes (when above 0) ends the transfer as a failure.
InetReply OpenURL(const QString &url, int timeoutMs = 60000, qint64 maxBytes = 0);

} // namespace vx
