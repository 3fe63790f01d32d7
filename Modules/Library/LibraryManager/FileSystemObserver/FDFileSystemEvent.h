#pragma once
#include "OndrixLibraryExport.h"
#include <QString>
#include <QtGlobal>
#include "Platform/Dates/Date.h"

namespace ondrix {

/// One change that a file observer's stream reported: the folder it happened
/// in, when the record was made (at delivery, not at the change), the
/// stream's event identifier and its event flags, passed on unchanged (the
/// bits of `platform::FileEventFlag`).
class ONDRIX_LIBRARY_EXPORT FDFileSystemEvent {
public:
    FDFileSystemEvent(QString path, platform::Date date, quint64 identifier, quint64 flags);
    [[nodiscard]] static FDFileSystemEvent fileEventWithPath(const QString &path, platform::Date date,
                                                             quint64 identifier, quint64 flags);

    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] platform::Date date() const { return m_date; }
    [[nodiscard]] quint64 identifier() const { return m_identifier; }
    [[nodiscard]] quint64 flags() const { return m_flags; }

    /// "<FDFileSystemEvent:0x…>" and then, one per line, "path: ", "date: ",
    /// "identifier: " and "flags: " with their values.
    [[nodiscard]] QString description() const;

private:
    QString m_path;
    platform::Date m_date;
    quint64 m_identifier;
    quint64 m_flags;
};

} // namespace ondrix
