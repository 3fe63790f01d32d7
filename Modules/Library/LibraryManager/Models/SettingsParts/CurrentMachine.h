#pragma once
#include "OndrixLibraryExport.h"
#include <QByteArray>
#include <QString>
#include <optional>

namespace ondrix {

/// What the running machine says about itself, read where a Linux system
/// keeps it. A device record describes its installation with these values,
/// and the library manager names the current device after the computer.
class ONDRIX_LIBRARY_EXPORT CurrentMachine {
public:
    /// The hardware model: the firmware's product name, else the architecture.
    [[nodiscard]] static QString model();

    /// The operating system and its version as the system writes them for
    /// people ("Debian GNU/Linux 12 (bookworm)"): os-release's PRETTY_NAME,
    /// else its NAME and VERSION, else what Qt reports.
    [[nodiscard]] static QString operatingSystemVersionString();

    /// The name the user gave the computer (the pretty host name of
    /// /etc/machine-info), else the host name; none when neither is set.
    [[nodiscard]] static std::optional<QString> computerName();

    /// The current user's full name: the first field of the account's GECOS
    /// entry, else the login name; none when the account has neither.
    [[nodiscard]] static std::optional<QString> fullUserName();

    /// The value of `key` in a file of shell-style assignments such as
    /// os-release and machine-info: `KEY=value`, `KEY="value"` or
    /// `KEY='value'`, with backslash escapes inside double quotes; comment and
    /// malformed lines are skipped and the last assignment wins. None when
    /// the key is not assigned.
    [[nodiscard]] static std::optional<QString> assignedValue(const QByteArray &contents, const QString &key);
};

} // namespace ondrix
