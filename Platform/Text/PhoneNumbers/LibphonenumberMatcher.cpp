#include <QByteArray>
#include <limits>
#include <phonenumbers/phonenumbermatch.h>
#include <phonenumbers/phonenumbermatcher.h>
#include <phonenumbers/phonenumberutil.h>
#include <string>
#include "Platform/Text/PhoneNumberMatcher.h"

namespace platform {

namespace {

namespace phonenumbers = i18n::phonenumbers;

/// Phone numbers through libphonenumber.
class LibphonenumberMatcher final : public PhoneNumberMatcher {
public:
    [[nodiscard]] QList<Match> validNumbers(const QString &text, const QString &defaultRegion) const override {
        // The matcher works on UTF-8 and gives byte offsets; lone surrogates
        // become replacement characters of three bytes, so offsets are mapped
        // back through the same encoding.
        const QByteArray utf8 = text.toUtf8();
        const std::string input(utf8.constData(), size_t(utf8.size()));
        phonenumbers::PhoneNumberMatcher matcher(*phonenumbers::PhoneNumberUtil::GetInstance(), input,
                                                 defaultRegion.toStdString(), phonenumbers::PhoneNumberMatcher::VALID,
                                                 std::numeric_limits<int>::max());
        QList<Match> found;
        phonenumbers::PhoneNumberMatch match;
        qsizetype byteOffset = 0;
        qsizetype unitOffset = 0;
        while (matcher.HasNext() && matcher.Next(&match)) {
            if (match.start() < byteOffset)
                continue;
            unitOffset += QString::fromUtf8(utf8.mid(byteOffset, match.start() - byteOffset)).size();
            byteOffset = match.start();
            found.append(Match{unitOffset, QString::fromStdString(match.raw_string())});
        }
        return found;
    }
};

} // namespace

} // namespace platform

/// What the platform calls when it loads this module, the first time text
/// with digits is searched for phone numbers.
extern "C" Q_DECL_EXPORT platform::PhoneNumberMatcher *ondrixMakePhoneNumberMatcher() {
    return new platform::LibphonenumberMatcher;
}
