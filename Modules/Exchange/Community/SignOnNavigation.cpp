/*
 * Implements the request and response values used in sign-on decisions: header access that ignores
 * letter case, and descriptions that leave the user name and password out of URLs. A missing URL
 * is described by a placeholder text.
 */
#include "Community/SignOnNavigation.h"

namespace ondrix {

WebViewLoader::~WebViewLoader() = default;

std::optional<QString> URLRequest::value(const QString &forHTTPHeaderField) const {
    for (const auto &[name, value] : m_headers) {
        if (name.compare(forHTTPHeaderField, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

void URLRequest::setValue(const QString &value, const QString &forHTTPHeaderField) {
    // Replacing the value in place keeps one entry per name: setting "x-a" after "X-A" changes the
    // value but keeps the spelling "X-A". Appending without this search would leave value()
    // returning the older entry.
    for (auto &header : m_headers) {
        if (header.first.compare(forHTTPHeaderField, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    m_headers.append({forHTTPHeaderField, value});
}

QString URLRequest::description() const {
    return m_url ? m_url->toString(QUrl::RemoveUserInfo) : QStringLiteral("(no URL)");
}

QString NavigationResponse::description() const {
    return QStringLiteral("<NavigationResponse %1>").arg(url ? url->toString(QUrl::RemoveUserInfo) : QStringLiteral("(no URL)"));
}

QString NavigationResponse::responseDescription() const {
    return QStringLiteral("<%1 %2 status %3>")
        .arg(isHTTP ? QStringLiteral("HTTPURLResponse") : QStringLiteral("URLResponse"),
             url ? url->toString(QUrl::RemoveUserInfo) : QStringLiteral("(no URL)"))
        .arg(statusCode);
}

} // namespace ondrix
