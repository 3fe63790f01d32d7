// Automation URLs come from any program or web page. Parsing never crashes;
// a URL that splits is rebuilt to the same text; an error callback carries
// exactly the reason; and results appended to a success callback read back
// unchanged whatever their text.
#include <QString>
#include <cstdint>
#include "Automation/AutomationURLParser.h"
#include "Automation/CallbackURL.h"
#include "Automation/StrictBase64.h"
#include "Automation/URLComponents.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzzsupport::quietLogs();
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    if (const auto components = ondrix::URLComponents::withString(text)) {
        if (components->string() != text)
            fuzzsupport::fail("a split URL does not rebuild to its text");
        (void)components->lastPathComponent();
        (void)components->queryItems();
    }

    const ondrix::AutomationURLParser parser;
    const auto result = parser.parse(text, std::nullopt);
    if (const auto *failure = std::get_if<ondrix::AutomationURLParser::Failure>(&result)) {
        if (failure->errorCallbackURL) {
            const auto callback = ondrix::URLComponents::withString(*failure->errorCallbackURL);
            if (!callback || callback->queryItems()->size() != 1 ||
                callback->queryValue(QStringLiteral("reason")) != failure->reason)
                fuzzsupport::fail("the error callback does not carry the reason alone");
        }
    } else if (const auto &request = std::get<ondrix::AutomationURLParser::Success>(result).request;
               request.successCallback) {
        // The input's own text, used as a title, must survive the trip.
        const QString appended =
            ondrix::appending(*request.successCallback, {ondrix::Automation::Result::noteTitle(text)});
        const auto callback = ondrix::URLComponents::withString(appended);
        if (!callback || callback->queryItems()->last().value != text)
            fuzzsupport::fail("an appended result does not read back");
    }

    if (const auto bytes = ondrix::strictBase64Decoded(text)) {
        if (QString::fromLatin1(bytes->toBase64()).size() != text.size())
            fuzzsupport::fail("strict Base64 accepted a text of another length than its encoding");
    }
    return 0;
}
