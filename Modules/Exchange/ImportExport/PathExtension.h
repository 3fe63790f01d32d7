#pragma once
#include "OndrixExchangeExport.h"
#include <QList>
#include <QString>
#include <QStringList>

namespace ondrix {

/// A file name extension an importer accepts or an exporter writes, and how
/// it is compared: case-sensitively, or as its all-lower-case and
/// all-upper-case forms (mixed case is neither form).
class ONDRIX_EXCHANGE_EXPORT PathExtension {
public:
    /// Not case-sensitive.
    explicit PathExtension(QString rawValue);
    PathExtension(QString rawValue, bool caseSensitive);

    [[nodiscard]] const QString &rawValue() const { return m_rawValue; }
    [[nodiscard]] bool caseSensitive() const { return m_caseSensitive; }

    /// The raw value alone when case-sensitive; otherwise its lower-case and
    /// then its upper-case form.
    [[nodiscard]] QStringList allVariants() const;
    /// Whether `extension` (without the dot) is one of `allVariants`, character for character.
    [[nodiscard]] bool matches(const QString &extension) const;
    [[nodiscard]] static QStringList allVariants(const QList<PathExtension> &extensions);

    static const PathExtension ondrix;
    static const PathExtension json;
    static const PathExtension pdf;
    static const PathExtension mdown;
    static const PathExtension markdown;
    static const PathExtension mkdn;
    static const PathExtension md;
    static const PathExtension mkd;
    static const PathExtension mdwn;
    static const PathExtension mdtxt;
    static const PathExtension mdtext;
    static const PathExtension txt;
    static const PathExtension text;
    static const PathExtension rmd;
    static const PathExtension zip;
    static const PathExtension evernote;
    static const PathExtension rtf;
    static const PathExtension rtfd;
    static const PathExtension doc;
    /// The Markdown family, in the order importers list it.
    [[nodiscard]] static const QList<PathExtension> &allMarkdown();

    friend ONDRIX_EXCHANGE_EXPORT bool operator==(const PathExtension &, const PathExtension &);

private:
    QString m_rawValue;
    bool m_caseSensitive = false;
};

ONDRIX_EXCHANGE_EXPORT size_t qHash(const PathExtension &extension, size_t seed = 0);

} // namespace ondrix
