#pragma once
#include "OndrixPlatformExport.h"
#include <QString>
#include <functional>
#include <optional>

namespace platform {

/// Files another program writes only when its drop lands: the receiver asks
/// for them in a folder and hears of each as it arrives. The desktop has no
/// such drag of its own, so only programs that offer one through a
/// pasteboard (and tests) provide receivers.
class ONDRIX_PLATFORM_EXPORT FilePromiseReceiver {
public:
    /// Called once for every promised file, on the main thread: the file's
    /// path, or what went wrong.
    using Reader = std::function<void(const QString &filePath, const std::optional<QString> &error)>;

    virtual ~FilePromiseReceiver() = default;
    /// How many files the promise delivers (a receiver may promise several).
    [[nodiscard]] virtual qsizetype promisedFileCount() const = 0;
    virtual void receivePromisedFiles(const QString &destinationFolder, Reader reader) = 0;

protected:
    FilePromiseReceiver() = default;
    FilePromiseReceiver(const FilePromiseReceiver &) = default;
    FilePromiseReceiver &operator=(const FilePromiseReceiver &) = default;
};

} // namespace platform
