/*
 * Describes a failed Dropbox call by kind, HTTP status, summary and, for a route error, the
 * endpoint's JSON error object. The predicates check the kind first, then match the front of the
 * tag chain, which `routeTags()` walks afresh from that object at each call. `description()` joins
 * kind, status and summary into one text.
 */
#include "Platform/Dropbox/DropboxCallError.h"
#include <QJsonValue>
#include <QStringList>

namespace platform {

DropboxCallError::DropboxCallError(Kind kind, QString summary, int httpStatus)
    : Error(), m_kind(kind), m_summary(std::move(summary)), m_httpStatus(httpStatus) {}

// Absent or mistyped fields do not fail: they leave an empty summary or an empty error object, for
// which `routeTags()` is empty and all three predicates are false.
DropboxCallError DropboxCallError::route(const QJsonObject &body) {
    DropboxCallError error(Kind::route, body.value(QStringLiteral("error_summary")).toString(), 409);
    error.m_routeError = body.value(QStringLiteral("error")).toObject();
    return error;
}

DropboxCallError::~DropboxCallError() = default;

// For example, {".tag": "path", "reason": {".tag": "conflict", "conflict": {".tag": "file"}}}
// gives "path", "conflict", "file": the first step goes through "reason", the second through the
// member named by the tag.
QStringList DropboxCallError::routeTags() const {
    QStringList tags;
    QJsonObject object = m_routeError;
    // A union member that is itself a union nests under its tag's name; an
    // upload's write failure is a struct whose "reason" holds the union.
    for (int depth = 0; depth < 8; ++depth) {
        // One tag a round, so the list holds at most eight however deeply the answer nests.
        const QString tag = object.value(QStringLiteral(".tag")).toString();
        if (tag.isEmpty()) {
            break;
        }
        tags.append(tag);
        const QJsonValue nested = object.value(tag);
        // The member named by the tag takes precedence over "reason".
        if (nested.isObject()) {
            object = nested.toObject();
        } else if (object.value(QStringLiteral("reason")).isObject()) {
            object = object.value(QStringLiteral("reason")).toObject();
        } else {
            break;
        }
    }
    return tags;
}

bool DropboxCallError::isLookupNotFoundOrNotFile() const {
    if (m_kind != Kind::route) {
        return false;
    }
    const QStringList tags = routeTags();
    // The size test must come first, as indexing past the end of the list is not allowed; tags
    // after the second are ignored.
    return tags.size() >= 2 && (tags[0] == QLatin1String("path") || tags[0] == QLatin1String("path_lookup"))
        && (tags[1] == QLatin1String("not_found") || tags[1] == QLatin1String("not_file"));
}

bool DropboxCallError::isWriteConflict() const {
    if (m_kind != Kind::route) {
        return false;
    }
    const QStringList tags = routeTags();
    // A conflict with another third tag, or with none, does not count.
    return tags.size() >= 3 && tags[0] == QLatin1String("path") && tags[1] == QLatin1String("conflict")
        && (tags[2] == QLatin1String("file") || tags[2] == QLatin1String("folder"));
}

bool DropboxCallError::isReset() const {
    // `value(0)` gives an empty string for an empty list, so no size test is needed.
    return m_kind == Kind::route && routeTags().value(0) == QLatin1String("reset");
}

QString DropboxCallError::domain() const {
    return QStringLiteral("DropboxCallError");
}

QString DropboxCallError::description() const {
    // Indexed by the kind's integer value: the texts must stay in the order of the `Kind`
    // enumerators, one for each.
    static const char *const names[] = {"route error", "bad input", "authentication failed", "access denied",
        "rate limited", "server error", "network error", "bad response", "cancelled"};
    QString text = QString::fromLatin1(names[static_cast<int>(m_kind)]);
    // Zero means there is no status to show. A route error with the summary "path/not_found" reads
    // "route error (HTTP 409): path/not_found".
    if (m_httpStatus != 0) {
        text += QStringLiteral(" (HTTP %1)").arg(m_httpStatus);
    }
    if (!m_summary.isEmpty()) {
        text += QStringLiteral(": ") + m_summary;
    }
    return text;
}

} // namespace platform
