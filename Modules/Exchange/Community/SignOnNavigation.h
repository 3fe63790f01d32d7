#pragma once
#include "OndrixExchangeExport.h"
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <utility>

namespace ondrix {

/// A request a web view navigates with: its address and its header fields.
/// Its description is the address alone, so that logging a request never
/// shows a header value.
class ONDRIX_EXCHANGE_EXPORT URLRequest {
public:
    URLRequest() = default;
    explicit URLRequest(const std::optional<QUrl> &url) : m_url(url) {}

    [[nodiscard]] const std::optional<QUrl> &url() const { return m_url; }
    /// Header names compare without regard to letter case, as HTTP's do.
    [[nodiscard]] std::optional<QString> value(const QString &forHTTPHeaderField) const;
    void setValue(const QString &value, const QString &forHTTPHeaderField);
    [[nodiscard]] const QList<std::pair<QString, QString>> &allHTTPHeaderFields() const { return m_headers; }
    [[nodiscard]] QString description() const;

private:
    std::optional<QUrl> m_url;
    QList<std::pair<QString, QString>> m_headers;
};

/// A web view's question before it navigates.
struct ONDRIX_EXCHANGE_EXPORT NavigationAction {
    URLRequest request;
    [[nodiscard]] QString description() const { return QStringLiteral("<NavigationAction ") + request.description() + u'>'; }
};

/// A web view's question once a response has arrived.
struct ONDRIX_EXCHANGE_EXPORT NavigationResponse {
    std::optional<QUrl> url;
    bool isHTTP = true;
    int statusCode = 200;
    [[nodiscard]] QString description() const;
    [[nodiscard]] QString responseDescription() const;
};

enum class NavigationActionPolicy { cancel = 0, allow = 1 };
enum class NavigationResponsePolicy { cancel = 0, allow = 1 };
using NavigationActionDecisionHandler = std::function<void(NavigationActionPolicy)>;
using NavigationResponseDecisionHandler = std::function<void(NavigationResponsePolicy)>;

/// The part of a web view the sign-on uses: starting a navigation.
class ONDRIX_EXCHANGE_EXPORT WebViewLoader {
public:
    virtual ~WebViewLoader();
    virtual void load(const URLRequest &request) = 0;
};

} // namespace ondrix
