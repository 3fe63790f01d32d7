/*
 * Turns RTF bytes into a string with attribute runs in a single forward pass. The reader keeps a
 * stack of group states, collects literal bytes until something changes, then decodes them and
 * sends them to the text, a font name or a field instruction, depending on the destination.
 * Control words change the top state, fill the font and colour tables or add special characters.
 * Attributes are worked out when a run begins, so the tables must have been read before the text
 * that refers to them.
 */
#include "Platform/TextStyles/RichTextReader.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <unicode/ucnv.h>
#include <vector>
#include "Platform/TextStyles/Color.h"
#include "Platform/TextStyles/Font.h"
#include "Platform/TextStyles/TextAttributeName.h"
#include "Platform/TextStyles/TextParagraphStyle.h"
#include "Platform/Values/AttributedString.h"

namespace platform {

namespace {

/// Destinations whose text is not part of the document's text.
const QSet<QByteArray> &skippedDestinations() {
    static const QSet<QByteArray> names = {
        "fonttbl",   "colortbl",  "stylesheet", "info",         "pict",           "object",    "header",
        "headerl",   "headerr",   "headerf",    "footer",       "footerl",        "footerr",   "footerf",
        "themedata", "datastore",  "latentstyles", "listtable",      "rsidtbl",   "generator",
        "xmlnstbl",  "filetbl",   "revtbl",     "pgdsctbl",     "listoverridetable", "expandedcolortbl",
        "colorschememapping", "NeXTGraphic", "nonshppict", "shppict", "bkmkstart", "bkmkend", "footnote",
        "mmathPr",   "operator",  "author",     "title",        "comment",        "falt",      "panose",
    };
    return names;
}

/// Where the text of a group goes.
enum class Destination { text, skipped, fontTable, colorTable, fieldInstruction };

/// Paragraph formatting as the document gives it, in twips.
struct ParagraphFormat {
    // Every default here counts as plain: a paragraph that differs from them gets a paragraph
    // style in the result.
    TextAlignment alignment = TextAlignment::natural;
    int leftIndent = 0;
    int firstLineIndent = 0;   // relative to the left indent
    int rightIndent = 0;
    int spaceBefore = 0;
    int spaceAfter = 0;
    int minimumLineHeight = 0;
    QList<TextTab> tabStops;
    TextAlignment nextTabAlignment = TextAlignment::left;   // a stop is left-aligned unless \tqr or \tqc precede it
    bool operator==(const ParagraphFormat &) const = default;
};

/// Tab stops past this many are ignored.
constexpr qsizetype maximumTabStops = 256;

/// Character formatting, with the paragraph's; `==` tells when a new run begins.
struct CharacterFormat {
    bool bold = false;
    bool italic = false;
    int underline = 0;           // an UnderlineStyle value
    bool strikethrough = false;
    int superscript = 0;         // 1 superscript, -1 subscript
    int baselineHalfPoints = 0;  // \up and \dn
    int color = 0;               // index into the colour table; 0 is automatic
    int font = -1;               // number in the font table; -1 the default font
    // In half points, so 24 is a 12 point font.
    int halfPoints = 24;
    QString link;
    ParagraphFormat paragraph;
    bool operator==(const CharacterFormat &) const = default;
};

// What a group inherits and may change for itself. An opening brace copies the parent's state and
// a closing brace drops the copy, which is how formatting set inside a group ends with it.
struct GroupState {
    Destination destination = Destination::text;
    int unicodeSkipCount = 1;
    CharacterFormat format;
    // True for the tables and the field instruction too, not just for skipped groups; callers that
    // want those must test the destination first.
    [[nodiscard]] bool skipping() const { return destination != Destination::text; }
};

/// Groups nested deeper than this are read as part of their parent, so
/// hostile input cannot make the state stack grow without end.
constexpr std::size_t maximumNesting = 256;
/// Colour and font tables are cut off here.
constexpr qsizetype maximumTableSize = 4096;

/// The target of a HYPERLINK field instruction: `HYPERLINK "url"` (switches
/// such as \l "anchor" after it are ignored); empty for other fields.
QString hyperlinkTarget(const QString &instruction) {
    const QString trimmed = instruction.trimmed();
    if (!trimmed.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return {};
    // For HYPERLINK "page" the nine letters of the keyword are dropped, the closing quote is found
    // at index 5, and the four characters between the quotes are returned.
    QString rest = trimmed.mid(9).trimmed();
    if (rest.startsWith(u'"')) {
        const qsizetype end = rest.indexOf(u'"', 1);
        // Without a closing quote, everything after the opening one is the target.
        return end < 0 ? rest.mid(1) : rest.mid(1, end - 1);
    }
    // An unquoted target ends at the first space.
    return rest.section(u' ', 0, 0);
}

// Reads one document, once: position, text, runs and tables are members that read() fills as it
// goes and does not reset. Output is built in order, so the text and its runs grow together.
class Reader {
public:
    explicit Reader(const QByteArray &data, qsizetype start) : m_data(data), m_position(start) {}
    ~Reader() {
        if (m_converter)
            ucnv_close(m_converter);
    }
    // The reader owns the ICU converter; a copy would close the same one a second time.
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // Walks the bytes once, handling braces, line breaks, literal bytes and backslash sequences in
    // that order. Malformed or truncated input does not make it fail: it returns the text gathered
    // until then.
    AttributedString read() {
        std::vector<GroupState> groups;
        // A base state below the document's own group, so groups.back() is valid throughout the
        // loop.
        groups.push_back({});
        qsizetype pendingSkip = 0;   // characters still to skip after \uN
        while (m_position < m_data.size()) {
            const char c = m_data.at(m_position++);
            if (c == '{') {
                // Bytes gathered so far belong to the outer group and must be handed over before
                // the new state is in place.
                flush(groups.back());
                if (groups.size() < maximumNesting)
                    groups.push_back(groups.back());
                else
                    ++m_unstackedGroups;
                pendingSkip = 0;
                continue;
            }
            if (c == '}') {
                flush(groups.back());
                pendingSkip = 0;
                // Groups past the bound are the innermost ones, so their closing braces come
                // first. They are counted off before any real state is popped, or the stack would
                // lose step with the braces.
                if (m_unstackedGroups > 0) {
                    --m_unstackedGroups;
                    continue;
                }
                // A closing brace with no open group ends the reading and leaves the base state in
                // place.
                if (groups.size() <= 1)
                    break;
                // A copy, since pop_back destroys the element and its destination is still needed
                // below.
                const GroupState closed = groups.back();
                groups.pop_back();
                // Stores a last font entry that had no closing semicolon. Groups nested within the
                // font table do not end an entry when they close, since their parent is still the
                // font table.
                if (closed.destination == Destination::fontTable && groups.back().destination != Destination::fontTable)
                    endFontEntry();
                // The document ends with its own group: what follows is not
                // part of it (in a flattened package, the attachment files).
                if (groups.size() <= 1)
                    break;
                continue;
            }
            // Raw line breaks only lay out the RTF source: they are not text and do not count as
            // skipped characters.
            if (c == '\r' || c == '\n')
                continue;
            GroupState &state = groups.back();
            if (c != '\\') {
                if (pendingSkip > 0) {
                    --pendingSkip;
                    continue;
                }
                plainByte(c, state);
                continue;
            }
            if (m_position >= m_data.size())
                break;
            const char next = m_data.at(m_position);
            if (isLetter(next)) {
                // The word is consumed first, then the pending bytes are flushed with the old
                // state, and only then may the word change the format, destination or code page.
                const auto [word, parameter] = controlWord();
                flush(state);
                handleWord(word, parameter, state, pendingSkip);
                continue;
            }
            ++m_position;
            if (next == '\'') {
                // Two hex digits give one byte in the document's code page. A pair that is not hex
                // is passed over without using up a skip.
                const int byte = hexByte();
                if (byte < 0)
                    continue;
                if (pendingSkip > 0) {
                    --pendingSkip;
                    continue;
                }
                // Goes straight to appendByte, not through plainByte, so an escaped semicolon in a
                // font name does not end the entry. Escaped bytes in the colour table and in
                // skipped groups are dropped.
                if (state.destination == Destination::text || state.destination == Destination::fieldInstruction ||
                    state.destination == Destination::fontTable)
                    appendByte(char(byte), state);
                continue;
            }
            if (pendingSkip > 0) {
                --pendingSkip;
                continue;
            }
            if (next == '*') {
                flush(state);
                // Assumes an optional destination is unknown and skips it. The word that follows
                // can still choose a destination that is read, as in \*\fldinst.
                if (state.destination == Destination::text)
                    state.destination = Destination::skipped;
                continue;
            }
            switch (next) {
            case '\\':
            case '{':
            case '}':
                plainByte(next, state);
                break;
            case '~':
                appendCharacter(QChar(0x00A0), state);
                break;
            case '_':
                appendCharacter(QChar(0x2011), state);
                break;
            // A backslash before a line break means a new paragraph, the same as \par.
            case '\r':
            case '\n':
                appendCharacter(u'\n', state);
                break;
            default:
                break;   // optional hyphens and unknown symbols
            }
        }
        // Input that stops inside a group still has bytes waiting here; after a closing brace
        // there are none left and this does nothing.
        flush(groups.back());
        return AttributedString::withRuns(m_text, m_runs);
    }

private:
    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    // Reads the letters, an optional signed number and one delimiting space, starting at the first
    // letter and leaving the position after them. For "fs24 Hi" it returns fs and 24, and "Hi" is
    // what comes next; a second space would be text.
    std::pair<QByteArray, std::optional<int>> controlWord() {
        const qsizetype start = m_position;
        // A word is cut at 32 letters; any further ones are read as ordinary text.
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
            // Ten digits fit easily in 64 bits. Later digits are consumed but not added, so a long
            // number cannot overflow before the clamp below.
            if (digits < 10)
                value = value * 10 + (m_data.at(m_position) - '0');
            ++digits;
            ++m_position;
        }
        // The lower bound is one above the smallest int, so a parameter can be negated without
        // overflow. Without digits there is no parameter, which differs from a parameter of zero.
        if (digits > 0)
            parameter = int(std::clamp<qint64>(negative ? -value : value, -2147483647, 2147483647));
        if (m_position < m_data.size() && m_data.at(m_position) == ' ')
            ++m_position;
        return {word, parameter};
    }

    // The byte's value, or -1 when fewer than two characters remain or they are not a hex number.
    // The position stays put only in the first case.
    int hexByte() {
        if (m_position + 2 > m_data.size())
            return -1;
        bool ok = false;
        const int value = m_data.mid(m_position, 2).toInt(&ok, 16);
        m_position += 2;
        return ok ? value : -1;
    }

    /// A literal byte: text, part of a font name, or the end of a table entry.
    void plainByte(char byte, GroupState &state) {
        switch (state.destination) {
        case Destination::text:
        case Destination::fieldInstruction:
            appendByte(byte, state);
            break;
        case Destination::fontTable:
            if (byte == ';') {
                // The name's last bytes are still waiting undecoded, so they must be flushed
                // before the entry is stored.
                flush(state);
                endFontEntry();
            }
            else
                appendByte(byte, state);
            break;
        case Destination::colorTable:
            // A semicolon closes an entry even when no component was given. In
            // ";\red255\green0\blue0;" entry 0 is therefore empty, meaning automatic, and entry 1
            // is red.
            if (byte == ';' && m_colors.size() < maximumTableSize) {
                m_colors.append(m_pendingColor);
                m_pendingColor.reset();
            }
            break;
        case Destination::skipped:
            break;
        }
    }

    // A toggle word is on without a number or with a nonzero one: \b and \b1 switch on, \b0
    // switches off.
    static bool switchedOn(std::optional<int> parameter) { return !parameter || *parameter != 0; }

    // The order of the tests matters. Document settings, raw data and destinations come first and
    // work in any group; table words come next; then the skip count and the test for ignored
    // groups; formatting and special characters are reached only for document text.
    void handleWord(const QByteArray &word, std::optional<int> parameter, GroupState &state, qsizetype &pendingSkip) {
        if (word == "ansicpg" && parameter) {
            setCodePage(*parameter);
            return;
        }
        if (word == "deff" && parameter) {
            m_defaultFont = *parameter;
            return;
        }
        if (word == "bin") {
            // Raw bytes follow (a picture's data, say); braces among them
            // are data, not groups.
            const qsizetype count = std::max(parameter.value_or(0), 0);
            // The count is cut to what is left, so the position never passes the end of the data.
            m_position += std::min<qsizetype>(count, m_data.size() - m_position);
            return;
        }
        if (word == "uc" && parameter) {
            // Kept in the group state, so a count set inside a group no longer applies after its
            // closing brace.
            state.unicodeSkipCount = std::clamp(*parameter, 0, 16);
            return;
        }
        // Destinations whose text is read: before the skipped ones, since
        // "\*" marks some of them as optional.
        if (word == "fonttbl") {
            state.destination = Destination::fontTable;
            return;
        }
        if (word == "colortbl") {
            state.destination = Destination::colorTable;
            m_pendingColor.reset();
            return;
        }
        if (word == "fldinst") {
            state.destination = Destination::fieldInstruction;
            m_fieldInstruction.clear();
            return;
        }
        if (skippedDestinations().contains(word)) {
            state.destination = Destination::skipped;
            return;
        }
        // Words in the font table are used up here; a \f names the entry being defined and must
        // not reach the character format.
        if (state.destination == Destination::fontTable) {
            if (word == "f" && parameter)
                m_currentFont = *parameter;
            return;
        }
        if (state.destination == Destination::colorTable) {
            if (!parameter)
                return;
            // Maps 0 to 255 onto 0 to 1, so 255 gives 1.0 and 51 gives 0.2.
            const double component = std::clamp(*parameter, 0, 255) / 255.0;
            // Components arrive one word at a time. Starting from black leaves the ones not named
            // at zero.
            Color color = m_pendingColor.value_or(Color::black());
            if (word == "red")
                color = Color::deviceRGB(component, color.green(), color.blue());
            else if (word == "green")
                color = Color::deviceRGB(color.red(), component, color.blue());
            else if (word == "blue")
                color = Color::deviceRGB(color.red(), color.green(), component);
            else
                return;
            m_pendingColor = color;
            return;
        }
        // A whole control word counts as one skipped character, whatever its length.
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        if (state.skipping() && state.destination != Destination::fieldInstruction)
            return;
        if (word == "u" && parameter) {
            int code = *parameter;
            if (code < 0)
                code += 65536;
            if (code >= 0 && code <= 0xFFFF)
                appendCharacter(QChar(char16_t(code)), state);
            pendingSkip = state.unicodeSkipCount;
            return;
        }
        // Formatting words inside an instruction must not change the format.
        if (state.destination == Destination::fieldInstruction)
            return;
        if (handleFormat(word, parameter, state.format))
            return;
        // Cells and rows become tabs and line breaks, so a table reads as tabbed lines. \line
        // gives the Unicode line separator, which breaks the line without ending the paragraph.
        // Words not listed here are ignored.
        static const QHash<QByteArray, char16_t> characters = {
            {"par", u'\n'},        {"sect", u'\n'},       {"page", u'\n'},      {"row", u'\n'},
            {"line", 0x2028},      {"tab", u'\t'},        {"cell", u'\t'},      {"emdash", 0x2014},
            {"endash", 0x2013},    {"bullet", 0x2022},    {"lquote", 0x2018},   {"rquote", 0x2019},
            {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003},  {"enspace", 0x2002},
            {"qmspace", 0x2005},   {"zwj", 0x200D},       {"zwnj", 0x200C},
        };
        const auto found = characters.constFind(word);
        if (found != characters.cend())
            appendCharacter(QChar(*found), state);
    }

    /// Paragraph formatting words; whether the word was one.
    static bool handleParagraphFormat(const QByteArray &word, std::optional<int> parameter, ParagraphFormat &format) {
        // The bound of 5000 points either way also keeps the later sum of left and first-line
        // indent well inside an int.
        const int twips = std::clamp(parameter.value_or(0), -100000, 100000);
        if (word == "pard")
            format = ParagraphFormat();
        else if (word == "ql")
            format.alignment = TextAlignment::left;
        else if (word == "qr")
            format.alignment = TextAlignment::right;
        else if (word == "qc")
            format.alignment = TextAlignment::center;
        else if (word == "qj")
            format.alignment = TextAlignment::justified;
        else if (word == "li")
            format.leftIndent = twips;
        else if (word == "fi")
            format.firstLineIndent = twips;
        else if (word == "ri")
            format.rightIndent = twips;
        else if (word == "sb")
            format.spaceBefore = twips;
        else if (word == "sa")
            format.spaceAfter = twips;
        else if (word == "sl")
            format.minimumLineHeight = twips > 0 ? twips : 0;   // negative: exactly, which has no form here
        else if (word == "tqr")
            format.nextTabAlignment = TextAlignment::right;
        else if (word == "tqc")
            format.nextTabAlignment = TextAlignment::center;
        else if (word == "tx") {
            // The alignment word comes before its stop: \tqr\tx1440 gives a right-aligned stop at
            // 1440 / 20 = 72 points. The alignment then goes back to left, even when the stop was
            // over the limit, so it applies to one stop only.
            if (format.tabStops.size() < maximumTabStops)
                format.tabStops.append({format.nextTabAlignment, std::max(twips, 0) / 20.0});
            format.nextTabAlignment = TextAlignment::left;
        } else
            return false;
        return true;
    }

    /// Character formatting words; whether the word was one.
    bool handleFormat(const QByteArray &word, std::optional<int> parameter, CharacterFormat &format) {
        // Paragraph words are tried first; a false result from both methods lets handleWord look
        // for a special character.
        if (handleParagraphFormat(word, parameter, format.paragraph))
            return true;
        if (word == "b")
            format.bold = switchedOn(parameter);
        else if (word == "i")
            format.italic = switchedOn(parameter);
        else if (word == "ul")
            format.underline = switchedOn(parameter) ? int(UnderlineStyle::single) : 0;
        else if (word == "uldb")
            format.underline = switchedOn(parameter) ? int(UnderlineStyle::double_) : 0;
        else if (word == "ulth")
            format.underline = switchedOn(parameter) ? int(UnderlineStyle::thick) : 0;
        else if (word == "ulnone")
            format.underline = 0;
        else if (word == "strike" || word == "striked")
            format.strikethrough = switchedOn(parameter);
        else if (word == "super")
            format.superscript = 1;
        else if (word == "sub")
            format.superscript = -1;
        else if (word == "nosupersub")
            format.superscript = 0;
        else if (word == "up")
            format.baselineHalfPoints = std::clamp(parameter.value_or(6), 0, 2000);
        else if (word == "dn")
            format.baselineHalfPoints = -std::clamp(parameter.value_or(6), 0, 2000);
        else if (word == "cf")
            format.color = parameter.value_or(0);
        else if (word == "fs")
            format.halfPoints = std::clamp(parameter.value_or(24), 2, 3276);
        else if (word == "f")
            format.font = parameter.value_or(-1);
        else if (word == "plain") {
            // \plain resets character formatting only. The link and the paragraph live in the same
            // struct, so they are saved and put back; otherwise a \plain inside a field result
            // would cut off its link.
            const QString link = format.link;
            const ParagraphFormat paragraph = format.paragraph;
            format = CharacterFormat();
            format.link = link;
            format.paragraph = paragraph;
        } else if (word == "fldrslt") {
            // The result of a field: a link when the instruction named one.
            const QString target = hyperlinkTarget(m_fieldInstruction);
            if (!target.isEmpty())
                format.link = target;
        } else if (word == "field") {
            m_fieldInstruction.clear();
        } else
            return false;
        return true;
    }

    // Bytes are gathered rather than decoded singly, because in a double-byte code page two
    // neighbouring bytes, literal or escaped, may form one character.
    void appendByte(char byte, const GroupState &state) {
        // The first byte fixes the destination for the whole batch, which holds because each
        // change of destination is preceded by a flush.
        if (m_bytes.isEmpty())
            m_bytesDestination = state.destination;
        m_bytes.append(byte);
    }

    void appendCharacter(QChar character, const GroupState &state) {
        // Earlier bytes go out first, or the character would land in front of them.
        flush(state);
        if (state.destination == Destination::text)
            appendText(QString(character), state.format);
        else if (state.destination == Destination::fieldInstruction)
            m_fieldInstruction.append(character);
    }

    /// Hands the bytes gathered so far to where they belong, decoded in the
    /// document's code page; every change of state is preceded by this.
    void flush(const GroupState &state) {
        if (m_bytes.isEmpty())
            return;
        const QString text = decoded(m_bytes);
        m_bytes.clear();
        switch (m_bytesDestination) {
        case Destination::text:
            appendText(text, state.format);
            break;
        case Destination::fieldInstruction:
            // The size is checked before adding, so the last piece may go past the bound; later
            // ones are dropped.
            if (m_fieldInstruction.size() < maximumTableSize)
                m_fieldInstruction += text;
            break;
        case Destination::fontTable:
            if (m_fontName.size() < maximumTableSize)
                m_fontName += text;
            break;
        default:
            break;
        }
    }

    // Stores the gathered name under the current font number. Entries without a number or a name
    // are dropped, and the first entry for a number wins. Name and number are cleared in every
    // case, so nothing leaks into the next entry.
    void endFontEntry() {
        if (m_currentFont >= 0 && !m_fontName.trimmed().isEmpty() && m_fonts.size() < maximumTableSize &&
            !m_fonts.contains(m_currentFont))
            m_fonts.insert(m_currentFont, m_fontName.trimmed());
        m_fontName.clear();
        m_currentFont = -1;
    }

    void appendText(const QString &text, const CharacterFormat &format) {
        if (text.isEmpty())
            return;
        m_text += text;
        // Text in an unchanged format extends the last run. The test for an existing run is needed
        // because m_lastFormat starts out equal to the default format. The run lengths always add
        // up to the length of the text.
        if (!m_runs.empty() && m_lastFormat == format) {
            m_runs.back().first += text.size();
            return;
        }
        m_runs.emplace_back(text.size(), attributes(format));
        m_lastFormat = format;
    }

    // Only the font is always present; the other attributes are added when they differ from the
    // default. Half points are halved, so 24 gives a 12 point font.
    Attributes attributes(const CharacterFormat &format) const {
        Attributes result;
        FontTraits traits;
        if (format.bold)
            traits |= FontTrait::bold;
        if (format.italic)
            traits |= FontTrait::italic;
        // A number missing from the font table gives an empty family, which Font takes as the
        // system font.
        const QString family = m_fonts.value(format.font < 0 ? m_defaultFont : format.font);
        const Font font = Font(family, format.halfPoints / 2.0).addingTraits(traits);
        result.insert(TextAttributeName::font, QVariant::fromValue(font));
        if (format.underline != 0)
            result.insert(TextAttributeName::underlineStyle, format.underline);
        if (format.strikethrough)
            result.insert(TextAttributeName::strikethroughStyle, int(UnderlineStyle::single));
        if (format.superscript != 0)
            result.insert(TextAttributeName::superscript, format.superscript);
        if (format.baselineHalfPoints != 0)
            result.insert(TextAttributeName::baselineOffset, format.baselineHalfPoints / 2.0);
        // Index 0 is automatic and gets no colour, as do indexes outside the table and entries
        // that were left empty.
        if (format.color > 0 && format.color < m_colors.size() && m_colors.at(format.color))
            result.insert(TextAttributeName::foregroundColor, QVariant::fromValue(*m_colors.at(format.color)));
        if (!format.link.isEmpty())
            result.insert(TextAttributeName::link, format.link);
        if (const std::optional<TextParagraphStyle> style = paragraphStyle(format.paragraph))
            result.insert(TextAttributeName::paragraphStyle, QVariant::fromValue(*style));
        return result;
    }

    /// None for the default paragraph, so plain documents read as before.
    static std::optional<TextParagraphStyle> paragraphStyle(const ParagraphFormat &format) {
        ParagraphFormat plain;
        // An alignment waiting for its tab stop has no effect on layout, so it is made equal
        // before comparing and does not by itself cause a style.
        plain.nextTabAlignment = format.nextTabAlignment;
        if (format == plain)
            return std::nullopt;
        TextParagraphStyle style;
        style.alignment = format.alignment;
        style.headIndent = format.leftIndent / 20.0;
        // RTF gives the first line relative to the left indent, while the style wants it from the
        // margin: \li720\fi-360 gives a head indent of 36 points and a first line at 18.
        style.firstLineHeadIndent = (format.leftIndent + format.firstLineIndent) / 20.0;
        // Negative, as a tail indent of this sign is measured back from the far margin.
        style.tailIndent = -format.rightIndent / 20.0;
        style.paragraphSpacingBefore = format.spaceBefore / 20.0;
        style.paragraphSpacing = format.spaceAfter / 20.0;
        style.minimumLineHeight = format.minimumLineHeight / 20.0;
        style.tabStops = format.tabStops;
        return style;
    }

    // Only notes the new page and closes the old converter; decoded() opens the next one when
    // bytes need it. Bytes read before the word were already flushed in the old page.
    void setCodePage(int codePage) {
        if (codePage == m_codePage && m_converter)
            return;
        m_codePage = codePage;
        if (m_converter)
            ucnv_close(m_converter);
        m_converter = nullptr;
    }

    // Decodes one batch in the current code page. An unknown page falls back to windows-1252, and
    // if that cannot be opened or the conversion fails, to Latin-1, so bytes still give some text.
    QString decoded(const QByteArray &bytes) {
        UErrorCode status = U_ZERO_ERROR;
        if (!m_converter) {
            const QByteArray name = "windows-" + QByteArray::number(m_codePage);
            m_converter = ucnv_open(name.constData(), &status);
            if (U_FAILURE(status) || !m_converter) {
                status = U_ZERO_ERROR;
                m_converter = ucnv_open("windows-1252", &status);
            }
            if (U_FAILURE(status) || !m_converter) {
                m_converter = nullptr;
                return QString::fromLatin1(bytes);
            }
        }
        // The converter is reused between batches, so state left over from the last one has to be
        // cleared.
        ucnv_reset(m_converter);
        // Room for two UTF-16 units per byte plus a little over; the result is cut to the length
        // ICU reports.
        QString result(bytes.size() * 2 + 2, Qt::Uninitialized);
        const int32_t length = ucnv_toUChars(m_converter, reinterpret_cast<UChar *>(result.data()),
                                             int32_t(result.size()), bytes.constData(), int32_t(bytes.size()), &status);
        if (U_FAILURE(status))
            return QString::fromLatin1(bytes);
        result.truncate(length);
        return result;
    }

    // A reference, not a copy: the data must outlive the reader.
    const QByteArray &m_data;
    qsizetype m_position = 0;
    qsizetype m_unstackedGroups = 0;   // groups past the nesting bound, read as their parent
    int m_codePage = 1252;
    UConverter *m_converter = nullptr;
    QByteArray m_bytes;
    // Means something only while m_bytes is not empty.
    Destination m_bytesDestination = Destination::text;
    QString m_text;
    // Length and attributes of each run, in text order.
    std::vector<std::pair<qsizetype, Attributes>> m_runs;
    CharacterFormat m_lastFormat;
    // An empty entry keeps its place, so the indexes used by \cf stay right.
    QList<std::optional<Color>> m_colors;
    std::optional<Color> m_pendingColor;
    QHash<int, QString> m_fonts;
    int m_defaultFont = 0;
    int m_currentFont = -1;
    QString m_fontName;
    QString m_fieldInstruction;
};

/// Where the RTF text of a document begins: at the start of RTF, or inside
/// a flattened RTFD package (whose text file is plain RTF among the
/// attachment files); none for anything else.
std::optional<qsizetype> richTextStart(const QByteArray &data) {
    if (data.startsWith("{\\rtf"))
        return 0;
    if (data.startsWith("rtfd")) {
        // The package's header and file names come first, so the RTF is searched for rather than
        // expected at a fixed offset.
        const qsizetype start = data.indexOf("{\\rtf");
        if (start >= 0)
            return start;
    }
    return std::nullopt;
}

} // namespace

// No value means the data was not recognised as RTF at all; a damaged document still gives
// whatever text could be read.
std::optional<AttributedString> attributedStringOfRichTextDocument(const QByteArray &data) {
    const std::optional<qsizetype> start = richTextStart(data);
    if (!start)
        return std::nullopt;
    Reader reader(data, *start);
    return reader.read();
}

// Runs the full reader and drops the attributes, so the plain text is the same as the attributed
// string's.
std::optional<QString> plainTextOfRichTextDocument(const QByteArray &data) {
    if (std::optional<AttributedString> text = attributedStringOfRichTextDocument(data))
        return text->string();
    return std::nullopt;
}

} // namespace platform
