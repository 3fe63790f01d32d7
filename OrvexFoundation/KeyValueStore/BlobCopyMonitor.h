#pragma once
#include "OrvexFoundationExport.h"
#include <QtGlobal>
#include <functional>

namespace orvex {

/// Watches the blob files the calling thread copies into stores for as long
/// as it lives (monitors nest: the innermost one watches). After each piece
/// of a copy its handler hears how far the file is (bytes done, of the
/// file's size), and once, at its end, the size as done; answering false stops that copy, so that a thread copying
/// gigabytes can show how far it is and stop at once when asked. A stopped
/// copy stores nothing and its import throws.
class ORVEX_FOUNDATION_EXPORT BlobCopyMonitor {
public:
    using Handler = std::function<bool(qint64 copied, qint64 size)>;

    explicit BlobCopyMonitor(Handler handler);
    ~BlobCopyMonitor();
    BlobCopyMonitor(const BlobCopyMonitor &) = delete;
    BlobCopyMonitor &operator=(const BlobCopyMonitor &) = delete;

    /// Tells the calling thread's monitor; whether the copy goes on (always
    /// without a monitor).
    [[nodiscard]] static bool report(qint64 copied, qint64 size);

private:
    Handler m_handler;
    BlobCopyMonitor *m_outer = nullptr;
};

} // namespace orvex
