/*
 * Builds the record of one reported change from the values it is given and renders it as
 * multi-line text.
 */
#include "LibraryManager/FileSystemObserver/FDFileSystemEvent.h"

#include "LibraryManager/FileSystemObserver/ObjectAddress.h"

namespace ondrix {

FDFileSystemEvent::FDFileSystemEvent(QString path, platform::Date date, quint64 identifier, quint64 flags)
    : m_path(std::move(path)), m_date(date), m_identifier(identifier), m_flags(flags) {}

FDFileSystemEvent FDFileSystemEvent::fileEventWithPath(const QString &path, platform::Date date, quint64 identifier,
                                                       quint64 flags) {
    return FDFileSystemEvent(path, date, identifier, flags);
}

QString FDFileSystemEvent::description() const {
    // A single arg() call fills all the markers in one pass, so a path that itself contains "%3"
    // stays intact, which chained calls would not ensure.
    return QStringLiteral("<FDFileSystemEvent:%1>\npath: %2\ndate: %3\nidentifier: %4\nflags: %5")
        .arg(objectAddress(this), m_path, m_date.description(), QString::number(m_identifier),
             QString::number(m_flags));
}

} // namespace ondrix
