/*
 * Presents an attached file as a picture and caches the result. Display info decides the visual
 * content and style, representation() turns these into a full-width or thumbnail drawing, and
 * bounds() and image() both ask a fresh representation for their answer. image() first builds a
 * key from cachingIdentifier(), looks in the optional cache, and draws only on a miss. The backing
 * scale is shared state: it is fixed on first read and goes into both the drawing and the key, so
 * the two agree.
 */
#include "TextTransformation/StyleSheets/FileAttachment.h"

#include <QLocale>
#include <cmath>
#include <limits>
#include "OrvexFoundation/Caching/PersistentCache.h"
#include "OrvexFoundation/Core/FatalError.h"
#include "OrvexFoundation/Text/StringUtilities.h"
#include "Platform/Images/PlatformImage.h"
#include "TextTransformation/Attachments/AttachmentVisualContent.h"
#include "TextTransformation/Attachments/FullWidthImageRepresentation.h"
#include "TextTransformation/Attachments/ThumbnailAttachmentRepresentation.h"
#include "TextTransformation/StyleSheets/AttachmentDisplayInfo.h"

namespace ondrix {

namespace {

using FileAttachmentStyle = Attachment::DisplayStyle;

/// A scale as a floating-point number is written: "2.0", "1.5".
QString fileAttachmentScaleText(double scale) {
    // The shortest form that reads back as the same number drops a zero fraction, so 2.0 arrives
    // here as "2" and 1.5 as "1.5".
    QString text = QString::number(scale, 'g', QLocale::FloatingPointShortest);
    // Only plain whole numbers get the suffix: "2" becomes "2.0", while exponent forms, infinity
    // and NaN stay as they are.
    if (std::isfinite(scale) && !text.contains(u'.') && !text.contains(u'e'))
        text += QStringLiteral(".0");
    return text;
}

/// A size truncated to whole numbers, or none when a side is not a finite
/// number that fits one (converting such a value is undefined).
std::optional<std::pair<qint64, qint64>> fileAttachmentWholeSize(QSizeF size) {
    // Both bounds are exclusive, so a side must lie strictly between -2147483647 and 2147483647;
    // NaN and infinities fail the finite test first.
    constexpr double limit = double(std::numeric_limits<int>::max());
    const auto fits = [](double side) { return std::isfinite(side) && side > -limit && side < limit; };
    if (!fits(size.width()) || !fits(size.height()))
        return std::nullopt;
    // Truncation goes toward zero, so widths 320.2 and 320.9 both give 320 and share one cache
    // key.
    return std::pair{qint64(std::trunc(size.width())), qint64(std::trunc(size.height()))};
}

} // namespace

// The display info must not be null, since the methods dereference it without a check.
FileAttachment::FileAttachment(std::shared_ptr<const AttachmentDisplayInfo> displayInfo, AttachmentAppearance appearance)
    : m_displayInfo(std::move(displayInfo)), m_appearance(std::move(appearance)) {}

FileAttachment::~FileAttachment() = default;

double FileAttachment::backingScale() const {
    // The screen is asked once. A scale given to setBackingScale() takes precedence, and a later
    // change of screen does not alter the stored value.
    if (!m_backingScale)
        m_backingScale = platform::mainScreenBackingScale().value_or(2.0);
    return *m_backingScale;
}

Attachment::DisplayStyle FileAttachment::displayStyle() const {
    return m_displayInfo->displayStyle;
}

Attachment::DisplaySize FileAttachment::displaySize() const {
    return m_displayInfo->displaySize;
}

QString FileAttachment::title() const {
    return m_displayInfo->title;
}

AttachmentVisualContent FileAttachment::visualContent() const {
    return AttachmentVisualContent::forDisplayInfo(m_displayInfo);
}

std::unique_ptr<AttachmentRepresentation> FileAttachment::representation() const {
    const AttachmentVisualContent content = visualContent();
    const double scale = backingScale();
    const bool withTitle = displayStyle() == FileAttachmentStyle::thumbnailWithDetails;
    // The title is passed on only for the style that shows it; the other styles get none, which
    // matches the key, where only that style includes a title hash.
    const std::optional<QString> title = withTitle ? std::optional(m_displayInfo->title) : std::nullopt;
    if (content.isImage()) {
        // Full width applies to images only. A file of another type with this style falls through
        // to the thumbnail with an icon below.
        if (displayStyle() == FileAttachmentStyle::fullWidth)
            return std::make_unique<FullWidthImageRepresentation>(content.provider(), m_appearance, displaySize(), scale);
        return std::make_unique<ThumbnailAttachmentRepresentation>(content, title, m_appearance, scale);
    }
    // The icon is asked for while drawing, which may outlive the caller's
    // hold: the presentation keeps the attachment. One not held by a shared
    // pointer must outlive its presentations itself.
    std::shared_ptr<const FileAttachment> self = weak_from_this().lock();
    // The raw pointer makes the call because the shared one is null when no shared pointer owns
    // this object; lock() then gives null instead of throwing.
    const FileAttachment *attachment = this;
    return std::make_unique<ThumbnailAttachmentRepresentation>(
        content, title, m_appearance, scale,
        [self, attachment](const QString &identifier) {
            (void)self;
            // A virtual call, so the subclass's icons are used; the base version ends in a fatal
            // error.
            return attachment->iconProvider(identifier);
        });
}

QRectF FileAttachment::bounds(double forAvailableWidth) const {
    // Builds a whole representation just to measure it, so each call repeats that work.
    const auto [width, height] = representation()->size(forAvailableWidth);
    return QRectF(0, 0, width, height);
}

std::optional<platform::Image> FileAttachment::iconProvider(const QString &) const {
    orvex::fatalError(QStringLiteral("iconProvider function has not been implemented"));
}

// The key is the base, a part for the kind of presentation, and the scale. With base "abc" and
// scale 2, a full-width image gives "abc-fullwidth~2.0".
QString FileAttachment::cachingIdentifier() const {
    const QString base = m_displayInfo->cachingIdentifier().value_or(QStringLiteral("Missing"));
    const QString scale = fileAttachmentScaleText(backingScale());
    // Hashed on demand, so a changed title gives a new key only where the title is shown.
    const auto titleHash = [this] { return orvex::contract(orvex::sha1(m_displayInfo->title), 6, QString()); };
    const AttachmentVisualContent content = visualContent();
    const FileAttachmentStyle style = displayStyle();
    if (content.isImage()) {
        switch (style) {
        case FileAttachmentStyle::fullWidth:
            return base + QStringLiteral("-fullwidth~") + scale;
        case FileAttachmentStyle::thumbnailWithDetails:
            return base + QStringLiteral("-details-") + titleHash() + u'~' + scale;
        // Both styles use the same thumbnail without a title, so they share one cache entry.
        case FileAttachmentStyle::thumbnail:
        case FileAttachmentStyle::inline_:
            return base + QStringLiteral("-thumbnail~") + scale;
        }
    }
    // Content that is not an image is told apart by extension, or by "icon" when it has none; a
    // full-width style takes the plain form at the end.
    const QString extension = content.fileExtension().value_or(QStringLiteral("icon"));
    if (style == FileAttachmentStyle::thumbnailWithDetails)
        return base + u'-' + extension + u'-' + titleHash() + u'~' + scale;
    return base + u'-' + extension + u'~' + scale;
}

std::optional<platform::Image> FileAttachment::image(QSizeF forCellSize) const {
    const bool fullWidth = displayStyle() == FileAttachmentStyle::fullWidth;
    const QString identifier = m_imageCache ? cachingIdentifier() : QString();
    std::optional<QString> key;
    if (m_imageCache) {
        // Outside full width the cell size is not part of the key, so one picture serves cells of
        // every size.
        if (!fullWidth) {
            key = identifier;
        } else if (const auto whole = fileAttachmentWholeSize(forCellSize)) {
            // The arguments fill only the suffix, before it is joined, so a percent sign in the
            // identifier is left alone. A cell of 320.7 by 200.4 ends in "-320x200".
            key = identifier + QStringLiteral("-%1x%2").arg(whole->first).arg(whole->second);
        }
        // A size without a whole-number key is drawn but never cached.
        if (key)
            if (std::optional<platform::Image> cached = m_imageCache->value(*key))
                return cached;
    }
    std::optional<platform::Image> image = representation()->image(forCellSize.width(), true);
    // A failed drawing is not stored, so the next call tries again.
    if (!image || !key)
        return image;
    // Older sizes of a full-width picture are dropped before the new one is stored. The order
    // matters because the new key begins with the same identifier.
    if (fullWidth)
        m_imageCache->purgeEntries(identifier);
    // Only the persistent cache takes the third argument, which is false for full-width pictures
    // and true for the others.
    if (auto *persistent = dynamic_cast<orvex::PersistentCache<platform::Image> *>(m_imageCache.get()))
        persistent->setValue(*image, *key, !fullWidth);
    else
        m_imageCache->setValue(*image, *key);
    return image;
}

} // namespace ondrix
