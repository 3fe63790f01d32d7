#pragma once
#include "OndrixExchangeExport.h"
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

QT_BEGIN_NAMESPACE
class QUrl;
QT_END_NAMESPACE

namespace ondrix {

/// A uniform type identifier: the system's own kinds of pasteboard and
/// item-provider content and the platform identifiers it uses. Equality and
/// hashing are those of the identifier text, exactly: "sectiontext" and
/// "sectionText" are different identifiers, so each suffix below keeps its
/// case ("sectiontext" and "internallink" in lower case, "smartOverview",
/// "sidebarItem", "fileAttachment" and "tableCells" in mixed case).
class ONDRIX_EXCHANGE_EXPORT UniformTypeIdentifier {
public:
    explicit UniformTypeIdentifier(QString utiString) : m_utiString(std::move(utiString)) {}
    /// The identifier of the file at a URL; none when its type is unknown.
    [[nodiscard]] static std::optional<UniformTypeIdentifier> forURL(const QUrl &url);

    [[nodiscard]] const QString &utiString() const { return m_utiString; }
    /// The preferred file-name extension of the type; none when it has none.
    [[nodiscard]] std::optional<QString> fileExtension() const;
    /// The pasteboard type of the same name.
    [[nodiscard]] QString pasteboardType() const { return m_utiString; }

    // The system's own identifiers.
    static const UniformTypeIdentifier &ondrixDocument();
    static const UniformTypeIdentifier &ondrixSection();
    static const UniformTypeIdentifier &ondrixParagraph();
    static const UniformTypeIdentifier &ondrixSmartOverview();
    static const UniformTypeIdentifier &ondrixSidebarItem();
    static const UniformTypeIdentifier &ondrixDay();
    static const UniformTypeIdentifier &ondrixEvent();
    static const UniformTypeIdentifier &ondrixReminder();
    static const UniformTypeIdentifier &ondrixSectionText();
    static const UniformTypeIdentifier &ondrixFileAttachment();
    static const UniformTypeIdentifier &ondrixInternalLink();
    static const UniformTypeIdentifier &ondrixTableCells();

    // Platform identifiers the system uses.
    static const UniformTypeIdentifier &url();
    static const UniformTypeIdentifier &urlName();
    static const UniformTypeIdentifier &plainText();
    static const UniformTypeIdentifier &utf8();
    static const UniformTypeIdentifier &richText();
    static const UniformTypeIdentifier &richTextWithAttachments();
    static const UniformTypeIdentifier &html();
    static const UniformTypeIdentifier &markdown();
    static const UniformTypeIdentifier &javascript();
    static const UniformTypeIdentifier &image();
    static const UniformTypeIdentifier &item();
    static const UniformTypeIdentifier &data();
    static const UniformTypeIdentifier &emailMessage();

    friend bool operator==(const UniformTypeIdentifier &, const UniformTypeIdentifier &) = default;

private:
    QString m_utiString;
};

[[nodiscard]] inline size_t qHash(const UniformTypeIdentifier &identifier, size_t seed = 0) noexcept {
    return ::qHash(identifier.utiString(), seed);
}

/// The identifier text of every element, in order.
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT QStringList utiStrings(const QList<UniformTypeIdentifier> &identifiers);

/// The same dictionary keyed by each key's identifier text.
template <typename Value>
[[nodiscard]] QHash<QString, Value> keyedWithString(const QHash<UniformTypeIdentifier, Value> &dictionary) {
    QHash<QString, Value> result;
    result.reserve(dictionary.size());
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it)
        result.insert(it.key().utiString(), it.value());
    return result;
}

} // namespace ondrix
