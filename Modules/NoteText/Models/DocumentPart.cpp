#include "Models/DocumentPart.h"

#include <QRandomGenerator>
#include <array>
#include <atomic>
#include <cstring>
#include <mutex>
#include <pthread.h>
#include <sys/random.h>

namespace ondrix {

namespace {

/// Counts the forks: a child starts with a copy of its parent's unused
/// random bytes, and would hand out the identifiers its parent is about to.
std::atomic<quint64> recordIdentifierForks{0};

void recordIdentifierForked() { recordIdentifierForks.fetch_add(1, std::memory_order_relaxed); }

/// Random bytes for identifiers, drawn from the system's generator a few
/// kilobytes at a time. Drawn 16 bytes per identifier, each one cost a call
/// into the kernel (or the processor's slow random instruction), and an
/// import makes hundreds of thousands of identifiers.
class RecordIdentifierBytes {
public:
    static constexpr size_t size = 4096;

    /// The next 16 bytes; each byte is handed out once.
    const quint8 *take() {
        const quint64 forks = recordIdentifierForks.load(std::memory_order_relaxed);
        if (m_next + 16 > size || forks != m_forks) {
            refill();
            m_forks = forks;
        }
        const quint8 *taken = m_bytes.data() + m_next;
        m_next += 16;
        return taken;
    }

private:
    void refill() {
        static std::once_flag watchForks;
        std::call_once(watchForks, [] { pthread_atfork(nullptr, nullptr, recordIdentifierForked); });
        size_t filled = 0;
        while (filled < size) {
            const ssize_t got = getrandom(m_bytes.data() + filled, size - filled, 0);
            if (got <= 0)
                break;
            filled += size_t(got);
        }
        if (filled < size) {
            // No getrandom (an old kernel or a sandbox): the same generator through Qt.
            std::array<quint32, size / 4> words;
            QRandomGenerator::system()->fillRange(words.data(), words.size());
            std::memcpy(m_bytes.data(), words.data(), size);
        }
        m_next = 0;
    }

    std::array<quint8, size> m_bytes{};
    size_t m_next = size;
    quint64 m_forks = 0;
};

} // namespace

// A version 4 UUID, written as QUuid writes one (without braces), upper case.
QString newRecordIdentifier() {
    thread_local RecordIdentifierBytes bytes;
    quint8 uuid[16];
    std::memcpy(uuid, bytes.take(), 16);
    uuid[6] = quint8((uuid[6] & 0x0F) | 0x40);   // version 4: random
    uuid[8] = quint8((uuid[8] & 0x3F) | 0x80);   // the RFC 4122 variant
    static constexpr char digits[] = "0123456789ABCDEF";
    QString text(36, Qt::Uninitialized);
    QChar *out = text.data();
    for (int index = 0; index < 16; ++index) {
        if (index == 4 || index == 6 || index == 8 || index == 10)
            *out++ = u'-';
        *out++ = QChar(char16_t(digits[uuid[index] >> 4]));
        *out++ = QChar(char16_t(digits[uuid[index] & 0x0F]));
    }
    return text;
}

QString describedTextList(const QStringList &texts) {
    QString list = QStringLiteral("[");
    for (qsizetype i = 0; i < texts.size(); ++i) {
        if (i > 0)
            list += QStringLiteral(", ");
        QString escaped = texts[i];
        escaped.replace(u'\\', QStringLiteral("\\\\"));
        escaped.replace(u'"', QStringLiteral("\\\""));
        list += u'"' + escaped + u'"';
    }
    return list + u']';
}

} // namespace ondrix
