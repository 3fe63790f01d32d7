#include "Platform/Text/SearchFolding.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace platform {

namespace {

bool isAscii(const QString &text) {
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

QString foldedForSearch(const QString &text, SearchFoldingOptions options) {
    if (!options || text.isEmpty())
        return text;
    // The common case: nothing decomposes, and full case folding of ASCII is lower-casing.
    if (isAscii(text))
        return options.testFlag(SearchFolding::caseInsensitive) ? text.toLower() : text;
    icu::UnicodeString unicode(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
    if (options.testFlag(SearchFolding::diacriticInsensitive)) {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2 *nfkd = icu::Normalizer2::getNFKDInstance(status);
        if (U_SUCCESS(status)) {
            const icu::UnicodeString decomposed = nfkd->normalize(unicode, status);
            if (U_SUCCESS(status)) {
                icu::UnicodeString stripped;
                for (int32_t index = 0; index < decomposed.length();) {
                    const UChar32 c = decomposed.char32At(index);
                    const int8_t type = u_charType(c);
                    if (type != U_NON_SPACING_MARK && type != U_ENCLOSING_MARK)
                        stripped.append(c);
                    index += U16_LENGTH(c);
                }
                unicode = stripped;
            }
        }
    }
    if (options.testFlag(SearchFolding::caseInsensitive))
        unicode.foldCase();
    return QString(reinterpret_cast<const QChar *>(unicode.getBuffer()), unicode.length());
}

} // namespace platform
