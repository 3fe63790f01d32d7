#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include "Models/DocumentParts.h"
#include "OrvexFoundation/ObjectStore/Predicate.h"
#include "OrvexFoundation/ObjectStore/SortDescriptor.h"

namespace ondrix {

class Document;
class Paragraph;
class Section;
class UIDatabase;

// Reading paragraphs, and the links between paragraphs and notes, out of the
// UI database; the conventions of UIDatabaseDocumentQueries.h.

[[nodiscard]] ONDRIX_LIBRARY_EXPORT QHash<QString, Paragraph> paragraphs(UIDatabase &database, const QStringList &withIdentifiers,
                                                   DocumentParts including);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<Paragraph> paragraph(UIDatabase &database, const QString &withIdentifier,
                                                 DocumentParts including);
/// `including` must contain `paragraphs`.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Paragraph> paragraphs(UIDatabase &database, const std::optional<orvex::Predicate> &matching,
                                          const QList<orvex::SortDescriptor> &sortedBy, qsizetype limitedTo,
                                          DocumentParts including);
/// Every paragraph of one project (or one note), by priority.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Paragraph> paragraphsOfDocument(UIDatabase &database, const QString &withIdentifier,
                                                    DocumentParts including);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Paragraph> paragraphsOfSection(UIDatabase &database, const QString &withIdentifier,
                                                   DocumentParts including);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<Document> documentOf(UIDatabase &database, const Paragraph &paragraph, DocumentParts including);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<Section> sectionOf(UIDatabase &database, const Paragraph &paragraph, DocumentParts including);
/// Paragraph identifier → note identifier, read from two attributes.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QHash<QString, QString> sectionIdentifiersOfParagraphs(UIDatabase &database,
                                                                     const QStringList &withIdentifiers);
/// Note identifier → its paragraph identifiers (in no particular order);
/// notes without paragraphs are absent.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QHash<QString, QStringList> paragraphIdentifiersOfSections(UIDatabase &database,
                                                                         const QStringList &withIdentifiers);
/// The notes of the paragraphs, each with those of the given paragraphs that
/// lie in it; a paragraph whose note is missing is left out.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QHash<Section, QStringList> sectionsOfParagraphs(UIDatabase &database, const QStringList &withIdentifiers,
                                                               DocumentParts including);

} // namespace ondrix
