#pragma once
#include "OrvexFoundationExport.h"
#include <QString>
#include <QUrl>

namespace orvex {

/// A new, uniquely named folder in the system's temporary folder, readable
/// only by this user. The folder outlives the object: callers hand files in
/// it to others (attachments, expanded archives) and remove it themselves
/// with `remove()` once nobody needs it.
class ORVEX_FOUNDATION_EXPORT TemporaryDirectory {
public:
    /// Creates the folder; throws `orvex::Error` when it cannot.
    TemporaryDirectory();

    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] QUrl url() const { return QUrl::fromLocalFile(m_path); }

    /// Removes the folder with everything in it; false when something stayed.
    bool remove() const;

private:
    QString m_path;
};

} // namespace orvex
