/*
 * Lists the types attributed text is read from and reads a document's bytes in two ways that share
 * one reader: the first answers failure with an empty optional, the second with an exception.
 */
#include "NSItemProvider/AttributedStringReading.h"

#include "Platform/Extensions/ItemProviderError.h"
#include "Platform/TextStyles/RichTextReader.h"
#include "Platform/Values/AttributedString.h"

namespace ondrix {

const QStringList &readableTypeIdentifiersForItemProvider() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const QStringList types = {
        QStringLiteral("com.apple.uikit.attributedstring"), QStringLiteral("com.apple.rtfd"),
        QStringLiteral("com.apple.flat-rtfd"),              QStringLiteral("public.rtf"),
        QStringLiteral("public.utf8-plain-text"),           QStringLiteral("public.plain-text"),
    };
    return types;
}

std::optional<platform::AttributedString> attributedStringFromDocumentData(const QByteArray &data) {
    return platform::attributedStringOfRichTextDocument(data);
}

platform::AttributedString attributedStringWithItemProviderData(const QByteArray &data, const QString &) {
    if (std::optional<platform::AttributedString> text = attributedStringFromDocumentData(data))
        return *text;
    throw platform::ItemProviderError(platform::ItemProviderError::Case::unexpectedValueClass);
}

} // namespace ondrix
