/*
 * Changes one environment variable for an EnvVar's lifetime, where a null value unsets it. On
 * destruction the variable gets back its earlier value, or is unset if it had none.
 */
#include "vx/scopedstate.h"

#include <QtGlobal>

namespace vx::test {

EnvVar::EnvVar(const char *name, const QByteArray &value)
    : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
{
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

EnvVar::~EnvVar()
{
    if (m_had)
        qputenv(m_name, m_old);
    else
        qunsetenv(m_name);
}

} // namespace vx::test
