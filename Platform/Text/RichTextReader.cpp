#include "Platform/Text/RichTextReader.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <unicode/ucnv.h>
#include <vector>

namespace platform {

namespace {

/// Destinations whose text is not part of the document's text.
const QSet<QByteArray> &skippedDestinations() {
    static const QSet<QByteArray> names = {
        "fonttbl",   "colortbl",  "stylesheet", "info",         "pict",           "object",    "header",
        "headerl",   "headerr",   "headerf",    "footer",       "footerl",        "footerr",   "footerf",
        "fldinst",   "themedata", "datastore",  "latentstyles", "listtable",      "rsidtbl",   "generator",
        "xmlnstbl",  "filetbl",   "revtbl",     "pgdsctbl",     "listoverridetable", "expandedcolortbl",
        "colorschememapping", "NeXTGraphic", "nonshppict", "shppict", "bkmkstart", "bkmkend", "footnote",
        "mmathPr",   "operator",  "author",     "title",        "comment",        "falt",      "panose",
    };
    return names;
}

struct GroupState {
    bool skipping = false;
    int unicodeSkipCount = 1;
};

class Reader {
public:
    explicit Reader(const QByteArray &data) : m_data(data) {}

    QString read() {
        std::vector<GroupState> groups;
        groups.push_back({});
        qsizetype pendingSkip = 0;   // characters still to skip after \uN
        while (m_position < m_data.size()) {
            const char c = m_data.at(m_position++);
            if (c == '{') {
                flushBytes();
                // Deeply nested input gets no deeper: the group is read as
                // part of its parent.
                if (groups.size() < 4096)
                    groups.push_back(groups.back());
                pendingSkip = 0;
                continue;
            }
            if (c == '}') {
                flushBytes();
                if (groups.size() <= 1)
                    break;
                groups.pop_back();
                pendingSkip = 0;
                continue;
            }
            if (c == '\r' || c == '\n')
                continue;
            GroupState &state = groups.back();
            if (c != '\\') {
                if (pendingSkip > 0) {
                    --pendingSkip;
                    continue;
                }
                if (!state.skipping)
                    appendByte(c);
                continue;
            }
            if (m_position >= m_data.size())
                break;
            const char next = m_data.at(m_position);
            if (isLetter(next)) {
                const auto [word, parameter] = controlWord();
                handleWord(word, parameter, state, pendingSkip);
                continue;
            }
            ++m_position;
            if (next == '\'') {
                const int byte = hexByte();
                if (byte < 0)
                    continue;
                if (pendingSkip > 0) {
                    --pendingSkip;
                    continue;
                }
                if (!state.skipping)
                    appendByte(char(byte));
                continue;
            }
            if (pendingSkip > 0) {
                --pendingSkip;
                continue;
            }
            if (next == '*') {
                state.skipping = true;
                continue;
            }
            if (state.skipping)
                continue;
            switch (next) {
            case '\\':
            case '{':
            case '}':
                appendByte(next);
                break;
            case '~':
                appendCharacter(QChar(0x00A0));
                break;
            case '_':
                appendCharacter(QChar(0x2011));
                break;
            case '\r':
            case '\n':
                appendCharacter(u'\n');
                break;
            default:
                break;   // optional hyphens and unknown symbols
            }
        }
        flushBytes();
        return m_text;
    }

    void setCodePage(int codePage) { m_codePage = codePage; }

private:
    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    std::pair<QByteArray, std::optional<int>> controlWord() {
        const qsizetype start = m_position;
        while (m_position < m_data.size() && isLetter(m_data.at(m_position)) && m_position - start < 32)
            ++m_position;
        const QByteArray word = m_data.mid(start, m_position - start);
        std::optional<int> parameter;
        bool negative = false;
        if (m_position < m_data.size() && m_data.at(m_position) == '-') {
            negative = true;
            ++m_position;
        }
        qint64 value = 0;
        qsizetype digits = 0;
        while (m_position < m_data.size() && m_data.at(m_position) >= '0' && m_data.at(m_position) <= '9') {
            if (digits < 10)
                value = value * 10 + (m_data.at(m_position) - '0');
            ++digits;
            ++m_position;
        }
        if (digits > 0)
            parameter = int(std::clamp<qint64>(negative ? -value : value, -2147483647, 2147483647));
        if (m_position < m_data.size() && m_data.at(m_position) == ' ')
            ++m_position;
        return {word, parameter};
    }

    int hexByte() {
        if (m_position + 2 > m_data.size())
            return -1;
        bool ok = false;
        const int value = m_data.mid(m_position, 2).toInt(&ok, 16);
        m_position += 2;
        return ok ? value : -1;
    }

    void handleWord(const QByteArray &word, std::optional<int> parameter, GroupState &state, qsizetype &pendingSkip) {
        if (word == "ansicpg" && parameter) {
            flushBytes();
            m_codePage = *parameter;
            return;
        }
        if (word == "uc" && parameter) {
            state.unicodeSkipCount = std::clamp(*parameter, 0, 16);
            return;
        }
        if (skippedDestinations().contains(word)) {
            state.skipping = true;
            return;
        }
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        if (state.skipping)
            return;
        if (word == "u" && parameter) {
            int code = *parameter;
            if (code < 0)
                code += 65536;
            if (code >= 0 && code <= 0xFFFF)
                appendCharacter(QChar(char16_t(code)));
            pendingSkip = state.unicodeSkipCount;
            return;
        }
        static const QHash<QByteArray, char16_t> characters = {
            {"par", u'\n'},        {"sect", u'\n'},       {"page", u'\n'},      {"row", u'\n'},
            {"line", 0x2028},      {"tab", u'\t'},        {"cell", u'\t'},      {"emdash", 0x2014},
            {"endash", 0x2013},    {"bullet", 0x2022},    {"lquote", 0x2018},   {"rquote", 0x2019},
            {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003},  {"enspace", 0x2002},
            {"qmspace", 0x2005},   {"zwj", 0x200D},       {"zwnj", 0x200C},
        };
        const auto found = characters.constFind(word);
        if (found != characters.cend())
            appendCharacter(QChar(*found));
    }

    void appendByte(char byte) { m_bytes.append(byte); }

    void appendCharacter(QChar character) {
        flushBytes();
        m_text.append(character);
    }

    void flushBytes() {
        if (m_bytes.isEmpty())
            return;
        m_text += decoded(m_bytes);
        m_bytes.clear();
    }

    QString decoded(const QByteArray &bytes) const {
        UErrorCode status = U_ZERO_ERROR;
        const QByteArray name = "windows-" + QByteArray::number(m_codePage);
        UConverter *converter = ucnv_open(name.constData(), &status);
        if (U_FAILURE(status) || !converter) {
            status = U_ZERO_ERROR;
            converter = ucnv_open("windows-1252", &status);
        }
        if (U_FAILURE(status) || !converter)
            return QString::fromLatin1(bytes);
        QString result(bytes.size() * 2 + 2, Qt::Uninitialized);
        const int32_t length = ucnv_toUChars(converter, reinterpret_cast<UChar *>(result.data()),
                                             int32_t(result.size()), bytes.constData(), int32_t(bytes.size()), &status);
        ucnv_close(converter);
        if (U_FAILURE(status))
            return QString::fromLatin1(bytes);
        result.truncate(length);
        return result;
    }

    const QByteArray &m_data;
    qsizetype m_position = 0;
    int m_codePage = 1252;
    QByteArray m_bytes;
    QString m_text;
};

} // namespace

std::optional<QString> plainTextOfRichTextDocument(const QByteArray &data) {
    if (!data.startsWith("{\\rtf"))
        return std::nullopt;
    Reader reader(data);
    return reader.read();
}

} // namespace platform
