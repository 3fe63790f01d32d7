/*
 * Checks a route's JSON argument against a table of field rules and gives the first violation as
 * text, or an empty string when there is none. The route picks its table in rules(), and
 * argumentViolation() walks it in two passes: first the names present in the argument, then each
 * rule in table order. Nothing here keeps state between calls except the tables and one timestamp
 * expression, which are built on first use and not changed afterwards.
 */
#include "FakeDropboxArgumentRules.h"
#include <QJsonValue>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace testdoubles {

namespace {

using Route = FakeDropboxServer::Route;

// The argument rules of the routes, from the public route definitions.
enum class FieldType { boolean, text, unsigned32, unsigned64, writeMode, timestamp, object, list };

// The bounds count characters for text and limit the value for the unsigned types; the other types
// ignore them. A pattern is read for text only, and null means that any text will do.
struct FieldRule {
    const char *name;
    FieldType type;
    bool required = false;
    qint64 minimum = 0;
    qint64 maximum = 0;        // 0: no upper bound
    const char *pattern = nullptr;
};

// The trailing "?" lets the empty path through, which stands for the root; the read and write
// patterns below refuse it. "[\r\n]" is spelled out because "." does not match line breaks by
// default.
const char *const listPathPattern = R"((/(.|[\r\n])*)?|id:.*|(ns:[0-9]+(/.*)?))";
const char *const readPathPattern = R"((/(.|[\r\n])*|id:.*)|(rev:[0-9a-f]{9,})|(ns:[0-9]+(/.*)?))";
const char *const writePathPattern = R"((/(.|[\r\n])*)|(ns:[0-9]+(/.*)?)|(id:.*))";
const char *const revisionPattern = "[0-9a-f]+";

// The lists are static, so the returned reference stays valid after the call. A row that stops
// after the type is an optional field without bounds or pattern.
const QList<FieldRule> &rules(Route route) {
    static const QList<FieldRule> listFolder{
        {"path", FieldType::text, true, 0, 0, listPathPattern},
        {"recursive", FieldType::boolean},
        {"include_media_info", FieldType::boolean},
        {"include_deleted", FieldType::boolean},
        {"include_has_explicit_shared_members", FieldType::boolean},
        {"include_mounted_folders", FieldType::boolean},
        {"limit", FieldType::unsigned32, false, 1, 2000},
        {"shared_link", FieldType::object},
        {"include_property_groups", FieldType::object},
        {"include_non_downloadable_files", FieldType::boolean},
    };
    static const QList<FieldRule> listFolderContinue{{"cursor", FieldType::text, true, 1}};
    // A timeout of 29 is out of range, while 30 and 480 both fit, since the two bounds are
    // inclusive.
    static const QList<FieldRule> longpoll{
        {"cursor", FieldType::text, true, 1},
        {"timeout", FieldType::unsigned64, false, 30, 480},
    };
    static const QList<FieldRule> download{
        {"path", FieldType::text, true, 0, 0, readPathPattern},
        {"rev", FieldType::text, false, 9, 0, revisionPattern},
    };
    static const QList<FieldRule> upload{
        {"path", FieldType::text, true, 0, 0, writePathPattern},
        {"mode", FieldType::writeMode},
        {"autorename", FieldType::boolean},
        {"client_modified", FieldType::timestamp},
        {"mute", FieldType::boolean},
        {"property_groups", FieldType::list},
        {"strict_conflict", FieldType::boolean},
        {"content_hash", FieldType::text, false, 64, 64},
    };
    static const QList<FieldRule> deleteV2{
        {"path", FieldType::text, true, 0, 0, writePathPattern},
        {"parent_rev", FieldType::text, false, 9, 0, revisionPattern},
    };
    static const QList<FieldRule> none;
    switch (route) {
    case Route::listFolder: return listFolder;
    case Route::listFolderContinue: return listFolderContinue;
    case Route::listFolderLongpoll: return longpoll;
    case Route::download: return download;
    case Route::upload: return upload;
    case Route::deleteV2: return deleteV2;
    // With an empty table every field counts as unknown, so only an empty argument passes for
    // these two routes.
    case Route::token:
    case Route::revoke: return none;
    }
    return none;
}

} // namespace

QString argumentViolation(FakeDropboxServer::Route route, const QJsonObject &argument) {
    const QList<FieldRule> &fieldRules = rules(route);
    // Names are checked before values, so an unknown field is reported even when a required one is
    // missing too.
    for (auto it = argument.begin(); it != argument.end(); ++it) {
        const bool known = std::any_of(fieldRules.begin(), fieldRules.end(),
            [&](const FieldRule &rule) { return it.key() == QLatin1String(rule.name); });
        if (!known) {
            return QStringLiteral("unknown field '%1'").arg(it.key());
        }
    }
    for (const FieldRule &rule : fieldRules) {
        const QString name = QString::fromLatin1(rule.name);
        const QJsonValue value = argument.value(name);
        // A missing key reads as undefined, which is distinct from a JSON null.
        if (value.isUndefined()) {
            if (rule.required) {
                return QStringLiteral("missing required field '%1'").arg(name);
            }
            continue;
        }
        if (value.isNull()) {
            continue;   // an absent optional value
        }
        switch (rule.type) {
        case FieldType::boolean:
            if (!value.isBool()) {
                return QStringLiteral("'%1': expected boolean").arg(name);
            }
            break;
        case FieldType::text: {
            if (!value.isString()) {
                return QStringLiteral("'%1': expected string").arg(name);
            }
            const QString text = value.toString();
            // Equal bounds demand an exact length: content_hash has 64 and 64, so 63 or 65
            // characters fail. A rev has 9 and 0, so it needs nine or more.
            if (text.size() < rule.minimum || (rule.maximum > 0 && text.size() > rule.maximum)) {
                return QStringLiteral("'%1': wrong length").arg(name);
            }
            if (rule.pattern) {
                // Anchoring makes the pattern cover the whole text. Without it the list path
                // pattern would accept "photos" by matching nothing at its start; anchored,
                // "photos" fails and "/photos" passes.
                const QRegularExpression pattern(QRegularExpression::anchoredPattern(QString::fromLatin1(rule.pattern)));
                if (!pattern.match(text).hasMatch()) {
                    return QStringLiteral("'%1': did not match pattern").arg(name);
                }
            }
            break;
        }
        case FieldType::unsigned32:
        case FieldType::unsigned64: {
            const double number = value.toDouble(-1);
            // JSON numbers arrive as doubles, so 30.0 is an integer here and 30.5 is not. The
            // limit is 2^53, up to which a double holds each whole number exactly. Both unsigned
            // types share this test; narrower ranges come from the rule.
            if (!value.isDouble() || number < 0 || number > 9007199254740992.0 || number != std::floor(number)) {
                return QStringLiteral("'%1': expected integer").arg(name);
            }
            if (number < static_cast<double>(rule.minimum)
                || (rule.maximum > 0 && number > static_cast<double>(rule.maximum))) {
                return QStringLiteral("'%1': out of range").arg(name);
            }
            break;
        }
        case FieldType::writeMode: {
            // The mode may be a plain string such as "add" or an object with a ".tag". Anything
            // else gives an empty tag and ends as unknown.
            const QString tag = value.isString() ? value.toString() : value.toObject().value(QStringLiteral(".tag")).toString();
            if (tag == QLatin1String("update")) {
                // The plain string "update" fails here too, because a string converts to an empty
                // object that has no revision in it.
                if (!value.toObject().value(QStringLiteral("update")).isString()) {
                    return QStringLiteral("'mode': update needs a revision");
                }
            } else if (tag != QLatin1String("add") && tag != QLatin1String("overwrite")) {
                return QStringLiteral("'mode': unknown tag");
            }
            break;
        }
        case FieldType::timestamp: {
            // Only whole seconds with a closing "Z" fit; fractions of a second or a numeric offset
            // are refused. The test is on the shape, not on the calendar.
            static const QRegularExpression format(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$)"));
            if (!value.isString() || !format.match(value.toString()).hasMatch()) {
                return QStringLiteral("'%1': expected timestamp").arg(name);
            }
            break;
        }
        case FieldType::object:
            if (!value.isObject()) {
                return QStringLiteral("'%1': expected object").arg(name);
            }
            break;
        case FieldType::list:
            if (!value.isArray()) {
                return QStringLiteral("'%1': expected list").arg(name);
            }
            break;
        }
    }
    return {};
}

} // namespace testdoubles
