/*
 * Converts the HTML body of a note into a normalised section. The parser calls back into start,
 * add and end, which build one paragraph at a time in m_paragraphText and move it to m_paragraphs
 * when its element ends or another paragraph element begins. Two stacks carry the nesting: the
 * lists open around the current point and the styles of the open paragraph elements. After the
 * parse, the collected paragraphs pass through the transformer to a view and back, and that result
 * is returned.
 */
#include "ImportExport/AppleNotes/AppleNotesSectionConverter.h"
#include <QStringEncoder>
#include "ImportExport/ImportError.h"
#include "ImportExport/Markup/HTMLAdaptor.h"
#include "Models/InlineStyle.h"
#include "OrvexFoundation/Core/Prioritizable.h"
#include "OrvexFoundation/Logging/Logger.h"
#include "TextTransformation/Sections/SectionTransformer.h"
#include "TextTransformation/StyleSheets/GenericSectionStyleSheet.h"

namespace ondrix {

namespace {

// start() and end() share this test, so an element that pushes a paragraph style is also one that
// pops it.
bool isAppleNotesParagraphElement(const QString &name) {
    return name == u"div" || name == u"h1" || name == u"h2" || name == u"li";
}

void logUnknownAppleNotesElement(const QString &name) {
    orvex::Log().verbose([&] { return QStringLiteral("Encountered unknown element. Ignoring: ") + name; });
}

} // namespace

// One transformer with one style sheet serves both directions of the round trip in convert(), so
// the view is read back by the same rules it was written with.
AppleNotesSectionConverter::AppleNotesSectionConverter() {
    auto styleSheet = std::make_shared<GenericSectionStyleSheet>();
    styleSheet->setTextSize(TextSize::standard);
    styleSheet->setTextSpacing(TextSpacing::standard);
    styleSheet->setEmptyLineHeight(40);
    m_transformer = std::make_unique<SectionTransformer>(styleSheet);
}

// Defined here, where SectionTransformer is a complete type, because the header only declares it
// and destroying the unique_ptr needs its definition.
AppleNotesSectionConverter::~AppleNotesSectionConverter() = default;

void AppleNotesSectionConverter::reset() {
    m_section = Section();
    m_section.setType(SectionType::regular);
    m_style = ParagraphStyle::body(0);
    m_paragraphText = platform::MutableAttributedString();
    m_boldLocation = 0;
    m_italicLocation = 0;
    m_fixedWidthLocation = 0;
    m_atStartOfParagraph = true;
    m_listStyleStack.clear();
    m_openParagraphStyles.clear();
    m_paragraphs.clear();
}

Section AppleNotesSectionConverter::convert(const QString &string) {
    // A low surrogate with no high one before it, for instance, sets the encoder's error flag. The
    // check comes before any member is touched.
    QStringEncoder encoder(QStringEncoder::Utf8);
    const QByteArray bytes = encoder.encode(string);
    if (encoder.hasError())
        throw ImportError(ImportError::Case::dataConversionFailure);
    // A conversion that throws skips the reset at the end, so its leftovers have to be cleared
    // here.
    reset();
    HTMLAdaptor::create(*this)->parse(bytes);
    // Whatever an unclosed element still holds is part of the note.
    finishParagraph();
    orvex::updatePriorities(m_paragraphs);
    m_section.setParagraphs(m_paragraphs);

    platform::MutableAttributedString view;
    m_transformer->transformToView(m_section, view, std::nullopt);
    Section normalised = m_transformer->transformFromView(view, m_section);
    reset();
    return normalised;
}

// The inline-style locations are offsets into the text buffer, so they return to 0 together with
// the new buffer. An inline element still open from before then styles this paragraph from its
// beginning.
void AppleNotesSectionConverter::startParagraph(const ParagraphStyle &style) {
    m_style = style;
    m_paragraphText = platform::MutableAttributedString();
    m_atStartOfParagraph = true;
    m_boldLocation = 0;
    m_italicLocation = 0;
    m_fixedWidthLocation = 0;
}

// An empty buffer adds no paragraph, so extra calls do no harm: a div that holds nothing but an h1
// yields the heading alone.
void AppleNotesSectionConverter::finishParagraph() {
    if (m_paragraphText.length() > 0)
        m_paragraphs.append(Paragraph::withText(m_paragraphText, m_style));
    m_paragraphText = platform::MutableAttributedString();
}

void AppleNotesSectionConverter::start(const QString &elementName, const MarkupAttributes &) {
    if (isAppleNotesParagraphElement(elementName)) {
        // Text of an enclosing paragraph element that came before this one is its own paragraph.
        finishParagraph();
        ParagraphStyle style = ParagraphStyle::body(0);
        if (elementName == u"h1") {
            style = ParagraphStyle::heading(HeadingLevel::heading1);
        } else if (elementName == u"h2") {
            style = ParagraphStyle::heading(HeadingLevel::heading2);
        } else if (elementName == u"li") {
            // An li outside any list counts as bulleted at level 0. Otherwise the innermost list
            // gives the style and the number of open lists less one gives the level: an li in an
            // ol inside a ul is numbered at level 1.
            const ListStyle listStyle = m_listStyleStack.isEmpty() ? ListStyle::bulleted : m_listStyleStack.constLast();
            style = ParagraphStyle::list(listStyle, quint64(qMax<qsizetype>(m_listStyleStack.size() - 1, 0)));
        }
        // Kept until the matching end, so that an enclosing element can resume its own style after
        // a nested one.
        m_openParagraphStyles.append(style);
        startParagraph(style);
    } else if (elementName == u"ul") {
        m_listStyleStack.append(ListStyle::bulleted);
    } else if (elementName == u"ol") {
        m_listStyleStack.append(ListStyle::numbered);
    } else if (elementName == u"b") {
        // Only the offset is noted here; end() adds the attribute once the extent of the text is
        // known. The other two inline styles work the same way.
        m_boldLocation = m_paragraphText.length();
    } else if (elementName == u"i") {
        m_italicLocation = m_paragraphText.length();
    } else if (elementName == u"tt") {
        m_fixedWidthLocation = m_paragraphText.length();
    } else if (elementName != u"br") {
        logUnknownAppleNotesElement(elementName);
    }
}

void AppleNotesSectionConverter::add(const QByteArray &) {}

void AppleNotesSectionConverter::add(const QString &text) {
    QString characters = text;
    // Headings and list items keep their tabs. In a div, "\t\tMilk" becomes "Milk" at body level
    // 2, and since the flag is cleared after the first piece of text, tabs in later pieces stay in
    // the text.
    if (m_atStartOfParagraph && m_style.stringAttributeValue() == ParagraphStyle::body(0).stringAttributeValue()) {
        // Leading tabs indent the paragraph, one level each.
        qsizetype tabs = 0;
        while (tabs < characters.size() && characters.at(tabs) == u'\t')
            ++tabs;
        if (tabs > 0) {
            m_style = ParagraphStyle::body(quint64(tabs));
            characters.remove(0, tabs);
        }
    }
    m_paragraphText.append(platform::AttributedString(characters));
    m_atStartOfParagraph = false;
}

void AppleNotesSectionConverter::end(const QString &elementName) {
    if (isAppleNotesParagraphElement(elementName)) {
        finishParagraph();
        // An end without a matching start finds the stack empty and must not remove from it; the
        // list stack below is guarded likewise.
        if (!m_openParagraphStyles.isEmpty())
            m_openParagraphStyles.removeLast();
        // Text after a nested paragraph belongs to the enclosing one's style.
        if (!m_openParagraphStyles.isEmpty())
            startParagraph(m_openParagraphStyles.constLast());
        return;
    }
    if (elementName == u"ul" || elementName == u"ol") {
        if (!m_listStyleStack.isEmpty())
            m_listStyleStack.removeLast();
        return;
    }
    // Styles from the noted offset to the end of the text so far: for "Buy milk" with bold opened
    // after "Buy ", location 4 and length 8 give a range of 4 characters from 4. An inline element
    // without text adds no attribute.
    const auto applyStyle = [this](qsizetype location, InlineStyle style) {
        const qsizetype length = m_paragraphText.length();
        if (location < length)
            m_paragraphText.addAttribute(rawValue(style), true, platform::Range(location, length - location));
    };
    if (elementName == u"b")
        applyStyle(m_boldLocation, InlineStyle::bold);
    else if (elementName == u"i")
        applyStyle(m_italicLocation, InlineStyle::italic);
    else if (elementName == u"tt")
        applyStyle(m_fixedWidthLocation, InlineStyle::fixedWidth);
    else if (elementName != u"br")
        logUnknownAppleNotesElement(elementName);
}

} // namespace ondrix
