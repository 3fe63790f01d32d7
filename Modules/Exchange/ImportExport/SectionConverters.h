#pragma once
#include "OndrixExchangeExport.h"
#include <QByteArray>
#include <QList>
#include <QString>
#include "ImportExport/FileWrapper.h"
#include "LibraryManager/Services/UIDatabase/RepositedSection.h"
#include "Models/Section.h"

namespace ondrix {

// The directions a converter between notes and an outside format can offer.
// A converter derives from those it supports. Where it has a text form, the
// byte forms below default to that text as UTF-8. Every member may throw.

class ONDRIX_EXCHANGE_EXPORT SectionToStringConverter {
public:
    virtual ~SectionToStringConverter();
    virtual QString convert(const Section &section) = 0;
};

class ONDRIX_EXCHANGE_EXPORT SectionsToStringConverter {
public:
    virtual ~SectionsToStringConverter();
    virtual QString convert(const QList<Section> &sections) = 0;
};

class ONDRIX_EXCHANGE_EXPORT StringToSectionConverter {
public:
    virtual ~StringToSectionConverter();
    virtual Section convert(const QString &string) = 0;
};

// Named after its result rather than `convert`: a converter that reads both
// one note and several from the same text could not declare two `convert`
// members that differ only in what they return.
class ONDRIX_EXCHANGE_EXPORT StringToSectionsConverter {
public:
    virtual ~StringToSectionsConverter();
    virtual QList<Section> sections(const QString &string) = 0;
};

class ONDRIX_EXCHANGE_EXPORT SectionToDataConverter {
public:
    virtual ~SectionToDataConverter();
    /// By default the text form as UTF-8; throws SectionConversionError
    /// (`dataGenerationFailed`) when the text cannot be encoded, and
    /// `conversionTypeDisallowed` when the converter has no text form.
    virtual QByteArray data(const Section &section);
    /// By default `data(section.section)`; the repository is not consulted.
    virtual QByteArray data(const RepositedSection &section);
    /// By default a regular file of `data(section)`, without a preferred name.
    virtual FileWrapper fileWrapper(const RepositedSection &section);
};

class ONDRIX_EXCHANGE_EXPORT SectionsToDataConverter {
public:
    virtual ~SectionsToDataConverter();
    virtual QByteArray data(const QList<Section> &sections);
    virtual QByteArray data(const QList<RepositedSection> &sections);
    /// By default a regular file of the plain notes' data.
    virtual FileWrapper fileWrapper(const QList<RepositedSection> &sections);
};

class ONDRIX_EXCHANGE_EXPORT DataToSectionConverter {
public:
    virtual ~DataToSectionConverter();
    /// By default the bytes as UTF-8 text through the text form; throws
    /// SectionConversionError (`stringGenerationFailed`) for bytes that are
    /// not valid UTF-8, before any text is read.
    virtual Section section(const QByteArray &data);
};

class ONDRIX_EXCHANGE_EXPORT DataToSectionsConverter {
public:
    virtual ~DataToSectionsConverter();
    virtual QList<Section> sections(const QByteArray &data);
};

} // namespace ondrix
