#pragma once
#include "OndrixPlatformExport.h"
#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>
#include "Platform/Images/Image.h"

namespace platform {

// What attachment display needs of pictures: the path extensions that count
// as pictures, cheap tests, a loader that decodes a file directly at a
// bounded size, and the first page of a PDF document as a picture.

/// The lower-case path extensions of pictures (77 of them, from "3fr" to
/// "tpic"), made once on first use.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT QSet<QString> imageExtensions();
/// Replaces the set; for tests and hosts that know more formats.
ONDRIX_PLATFORM_EXPORT void setImageExtensions(const QSet<QString> &extensions);

/// Whether a picture can be made from the bytes.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT bool isImage(const QByteArray &data);
/// Without `byLoadingImage` and with a non-empty extension, whether the
/// lower-cased extension is a picture extension (the file is not opened);
/// otherwise whether a picture loads from the file.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT bool isImage(const QString &path, bool byLoadingImage);

/// The picture in a file, decoded straight at a bounded size: the longer
/// side is limited so that the given width (or height) stays within its
/// maximum whether the picture is wide or tall. The limit comes from the
/// stored size, before the EXIF orientation is applied; the orientation is
/// applied to the result. Never enlarged. Without a maximum the picture
/// loads whole. Giving both maxima is a programming error.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT std::optional<Image> imageWithContentsOfFile(const QString &path, std::optional<double> maximumWidth,
                                                           std::optional<double> maximumHeight);
/// The longest side the bounded loader decodes for a stored pixel size
/// (none when unknown) and one maximum.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT qint64 maximumPixelSize(std::optional<std::pair<qint64, qint64>> pixelSize,
                                      std::optional<double> maximumWidth, std::optional<double> maximumHeight);

/// The largest backing scale factor of the system's screens, never below
/// 1.0; 1.0 without screens (or without a graphical application).
[[nodiscard]] ONDRIX_PLATFORM_EXPORT double maximumBackingScale();
/// The backing scale factor of the main (primary) screen; none without a
/// screen or a graphical application.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT std::optional<double> mainScreenBackingScale();
/// Makes `maximumBackingScale()` answer from these scales instead of the
/// screens (none: the screens again).
ONDRIX_PLATFORM_EXPORT void setScreenBackingScalesOverride(const std::optional<QList<double>> &scales);

/// Whether the file is a PDF document that opens and has a first page
/// (never without an installed `PDFDocumentRenderer`).
[[nodiscard]] ONDRIX_PLATFORM_EXPORT bool hasFirstPDFPage(const QString &path);
/// The first page of a PDF document on white, its longer side 1000 points
/// for pages of 500 points or more, else twice the page's size; none when
/// the document does not open or has no page, or no `PDFDocumentRenderer` is
/// installed.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT std::optional<Image> firstPDFPageImage(const QString &path);
/// The size in points at which a page of the given size is rendered.
[[nodiscard]] ONDRIX_PLATFORM_EXPORT std::pair<double, double> pdfPageImageSize(double pageWidth, double pageHeight);

} // namespace platform
