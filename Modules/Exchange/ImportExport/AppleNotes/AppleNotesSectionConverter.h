#pragma once
#include "OndrixExchangeExport.h"
#include <QList>
#include <memory>
#include "ImportExport/Markup/ParserAdaptor.h"
#include "ImportExport/SectionConverters.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "Platform/Values/AttributedString.h"

namespace ondrix {

class SectionTransformer;

/// Reads the HTML body of one note of the notes application: paragraph
/// blocks ("div"), two heading levels, bulleted and numbered lists, bold,
/// italic and fixed-width text; other elements are logged and their text
/// kept. The note is then normalised through the text transformer.
///
/// Every conversion starts from a clean state, so an element left open in
/// one note does not shape the next, and a paragraph element nested in
/// another yields each paragraph once: text after the inner one ends
/// becomes a paragraph of the outer element's style.
class ONDRIX_EXCHANGE_EXPORT AppleNotesSectionConverter : public StringToSectionConverter, private ParserAdaptorClient {
public:
    AppleNotesSectionConverter();
    ~AppleNotesSectionConverter() override;

    /// Throws ImportError (`dataConversionFailure`) for text without a UTF-8 form.
    Section convert(const QString &string) override;

private:
    void start(const QString &elementName, const MarkupAttributes &attributes) override;
    void add(const QByteArray &data) override;
    void add(const QString &text) override;
    void end(const QString &elementName) override;

    void reset();
    void startParagraph(const ParagraphStyle &style);
    void finishParagraph();

    Section m_section;
    ParagraphStyle m_style = ParagraphStyle::body(0);
    platform::MutableAttributedString m_paragraphText;
    qsizetype m_boldLocation = 0;
    qsizetype m_italicLocation = 0;
    qsizetype m_fixedWidthLocation = 0;
    bool m_atStartOfParagraph = true;
    QList<ListStyle> m_listStyleStack;
    /// The styles of the paragraph elements open around the current point.
    QList<ParagraphStyle> m_openParagraphStyles;
    QList<Paragraph> m_paragraphs;
    std::unique_ptr<SectionTransformer> m_transformer;
};

} // namespace ondrix
