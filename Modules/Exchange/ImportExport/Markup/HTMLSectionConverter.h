#pragma once
#include "OndrixExchangeExport.h"
#include "ImportExport/Markup/MarkupSectionConverter.h"
#include "ImportExport/SectionConverters.h"

namespace ondrix {

/// Notes as HTML and HTML as a note. Writing gives one note as a document
/// (or, without document-level tags, its body) with lists, quotes, code
/// blocks, headings and inline styles, several notes separated by rules.
/// Text, the title and link targets are escaped, so note text never turns
/// into markup. Reading goes through the note-markup vocabulary with the
/// HTML reader, links included.
class ONDRIX_EXCHANGE_EXPORT HTMLSectionConverter : public MarkupSectionConverter,
                             public SectionToStringConverter,
                             public SectionsToStringConverter,
                             public StringToSectionConverter,
                             public SectionToDataConverter,
                             public SectionsToDataConverter,
                             public DataToSectionConverter {
public:
    /// Reads links (`readsLinks`).
    HTMLSectionConverter() { readsLinks = true; }

    bool includeDocumentLevelTags = true;

    QString convert(const Section &section) override;
    QString convert(const QList<Section> &sections) override;
    /// Throws SectionConversionError (`dataGenerationFailed`) for text
    /// without a UTF-8 form.
    Section convert(const QString &string) override;
    Section section(const QByteArray &data) override;
    using MarkupSectionConverter::convert;
    using SectionToDataConverter::data;
    using SectionsToDataConverter::data;
    using SectionToDataConverter::fileWrapper;
    using SectionsToDataConverter::fileWrapper;
};

} // namespace ondrix
