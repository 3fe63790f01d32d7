/*
 * Supplies the importer's default source factory, which on this system throws for whatever bundle
 * identifier it is given.
 */
#include "ImportExport/AppleNotes/AppleNotesSource.h"
#include "ImportExport/ImportError.h"

namespace ondrix {

AppleNotesSource::~AppleNotesSource() = default;

std::unique_ptr<AppleNotesSource> makeDefaultAppleNotesSource(const QString &bundleIdentifier) {
    throw ImportError::applicationUnavailable(bundleIdentifier);
}

} // namespace ondrix
