#include "Platform/Dropbox/DropboxHttpTransport.h"
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QThread>
#include <atomic>
#include <mutex>
#include <thread>

namespace platform {

struct DropboxHttpTransport::Core {
    std::shared_ptr<Clock> clock;
    QThread *thread = nullptr;
    QObject *context = nullptr;            // lives on the thread: the target of posted tasks

    // Thread-only state.
    QNetworkAccessManager *manager = nullptr;
    QMap<QNetworkReply *, Handler> replies;

    // Shared with the clock's thread.
    std::mutex mutex;
    bool stopped = false;
    QMap<Clock::CallIdentifier, std::function<void(bool)>> delayed;
    Clock::CallIdentifier nextDelayed = 0;

    ~Core() {
        delete context;   // its thread has ended by now
    }

    /// The thread starts with the first request or task, so a transport
    /// that never sends costs no thread.
    std::once_flag startedFlag;
    std::atomic<bool> started{false};

    void start() {
        std::call_once(startedFlag, [this] {
            thread = new QThread();
            thread->setObjectName(QStringLiteral("dropbox-http"));
            context = new QObject();
            context->moveToThread(thread);
            thread->start();
            started = true;
        });
    }

    void run(std::function<void()> task) {
        start();
        QMetaObject::invokeMethod(context, std::move(task), Qt::QueuedConnection);
    }

    static Response responseOf(QNetworkReply *reply) {
        Response response;
        const QNetworkReply::NetworkError error = reply->error();
        // Errors below 200 are the connection's own (refused, closed, timed
        // out, …): whatever status arrived before, the answer is not whole.
        if (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) {
            response.failed = true;
            response.failure = error == QNetworkReply::OperationCanceledError ? QStringLiteral("timed out")
                                                                              : reply->errorString();
            return response;
        }
        response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (response.status == 0) {
            response.failed = true;
            response.failure = reply->errorString();
            return response;
        }
        for (const auto &pair : reply->rawHeaderPairs()) {
            response.headers.insert(pair.first.toLower(), pair.second);
        }
        response.body = reply->readAll();
        return response;
    }

    void send(Request request, Handler handler) {
        if (!manager) {
            manager = new QNetworkAccessManager(context);
            manager->setAutoDeleteReplies(false);
        }
        QNetworkRequest networkRequest(request.url);
        networkRequest.setTransferTimeout(static_cast<int>(request.timeout.count()));
        networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        networkRequest.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
        networkRequest.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
        bool hasContentType = false;
        for (const auto &[name, value] : request.headers) {
            networkRequest.setRawHeader(name, value);
            hasContentType = hasContentType || name.compare("Content-Type", Qt::CaseInsensitive) == 0;
        }
        if (!hasContentType && request.body.isEmpty()) {
            // Without a body there is no type to state (Qt would invent one).
            networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
        }
        QNetworkReply *reply = manager->post(networkRequest, request.body);
        replies.insert(reply, std::move(handler));
        QObject::connect(reply, &QNetworkReply::finished, context, [this, reply] {
            const Handler handler = replies.take(reply);
            const Response response = responseOf(reply);
            reply->deleteLater();
            if (handler) {
                handler(response);
            }
        });
    }

    /// On the thread: answers everything under way as cancelled.
    void stopOnThread() {
        QMap<Clock::CallIdentifier, std::function<void(bool)>> waiting;
        {
            std::lock_guard lock(mutex);
            stopped = true;
            waiting.swap(delayed);
        }
        const QMap<QNetworkReply *, Handler> running = std::exchange(replies, {});
        for (auto it = running.begin(); it != running.end(); ++it) {
            QObject::disconnect(it.key(), nullptr, context, nullptr);
            it.key()->abort();
            delete it.key();
            Response response;
            response.failed = true;
            response.cancelled = true;
            response.failure = QStringLiteral("cancelled");
            if (it.value()) {
                it.value()(response);
            }
        }
        for (auto it = waiting.begin(); it != waiting.end(); ++it) {
            it.value()(true);
        }
        delete manager;
        manager = nullptr;
    }
};

DropboxHttpTransport::DropboxHttpTransport(std::shared_ptr<Clock> clock) : d(std::make_shared<Core>()) {
    d->clock = clock ? std::move(clock) : Clock::system();
}

DropboxHttpTransport::~DropboxHttpTransport() {
    Core *core = d.get();
    if (!core->started) {
        return;
    }
    if (isOnTransportThread()) {
        core->stopOnThread();
    } else {
        QMetaObject::invokeMethod(core->context, [core] { core->stopOnThread(); }, Qt::BlockingQueuedConnection);
    }
    QThread *thread = core->thread;
    thread->quit();
    if (isOnTransportThread()) {
        // Dropped by one of its own handlers: the thread cannot wait for
        // itself, so a helper waits for it to end and frees it.
        std::thread([thread, keep = d] {
            thread->wait();
            delete thread;
        }).detach();
    } else {
        thread->wait();
        delete thread;
    }
}

const std::shared_ptr<Clock> &DropboxHttpTransport::clock() const {
    return d->clock;
}

bool DropboxHttpTransport::isOnTransportThread() const {
    return d->started && QThread::currentThread() == d->thread;
}

void DropboxHttpTransport::post(Request request, Handler handler) {
    Core *core = d.get();
    core->run([core, request = std::move(request), handler = std::move(handler)]() mutable {
        bool stopped = false;
        {
            std::lock_guard lock(core->mutex);
            stopped = core->stopped;
        }
        if (stopped) {
            Response response;
            response.failed = response.cancelled = true;
            response.failure = QStringLiteral("cancelled");
            handler(response);
            return;
        }
        core->send(std::move(request), std::move(handler));
    });
}

void DropboxHttpTransport::schedule(std::function<void()> task) {
    d->run(std::move(task));
}

void DropboxHttpTransport::scheduleAfter(Clock::Duration delay, std::function<void(bool stopped)> task) {
    d->start();   // so that a stop finds and answers the task
    std::weak_ptr<Core> weak = d;
    std::unique_lock lock(d->mutex);
    if (d->stopped) {
        lock.unlock();
        d->run([task = std::move(task)] { task(true); });
        return;
    }
    // The clock's call only hands the task to the thread, which takes it from
    // the table; a stop takes them all first and answers them itself.
    const Clock::CallIdentifier key = ++d->nextDelayed;
    d->delayed.insert(key, std::move(task));
    lock.unlock();
    d->clock->callAt(d->clock->now() + delay, [weak, key] {
        const std::shared_ptr<Core> core = weak.lock();
        if (!core) {
            return;
        }
        {
            std::lock_guard lock(core->mutex);
            if (core->stopped) {
                return;   // the stop answered the task already
            }
        }
        core->run([core, key] {
            std::function<void(bool)> due;
            {
                std::lock_guard lock(core->mutex);
                due = core->delayed.take(key);
            }
            if (due) {
                due(false);
            }
        });
    });
}

} // namespace platform
