#pragma once
// Opening and closing the POS databases.
#include <QString>
#include <memory>
#include <vx/database.h>

namespace vx {

using ConnectionPtr = std::unique_ptr<db::Connection>;

// Closes the connection if it is open and releases it; the variable is empty afterwards.
void CloseConnection(ConnectionPtr &connection);

// The shared database password: settings store VELTRIX / DATABASE / PASSWORD.
QString DatabasePassword();

// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source= <path>;Jet OLEDB:Database Password=<pw>;
// Persist Security Info=False". Holds the password: never log or show it.
QString JetConnectionText(const QString &dataSource);

} // namespace vx
