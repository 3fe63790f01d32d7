/*
 * Turns predicate text and its arguments into a Predicate tree in one pass from left to right.
 * Each level of precedence has its own method: parseOr calls parseAnd, which calls parseNot, then
 * parsePrimary, which either starts again at parseOr for a parenthesis or reads a key, an operator
 * and a value through parseComparison. All of them share one place in the text and one index into
 * the arguments, and both only move forward. Any failure throws PredicateFormatError with the
 * current place, so no partial tree is returned.
 */
#include "OrvexFoundation/ObjectStore/PredicateFormat.h"
#include "OrvexFoundation/ObjectStore/Predicate.h"

namespace orvex {

// The position is both written into the message and kept as a number. It counts QChars from 0, so
// a fault at the very start reads "(at character 0)".
PredicateFormatError::PredicateFormatError(QString message, qsizetype position)
    : Error(QStringLiteral("PredicateFormatError"), 1,
            message + QStringLiteral(" (at character ") + QString::number(position) + QLatin1Char(')')),
      m_position(position) {}

namespace {

using O = Predicate::Operator;

/// Recursive descent over the format; depth is bounded so that hostile text
/// cannot exhaust the stack.
class Parser {
public:
    Parser(const QString &format, const QVariantList &arguments) : m_text(format), m_arguments(arguments) {}

    // parseOr stops at the first text it cannot use, so the two checks after it are needed: `a ==
    // 1 b` would otherwise pass as `a == 1`, and surplus arguments would be ignored.
    Predicate parse() {
        Predicate result = parseOr();
        skipSpace();
        if (m_position < m_text.size())
            fail(QStringLiteral("Unexpected text"));
        if (m_nextArgument != m_arguments.size())
            fail(QStringLiteral("More arguments than format specifiers"));
        return result;
    }

private:
    static constexpr int maximumDepth = 200;

    // Being noreturn, it lets parseOperator and parseValue end in a call to it without returning a
    // value.
    [[noreturn]] void fail(const QString &message) const { throw PredicateFormatError(message, m_position); }

    void skipSpace() {
        while (m_position < m_text.size() && m_text.at(m_position).isSpace())
            ++m_position;
    }

    bool atEnd() {
        skipSpace();
        return m_position >= m_text.size();
    }

    // Skips spaces, then matches a plain prefix. The place moves past the spaces even when the
    // symbol is absent, which does no harm because spaces carry no meaning between tokens.
    bool consumeSymbol(QStringView symbol) {
        skipSpace();
        if (QStringView(m_text).mid(m_position).startsWith(symbol)) {
            m_position += symbol.size();
            return true;
        }
        return false;
    }

    static bool isWordCharacter(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

    /// The word at the current place without consuming it.
    QStringView peekWord() {
        skipSpace();
        qsizetype end = m_position;
        while (end < m_text.size() && isWordCharacter(m_text.at(end)))
            ++end;
        return QStringView(m_text).mid(m_position, end - m_position);
    }

    // Compares the whole word, so a word such as ORDER is not taken for OR followed by DER. Case
    // does not matter, and on a mismatch the word stays for the next attempt.
    bool consumeKeyword(QLatin1StringView keyword) {
        const QStringView word = peekWord();
        if (word.compare(keyword, Qt::CaseInsensitive) != 0)
            return false;
        m_position += word.size();
        return true;
    }

    // Counts one level for as long as the object lives, so every return path gives the level back.
    // A parenthesis costs two levels, one in parseOr and one in parseNot, and a value costs one
    // more: 98 parentheses around a comparison reach 199 and pass, 99 reach 201 and fail.
    struct Depth {
        explicit Depth(Parser &parser) : parser(parser) {
            if (++parser.m_depth > maximumDepth)
                parser.fail(QStringLiteral("Predicate nested too deeply"));
        }
        ~Depth() { --parser.m_depth; }
        Parser &parser;
    };

    // OR binds weakest: `a == 1 OR b == 2 AND c == 3` becomes an OR of the first comparison and an
    // AND of the other two. A chain of ORs gives one flat node, and a single part is returned
    // without a wrapper.
    Predicate parseOr() {
        Depth depth(*this);
        QList<Predicate> parts{parseAnd()};
        while (consumeKeyword(QLatin1StringView("OR")) || consumeSymbol(u"||"))
            parts.append(parseAnd());
        return parts.size() == 1 ? parts.front() : Predicate::orPredicate(parts);
    }

    Predicate parseAnd() {
        QList<Predicate> parts{parseNot()};
        while (consumeKeyword(QLatin1StringView("AND")) || consumeSymbol(u"&&"))
            parts.append(parseNot());
        return parts.size() == 1 ? parts.front() : Predicate::andPredicate(parts);
    }

    // NOT binds tighter than AND, so `NOT a == 1 AND b == 2` negates only the first comparison. It
    // calls itself, so `NOT NOT x` is read as two nested negations.
    Predicate parseNot() {
        Depth depth(*this);
        if (consumeKeyword(QLatin1StringView("NOT")))
            return Predicate::notPredicate(parseNot());
        skipSpace();
        // A `!` directly before `=` is left alone, since it belongs to the operator `!=` and not
        // to a negation.
        if (m_position + 1 < m_text.size() && m_text.at(m_position) == QLatin1Char('!') &&
            m_text.at(m_position + 1) != QLatin1Char('=')) {
            ++m_position;
            return Predicate::notPredicate(parseNot());
        }
        return parsePrimary();
    }

    Predicate parsePrimary() {
        // The inner predicate is returned as it is, so parentheses shape the tree but leave no
        // node of their own.
        if (consumeSymbol(u"(")) {
            Predicate inner = parseOr();
            if (!consumeSymbol(u")"))
                fail(QStringLiteral("Missing closing parenthesis"));
            return inner;
        }
        // These words are tried before a key is read, so a key with such a name can only be given
        // through %K.
        if (consumeKeyword(QLatin1StringView("TRUEPREDICATE")))
            return Predicate::withValue(true);
        if (consumeKeyword(QLatin1StringView("FALSEPREDICATE")))
            return Predicate::withValue(false);
        return parseComparison();
    }

    // Arguments are used strictly in the order in which %K and %@ appear in the text.
    QVariant nextArgument() {
        if (m_nextArgument >= m_arguments.size())
            fail(QStringLiteral("Fewer arguments than format specifiers"));
        return m_arguments.at(m_nextArgument++);
    }

    QString parseKey() {
        // A key given this way is taken as it stands, so it may hold characters or reserved words
        // that a bare key cannot.
        if (consumeSymbol(u"%K")) {
            const QVariant argument = nextArgument();
            if (argument.typeId() != QMetaType::QString)
                fail(QStringLiteral("%K needs a key name"));
            return argument.toString();
        }
        const QStringView word = peekWord();
        // The place has not moved past the word yet, so the error points at its start.
        if (word.isEmpty() || word.front().isDigit())
            fail(QStringLiteral("Expected a key"));
        m_position += word.size();
        return word.toString();
    }

    // Spaces are not skipped first, so the bracket must touch the operator: `CONTAINS[cd]` gives
    // 3, while in `CONTAINS [cd]` the bracket is taken for the start of a value and fails.
    int parseOptions() {
        if (m_position >= m_text.size() || m_text.at(m_position) != QLatin1Char('['))
            return 0;
        ++m_position;
        int options = 0;
        while (m_position < m_text.size() && m_text.at(m_position) != QLatin1Char(']')) {
            const QChar c = m_text.at(m_position).toLower();
            if (c == QLatin1Char('c'))
                options |= Predicate::caseInsensitive;
            else if (c == QLatin1Char('d'))
                options |= Predicate::diacriticInsensitive;
            else
                fail(QStringLiteral("Unknown comparison option"));
            ++m_position;
        }
        if (m_position >= m_text.size())
            fail(QStringLiteral("Missing ]"));
        ++m_position;
        return options;
    }

    /// Operator and its options; `in` is reported through `isIn`.
    O parseOperator(int &options, bool &isIn) {
        isIn = false;
        options = 0;
        // The first match wins, so longer symbols must come before their own prefixes. With `<`
        // ahead of `<=`, the text `a <= 5` would leave `= 5` to be read as the value.
        static const struct {
            const char16_t *symbol;
            O op;
        } symbols[] = {{u"==", O::equalTo}, {u"!=", O::notEqualTo}, {u"<>", O::notEqualTo},
                       {u"<=", O::lessThanOrEqualTo}, {u"=<", O::lessThanOrEqualTo},
                       {u">=", O::greaterThanOrEqualTo}, {u"=>", O::greaterThanOrEqualTo},
                       {u"<", O::lessThan}, {u">", O::greaterThan}, {u"=", O::equalTo}};
        for (const auto &entry : symbols) {
            if (consumeSymbol(entry.symbol)) {
                options = parseOptions();
                return entry.op;
            }
        }
        static const struct {
            const char *word;
            O op;
        } words[] = {{"CONTAINS", O::contains}, {"BEGINSWITH", O::beginsWith}, {"ENDSWITH", O::endsWith},
                     {"LIKE", O::like}};
        for (const auto &entry : words) {
            if (consumeKeyword(QLatin1StringView(entry.word))) {
                options = parseOptions();
                return entry.op;
            }
        }
        if (consumeKeyword(QLatin1StringView("IN"))) {
            // IN has no Operator of its own. The equalTo returned with it is only a filler, and
            // parseComparison looks at isIn first.
            isIn = true;
            return O::equalTo;
        }
        fail(QStringLiteral("Expected a comparison operator"));
    }

    // Must be called with the place on the opening quote; only the same quote character ends the
    // string. A backslash makes n a line break and t a tab, and any other character stands for
    // itself, so an escaped quote does not end the string.
    QString parseQuoted() {
        const QChar quote = m_text.at(m_position++);
        QString result;
        while (m_position < m_text.size() && m_text.at(m_position) != quote) {
            QChar c = m_text.at(m_position++);
            if (c == QLatin1Char('\\') && m_position < m_text.size()) {
                const QChar escaped = m_text.at(m_position++);
                if (escaped == QLatin1Char('n'))
                    c = QLatin1Char('\n');
                else if (escaped == QLatin1Char('t'))
                    c = QLatin1Char('\t');
                else
                    c = escaped;
            }
            result.append(c);
        }
        if (m_position >= m_text.size())
            fail(QStringLiteral("Unterminated string"));
        ++m_position;
        return result;
    }

    QVariant parseValue() {
        Depth depth(*this);
        skipSpace();
        if (m_position >= m_text.size())
            fail(QStringLiteral("Expected a value"));
        // The argument becomes the value without being parsed, so quotes or operators inside it
        // remain plain content.
        if (consumeSymbol(u"%@"))
            return nextArgument();
        const QChar c = m_text.at(m_position);
        if (c == QLatin1Char('"') || c == QLatin1Char('\''))
            return parseQuoted();
        if (c == QLatin1Char('{')) {
            ++m_position;
            QVariantList list;
            // The closing brace is tried first so that `{}` gives an empty list. After a comma
            // another value is required, so `{1,}` fails.
            if (!consumeSymbol(u"}")) {
                do {
                    list.append(parseValue());
                } while (consumeSymbol(u","));
                if (!consumeSymbol(u"}"))
                    fail(QStringLiteral("Missing }"));
            }
            return list;
        }
        // Tried as whole words before numbers; a bare word that is none of these ends in the error
        // below, so text values need quotes or %@.
        if (consumeKeyword(QLatin1StringView("TRUE")) || consumeKeyword(QLatin1StringView("YES")))
            return true;
        if (consumeKeyword(QLatin1StringView("FALSE")) || consumeKeyword(QLatin1StringView("NO")))
            return false;
        if (consumeKeyword(QLatin1StringView("nil")) || consumeKeyword(QLatin1StringView("NULL")))
            return QVariant();
        qsizetype end = m_position;
        if (end < m_text.size() && (m_text.at(end) == QLatin1Char('-') || m_text.at(end) == QLatin1Char('+')))
            ++end;
        while (end < m_text.size() && (m_text.at(end).isDigit() || m_text.at(end) == QLatin1Char('.') ||
                                       m_text.at(end) == QLatin1Char('e') || m_text.at(end) == QLatin1Char('E')))
            ++end;
        const QString number = m_text.mid(m_position, end - m_position);
        bool ok = false;
        // The integer reading comes first, so 42 stays an exact qint64 while 4.5 becomes a double.
        // Digits too large for 64 bits fail here and are then read as a double. The place moves
        // only on success, which keeps the error at the start of the value.
        if (const qlonglong integer = number.toLongLong(&ok); ok) {
            m_position = end;
            return qint64(integer);
        }
        if (const double real = number.toDouble(&ok); ok) {
            m_position = end;
            return real;
        }
        fail(QStringLiteral("Expected a value"));
    }

    Predicate parseComparison() {
        const QString key = parseKey();
        int options = 0;
        bool isIn = false;
        const O op = parseOperator(options, isIn);
        const QVariant value = parseValue();
        if (isIn) {
            if (value.typeId() == QMetaType::QVariantList)
                return Predicate::oneOf(key, value.toList());
            // A string list passed through %@ has a type of its own, so it is copied into a
            // QVariantList, the form oneOf takes.
            if (value.typeId() == QMetaType::QStringList) {
                QVariantList list;
                for (const QString &text : value.toStringList())
                    list.append(text);
                return Predicate::oneOf(key, list);
            }
            fail(QStringLiteral("IN needs a list"));
        }
        return Predicate::comparison(key, op, value, options);
    }

    // Both are references to the caller's objects, so a Parser must not outlive them.
    // parsePredicateFormat keeps to this by using a temporary within one expression.
    const QString &m_text;
    const QVariantList &m_arguments;
    qsizetype m_position = 0;
    qsizetype m_nextArgument = 0;
    int m_depth = 0;
};

} // namespace

Predicate parsePredicateFormat(const QString &format, const QVariantList &arguments) {
    return Parser(format, arguments).parse();
}

} // namespace orvex
