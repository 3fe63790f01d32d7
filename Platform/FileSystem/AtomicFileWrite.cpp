#include "Platform/FileSystem/AtomicFileWrite.h"

#include <QSaveFile>

namespace platform {

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *errorText) {
    // Unbuffered, so that a short write shows in write()'s count: a buffered
    // one fails only in commit()'s flush, and commit() still puts the short
    // copy in place of the good file.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(data) == data.size() && file.commit())
        return true;
    if (errorText)
        *errorText = file.errorString();
    file.cancelWriting();
    return false;
}

} // namespace platform
