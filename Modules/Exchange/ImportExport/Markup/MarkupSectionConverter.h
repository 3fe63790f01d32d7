#pragma once
#include "OndrixExchangeExport.h"
#include <QByteArray>
#include <QStringList>
#include "ImportExport/Markup/ENMLParagraph.h"
#include "ImportExport/Markup/ParserAdaptor.h"
#include "ImportExport/SectionConverters.h"

namespace ondrix {

class Section;

/// Reads one note from note markup, or from HTML read with the same
/// vocabulary: the paragraphs of the markup (headings detected by font size
/// and boldness), the attachments the caller supplies by resource hash, and a
/// last paragraph with the caller's tags. Malformed markup is converted as
/// far as it could be read.
class ONDRIX_EXCHANGE_EXPORT MarkupSectionConverter {
public:
    MarkupSectionConverter() = default;
    virtual ~MarkupSectionConverter();

    /// The attachments and the text that stands for each, by resource hash.
    ENMLResources attachments;
    /// The note's tag names.
    QStringList tags;
    /// Whether `<a href>` becomes a link (see `ENMLState::readsLinks`).
    bool readsLinks = false;

    [[nodiscard]] Section convert(const QByteArray &data, ParserAdaptorType adaptorType) const;
};

/// The markup converter for the content of one note of a note-service export.
/// It reads links, as HTML import does: a link's target is part of what the
/// note's writer wrote.
class ONDRIX_EXCHANGE_EXPORT EvernoteNoteSectionConverter : public MarkupSectionConverter, public DataToSectionConverter {
public:
    EvernoteNoteSectionConverter() { readsLinks = true; }
    /// The content read as XML.
    Section section(const QByteArray &data) override;
    using MarkupSectionConverter::convert;
    [[nodiscard]] Section convert(const QByteArray &data) const;
};

/// Logs the bytes as text under the heading at verbose level, or that they
/// are no UTF-8 text.
ONDRIX_EXCHANGE_EXPORT void logAsText(const QByteArray &data, const QString &heading);

} // namespace ondrix
