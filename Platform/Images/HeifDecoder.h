#pragma once
#include "OndrixPlatformExport.h"
#include <QByteArray>
#include <QSize>
#include <functional>
#include <memory>
#include <optional>
#include "Platform/Images/Image.h"

namespace platform {

/// Decodes HEIC and HEIF pictures for `imageWithData`,
/// `imageWithContentsOfFile` and `heifImageFitting`. The decoder brings
/// libheif and its codecs, so it lives in a library of its own that installs
/// it when it is loaded: a program linking that library reads HEIC and HEIF,
/// any other finds no picture in such files, as in any file it cannot decode.
class ONDRIX_PLATFORM_EXPORT HeifDecoder {
public:
    HeifDecoder() = default;
    HeifDecoder(const HeifDecoder &) = delete;
    HeifDecoder &operator=(const HeifDecoder &) = delete;
    virtual ~HeifDecoder();

    /// The file's primary picture decoded whole, its orientation applied;
    /// none when the bytes hold no such picture or it stores more than
    /// `maximumStoredPixelCount` pixels. The caller scales it down to the
    /// decoded limit.
    [[nodiscard]] virtual std::optional<Image> primaryImage(const QByteArray &data) const = 0;
    /// What `heifImageFitting` answers.
    [[nodiscard]] virtual std::optional<Image> imageFitting(const QByteArray &data,
                                                           const std::function<int(QSize)> &longestSideFor) const = 0;

    /// The installed decoder; null when none is. Safe from any thread.
    [[nodiscard]] static std::shared_ptr<const HeifDecoder> installed();
    /// Installs a decoder (null removes it) and returns the one it replaces.
    static std::shared_ptr<const HeifDecoder> install(std::shared_ptr<const HeifDecoder> decoder);
};

} // namespace platform
