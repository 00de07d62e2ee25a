/*
 * Closes database connections and builds a connection text whose password is read from the
 * program's settings.
 */
#include <vx/dbconnect.h>

#include <vx/settings.h>

namespace vx {

void CloseConnection(ConnectionPtr &connection)
{
    // Works for a null pointer or an already closed connection; the caller's pointer is empty
    // afterwards in every case.
    if (connection && connection->isOpen())
        connection->close();
    connection.reset();
}

QString DatabasePassword()
{
    return GetSetting(QStringLiteral("VELTRIX"), QStringLiteral("DATABASE"), QStringLiteral("PASSWORD"));
}

QString JetConnectionText(const QString &dataSource)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source= ") + dataSource
        + QStringLiteral(";Jet OLEDB:Database Password=") + DatabasePassword()
        + QStringLiteral(";Persist Security Info=False");
}

} // namespace vx
