/*
 * Supplies the default byte forms of the note converters, together with the error they throw. A
 * byte converter looks for a text converter on the same object, lets it do the format's work, and
 * only translates between that text and strict UTF-8. Notes that come with repository data are
 * first reduced to their plain sections. A subclass therefore needs to implement only the text
 * direction, or it can override the byte methods when its format is not text.
 */
#include "ImportExport/SectionConverters.h"

#include <QStringDecoder>
#include "ImportExport/SectionConversionError.h"

namespace ondrix {

namespace {

QByteArray utf8Data(const QString &text) {
    // A lone surrogate has no UTF-8 form; Qt would write a replacement
    // character, which would lose the text silently.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    // The encoder does its work only when its result is turned into a QByteArray, so the named
    // type matters: with auto, the error check below would run before anything was encoded.
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        throw SectionConversionError(SectionConversionError::Case::dataGenerationFailed);
    return bytes;
}

QString utf8Text(const QByteArray &data) {
    // Stateless treats the bytes as complete: a multi-byte character cut off at the end counts as
    // an error instead of being held back for a further call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(data);
    if (decoder.hasError())
        throw SectionConversionError(SectionConversionError::Case::stringGenerationFailed);
    return text;
}

// Keeps the order and the number of the notes; an empty list gives an empty list.
QList<Section> plainSections(const QList<RepositedSection> &sections) {
    QList<Section> plain;
    plain.reserve(sections.size());
    for (const RepositedSection &section : sections)
        plain.append(section.section);
    return plain;
}

} // namespace

SectionConversionError::~SectionConversionError() = default;
QString SectionConversionError::domain() const { return QStringLiteral("SectionConversionError"); }
// The code is the enumerator's position, 0 for dataGenerationFailed up to 2 for
// conversionTypeDisallowed, so reordering the cases changes the reported codes.
int SectionConversionError::code() const { return static_cast<int>(m_case); }
QString SectionConversionError::description() const {
    switch (m_case) {
    case Case::dataGenerationFailed: return QStringLiteral("The note could not be written as data.");
    case Case::stringGenerationFailed: return QStringLiteral("The data is not valid UTF-8 text.");
    case Case::conversionTypeDisallowed: return QStringLiteral("This conversion is not offered.");
    }
    // Reached only by a value outside the enumerators; without a default label, compilers can warn
    // when a new case has no text.
    return {};
}

SectionToStringConverter::~SectionToStringConverter() = default;
SectionsToStringConverter::~SectionsToStringConverter() = default;
StringToSectionConverter::~StringToSectionConverter() = default;
StringToSectionsConverter::~StringToSectionsConverter() = default;
SectionToDataConverter::~SectionToDataConverter() = default;
SectionsToDataConverter::~SectionsToDataConverter() = default;
DataToSectionConverter::~DataToSectionConverter() = default;
DataToSectionsConverter::~DataToSectionsConverter() = default;

QByteArray SectionToDataConverter::data(const Section &section) {
    // A cast across to a sibling base: it succeeds only when the concrete converter also derives
    // from the text interface.
    auto *text = dynamic_cast<SectionToStringConverter *>(this);
    if (!text)
        throw SectionConversionError(SectionConversionError::Case::conversionTypeDisallowed);
    return utf8Data(text->convert(section));
}

QByteArray SectionToDataConverter::data(const RepositedSection &section) { return data(section.section); }

// Goes through the overload for reposited notes, so a subclass that overrides that one changes the
// file as well.
FileWrapper SectionToDataConverter::fileWrapper(const RepositedSection &section) {
    return FileWrapper::regularFile(data(section));
}

QByteArray SectionsToDataConverter::data(const QList<Section> &sections) {
    auto *text = dynamic_cast<SectionsToStringConverter *>(this);
    if (!text)
        throw SectionConversionError(SectionConversionError::Case::conversionTypeDisallowed);
    return utf8Data(text->convert(sections));
}

QByteArray SectionsToDataConverter::data(const QList<RepositedSection> &sections) { return data(plainSections(sections)); }

// Calls the plain-section overload directly, unlike the single-note version: overriding data for
// reposited lists alone does not change this file.
FileWrapper SectionsToDataConverter::fileWrapper(const QList<RepositedSection> &sections) {
    return FileWrapper::regularFile(data(plainSections(sections)));
}

// The text form is looked for before the bytes are decoded, so a converter without one reports
// conversionTypeDisallowed even for invalid UTF-8.
Section DataToSectionConverter::section(const QByteArray &data) {
    auto *text = dynamic_cast<StringToSectionConverter *>(this);
    if (!text)
        throw SectionConversionError(SectionConversionError::Case::conversionTypeDisallowed);
    return text->convert(utf8Text(data));
}

QList<Section> DataToSectionsConverter::sections(const QByteArray &data) {
    auto *text = dynamic_cast<StringToSectionsConverter *>(this);
    if (!text)
        throw SectionConversionError(SectionConversionError::Case::conversionTypeDisallowed);
    return text->sections(utf8Text(data));
}

} // namespace ondrix
