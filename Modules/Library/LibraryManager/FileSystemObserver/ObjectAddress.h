#pragma once
#include <QString>
#include <QtGlobal>

namespace ondrix {

/// An object's address as descriptions show it: "0x" and lower-case hex.
[[nodiscard]] inline QString objectAddress(const void *object) {
    return QStringLiteral("0x") + QString::number(reinterpret_cast<quintptr>(object), 16);
}

} // namespace ondrix
