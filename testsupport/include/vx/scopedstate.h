#pragma once
// Process state a test sets for one scope and gets back as it was when the object goes, also
// when a check fails half-way: an environment variable, the umask.
#include <QByteArray>
#include <sys/stat.h>
#include <sys/types.h>

namespace vx::test {

// Sets an environment variable, or removes it for a null value.
class EnvVar {
public:
    EnvVar(const char *name, const QByteArray &value);
    ~EnvVar();
    EnvVar(const EnvVar &) = delete;
    EnvVar &operator=(const EnvVar &) = delete;

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

class Umask {
public:
    explicit Umask(mode_t mask) : m_old(::umask(mask)) {}
    ~Umask() { ::umask(m_old); }
    Umask(const Umask &) = delete;
    Umask &operator=(const Umask &) = delete;

private:
    mode_t m_old;
};

} // namespace vx::test
