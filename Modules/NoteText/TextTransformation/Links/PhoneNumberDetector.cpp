#include "TextTransformation/Links/PhoneNumberDetector.h"

#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>
#include <QRegularExpression>
#include "Platform/Core/Locale.h"

namespace ondrix {

namespace phonenumbers = i18n::phonenumbers;

QList<DetectedLink> PhoneNumberDetector::phoneNumbers(const QString &text, const QString &defaultRegion) {
    // The matcher works on UTF-8 and gives byte offsets; lone surrogates
    // become replacement characters of three bytes, so offsets are mapped
    // back through the same encoding.
    const QByteArray utf8 = text.toUtf8();
    const std::string input(utf8.constData(), size_t(utf8.size()));
    phonenumbers::PhoneNumberMatcher matcher(*phonenumbers::PhoneNumberUtil::GetInstance(), input,
                                             defaultRegion.toStdString(), phonenumbers::PhoneNumberMatcher::VALID,
                                             std::numeric_limits<int>::max());
    QList<DetectedLink> found;
    phonenumbers::PhoneNumberMatch match;
    qsizetype byteOffset = 0;
    qsizetype unitOffset = 0;
    while (matcher.HasNext() && matcher.Next(&match)) {
        if (match.start() < byteOffset)
            continue;
        unitOffset += QString::fromUtf8(utf8.mid(byteOffset, match.start() - byteOffset)).size();
        byteOffset = match.start();
        const QString raw = QString::fromStdString(match.raw_string());
        found.append(DetectedLink{platform::Range(unitOffset, raw.size()), raw});
    }
    return found;
}

QString PhoneNumberDetector::currentRegion() {
    static const QRegularExpression region(QStringLiteral("^[a-zA-Z]{2,3}[_-](?:[A-Za-z]{4}[_-])?([A-Z]{2})"));
    const QRegularExpressionMatch match = region.match(platform::Locale::current().identifier());
    return match.hasMatch() ? match.captured(1) : QStringLiteral("US");
}

} // namespace ondrix
