#include "Platform/Dispatch/DispatchFatal.h"
#include <cstdio>
#include <cstdlib>

namespace platform {

void dispatchFatal(const QString &message) {
    // Straight to stderr: a message handler installed by the application
    // might itself need the queue that is about to deadlock.
    const QByteArray text = message.toUtf8();
    std::fprintf(stderr, "Fatal dispatch error: %s\n", text.constData());
    std::fflush(stderr);
    std::abort();
}

} // namespace platform
