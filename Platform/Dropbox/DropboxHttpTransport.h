#pragma once
#include "OndrixDropboxClientExport.h"
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include "Platform/Dispatch/Clock.h"

namespace platform {

/// HTTP POSTs for the Dropbox client and its account linking, on a thread of
/// their own with its own event loop (Qt's network manager answers on the
/// thread that made it). Every handler and every scheduled task runs on that
/// thread, one at a time, so what they share needs no lock.
class ONDRIX_DROPBOX_CLIENT_EXPORT DropboxHttpTransport {
public:
    struct Request {
        QUrl url;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        /// The longest time without any data arriving before the request
        /// is given up as timed out.
        std::chrono::milliseconds timeout{60000};
    };

    struct Response {
        /// The HTTP status; 0 when no whole answer arrived.
        int status = 0;
        /// No whole answer: refused, dropped (also half-way through the
        /// body), timed out, or the transport stopped (`cancelled`).
        bool failed = false;
        bool cancelled = false;
        QString failure;
        QByteArray body;
        /// Header names lower-cased.
        QMap<QByteArray, QByteArray> headers;

        [[nodiscard]] QByteArray header(const QByteArray &lowerCaseName) const { return headers.value(lowerCaseName); }
    };

    using Handler = std::function<void(const Response &response)>;

    explicit DropboxHttpTransport(std::shared_ptr<Clock> clock);
    /// Stops: requests under way and tasks waiting on the clock are answered
    /// as cancelled first (a request's handler gets `cancelled`, a delayed
    /// task is called with true), then the thread ends.
    ~DropboxHttpTransport();
    DropboxHttpTransport(const DropboxHttpTransport &) = delete;
    DropboxHttpTransport &operator=(const DropboxHttpTransport &) = delete;

    [[nodiscard]] const std::shared_ptr<Clock> &clock() const;
    [[nodiscard]] bool isOnTransportThread() const;

    /// Sends a POST; `handler` runs once on the transport thread.
    void post(Request request, Handler handler);
    /// Runs `task` on the transport thread, later (never inside this call).
    void schedule(std::function<void()> task);
    /// Runs `task` on the transport thread once `delay` has passed on the
    /// clock, with false; with true instead when the transport stops first.
    void scheduleAfter(Clock::Duration delay, std::function<void(bool stopped)> task);

private:
    struct Core;
    std::shared_ptr<Core> d;
};

} // namespace platform
