// Reminder notes and addresses from arbitrary bytes (other calendar tools
// write them), through the scan for reminder links the mirror runs on every
// pass: no text makes it fail, and every tag identifier it gives stands
// after a link inside the scanned start of the notes or the address, never
// spans a line, and an address adds none that the notes already gave.
#include <QByteArray>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include "FuzzSupport.h"
#include "LibraryManager/Components/CalendarManager/StoredReminderConversion.h"

namespace {

/// Whether a link to the identifier begins inside the scanned start.
bool linkedWithin(const QString &text, const QString &identifier) {
    return text.left(250).contains(QStringLiteral("ondrix://reminder/") + identifier);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzsupport::quietLogs();
    // The notes, a zero byte, the address (none without the zero byte).
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype split = bytes.indexOf('\0');
    const QString notes = QString::fromUtf8(split < 0 ? bytes : bytes.left(split));
    const std::optional<QString> url =
        split < 0 ? std::nullopt : std::optional<QString>(QString::fromUtf8(bytes.mid(split + 1)));

    const QStringList fromNotes = ondrix::linkedTagIdentifiers(notes, std::nullopt);
    const QStringList all = ondrix::linkedTagIdentifiers(notes, url);
    if (all.mid(0, fromNotes.size()) != fromNotes)
        fuzzsupport::fail("the notes' identifiers do not come first");
    static const QRegularExpression lineBreak(QStringLiteral("[\\n\\r\\x{2028}\\x{2029}\\x{85}\\x{0B}\\x{0C}]"));
    for (qsizetype index = 0; index < all.size(); ++index) {
        const QString &identifier = all.at(index);
        if (identifier.isEmpty())
            fuzzsupport::fail("an empty tag identifier");
        if (identifier.contains(lineBreak))
            fuzzsupport::fail("a tag identifier spans lines");
        const bool fromTheNotes = index < fromNotes.size();
        if (fromTheNotes && !linkedWithin(notes, identifier))
            fuzzsupport::fail("a tag identifier without a link in the scanned notes");
        if (!fromTheNotes && (!url || !linkedWithin(*url, identifier) || fromNotes.contains(identifier) ||
                              all.indexOf(identifier) != index))
            fuzzsupport::fail("an address gave an identifier it does not link, or one given before");
    }
    return 0;
}
