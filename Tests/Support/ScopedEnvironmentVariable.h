#pragma once
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

namespace testsupport {

/// Sets an environment variable for the life of the object and then puts
/// back what was there before: the earlier value, or no variable at all.
class ScopedEnvironmentVariable {
public:
    ScopedEnvironmentVariable(const char *name, const QString &value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_previous(qgetenv(name)) {
        set(value);
    }
    ~ScopedEnvironmentVariable() {
        if (m_wasSet)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable &) = delete;
    ScopedEnvironmentVariable &operator=(const ScopedEnvironmentVariable &) = delete;

    /// A new value while the object lives; the destructor still restores the
    /// value from before the object.
    void set(const QString &value) { qputenv(m_name, QFile::encodeName(value)); }

private:
    const char *m_name;
    bool m_wasSet;
    QByteArray m_previous;
};

} // namespace testsupport
