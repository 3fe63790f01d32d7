/*
 * Gathers what the system records about itself and its current user. Most getters go down a fixed
 * list of sources, such as os-release, machine-info, the password database and Qt, and take the
 * first text that is not blank. File sources pass through `assignedValue`, which splits the lines
 * and lets `unquotedValue` undo the shell quoting. No result is kept here, so each call asks its
 * sources again.
 */
#include "LibraryManager/Models/SettingsParts/CurrentMachine.h"

#include <QFile>
#include <QList>
#include <QStringList>
#include <QSysInfo>
#include <pwd.h>
#include <unistd.h>
#include <vector>
#include "OrvexFoundation/Core/Sysctl.h"

namespace ondrix {

namespace {

// None means the file could not be opened. An empty file gives an empty array, which the caller
// counts as found.
std::optional<QByteArray> fileContents(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // These files are a few hundred bytes; a bound keeps a stray device or
    // pipe from being read without end.
    return file.read(64 * 1024);
}

// The first file that opens decides: if it lacks the key, the result is none and later paths are
// not tried. Values from two os-release files are thus not mixed.
std::optional<QString> assignedValueInFirstFile(const QStringList &paths, const QString &key) {
    for (const QString &path : paths) {
        if (const std::optional<QByteArray> contents = fileContents(path))
            return CurrentMachine::assignedValue(*contents, key);
    }
    return std::nullopt;
}

std::optional<QString> osReleaseValue(const QString &key) {
    return assignedValueInFirstFile({QStringLiteral("/etc/os-release"), QStringLiteral("/usr/lib/os-release")}, key);
}

// Turns blank text into none, so that `PRETTY_NAME=""` leads on to the next source like a missing
// key.
std::optional<QString> nonEmpty(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

/// The value part of an assignment: unquoted, single-quoted (taken
/// literally) or double-quoted (with backslash escapes); none when a quote
/// is not closed.
std::optional<QString> unquotedValue(const QString &raw) {
    QString value;
    qsizetype i = 0;
    // Adjacent pieces are joined, as in a shell: `a"b c"'d'` gives `ab cd`.
    while (i < raw.size()) {
        const QChar c = raw.at(i);
        if (c == QLatin1Char('\'')) {
            const qsizetype end = raw.indexOf(QLatin1Char('\''), i + 1);
            if (end < 0)
                return std::nullopt;
            value += raw.mid(i + 1, end - i - 1);
            i = end + 1;
        } else if (c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            bool closed = false;
            while (j < raw.size()) {
                const QChar inner = raw.at(j);
                if (inner == QLatin1Char('"')) {
                    closed = true;
                    break;
                }
                // The escaped character is taken as it stands: `\"` gives a quote without closing
                // the text, and `\n` gives the letter n, not a line break.
                if (inner == QLatin1Char('\\') && j + 1 < raw.size()) {
                    value += raw.at(j + 1);
                    j += 2;
                    continue;
                }
                value += inner;
                ++j;
            }
            if (!closed)
                return std::nullopt;
            i = j + 1;
        } else if (c == QLatin1Char('\\') && i + 1 < raw.size()) {
            value += raw.at(i + 1);
            i += 2;
        } else if (c.isSpace()) {
            // An unquoted blank ends the value, as the shell would read it.
            break;
        } else {
            value += c;
            ++i;
        }
    }
    return value;
}

} // namespace

QString CurrentMachine::model() {
    return orvex::Sysctl::model();
}

QString CurrentMachine::operatingSystemVersionString() {
    if (const std::optional<QString> pretty = nonEmpty(osReleaseValue(QStringLiteral("PRETTY_NAME"))))
        return *pretty;
    const std::optional<QString> name = nonEmpty(osReleaseValue(QStringLiteral("NAME")));
    const std::optional<QString> version = nonEmpty(osReleaseValue(QStringLiteral("VERSION")));
    if (name && version)
        return *name + QLatin1Char(' ') + *version;
    if (name)
        return *name;
    return QSysInfo::prettyProductName();
}

std::optional<QString> CurrentMachine::computerName() {
    if (const std::optional<QString> pretty =
            nonEmpty(assignedValueInFirstFile({QStringLiteral("/etc/machine-info")}, QStringLiteral("PRETTY_HOSTNAME"))))
        return pretty;
    return nonEmpty(QSysInfo::machineHostName());
}

std::optional<QString> CurrentMachine::fullUserName() {
    long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system names no limit.
    if (bufferSize <= 0)
        bufferSize = 16384;
    // The pointers in `entry` lead into this buffer, so it must outlive every use of `result`.
    std::vector<char> buffer(static_cast<size_t>(bufferSize));
    passwd entry{};
    passwd *result = nullptr;
    // An unknown user is no error: the call returns 0 and leaves `result` null, hence both tests.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || result == nullptr)
        return std::nullopt;
    if (result->pw_gecos != nullptr) {
        // GECOS is "full name,room,work phone,home phone,other".
        const QString gecos = QString::fromLocal8Bit(result->pw_gecos);
        // "Full Name,12,," gives "Full Name"; ",12,," has an empty first field and falls through
        // to the login name.
        if (const std::optional<QString> fullName = nonEmpty(gecos.section(QLatin1Char(','), 0, 0)))
            return fullName;
    }
    if (result->pw_name != nullptr)
        return nonEmpty(QString::fromLocal8Bit(result->pw_name));
    return std::nullopt;
}

std::optional<QString> CurrentMachine::assignedValue(const QByteArray &contents, const QString &key) {
    std::optional<QString> found;
    const QList<QByteArray> lines = contents.split('\n');
    for (const QByteArray &line : lines) {
        const QString text = QString::fromUtf8(line).trimmed();
        if (text.isEmpty() || text.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = text.indexOf(QLatin1Char('='));
        // Skips lines without an equals sign (-1) and lines that begin with one (0). The key must
        // match exactly, so `KEY =x` does not count.
        if (equals <= 0 || text.left(equals) != key)
            continue;
        // The split is at the first equals sign, so `KEY=a=b` gives `a=b`. A value with an
        // unclosed quote leaves an earlier good one in place.
        if (std::optional<QString> value = unquotedValue(text.mid(equals + 1)))
            found = std::move(value);
    }
    return found;
}

} // namespace ondrix
