#pragma once
#include "OndrixShareKitExport.h"
#include <QObject>
#include <chrono>
#include <memory>
#include "Sources/LinkMetadata/LinkMetadataFetcher.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace ondrix {

/// Fetches a page title over the network. The URL comes from another
/// program, so the fetch is held short: only http and https (also after a
/// redirect), a few redirects, no cookies or credentials, a time limit, and
/// only the first part of the page is read.
class ONDRIX_SHARE_KIT_EXPORT NetworkLinkMetadataFetcher : public QObject, public LinkMetadataFetcher {
public:
    struct Limits {
        qint64 maximumBytes = 1024 * 1024;
        std::chrono::milliseconds timeout{10'000};
        int maximumRedirects = 5;
    };

    NetworkLinkMetadataFetcher();
    explicit NetworkLinkMetadataFetcher(Limits limits);
    ~NetworkLinkMetadataFetcher() override;

    void startFetchingMetadata(const QUrl &url, Completion completion) override;
    void cancel() override;

    [[nodiscard]] static bool isFetchable(const QUrl &url);

private:
    void finish(std::optional<QString> title, const QString &error);
    void readAvailable();

    Limits m_limits;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QNetworkReply *m_reply = nullptr;
    QTimer *m_timer = nullptr;
    QByteArray m_body;
    Completion m_completion;
};

} // namespace ondrix
