#pragma once
#include "OndrixNoteTextExport.h"
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

QT_BEGIN_NAMESPACE
class QUrl;
QT_END_NAMESPACE

namespace ondrix {

/// A link from note text to something inside the library: a project, a note,
/// a reminder, an overview or a search. The title is the visible link text;
/// `urlString()` is the link the editor attaches to it.
class ONDRIX_NOTE_TEXT_EXPORT InternalLink {
public:
    enum class Case { document, section, reminder, overview, search };

    /// A project link with an empty title and an empty identifier.
    InternalLink();

    static InternalLink document(const QString &title, const QString &identifier);
    static InternalLink section(const QString &title, const QString &identifier);
    /// `identifier` is that of the tag that carries the reminder.
    static InternalLink reminder(const QString &title, const QString &identifier);
    static InternalLink overview(const QString &title, const QString &identifier);
    static InternalLink search(const QString &title, const QString &query);

    [[nodiscard]] Case linkCase() const { return m_case; }
    [[nodiscard]] QString title() const { return m_title; }
    /// The identifier of the target; for a search, its query.
    [[nodiscard]] QString target() const { return m_target; }

    /// "ondrix".
    [[nodiscard]] static QString scheme();
    /// Every scheme the program answers to, for links and automation alike:
    /// "ondrix", "ondrixdev", "ondrix-notes".
    [[nodiscard]] static const QStringList &urlSchemes();

    /// The link a URL text names, with an empty title: a scheme of
    /// `urlSchemes()` in any letter case, the host "project", "note",
    /// "reminder", "overview" or "search" exactly as written, and the target
    /// as the path without its leading "/", percent-escapes decoded. The
    /// query and fragment of the URL play no part. Any other text, however
    /// long or broken, names none.
    ///
    /// Takes the text rather than a `QUrl` because `QUrl` lower-cases hosts,
    /// and a host is matched with its case.
    [[nodiscard]] static std::optional<InternalLink> withURLString(const QString &urlString);

    /// "ondrix://project/…", "ondrix://note/…", "ondrix://reminder/…",
    /// "ondrix://overview/…" or "ondrix://search/…". Identifiers are
    /// percent-encoded as one path segment (UUID texts need no encoding and
    /// stay as they are), so an identifier from outside can neither break the
    /// link nor add path segments to it; a query is encoded as a query
    /// parameter value.
    [[nodiscard]] QString urlString() const;
    [[nodiscard]] QUrl url() const;

    /// {"type", "title", and "identifier" or, for a search, "query"}.
    [[nodiscard]] QVariantMap propertyDictionary() const;
    /// Replaces the whole link with the one the dictionary describes and
    /// answers true. A dictionary from outside (the pasteboard) that lacks a
    /// key, holds a value that is not a text, or names no known type leaves
    /// the link as it was and answers false.
    bool setPropertyValues(const QVariantMap &dictionary);
    [[nodiscard]] static InternalLink withPropertyDictionary(const QVariantMap &dictionary);

    [[nodiscard]] QString debugDescription() const;

private:
    InternalLink(Case linkCase, QString title, QString target);

    Case m_case = Case::document;
    QString m_title;
    QString m_target;
};

} // namespace ondrix
