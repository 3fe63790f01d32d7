/*
 * Turns a set of event flags into text by checking it against a fixed table of names.
 */
#include "Platform/FileSystem/FileEvent.h"

#include <QStringList>

namespace platform {

QString fileEventFlagsDescription(FileEventFlags flags) {
    // Table order sets the order of the names: isFile with created gives "created|isFile".
    static const struct {
        FileEventFlag flag;
        const char *name;
    } names[] = {
        {FileEventFlag::created, "created"},         {FileEventFlag::removed, "removed"},
        {FileEventFlag::renamed, "renamed"},         {FileEventFlag::modified, "modified"},
        {FileEventFlag::isDirectory, "isDirectory"}, {FileEventFlag::isFile, "isFile"},
        {FileEventFlag::rescanNeeded, "rescanNeeded"}, {FileEventFlag::rootChanged, "rootChanged"},
    };
    QStringList parts;
    for (const auto &entry : names) {
        if (flags.testFlag(entry.flag))
            parts.append(QString::fromLatin1(entry.name));
    }
    // Reached with no parts when no bit from the table is set, as for FileEventFlag::none.
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QLatin1Char('|'));
}

} // namespace platform
