/*
 * Turns the bytes of one note's markup into a Section. The base converter runs an ENMLParser over
 * the chosen adaptor, finishes the paragraph still open, then settles the heading sizes and builds
 * the model paragraphs in reading order, with the tags last. EvernoteNoteSectionConverter fixes
 * the adaptor to XML and sends section() down the same path. The public fields are read during the
 * conversion, so set them before it.
 */
#include "ImportExport/Markup/MarkupSectionConverter.h"
#include <QStringDecoder>
#include <algorithm>
#include "ImportExport/Markup/ENMLParser.h"
#include "ImportExport/Markup/XMLAdaptor.h"
#include "Models/DocumentPart.h"
#include "Models/InlineMetadata.h"
#include "Models/Paragraph.h"
#include "Models/Section.h"
#include "Models/Tag.h"
#include "OrvexFoundation/Core/Prioritizable.h"
#include "OrvexFoundation/Logging/Logger.h"

namespace ondrix {

namespace {

bool sameSizeAndStyle(const ENMLParagraph &a, const ENMLParagraph &b) {
    return a.size == b.size && a.style.stringAttributeValue() == b.style.stringAttributeValue();
}

// Each name gets a new Tag bound to the section, and its text run carries that tag's identifier,
// which ties the two together. The separating spaces carry no tag attribute.
Paragraph tagsParagraph(const QStringList &names, const QString &sectionIdentifier) {
    platform::MutableAttributedString text;
    QList<Tag> tags;
    for (const QString &name : names) {
        const Tag tag(newRecordIdentifier(), name, std::nullopt, std::nullopt, sectionIdentifier);
        if (!tags.isEmpty())
            text.append(platform::AttributedString(QStringLiteral(" ")));
        text.append(platform::AttributedString(
            name, InlineMetadata::tag(name, std::nullopt, tag.identifier()).stringAttributeValue().dictionaryRepresentation()));
        tags.append(tag);
    }
    Paragraph paragraph = Paragraph::withText(text, ParagraphStyle::body(0));
    paragraph.setTags(tags);
    return paragraph;
}

} // namespace

MarkupSectionConverter::~MarkupSectionConverter() = default;

Section MarkupSectionConverter::convert(const QByteArray &data, ParserAdaptorType adaptorType) const {
    logAsText(data, QStringLiteral("Converting ENML"));
    ENMLParser parser;
    parser.state().readsLinks = readsLinks;
    parser.parse(data, adaptorType);
    ENMLState &state = parser.state();
    state.finishParagraph(true, QStringLiteral("root"));

    Section section;
    QList<Paragraph> paragraphs;
    const QList<ENMLParagraph> &read = state.info;
    if (!read.isEmpty()) {
        // Sorted from large to small, then cut by the smallest, so the sizes 24, 18 and 12 leave
        // 24 and 18, and a note of one size leaves none.
        QList<double> headingSizes(state.headingSizes.cbegin(), state.headingSizes.cend());
        std::sort(headingSizes.begin(), headingSizes.end(), std::greater<double>());
        headingSizes.removeLast();
        paragraphs.reserve(read.size() + 1);
        for (qsizetype index = 0; index < read.size(); ++index) {
            const ENMLParagraph &current = read.at(index);
            const ENMLParagraph &next = index + 1 < read.size() ? read.at(index + 1) : current;
            // The look back compares size and style only, while the look ahead also wants equal
            // boldness. A bold first paragraph followed by a plain one of the same size and style
            // is in no run, but the plain one is. The last paragraph is compared with itself and
            // so counts as in a run.
            bool isInRun = index > 0 && sameSizeAndStyle(read.at(index - 1), current);
            if (!isInRun)
                isInRun = sameSizeAndStyle(next, current) && isEntirelyBold(next.text) == isEntirelyBold(current.text);
            paragraphs.append(current.makeParagraph(isInRun, headingSizes, attachments));
        }
    }
    if (!tags.isEmpty())
        paragraphs.append(tagsParagraph(tags, section.identifier()));
    orvex::updatePriorities(paragraphs);
    section.setParagraphs(paragraphs);
    return section;
}

Section EvernoteNoteSectionConverter::section(const QByteArray &data) {
    return convert(data);
}

Section EvernoteNoteSectionConverter::convert(const QByteArray &data) const {
    return MarkupSectionConverter::convert(data, &XMLAdaptor::create);
}

void logAsText(const QByteArray &data, const QString &heading) {
    orvex::Log().verbose([&] {
        // A stateless decoder reports a sequence cut off at the end as an error. Decoding happens
        // on the conversion to QString, so hasError has to be asked after it.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(data);
        if (decoder.hasError())
            return QStringLiteral("Couldn't decode source.");
        return QStringLiteral("\n----------------------------\n") + heading + QStringLiteral("\n\n") + text +
               QStringLiteral("\n\n----------------------------\n");
    });
}

} // namespace ondrix
