#pragma once
#include "OndrixNoteTextExport.h"
#include <QList>
#include <QString>
#include "Platform/Core/Range.h"

namespace ondrix {

/// One link found in plain text: where it stands and the URL it means
/// ("www.example.com" means "http://www.example.com", "name@example.com"
/// means "mailto:name@example.com").
struct ONDRIX_NOTE_TEXT_EXPORT DetectedLink {
    platform::Range range;
    QString url;
    friend bool operator==(const DetectedLink &, const DetectedLink &) = default;
};

/// Finds the links of plain text, as a reader would see them: URLs with the
/// schemes http, https, ftp and mailto, scheme-relative URLs ("//host"),
/// host names with a known top-level domain or starting with "www.", IPv4
/// addresses, and e-mail addresses. A link ends at white space, control
/// characters, "<", ">" and a full-width vertical line; closing brackets and
/// quotes end it unless they close what the link opened, and punctuation
/// that ends a sentence is not part of it.
class ONDRIX_NOTE_TEXT_EXPORT LinkDetector {
public:
    /// Every link, in text order, none overlapping.
    [[nodiscard]] static QList<DetectedLink> links(const QString &in);
    /// Whether the top-level domain is one the detector accepts without a scheme.
    [[nodiscard]] static bool isKnownTopLevelDomain(const QString &label);
};

/// The form of a URL to show as link text: without the "http://" or
/// "https://" scheme and without a lone trailing "/".
[[nodiscard]] ONDRIX_NOTE_TEXT_EXPORT QString urlDisplayForm(const QString &url);

} // namespace ondrix
