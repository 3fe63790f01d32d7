// Making projects and notes from a template's descriptions.

#include "LibraryManager/Models/SettingsParts/Template.h"

#include <memory>
#include "LibraryManager/Models/SettingsParts/DocumentDescription.h"
#include "LibraryManager/Models/SettingsParts/SectionDescription.h"
#include "Models/Document.h"
#include "Models/DocumentPart.h"
#include "Models/InlineMetadata.h"
#include "Models/Section.h"
#include "OrvexFoundation/Core/Prioritizable.h"
#include "OrvexFoundation/Core/StringAttribute.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "Platform/Values/AttributedString.h"
#include "Platform/Text/RegularExpression.h"
#include "Platform/Text/TextCheckingResult.h"
#include "TextTransformation/Sections/SectionTransformer.h"
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"

namespace ondrix {

namespace {

/// An attachment marker of a template body: a marker word and, in square
/// brackets on the same line, the file name of the placeholder.
const platform::RegularExpression &attachmentMarkerExpression() {
    // Built on the first call and reused after that. Group 1 is the marker word and group 2 the
    // file name: "ONDRIX-THUMBNAIL[cat.png]" gives "ONDRIX-THUMBNAIL" and "cat.png". The lazy
    // ".*?" stops at the first "]", so two markers on one line match separately, and empty
    // brackets match with an empty name.
    static const platform::RegularExpression expression(QStringLiteral(
        "(ONDRIX\\-THUMBNAIL|ONDRIX\\-TITLED\\-THUMBNAIL|ONDRIX\\-FULL\\-WIDTH\\-IMAGE|ONDRIX\\-INLINE\\-ATTACHMENT)"
        "\\[(.*?)\\]"));
    return expression;
}

struct MarkerPresentation {
    Attachment::DisplayStyle style;
    Attachment::DisplaySize size;
};

MarkerPresentation presentationOf(const QString &markerWord) {
    if (markerWord == QLatin1String("ONDRIX-THUMBNAIL"))
        return {Attachment::DisplayStyle::thumbnail, Attachment::DisplaySize::large};
    if (markerWord == QLatin1String("ONDRIX-TITLED-THUMBNAIL"))
        return {Attachment::DisplayStyle::thumbnailWithDetails, Attachment::DisplaySize::large};
    if (markerWord == QLatin1String("ONDRIX-FULL-WIDTH-IMAGE"))
        return {Attachment::DisplayStyle::fullWidth, Attachment::DisplaySize::small};
    // ONDRIX-INLINE-ATTACHMENT ends up here, the one word of the expression without a test above.
    // A word added to the expression alone would also be shown inline.
    return {Attachment::DisplayStyle::inline_, Attachment::DisplaySize::large};
}

/// A file name taken apart by the path rules: the text after the last "."
/// of the last path component is the extension; the name without it (and
/// its dot) is the title.
struct FileNameParts {
    QString title;
    QString extension;
};

// "photos/cat.png" has its component start at 7 and its dot at 10, giving the title "photos/cat"
// and the extension "png". The directory part stays in the title.
FileNameParts fileNameParts(const QString &fileName) {
    // Without a slash lastIndexOf gives -1, so the component starts at 0.
    const qsizetype componentStart = fileName.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Covers three cases that have no extension: no dot at all (-1), a dot in a directory name
    // only, as in "a.b/c" (dot 1, start 4), and a dot at the very end, as in "name.". The whole
    // name is then the title.
    if (dot < componentStart || dot + 1 >= fileName.size())
        return {fileName, QString()};
    return {fileName.left(dot), fileName.mid(dot + 1)};
}

} // namespace

platform::AttributedString Template::attributedStringForInsertingAttachment(const QString &title,
                                                                            const QString &extension, quint64 fileSize,
                                                                            Attachment::DisplayStyle displayStyle,
                                                                            Attachment::DisplaySize displaySize) {
    // Each call draws two new identifiers, so two placeholders made from the same marker are still
    // distinct attachments. With an empty extension the original file name is "Sample." with its
    // dot.
    const InlineMetadata::AttachmentInfo info(newRecordIdentifier(), newRecordIdentifier(), title, std::nullopt,
                                              displayStyle, displaySize, true,
                                              QStringLiteral("Sample.") + extension, fileSize);
    const orvex::StringAttribute attribute = InlineMetadata::attachment(info).stringAttributeValue();
    return platform::AttributedString(QString(QChar(0xFFFC)), attribute.dictionaryRepresentation());
}

std::optional<Document> Template::makeDocument(const std::optional<QString> &withDescriptionIdentifier,
                                               DocumentParts including) const {
    const std::optional<DocumentDescription> description = documentDescription(withDescriptionIdentifier);
    if (!description) {
        // The local variable hides the member function of the same name, hence this->description()
        // in the message. When no identifier was given, the message names the template's own, as
        // that is the one looked up.
        orvex::Log().error([&] {
            return QStringLiteral("Failed to retrieve description of document with identifier ") +
                   withDescriptionIdentifier.value_or(identifier()) + QStringLiteral(" in: ") + this->description();
        });
        return std::nullopt;
    }
    return makeDocument(*description, including);
}

Document Template::makeDocument(const DocumentDescription &from, DocumentParts including) const {
    Document document;
    // A unique description hands its own identifier to the project, so making it twice gives the
    // same identifier both times. Otherwise the project keeps the identifier it was constructed
    // with.
    if (from.isUnique())
        document.setIdentifier(from.identifier());
    document.setTitle(localizedText(from.title()));
    document.setDisplaySortOrder(from.displaySortOrder());
    document.setTemplateIdentifier(templateReference(from.templateIdentifier(), from.identifier()));

    if (including.contains(DocumentParts::sections)) {
        QList<Section> sections;
        for (const QString &sectionIdentifier : from.initialSectionDescriptionIdentifiers()) {
            // The new variable already hides the member function inside its own initialiser, so
            // this-> is required.
            const std::optional<SectionDescription> sectionDescription = this->sectionDescription(sectionIdentifier);
            if (!sectionDescription) {
                orvex::Log().error([&] {
                    return QStringLiteral("Failed to retrieve description of initial section with identifier ") +
                           sectionIdentifier + QStringLiteral(" in: ") + description();
                });
                // One missing description costs only its own note; the rest are still made, in the
                // order listed.
                continue;
            }
            // The notes are made with the fixed set forSections, whatever other parts the caller
            // asked for.
            sections.append(makeSection(*sectionDescription, DocumentParts::forSections));
        }
        // Covers both an empty list of identifiers and a list in which none was found, so a
        // project made with sections has at least one note.
        if (sections.isEmpty())
            sections.append(Section());
        // Runs once the list is complete, default note included, and before the project receives
        // it.
        orvex::updatePriorities(sections);
        document.setSections(sections);
    }
    return document;
}

std::optional<Section> Template::makeSection(const std::optional<QString> &withDescriptionIdentifier,
                                             DocumentParts including) const {
    const std::optional<SectionDescription> description = sectionDescription(withDescriptionIdentifier);
    if (!description)
        return std::nullopt;
    return makeSection(*description, including);
}

Section Template::makeSection(const SectionDescription &from, DocumentParts including) const {
    Section section;
    section.setType(from.sectionType());
    section.setStoreIdentifier(std::nullopt);
    if (const std::optional<QString> title = from.title())
        section.setTitle(localizedText(*title));
    section.setStatus(from.status());
    section.setTemplateIdentifier(templateReference(from.templateIdentifier(), from.identifier()));
    section.setDayRange(from.dayRange());

    // Both conditions must hold: a body is skipped when the description has no content or the
    // caller leaves out paragraphs.
    if (const std::optional<QString> content = from.content(); content && including.contains(DocumentParts::paragraphs)) {
        // Localised before the search, so the markers and their positions come from the text in
        // the user's language.
        const QString text = localizedText(*content);
        platform::MutableAttributedString body(text);
        const QList<platform::TextCheckingResult> markers = attachmentMarkerExpression().matches(text);
        // From the last marker to the first, so the ranges found stay valid.
        for (auto marker = markers.crbegin(); marker != markers.crend(); ++marker) {
            // The word and file name are cut from text, which stays unchanged, while the
            // replacements go into body.
            const QString word = text.mid(marker->range(1).location, marker->range(1).length);
            const FileNameParts file = fileNameParts(text.mid(marker->range(2).location, marker->range(2).length));
            const MarkerPresentation presentation = presentationOf(word);
            // "ONDRIX-THUMBNAIL[a.png]" is 23 characters long and shrinks to one, so working
            // forwards would leave each later range 22 places too far right. The file title is
            // itself a localisation key; the extension is used as it stands.
            body.replaceCharacters(marker->range(),
                                   attributedStringForInsertingAttachment(localizedText(file.title), file.extension,
                                                                          placeholderAttachmentFileSize,
                                                                          presentation.style, presentation.size));
        }
        SectionTransformer transformer(std::make_shared<GenericSectionStyleSheet>());
        // The section filled in above goes in and the result replaces it. The identifiers below
        // are set afterwards because they apply to the paragraphs produced here.
        section = transformer.transformFromView(body, section);
    }

    // A unique description also gives fixed identifiers to the paragraphs, by position:
    // description "S" yields "S_paragraph_0", "S_paragraph_1" and so on. Adding or moving a
    // paragraph in the body therefore shifts the identifiers after it.
    if (from.isUnique()) {
        section.setIdentifier(from.identifier());
        QList<Paragraph> paragraphs = section.paragraphs();
        for (qsizetype i = 0; i < paragraphs.size(); ++i) {
            const QString paragraphIdentifier = from.identifier() + QStringLiteral("_paragraph_") + QString::number(i);
            if (paragraphs[i].identifier() != paragraphIdentifier)
                paragraphs[i].setIdentifier(paragraphIdentifier);
        }
        // paragraphs is a separate list, so the new identifiers reach the section only through
        // this call.
        section.setParagraphs(paragraphs);
    }
    return section;
}

QList<Section> Template::nextSections(const Section &forSection, DocumentParts including) const {
    const std::optional<QString> reference = forSection.templateIdentifier();
    if (!reference)
        return {};
    // "T:intro" gives "intro"; a reference without a colon, such as "T", is used whole and so
    // finds the main description. The part before the colon is not compared with this template's
    // identifier.
    const QString descriptionIdentifier = reference->section(QLatin1Char(':'), -1);
    const std::optional<SectionDescription> description = sectionDescription(descriptionIdentifier);
    if (!description)
        return {};
    QList<Section> sections;
    // Identifiers the template does not hold are passed over without a log entry. Unlike
    // makeDocument, no default note is added, so the result can be empty.
    for (const QString &nextIdentifier : description->nextSectionDescriptionIdentifiers()) {
        if (const std::optional<SectionDescription> next = sectionDescription(nextIdentifier))
            sections.append(makeSection(*next, including));
    }
    return sections;
}

} // namespace ondrix
