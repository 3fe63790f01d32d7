#pragma once
#include "OndrixNoteTextExport.h"
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <initializer_list>
#include <optional>
#include <type_traits>

namespace ondrix {

/// Names kinds of document parts: projects, notes, paragraphs, people, tags
/// and attachments. An option set over a 64-bit raw value; every integer is
/// a raw value, bits above the six members belong to no member.
class ONDRIX_NOTE_TEXT_EXPORT DocumentParts {
public:
    constexpr DocumentParts() = default;
    constexpr explicit DocumentParts(qint64 rawValue) : m_rawValue(rawValue) {}
    constexpr DocumentParts(std::initializer_list<DocumentParts> members) {
        for (const DocumentParts member : members)
            m_rawValue |= member.m_rawValue;
    }

    static const DocumentParts document;
    static const DocumentParts sections;
    static const DocumentParts paragraphs;
    static const DocumentParts people;
    static const DocumentParts tags;
    static const DocumentParts attachments;
    static const DocumentParts all;
    /// A note with everything inside it.
    static const DocumentParts forSections;
    /// Paragraphs with everything inside them.
    static const DocumentParts forParagraphs;
    static const DocumentParts none;

    [[nodiscard]] constexpr qint64 rawValue() const { return m_rawValue; }

    [[nodiscard]] constexpr DocumentParts united(DocumentParts other) const {
        return DocumentParts(m_rawValue | other.m_rawValue);
    }
    [[nodiscard]] constexpr DocumentParts intersection(DocumentParts other) const {
        return DocumentParts(m_rawValue & other.m_rawValue);
    }
    [[nodiscard]] constexpr DocumentParts symmetricDifference(DocumentParts other) const {
        return DocumentParts(m_rawValue ^ other.m_rawValue);
    }
    [[nodiscard]] constexpr DocumentParts subtracting(DocumentParts other) const {
        return DocumentParts(m_rawValue & ~other.m_rawValue);
    }
    /// Whether every bit of `member` is set.
    [[nodiscard]] constexpr bool contains(DocumentParts member) const {
        return (m_rawValue & member.m_rawValue) == member.m_rawValue;
    }
    [[nodiscard]] constexpr bool isSubset(DocumentParts of) const { return of.contains(*this); }
    [[nodiscard]] constexpr bool isSuperset(DocumentParts of) const { return contains(of); }
    [[nodiscard]] constexpr bool isDisjoint(DocumentParts with) const { return (m_rawValue & with.m_rawValue) == 0; }
    [[nodiscard]] constexpr bool isEmpty() const { return m_rawValue == 0; }

    /// Adds `member`; answers whether it was not contained before.
    constexpr bool insert(DocumentParts member) {
        const bool inserted = !contains(member);
        m_rawValue |= member.m_rawValue;
        return inserted;
    }
    /// Removes `member`; answers the bits of it that were contained, or none.
    constexpr std::optional<DocumentParts> remove(DocumentParts member) {
        const DocumentParts removed = intersection(member);
        m_rawValue &= ~member.m_rawValue;
        return removed.isEmpty() ? std::nullopt : std::optional<DocumentParts>(removed);
    }
    /// Adds `member`; answers the bits of it that were already contained, or none.
    constexpr std::optional<DocumentParts> update(DocumentParts member) {
        const DocumentParts present = intersection(member);
        m_rawValue |= member.m_rawValue;
        return present.isEmpty() ? std::nullopt : std::optional<DocumentParts>(present);
    }
    constexpr void formUnion(DocumentParts other) { m_rawValue |= other.m_rawValue; }
    constexpr void formIntersection(DocumentParts other) { m_rawValue &= other.m_rawValue; }
    constexpr void formSymmetricDifference(DocumentParts other) { m_rawValue ^= other.m_rawValue; }
    constexpr void subtract(DocumentParts other) { m_rawValue &= ~other.m_rawValue; }

    /// The single member a word names, case-insensitively: "document",
    /// "section", "paragraph", "person", "tag" or "attachment" (so the model
    /// type names of stored records map to their members); none otherwise.
    [[nodiscard]] static std::optional<DocumentParts> fromStringValue(const QString &stringValue);

    /// The single members contained, in the order document, sections,
    /// paragraphs, tags, people, attachments.
    [[nodiscard]] QList<DocumentParts> individualParts() const;

    friend constexpr bool operator==(DocumentParts, DocumentParts) = default;
    friend constexpr DocumentParts operator|(DocumentParts a, DocumentParts b) { return a.united(b); }
    friend constexpr DocumentParts operator&(DocumentParts a, DocumentParts b) { return a.intersection(b); }

private:
    qint64 m_rawValue = 0;
};

inline constexpr DocumentParts DocumentParts::document = DocumentParts(qint64(1));
inline constexpr DocumentParts DocumentParts::sections = DocumentParts(qint64(2));
inline constexpr DocumentParts DocumentParts::paragraphs = DocumentParts(qint64(4));
inline constexpr DocumentParts DocumentParts::people = DocumentParts(qint64(8));
inline constexpr DocumentParts DocumentParts::tags = DocumentParts(qint64(16));
inline constexpr DocumentParts DocumentParts::attachments = DocumentParts(qint64(32));
inline constexpr DocumentParts DocumentParts::all = DocumentParts(qint64(63));
inline constexpr DocumentParts DocumentParts::forSections = DocumentParts(qint64(62));
inline constexpr DocumentParts DocumentParts::forParagraphs = DocumentParts(qint64(60));
inline constexpr DocumentParts DocumentParts::none = DocumentParts(qint64(0));

[[nodiscard]] inline qint64 rawValue(DocumentParts parts) {
    return parts.rawValue();
}

[[nodiscard]] inline std::optional<DocumentParts> fromRawValue(std::type_identity<DocumentParts>, qint64 rawValue) {
    return DocumentParts(rawValue);
}

[[nodiscard]] inline size_t qHash(DocumentParts parts, size_t seed = 0) {
    return ::qHash(parts.rawValue(), seed);
}

} // namespace ondrix
