#pragma once
#include "OndrixLibraryExport.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include "LibraryManager/Services/UIDatabase/UIDatabaseFetch.h"
#include "Models/Attachment.h"
#include "Models/Document.h"
#include "Models/Paragraph.h"
#include "Models/Person.h"
#include "Models/Section.h"
#include "Models/Tag.h"

namespace ondrix {

// Building projects, notes and paragraphs with their children from the
// result of a property fetch. Pure computation on values: children attach by
// identifier (tags, people and attachments by `parentIdentifier` to their
// paragraph, paragraphs by `sectionIdentifier` to their note, a group's notes
// to its project), and every list is sorted by its type's own order.
namespace UIDatabaseAssembly {

using Group = UIDatabasePropertyFetch::ResultType;

/// The key's group without the kinds outside `including`; none for an unknown key.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<Group> group(const UIDatabasePropertyFetch &fetch, const QString &forIdentifier,
                                         DocumentParts including);

[[nodiscard]] ONDRIX_LIBRARY_EXPORT QHash<QString, Document> documents(const UIDatabasePropertyFetch &fetch, DocumentParts including);
/// The same, taking the dictionaries out of the fetch: each is given up
/// as soon as its value is made, so the fetch is not held whole beside the
/// projects made of it.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QHash<QString, Document> documents(UIDatabasePropertyFetch &&fetch, DocumentParts including);
/// The first note each key's group yields; keys without one are absent.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QHash<QString, Section> sections(const UIDatabasePropertyFetch &fetch, DocumentParts including);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QHash<QString, Paragraph> paragraphs(const UIDatabasePropertyFetch &fetch, DocumentParts including);

/// Exactly one project dictionary, else none and an error logged.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<Document> document(const Group &from);
/// Reads a project's paragraph dictionaries, handing them to the function
/// it is given a slice at a time.
using ParagraphSliceReader = std::function<void(const std::function<void(QList<QVariantMap>)> &take)>;
/// The same project with its paragraph dictionaries from `readParagraphs`
/// (those in `from` are ignored), each slice given up once its paragraphs
/// are made: a project of hundreds of thousands of paragraphs is made
/// without all their dictionaries held at once. The reader runs only when
/// the project has notes.
[[nodiscard]] ONDRIX_LIBRARY_EXPORT std::optional<Document> document(Group from, const ParagraphSliceReader &readParagraphs);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Section> sections(const Group &from);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Paragraph> paragraphs(const Group &from, const std::optional<QHash<QString, QList<Tag>>> &tags = {},
                                          const std::optional<QHash<QString, QList<Person>>> &people = {},
                                          const std::optional<QHash<QString, QList<Attachment>>> &attachments = {});
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Tag> tags(const Group &from);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Person> people(const Group &from);
[[nodiscard]] ONDRIX_LIBRARY_EXPORT QList<Attachment> attachments(const Group &from);

} // namespace UIDatabaseAssembly

} // namespace ondrix
