#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QString>
#include "TextTransformation/Links/LinkDetector.h"

namespace ondrix {

/// Finds the phone numbers of plain text that are valid numbers for their
/// country, as written (spaces, brackets and hyphens included); numbers
/// without a country code are read as numbers of `defaultRegion` (a
/// two-letter region code such as "US"). Each comes with its text as written.
class ONDRIX_NOTE_TEXT_EXPORT PhoneNumberDetector {
public:
    [[nodiscard]] static QList<DetectedLink> phoneNumbers(const QString &text, const QString &defaultRegion);
    /// The region of the current locale ("en_US" gives "US"), else "US".
    [[nodiscard]] static QString currentRegion();
};

} // namespace ondrix
