/*
 * Builds a list phrase by quoting and shortening the elements, then letting ICU's list formatter
 * join them by the current locale's rules. If ICU reports a failure, the elements are joined with
 * commas instead.
 */
#include "OrvexFoundation/Text/JoinedSentence.h"

#include <unicode/listformatter.h>
#include <memory>
#include <vector>
#include "Platform/Core/Locale.h"

namespace orvex {

namespace {

// Both string types hold UTF-16, so the units are copied across without conversion.
icu::UnicodeString unicode(const QString &text) {
    return icu::UnicodeString(reinterpret_cast<const char16_t *>(text.utf16()), int32_t(text.size()));
}

} // namespace

QString joinedSentence(const QStringList &from, bool quoteElements, std::optional<int> truncateAfter) {
    QStringList elements;
    for (const QString &element : from)
        elements.append(quoteElements ? QStringLiteral("“") + element + QStringLiteral("”") : element);
    // A list just one longer than the limit is still named in full. With a limit of 2, three
    // elements all stay, while five become two names and "3 others". The count is added after
    // quoting, so it carries no quotation marks.
    if (truncateAfter && *truncateAfter >= 0 && elements.size() > *truncateAfter + 1) {
        const qsizetype others = elements.size() - *truncateAfter;
        elements = elements.mid(0, *truncateAfter);
        elements.append(QString::number(others) + (others == 1 ? QStringLiteral(" other") : QStringLiteral(" others")));
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(platform::Locale::current().identifier().toUtf8().constData());
    std::unique_ptr<icu::ListFormatter> formatter(icu::ListFormatter::createInstance(locale, status));
    if (U_FAILURE(status) || !formatter)
        return elements.join(QStringLiteral(", "));
    std::vector<icu::UnicodeString> items;
    items.reserve(size_t(elements.size()));
    for (const QString &element : std::as_const(elements))
        items.push_back(unicode(element));
    icu::UnicodeString result;
    formatter->format(items.data(), int32_t(items.size()), result, status);
    if (U_FAILURE(status))
        return elements.join(QStringLiteral(", "));
    return QString(reinterpret_cast<const QChar *>(result.getBuffer()), result.length());
}

} // namespace orvex
