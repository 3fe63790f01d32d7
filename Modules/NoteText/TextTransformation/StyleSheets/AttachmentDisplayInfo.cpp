/*
 * Decides whether an attachment's file can be shown as a picture, loads that picture at a bounded
 * size, and falls back to an icon. Loading looks in the shared cache first, then takes a drawing's
 * preview or tries the image reader and after it the PDF renderer. The cache key is built from the
 * same fields that steer the loading, so a change to one usually concerns the other.
 */
#include "TextTransformation/StyleSheets/AttachmentDisplayInfo.h"

#include <QFileInfo>
#include <cmath>
#include "OrvexFoundation/Caching/Cache.h"
#include "Platform/Images/ImageReading.h"
#include "Platform/Images/PlatformImage.h"
#include "TextTransformation/Attachments/AttachmentVisualContent.h"
#include "TextTransformation/Attachments/OndrixDrawing.h"
#include "TextTransformation/Attachments/PDFPageRenderer.h"

namespace ondrix {

namespace {

constexpr double thumbnailMaximumWidth = 120;
// `imageForDisplay` writes this height out itself as 140.0, so a change here must be made there
// too.
constexpr double thumbnailMaximumHeight = 140;
constexpr double fullWidthMaximumWidth = 1250;
// So large that in practice only the width bounds a full-width picture.
constexpr double fullWidthMaximumHeight = 1000000;

QString lowerExtension(const QUrl &url) {
    return QFileInfo(url.toLocalFile()).suffix().toLower();
}

bool belowLimit(const QUrl &url) {
    const QFileInfo info(url.toLocalFile());
    // A missing file counts as not below the limit, and so does one of exactly `fileSizeLimit`
    // bytes.
    return info.exists() && info.size() < AttachmentDisplayInfo::fileSizeLimit;
}

// "2.0" for two, "1.5" for one and a half: at least one fractional digit.
QString scaleText(double scale) {
    // The 'g' format drops trailing zeros, so a scale of 2 arrives as "2" and needs the ".0"
    // added.
    QString text = QString::number(scale, 'g', 6);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

int percentage(Attachment::DisplaySize size) {
    // Rounding guards against floating-point products such as 28.999999999999996, which a plain
    // cast would turn into 28 rather than 29.
    return int(std::lround(rawValue(size) * 100.0));
}

} // namespace

AttachmentDisplayInfo::AttachmentDisplayInfo(QString title, std::optional<QUrl> fileURL,
                                             Attachment::DisplayStyle displayStyle, Attachment::DisplaySize displaySize,
                                             bool darkAppearance, bool lowResolution)
    : title(std::move(title)), fileURL(std::move(fileURL)), displayStyle(displayStyle), displaySize(displaySize),
      darkAppearance(darkAppearance), lowResolution(lowResolution) {}

double AttachmentDisplayInfo::maximumBackingScale() {
    return platform::maximumBackingScale();
}

bool AttachmentDisplayInfo::fileSizeIsBelowLimit() const {
    return fileURL && belowLimit(*fileURL);
}

bool AttachmentDisplayInfo::canDisplayImage(const QUrl &forFileAt) {
    const QString extension = lowerExtension(forFileAt);
    if (extension == OndrixDrawing::pathExtension())
        return true;
    if (extension == QLatin1String("pdf"))
        return belowLimit(forFileAt);
    // Any extension is settled here without opening the file; only names without one go on to the
    // costlier probes below.
    if (!extension.isEmpty())
        return platform::imageExtensions().contains(extension);
    const QString path = forFileAt.toLocalFile();
    // The size limit holds back only the PDF probe; a larger file can still pass as an image.
    if (belowLimit(forFileAt) && platform::hasFirstPDFPage(path))
        return true;
    return platform::imageWithContentsOfFile(path).has_value();
}

bool AttachmentDisplayInfo::hasImageForDisplay() const {
    return fileURL && canDisplayImage(*fileURL);
}

bool AttachmentDisplayInfo::imageAdaptsToTheme() const {
    return fileURL && QFileInfo(fileURL->toLocalFile()).suffix() == OndrixDrawing::pathExtension();
}

std::pair<double, double> AttachmentDisplayInfo::maximumImageDimensionsForDisplay() const {
    if (displayStyle != Attachment::DisplayStyle::fullWidth)
        return {thumbnailMaximumWidth, thumbnailMaximumHeight};
    // At a backing scale of 2.0 the width comes to 2500.
    return {fullWidthMaximumWidth * maximumBackingScale(), fullWidthMaximumHeight};
}

std::optional<QString> AttachmentDisplayInfo::cachingIdentifier() const {
    if (!fileURL)
        return std::nullopt;
    // Neither the folder nor the last extension enters the key, so files that share a cache need
    // distinct base names.
    QString identifier = QFileInfo(fileURL->toLocalFile()).completeBaseName();
    // Added before the thumbnail branch, so both styles keep light and dark drawings apart, while
    // other files share one entry for both appearances.
    if (imageAdaptsToTheme() && darkAppearance)
        identifier += QStringLiteral("_dark");
    if (displayStyle != Attachment::DisplayStyle::fullWidth)
        return identifier + QStringLiteral("_thumbnail");
    // With a raw size of 1.0 and a scale of 1.5 this appends "@100~1.5".
    identifier += QStringLiteral("@%1~%2").arg(percentage(displaySize)).arg(scaleText(maximumBackingScale()));
    if (lowResolution)
        identifier += QStringLiteral("-lowres");
    return identifier;
}

std::optional<platform::Image> AttachmentDisplayInfo::imageForDisplay() const {
    const std::optional<QString> key = cachingIdentifier();
    if (!fileURL || !key)
        return std::nullopt;
    if (attachmentImageCache)
        if (std::optional<platform::Image> cached = attachmentImageCache->value(*key))
            return cached;
    const QString path = fileURL->toLocalFile();
    std::optional<platform::Image> image;
    if (lowerExtension(*fileURL) == OndrixDrawing::pathExtension()) {
        if (const std::optional<OndrixDrawing> drawing = OndrixDrawing::withPath(path))
            image = drawing->appearanceAdaptedPreviewImage(darkAppearance);
    } else {
        // Just one side is bounded: the height for thumbnails, the width for full-width pictures.
        // Low resolution fixes the full width at 750 whatever the screen scale.
        std::optional<double> maximumWidth;
        std::optional<double> maximumHeight;
        if (displayStyle != Attachment::DisplayStyle::fullWidth)
            maximumHeight = lowResolution ? 70.0 : 140.0;
        else
            maximumWidth = lowResolution ? 750.0 : fullWidthMaximumWidth * maximumBackingScale();
        // The PDF renderer gets its turn only if this yields nothing, the extension is "pdf" or
        // absent, and the file is below the limit.
        image = platform::imageWithContentsOfFile(path, maximumWidth, maximumHeight);
        // PDF documents show their first page.
        if (!image && (lowerExtension(*fileURL) == QLatin1String("pdf") || lowerExtension(*fileURL).isEmpty()) &&
            fileSizeIsBelowLimit())
            image = PDFPageRenderer::shared().picture(path, maximumWidth, maximumHeight).picture;
    }
    // A failed load is not stored, so a PDF page still being rendered is asked for again on the
    // next call.
    if (image && attachmentImageCache)
        attachmentImageCache->setValue(*image, *key);
    return image;
}

AttachmentVisualContent AttachmentVisualContent::forDisplayInfo(const std::shared_ptr<const AttachmentDisplayInfo> &info) {
    // The picture is really loaded here, since a suitable extension does not prove the file
    // readable. With a cache set, a later draw finds the result there. `info` must not be null.
    if (info->fileURL && AttachmentDisplayInfo::canDisplayImage(*info->fileURL) && info->imageForDisplay())
        return image(info);
    return icon(info->fileURL ? std::optional(QFileInfo(info->fileURL->toLocalFile()).suffix()) : std::nullopt);
}

} // namespace ondrix
