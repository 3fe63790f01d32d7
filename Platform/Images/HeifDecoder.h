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
/// libheif and its codecs, so it lives in a module of its own
/// (OndrixHeifDecoding) that is loaded the first time a decoder is asked for:
/// a program that never meets such a picture never loads libheif. Where the
/// module is missing, such files hold no picture, as any file that does not
/// decode.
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

    /// The installed decoder, the module's unless another was installed;
    /// null when there is none. Safe from any thread.
    [[nodiscard]] static std::shared_ptr<const HeifDecoder> installed();
    /// Installs a decoder (null removes it) and returns the one it replaces,
    /// the module's if none was installed before.
    static std::shared_ptr<const HeifDecoder> install(std::shared_ptr<const HeifDecoder> decoder);
};

} // namespace platform
