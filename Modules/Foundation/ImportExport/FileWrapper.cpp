#include "ImportExport/FileWrapper.h"

#include <QSaveFile>
#include "OrvexFoundation/Core/Error.h"

namespace ondrix {

void FileWrapper::write(const QString &path) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_contents) != m_contents.size() || !file.commit())
        throw orvex::Error(QStringLiteral("FileWrapper"), int(file.error()), file.errorString());
}

} // namespace ondrix
