// Property lists from arbitrary bytes: reading either fails with
// PropertyListError or gives a value that writes in both formats and reads
// back equal. XML may refuse only texts that XML 1.0 cannot hold.
#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include "Platform/Values/PropertyList.h"
#include "Platform/Values/Value.h"

namespace {

[[noreturn]] void failure(const char *what, const QVariant &value) {
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(platform::valueDescription(value)));
    std::abort();
}

bool xmlCanHold(const QString &text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(c) || c == 0xFFFE || c == 0xFFFF || (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r'))
            return false;
    }
    return true;
}

bool xmlCanHold(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::QString:
        return xmlCanHold(value.toString());
    case QMetaType::QVariantList:
        for (const QVariant &element : value.toList()) {
            if (!xmlCanHold(element))
                return false;
        }
        return true;
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!xmlCanHold(it.key()) || !xmlCanHold(it.value()))
                return false;
        }
        return true;
    }
    default:
        return true;
    }
}

void checkRoundTrip(const QVariant &value, platform::PropertyListFormat format) {
    QByteArray written;
    try {
        written = platform::writePropertyList(value, format);
    } catch (const platform::PropertyListError &error) {
        if (format == platform::PropertyListFormat::xml && error.errorCase() == platform::PropertyListError::Case::unsupportedValue
            && !xmlCanHold(value))
            return;
        std::fprintf(stderr, "cannot write what was read: %s\n", error.what());
        failure("value", value);
    }
    QVariant again;
    try {
        again = platform::readPropertyList(written);
    } catch (const platform::PropertyListError &error) {
        std::fprintf(stderr, "cannot read what was written: %s\n%s\n", error.what(), written.constData());
        failure("value", value);
    }
    if (!platform::valuesEqual(value, again))
        failure(format == platform::PropertyListFormat::xml ? "XML round trip changed the value" : "binary round trip changed the value",
                value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    QVariant value;
    try {
        value = platform::readPropertyList(bytes);
    } catch (const platform::PropertyListError &) {
        return 0;
    }
    checkRoundTrip(value, platform::PropertyListFormat::binary);
    checkRoundTrip(value, platform::PropertyListFormat::xml);
    return 0;
}
