#pragma once
#include "OndrixExchangeExport.h"
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include "Platform/Values/AttributedString.h"

namespace ondrix {

/// The types attributed text is read from, in the order they are tried:
/// "com.apple.uikit.attributedstring", "com.apple.rtfd",
/// "com.apple.flat-rtfd", "public.rtf", "public.utf8-plain-text",
/// "public.plain-text".
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT const QStringList &readableTypeIdentifiersForItemProvider();

/// Attributed text read from a document's bytes, whatever type they came
/// under: the reader tells the format by the content. RTF and flattened
/// RTFD are read as formatted text (display attributes: fonts, underline,
/// colours, links); none for bytes no reader takes. An RTFD package
/// arrives as a folder, not as bytes, and is not read.
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT std::optional<platform::AttributedString> attributedStringFromDocumentData(const QByteArray &data);

/// The same, throwing `platform::ItemProviderError` (unexpected value class)
/// when the bytes are not a readable document; the type is not consulted.
[[nodiscard]] ONDRIX_EXCHANGE_EXPORT platform::AttributedString attributedStringWithItemProviderData(const QByteArray &data,
                                                                              const QString &typeIdentifier);

} // namespace ondrix
