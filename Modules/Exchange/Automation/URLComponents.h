#pragma once
#include "OndrixExchangeExport.h"
#include <QList>
#include <QString>
#include <optional>

namespace ondrix {

/// A URL split into its parts as RFC 3986 writes them, without resolving it
/// and without changing letter case (scheme and host stay as written).
/// Only the query can be replaced; every other part is rebuilt from its raw text.
class ONDRIX_EXCHANGE_EXPORT URLComponents {
public:
    struct QueryItem {
        QString name;
        /// None for an item without "=": "a" has no value, "a=" the empty one.
        std::optional<QString> value;
        friend bool operator==(const QueryItem &, const QueryItem &) = default;
    };

    /// None for a text that is no URL: empty, characters outside RFC 3986
    /// (spaces, controls, non-ASCII), a "%" without two hex digits, a bad
    /// scheme or port, or a relative path whose first segment holds ":".
    static std::optional<URLComponents> withString(const QString &string);

    [[nodiscard]] std::optional<QString> scheme() const { return m_scheme; }
    /// Percent-decoded; none without an authority.
    [[nodiscard]] std::optional<QString> host() const;
    [[nodiscard]] const QString &percentEncodedPath() const { return m_path; }
    /// The last path segment, percent-decoded: a trailing "/" adds none, "/"
    /// alone is "/", an empty path gives none.
    [[nodiscard]] std::optional<QString> lastPathComponent() const;

    /// The items in order, names and values percent-decoded; "+" stays "+".
    /// None when the URL has no "?".
    [[nodiscard]] std::optional<QList<QueryItem>> queryItems() const;
    /// The value of the last item of that name; an item without "=" hides
    /// earlier ones of the same name.
    [[nodiscard]] std::optional<QString> queryValue(const QString &name) const;

    /// The query split once, still encoded; views into this value, valid while it lives.
    struct EncodedQueryItem {
        QStringView name;
        QStringView value;
        bool hasValue;
    };
    [[nodiscard]] QList<EncodedQueryItem> encodedQueryItems() const;
    /// What `queryValue` gives, read from items split before: for reading many names.
    [[nodiscard]] static std::optional<QString> queryValue(const QList<EncodedQueryItem> &items, QStringView name);
    [[nodiscard]] static QString percentDecoded(QStringView text);
    /// Replaces the whole query; names and values are percent-encoded so that
    /// "&", "=", "+", "#", "%" and any non-ASCII text read back unchanged.
    /// None removes the query.
    void setQueryItems(const std::optional<QList<QueryItem>> &items);
    /// Adds items after the existing ones, encoded as `setQueryItems` does;
    /// the existing items keep their text exactly as written.
    void appendQueryItems(const QList<QueryItem> &items);

    [[nodiscard]] QString string() const;

    /// Percent-encodes all but RFC 3986's unreserved characters and the
    /// sub-delimiters that are safe inside a query value.
    static QString percentEncodedQueryPart(const QString &text);

private:
    URLComponents() = default;
    std::optional<QString> m_scheme;
    std::optional<QString> m_authority;
    std::optional<QString> m_host;
    QString m_path;
    std::optional<QString> m_query;
    std::optional<QString> m_fragment;
};

} // namespace ondrix
