/*
 * Reads machine facts from Linux system files and uname, and keeps each in a function-local
 * static. The first call does the reading, and an empty result from a failed read is kept as well.
 */
#include "OrvexFoundation/Core/Sysctl.h"

#include <QFile>
#include <sys/utsname.h>

namespace orvex {

namespace {

QString firmwareProductName() {
    QFile file(QStringLiteral("/sys/class/dmi/id/product_name"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // simplified() drops the trailing newline and outer spaces, so a blank product name becomes
    // empty and model() falls back to the architecture.
    return QString::fromUtf8(file.read(256)).simplified();
}

QString machineArchitecture() {
    utsname names{};
    if (uname(&names) != 0)
        return {};
    return QString::fromUtf8(names.machine);
}

} // namespace

QString Sysctl::model() {
    static const QString model = [] {
        const QString product = firmwareProductName();
        return product.isEmpty() ? machineArchitecture() : product;
    }();
    return model;
}

QString Sysctl::bootIdentifier() {
    static const QString identifier = [] {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.read(64)).trimmed() : QString();
    }();
    return identifier;
}

} // namespace orvex
