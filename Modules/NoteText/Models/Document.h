#pragma once
#include "OndrixNoteTextExport.h"
#include <QHash>
#include <QList>
#include <QSet>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <type_traits>
#include "Models/DisplaySortOrder.h"
#include "Models/DocumentStatus.h"
#include "Models/DocumentType.h"
#include "Models/Section.h"
#include "OrvexFoundation/PropertyDictionary/JSONTransformable.h"

namespace ondrix {

enum class DocumentProperty {
    identifier,
    title,
    author,
    storeIdentifier,
    templateIdentifier,
    type,
    status,
    isHidden,
    sections,
    displaySortOrder,
};
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString rawValue(DocumentProperty key);
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT std::optional<DocumentProperty> fromRawValue(std::type_identity<DocumentProperty>, const QString &rawValue);

class DocumentProperties;

/// A project: a titled list of notes with an author, a kind and a status.
/// Its identifier is also the identifier of its store, so every note in its
/// list carries it as store identifier once the list has been set. Dated
/// notes stand in ascending order of their date key (end date, else start
/// date) when they are placed with `add` and `reposition`; undated notes
/// stand wherever they were put.
class ONDRIX_NOTE_TEXT_EXPORT Document : public orvex::JSONTransformable<Document> {
public:
    /// A fresh identifier, the default title and author, generic, ongoing,
    /// not hidden, no notes, newest first.
    Document();
    [[nodiscard]] static Document withIdentifier(const QString &identifier);
    [[nodiscard]] static Document withPropertyDictionary(const QVariantMap &dictionary);
    Document(const Document &);
    Document(Document &&) noexcept;
    Document &operator=(const Document &);
    Document &operator=(Document &&) noexcept;
    ~Document();

    /// The localised default title of a new project, looked up once.
    [[nodiscard]] static QString defaultTitle();

    [[nodiscard]] QString identifier() const;
    /// Stamps nothing: the notes keep the old store identifier until the
    /// list is set again.
    void setIdentifier(const QString &identifier);
    /// The project's own identifier.
    [[nodiscard]] std::optional<QString> storeIdentifier() const;
    [[nodiscard]] std::optional<QString> templateIdentifier() const;
    void setTemplateIdentifier(const std::optional<QString> &templateIdentifier);
    [[nodiscard]] DocumentType type() const;
    void setType(DocumentType type);
    [[nodiscard]] QString title() const;
    void setTitle(const QString &title);
    [[nodiscard]] QString author() const;
    void setAuthor(const QString &author);
    [[nodiscard]] bool isHidden() const;
    void setIsHidden(bool isHidden);
    [[nodiscard]] DocumentStatus status() const;
    void setStatus(DocumentStatus status);
    [[nodiscard]] DisplaySortOrder displaySortOrder() const;
    void setDisplaySortOrder(DisplaySortOrder displaySortOrder);

    [[nodiscard]] const QList<Section> &sections() const;
    /// Stamps every note whose store identifier is not the project's (a note
    /// already stamped is not copied), then keeps the list in the given order.
    void setSections(const QList<Section> &sections);

    /// First occurrence wins when synced or imported data repeats an identifier.
    [[nodiscard]] QHash<QString, Section> sectionsByIdentifier() const;
    /// All notes without a predicate, else those it accepts, in order.
    [[nodiscard]] QList<Section> sections(const std::function<bool(const Section &)> &matching) const;
    /// The paragraphs of all notes, note by note, filtered the same way.
    [[nodiscard]] QList<Paragraph> paragraphs(const std::function<bool(const Paragraph &)> &matching = {}) const;
    [[nodiscard]] QSet<Tag> tags() const;
    [[nodiscard]] QSet<Person> people() const;
    [[nodiscard]] QSet<Attachment> attachments() const;
    /// The latest edited date of the notes; none when no note has one.
    [[nodiscard]] std::optional<platform::Date> editedDate() const;
    /// The note identifiers in display order: list order oldest first,
    /// reverse list order newest first.
    [[nodiscard]] QStringList sortedSectionsIdentifiers() const;

    /// Stamps the note and inserts it by date: an undated note at the end, a
    /// dated one before the first note whose date key is later (after any
    /// with an equal key); then renumbers the priorities in list order.
    void add(const Section &section);
    /// Adds the notes in order as `add` does each, renumbering once: the
    /// places depend only on the notes' dates, so the result is the same.
    void add(const QList<Section> &sections);
    /// Removes the first note with the same identifier, if any; priorities stay.
    void remove(const Section &section);
    /// Renumbers the notes' priorities in list order.
    void prioritizeSections();
    /// Whether the note, with its present dates, stands out of date order: a
    /// dated note before it ends later, or one after it ends earlier. An
    /// undated note never does; a note not in the list does when any dated
    /// note ends later.
    [[nodiscard]] bool sectionRequiresRepositioning(const Section &section) const;
    /// Moves the note (as given, with its new dates) to its place by date
    /// when it stands out of order; otherwise changes nothing.
    void reposition(const Section &section);

    [[nodiscard]] QVariantMap propertyDictionary() const;
    [[nodiscard]] QVariantMap propertyDictionaryExcludingChildren() const;
    void setPropertyValues(const QVariantMap &dictionary);

    /// "Document - <identifier>: '<title>' by '<author>'. | Sections: [...]"
    [[nodiscard]] QString description() const;
    [[nodiscard]] QString debugDescription() const;

    /// Same storage; else identifier, note count, the fields without notes,
    /// and finally the notes in order.
    friend ONDRIX_NOTE_TEXT_EXPORT bool operator==(const Document &a, const Document &b);
    /// Titles by the localised standard comparison, then identifiers.
    friend ONDRIX_NOTE_TEXT_EXPORT bool operator<(const Document &a, const Document &b);
    friend bool operator>(const Document &a, const Document &b) { return b < a; }
    friend bool operator<=(const Document &a, const Document &b) { return !(b < a); }
    friend bool operator>=(const Document &a, const Document &b) { return !(a < b); }

    [[nodiscard]] bool sharesStorage(const Document &other) const { return d == other.d; }

private:
    QVariantMap propertyDictionary(bool includingChildren) const;
    /// Gives every note of the list the project's identifier as store identifier.
    void stamp(QList<Section> &sections) const;
    /// Inserts by date into the list held in storage, then renumbers (unless
    /// a caller adding several renumbers once after them).
    void insertByDate(Section section, bool renumber = true);

    QSharedDataPointer<DocumentProperties> d;
};

[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT size_t qHash(const Document &document, size_t seed = 0);

/// A new note for a project: a given identifier replaces the fresh one, the
/// type is set, and the store identifier becomes the project's identifier
/// (none without a project) through the note's stamping setter.
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT Section sectionWithIdentifier(const std::optional<QString> &identifier, SectionType type,
                                            const std::optional<Document> &document);

} // namespace ondrix
