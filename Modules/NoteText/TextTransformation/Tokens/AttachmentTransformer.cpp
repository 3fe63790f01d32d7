/*
 * Converts attachments between stored text and editor text. Towards the view, inline attachments
 * become tokens through the base class, and each picture's run is replaced by the style sheet's
 * picture with separators around it. On the way back tokens are read first, then each picture run
 * shrinks to one space or disappears. Both directions find pictures by the metadata attribute on
 * the run, so that attribute has to survive the replacements.
 */
#include "TextTransformation/Tokens/AttachmentTransformer.h"

#include <QChar>
#include "Models/InlineMetadata.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "OrvexFoundation/Text/AttributedStringUtilities.h"
#include "OrvexFoundation/Text/RangeUtilities.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Text/StringUtilities.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Models/InlineMetadataText.h"
#include "TextTransformation/StyleSheets/SectionStyleSheet.h"
#include "TextTransformation/Transformers/TransformerSupport.h"

namespace ondrix {

using platform::Range;
using DisplayStyle = Attachment::DisplayStyle;

namespace {

const QString &attachmentKey() {
    static const QString key = detail::metadataKey(InlineMetadata::AttributeKey::attachment);
    return key;
}

std::optional<InlineMetadata::AttachmentInfo> infoOf(const QVariant &value) {
    const std::optional<InlineMetadata> metadata =
        InlineMetadata::withStringAttributeValue(orvex::StringAttribute(attachmentKey(), value));
    return metadata ? metadata->attachmentPayload() : std::nullopt;
}

// A missing payload counts as no picture, so text without readable metadata is left alone.
bool isPicture(const std::optional<InlineMetadata::AttachmentInfo> &info) {
    return info && info->displayStyle() != DisplayStyle::inline_;
}

bool isThumbnail(const std::optional<InlineMetadata::AttachmentInfo> &info) {
    return info && (info->displayStyle() == DisplayStyle::thumbnail ||
                    info->displayStyle() == DisplayStyle::thumbnailWithDetails);
}

struct PictureRun {
    InlineMetadata::AttachmentInfo info;
    Range range;
};

// Collects the runs before anything is edited. The ranges are those of the text as passed in, so
// callers that change its length must correct for that or work from the end.
QList<PictureRun> pictureRuns(const platform::AttributedString &text) {
    QList<PictureRun> runs;
    orvex::enumerate(text, attachmentKey(), std::nullopt, {}, [&](const QVariant &value, Range range, bool &) {
        const std::optional<InlineMetadata::AttachmentInfo> info = infoOf(value);
        if (isPicture(info))
            runs.append({*info, range});
    });
    return runs;
}

// A lone UTF-16 surrogate is looked at as a space.
QChar characterAt(const QString &string, qsizetype location) {
    // `at` needs an index inside the string; the callers check the location against the text's
    // bounds first.
    const QChar character = string.at(location);
    return character.isSurrogate() ? QLatin1Char(' ') : character;
}

std::optional<InlineMetadata::AttachmentInfo> attachmentAt(const platform::AttributedString &text, qsizetype location) {
    const std::optional<InlineMetadata> metadata = inlineMetadata(text, InlineMetadata::AttributeKey::attachment, location);
    return metadata ? metadata->attachmentPayload() : std::nullopt;
}

bool isNewline(QChar character) {
    return orvex::isNewlineCharacter(character.unicode());
}

} // namespace

AttachmentTransformer::AttachmentTransformer(std::shared_ptr<SectionStyleSheet> sectionStyleSheet, bool lowResolution)
    : TokenizedAttributeTransformer(std::move(sectionStyleSheet)), m_lowResolution(lowResolution) {}

bool AttachmentTransformer::isAttachmentTrimCharacter(char32_t character) {
    return character == platform::attachmentCharacter || QChar::isSpace(character) ||
           orvex::isNewlineCharacter(character);
}

QString AttachmentTransformer::attributedStringKey() const {
    return attachmentKey();
}

// Pictures are refused here because the two transform methods handle them themselves.
bool AttachmentTransformer::shouldTokenize(const QVariant &value) const {
    const std::optional<InlineMetadata::AttachmentInfo> info = infoOf(value);
    return info && info->displayStyle() == DisplayStyle::inline_;
}

bool AttachmentTransformer::shouldReadToken(const QVariant &value) const {
    return shouldTokenize(value);
}

// Makes the attachment's name and the shown text agree. Unchanged text only gets its metadata
// again, blank text gets the name back, and other text becomes the new name: " b.pdf " shown for
// "a.pdf" is cut to "b.pdf" and the attachment is renamed.
void AttachmentTransformer::applyMetadata(const orvex::StringAttribute &attribute,
                                          platform::MutableAttributedString &text, Range range) {
    const std::optional<InlineMetadata> metadata = InlineMetadata::withStringAttributeValue(attribute);
    std::optional<InlineMetadata::AttachmentInfo> info = metadata ? metadata->attachmentPayload() : std::nullopt;
    if (!info)
        return;
    const QString string = text.string();
    const QString shown = string.mid(range.location, range.length);
    const Range trimmedRange = orvex::trimCharacterRange(string, range, isAttachmentTrimCharacter);
    const QString trimmed = string.mid(trimmedRange.location, trimmedRange.length);
    // The untrimmed text is compared first, so a name that itself starts or ends with white space
    // is not cut.
    if (shown == info->name()) {
        addInlineMetadata(text, *metadata, range);
    } else if (trimmed.isEmpty()) {
        text.replaceCharacters(range, info->name());
        // The name may differ in length from the text it replaced, so the old range no longer
        // fits.
        addInlineMetadata(text, *metadata, Range(range.location, info->name().size()));
    } else {
        if (trimmed != shown)
            text.replaceCharacters(range, trimmed);
        info->setName(trimmed);
        addInlineMetadata(text, InlineMetadata::attachment(*info), Range(range.location, trimmed.size()));
    }
}

void AttachmentTransformer::transformToView(platform::MutableAttributedString &text, const ParagraphStyle &,
                                            std::span<const Paragraph>) {
    // Tokens go in first because the picture ranges below are read from the resulting text.
    addTokens(text);
    const QString separator{QChar(platform::lineSeparatorCharacter)};
    // In text order: a picture looks at the stored picture after it and at
    // the shown picture before it; `shift` keeps the later ranges in step.
    const QList<PictureRun> runs = pictureRuns(text);
    qsizetype shift = 0;
    for (auto it = runs.cbegin(); it != runs.cend(); ++it) {
        const InlineMetadata::AttachmentInfo &info = it->info;
        const Range range(it->range.location + shift, it->range.length);
        // Read before the replacement, which discards the old run. The attachment attribute is
        // left out so that putting these back does not overwrite the style sheet's picture.
        const QVariantMap kept = detail::attributesWithout(text, range.location, {platform::TextAttributeName::attachment});
        AttachmentDisplayInfo displayInfo;
        displayInfo.title = info.name();
        displayInfo.fileURL = sectionStyleSheet()->fileURL(info.blobIdentifier());
        displayInfo.displayStyle = info.displayStyle();
        displayInfo.displaySize = info.displaySize();
        displayInfo.darkAppearance = sectionStyleSheet()->drawAttachmentsWithDarkAppearance();
        displayInfo.lowResolution = m_lowResolution;
        platform::MutableAttributedString picture(sectionStyleSheet()->attributedString(displayInfo));

        // Taken anew for each picture, since the previous round changed the text and `range`
        // already includes that shift.
        const QString string = text.string();
        // Insertion point placeholders are skipped, so they do not count as a neighbour of the
        // picture.
        const auto placeholderAbsent = [&](qsizetype location) {
            return insertionPointPlaceholderIsAbsent(text, location);
        };
        const qsizetype next =
            orvex::firstLocation(text, range.end(), orvex::SearchDirection::forward, placeholderAbsent);
        // A location outside the text means nothing follows, and nothing is appended.
        if (next < text.length()) {
            const bool newline = isNewline(characterAt(string, next));
            // A lone thumbnail has no thumbnail after it. Of two thumbnails followed by a word,
            // the first gets two spaces and shares its line with the second, which is lone and
            // gets a line separator. Before a newline a lone thumbnail needs nothing.
            const bool lone = isThumbnail(info) && !isThumbnail(attachmentAt(text, next));
            QString appended;
            if (info.displayStyle() == DisplayStyle::fullWidth)
                appended = newline ? QStringLiteral("  ") : separator;
            else if (!newline)
                appended = lone ? separator : QStringLiteral("  ");
            else if (!lone)
                appended = QStringLiteral("  ");
            if (!appended.isEmpty())
                picture.append(platform::AttributedString(appended));
        }
        const qsizetype previous =
            orvex::firstLocation(text, range.location - 1, orvex::SearchDirection::backward, placeholderAbsent);
        if (previous >= 0) {
            const std::optional<InlineMetadata::AttachmentInfo> before = attachmentAt(text, previous);
            // No separator is needed after another picture: that one was handled earlier in this
            // loop, saw this one behind it and already appended its own separator or spaces, which
            // carry its metadata.
            if (!isNewline(characterAt(string, previous)) && !isPicture(before))
                picture.insert(platform::AttributedString(separator), 0);
        }
        text.replaceCharacters(range, picture);
        // Covers the added separators as well as the picture, so that `transformFromView` takes
        // them away together with it.
        text.addAttributes(kept, Range(range.location, picture.length()));
        // One stored space replaced by a picture character and two spaces adds 2, so a run stored
        // at 5 is next handled at 7.
        shift += picture.length() - range.length;
    }
}

void AttachmentTransformer::transformFromView(platform::MutableAttributedString &text, ParagraphStyle &) {
    readTokens(text);
    const QList<PictureRun> runs = pictureRuns(text);
    // Working from the end leaves the earlier ranges valid, so no shift is needed here.
    for (auto it = runs.crbegin(); it != runs.crend(); ++it) {
        const QString shown = text.string().mid(it->range.location, it->range.length);
        // A run without the attachment character has lost its picture and holds only what stood
        // around it, so it is deleted as a whole.
        if (shown.contains(QChar(platform::attachmentCharacter))) {
            // Done while the range still matches the run, which the next step shortens to a single
            // space.
            text.removeAttribute(platform::TextAttributeName::attachment, it->range);
            text.replaceCharacters(it->range, QStringLiteral(" "));
        } else {
            text.deleteCharacters(it->range);
        }
    }
}

} // namespace ondrix
