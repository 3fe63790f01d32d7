#include "ImportExport/Evernote/ENEXStreamReader.h"
#include <QIODevice>
#include "ImportExport/Markup/XmlLibraryLoader.h"
#include <climits>
#include <cstring>
#include <memory>
#include "ImportExport/Evernote/ENEXElements.h"
#include "ImportExport/Evernote/ENEXParser.h"
#include "ImportExport/ImportError.h"
#include "ImportExport/Markup/XMLEntityResolver.h"

namespace ondrix {

namespace {

const QByteArray enexRootName = QByteArrayLiteral("en-export");
// The header a resumed reading starts with when the file's own is too large to repeat.
const QByteArray enexFallbackHeader = QByteArrayLiteral("<en-export>");
constexpr qint64 enexMaximumHeader = 1024 * 1024;

// One libxml2 push parser over the file from one starting offset. Its events
// drive one ENEXParser; character data sections, which libxml2 hands over
// in pieces, are joined into one data block each.
class ENEXContextReader {
public:
    ENEXContextReader(ENEXParser &parser, qint64 startOffset, qint64 headerSize, qint64 lineAtStart,
                      qint64 headerNewlines, qint64 expansionLimit)
        : m_parser(parser), m_startOffset(startOffset), m_headerSize(headerSize), m_lineAtStart(lineAtStart),
          m_headerNewlines(headerNewlines), m_entities(expansionLimit) {
        xmlSAXHandler handler;
        std::memset(&handler, 0, sizeof handler);
        xmlLibrary().xmlSAXVersion(&handler, 2);
        handler.startElementNs = &ENEXContextReader::startElement;
        handler.endElementNs = &ENEXContextReader::endElement;
        handler.characters = &ENEXContextReader::characters;
        handler.ignorableWhitespace = &ENEXContextReader::characters;
        handler.cdataBlock = &ENEXContextReader::cdataBlock;
        handler.getEntity = &ENEXContextReader::getEntity;
        handler.startElement = nullptr;
        handler.endElement = nullptr;
        handler.reference = nullptr;
        handler.processingInstruction = nullptr;
        handler.comment = nullptr;
        handler.warning = &ENEXContextReader::ignoreMessage;
        handler.error = &ENEXContextReader::ignoreMessage;
        handler.serror = &ENEXContextReader::ignoreStructuredError;
        m_context = xmlLibrary().xmlCreatePushParserCtxt(&handler, nullptr, nullptr, 0, nullptr);
        if (m_context) {
            m_context->_private = this;
            // A note body of any size is one text block; no entity
            // substitution, no external subset.
            xmlLibrary().xmlCtxtUseOptions(m_context, XMLEntityResolver::parseOptions());
        }
    }
    ~ENEXContextReader() {
        if (!m_context)
            return;
        if (m_context->myDoc)
            xmlLibrary().xmlFreeDoc(m_context->myDoc);
        m_context->myDoc = nullptr;
        xmlLibrary().xmlFreeParserCtxt(m_context);
    }
    ENEXContextReader(const ENEXContextReader &) = delete;
    ENEXContextReader &operator=(const ENEXContextReader &) = delete;

    /// Feeds bytes; false once reading has stopped (a fault, or not an export).
    bool feed(const char *bytes, qint64 size, bool last) {
        if (!m_context || stopped())
            return false;
        while (size > 0 || last) {
            const int piece = int(qMin<qint64>(size, INT_MAX / 2));
            xmlLibrary().xmlParseChunk(m_context, bytes, piece, last && piece == size ? 1 : 0);
            bytes += piece;
            size -= piece;
            if (stopped() || size == 0)
                break;
        }
        return !stopped();
    }
    [[nodiscard]] bool stopped() const { return !m_context || m_context->disableSAX != 0 || m_notAnExport; }

    [[nodiscard]] bool sawRoot() const { return m_sawRoot; }
    [[nodiscard]] bool notAnExport() const { return m_notAnExport; }
    /// File offset of the root start tag's end, when it was seen.
    [[nodiscard]] std::optional<qint64> rootTagOffset() const { return m_rootTagOffset; }
    /// File offset of the open note's start tag, or none between notes.
    [[nodiscard]] std::optional<qint64> openNoteOffset() const { return m_openNoteOffset; }
    [[nodiscard]] std::optional<qint64> lastNoteEndOffset() const { return m_lastNoteEnd; }
    /// The note element open when reading stopped.
    [[nodiscard]] std::shared_ptr<ENEXNoteElement> openNote() const {
        const auto &context = m_parser.context();
        return context.size() >= 2 ? std::dynamic_pointer_cast<ENEXNoteElement>(context.at(1)) : nullptr;
    }

private:
    static ENEXContextReader &reader(void *context) {
        return *static_cast<ENEXContextReader *>(static_cast<xmlParserCtxtPtr>(context)->_private);
    }
    qint64 fileOffset() const { return m_startOffset + qint64(xmlLibrary().xmlByteConsumed(m_context)) - m_headerSize; }
    int fileLine() const {
        return int(m_lineAtStart + qint64(xmlLibrary().xmlSAX2GetLineNumber(m_context)) - 1 - m_headerNewlines);
    }
    static QString qualifiedName(const xmlChar *localName, const xmlChar *prefix) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char *>(localName));
        if (!prefix)
            return name;
        return QString::fromUtf8(reinterpret_cast<const char *>(prefix)) + QLatin1Char(':') + name;
    }
    void flushData() {
        if (!m_pendingData)
            return;
        m_parser.add(*m_pendingData);
        m_pendingData.reset();
    }

    static void startElement(void *context, const xmlChar *localName, const xmlChar *prefix, const xmlChar *, int,
                             const xmlChar **, int attributeCount, int, const xmlChar **attributes) {
        ENEXContextReader &self = reader(context);
        self.flushData();
        const QString name = qualifiedName(localName, prefix);
        if (self.m_depth == 0) {
            if (name != QLatin1String(enexRootName)) {
                self.m_notAnExport = true;
                xmlLibrary().xmlStopParser(self.m_context);
                return;
            }
            self.m_sawRoot = true;
            self.m_rootTagOffset = self.fileOffset();
            self.m_lastNoteEnd = self.m_rootTagOffset;
        } else if (self.m_depth == 1 && name == QLatin1String("note")) {
            self.m_openNoteOffset = self.fileOffset();
        }
        ++self.m_depth;
        MarkupAttributes result;
        for (int index = 0; index < attributeCount; ++index) {
            const xmlChar **attribute = attributes + 5 * index;
            const QString value = QString::fromUtf8(reinterpret_cast<const char *>(attribute[3]),
                                                    int(attribute[4] - attribute[3]));
            result.insert(qualifiedName(attribute[0], attribute[1]),
                          QString(value).replace(QStringLiteral("&#38;"), QStringLiteral("&")));
        }
        self.m_parser.state().currentLine = self.fileLine();
        self.m_parser.start(name, result);
    }
    static void endElement(void *context, const xmlChar *localName, const xmlChar *prefix, const xmlChar *) {
        ENEXContextReader &self = reader(context);
        self.flushData();
        --self.m_depth;
        self.m_parser.end(qualifiedName(localName, prefix));
        if (self.m_depth == 1 && self.m_openNoteOffset) {
            self.m_openNoteOffset.reset();
            self.m_lastNoteEnd = self.fileOffset();
        }
    }
    static void characters(void *context, const xmlChar *characters, int length) {
        ENEXContextReader &self = reader(context);
        self.flushData();
        self.m_parser.add(QString::fromUtf8(reinterpret_cast<const char *>(characters), length));
    }
    // libxml2's push parser hands a long section over in pieces; the last
    // piece is the one followed by the section's "]]>" in its input buffer.
    // A block from anywhere else (an entity's text) is whole.
    static void cdataBlock(void *context, const xmlChar *value, int length) {
        ENEXContextReader &self = reader(context);
        const xmlParserInputPtr input = self.m_context->input;
        const bool inInput = input && value >= input->base && value < input->end;
        if (!self.m_pendingData)
            self.m_pendingData = QByteArray();
        self.m_pendingData->append(reinterpret_cast<const char *>(value), length);
        const bool isLastPiece = !inInput || (input->end - (value + length) >= 3 &&
                                              std::memcmp(value + length, "]]>", 3) == 0);
        if (isLastPiece)
            self.flushData();
    }

    static xmlEntityPtr getEntity(void *context, const xmlChar *name) {
        ENEXContextReader &self = reader(context);
        return self.m_entities.entity(static_cast<xmlParserCtxtPtr>(context), name, self.m_context);
    }
    static void ignoreMessage(void *, const char *, ...) {}
    static void ignoreStructuredError(void *, xmlErrorPtr) {}

    ENEXParser &m_parser;
    xmlParserCtxtPtr m_context = nullptr;
    qint64 m_startOffset;
    qint64 m_headerSize;
    qint64 m_lineAtStart;
    qint64 m_headerNewlines;
    XMLEntityResolver m_entities;
    int m_depth = 0;
    bool m_sawRoot = false;
    bool m_notAnExport = false;
    std::optional<qint64> m_rootTagOffset;
    std::optional<qint64> m_openNoteOffset;
    std::optional<qint64> m_lastNoteEnd;
    std::optional<QByteArray> m_pendingData;
};

bool isNoteStart(const QByteArray &buffer, qsizetype at) {
    if (!buffer.mid(at).startsWith("<note") || at + 5 >= buffer.size())
        return false;
    const char next = buffer.at(at + 5);
    return next == '>' || next == '/' || next == ' ' || next == '\t' || next == '\r' || next == '\n';
}

// The offset of the next note start tag at or after `from`, and the number
// of line breaks between `from` and it.
std::optional<std::pair<qint64, qint64>> nextNoteStart(QIODevice &device, qint64 from, qint64 chunkSize) {
    if (!device.seek(from))
        return std::nullopt;
    QByteArray window;
    qint64 windowOffset = from;
    qint64 newlines = 0;
    while (true) {
        const QByteArray chunk = device.read(chunkSize);
        window.append(chunk);
        qsizetype at = window.indexOf("<note");
        while (at >= 0 && at + 5 < window.size() && !isNoteStart(window, at))
            at = window.indexOf("<note", at + 1);
        if (at >= 0 && at + 5 < window.size()) {
            newlines += window.left(at).count('\n');
            return std::pair{windowOffset + at, newlines};
        }
        if (chunk.isEmpty())
            return std::nullopt;
        // Keep the tail that could begin a start tag split by the chunk's end.
        const qsizetype keep = qMin<qsizetype>(window.size(), 5);
        newlines += window.left(window.size() - keep).count('\n');
        windowOffset += window.size() - keep;
        window = window.right(keep);
    }
}

// The file's own text up to the end of the root start tag, or a bare root
// tag when that text is too large to repeat.
QByteArray headerOf(QIODevice &device, qint64 rootTagOffset) {
    if (rootTagOffset >= enexMaximumHeader || !device.seek(0))
        return enexFallbackHeader;
    QByteArray header = device.read(qMin<qint64>(rootTagOffset + 4096, enexMaximumHeader));
    const qsizetype end = header.indexOf('>', qsizetype(rootTagOffset));
    if (end < 0)
        return enexFallbackHeader;
    header.truncate(end + 1);
    return header;
}

} // namespace

ENEXStreamReader::Result ENEXStreamReader::read(QIODevice &device, const std::function<void(ENEXNote &&)> &onNote,
                                                qint64 chunkSize) {
    chunkSize = qMax<qint64>(chunkSize, 16);
    const bool canResume = !device.isSequential();
    const qint64 expansionLimit = (canResume ? device.size() : 0) * 10 + 16 * 1024 * 1024;
    auto parser = std::make_unique<ENEXParser>();
    parser->state().noteHandler = onNote;

    QByteArray header;
    qint64 startOffset = canResume ? device.pos() : 0;
    qint64 lineAtStart = 1;
    std::optional<qint64> lastStart;
    bool sawRoot = false;
    while (true) {
        if (canResume && !device.seek(startOffset))
            break;
        ENEXContextReader context(*parser, startOffset, header.size(), lineAtStart, header.count('\n'), expansionLimit);
        bool running = header.isEmpty() || context.feed(header.constData(), header.size(), false);
        while (running) {
            const QByteArray chunk = device.read(chunkSize);
            running = context.feed(chunk.constData(), chunk.size(), chunk.isEmpty());
            if (chunk.isEmpty())
                break;
        }
        if (context.notAnExport() || (!sawRoot && !context.sawRoot()))
            throw ImportError::invalidFormat(QStringLiteral("The file holds no ENEX export"));
        if (!sawRoot && context.rootTagOffset() && canResume)
            header = headerOf(device, *context.rootTagOffset());
        sawRoot = true;
        if (!context.stopped() || !canResume)
            break;

        // A fault: drop the note it lies in and go on at the next note.
        ENEXState &state = parser->state();
        qint64 searchFrom = context.lastNoteEndOffset().value_or(startOffset);
        if (const std::shared_ptr<ENEXNoteElement> note = context.openNote()) {
            state.skip(note->name(), QStringLiteral("it is not well-formed"));
            searchFrom = context.openNoteOffset().value_or(searchFrom);
        }
        if (lastStart)
            searchFrom = qMax(searchFrom, *lastStart);
        std::optional<std::pair<qint64, qint64>> next = nextNoteStart(device, searchFrom, chunkSize);
        // Resuming where the last attempt began got no note started: its
        // start tag itself is broken.
        if (next && lastStart && next->first == *lastStart) {
            state.currentLine = 0;
            ++state.notePosition;
            const qint64 line = lineAtStart;
            state.skip(QStringLiteral("at position %1, line %2").arg(state.notePosition).arg(line),
                       QStringLiteral("its start tag is not well-formed"));
            const std::optional<std::pair<qint64, qint64>> after = nextNoteStart(device, next->first + 1, chunkSize);
            next = after ? std::optional(std::pair{after->first, next->second + after->second}) : std::nullopt;
        }
        if (!next)
            break;
        // Lines: count from the last start to the new one.
        qint64 newlines = 0;
        if (device.seek(startOffset)) {
            qint64 remaining = next->first - startOffset;
            while (remaining > 0) {
                const QByteArray chunk = device.read(qMin(remaining, chunkSize));
                if (chunk.isEmpty())
                    break;
                newlines += chunk.count('\n');
                remaining -= chunk.size();
            }
        }
        lineAtStart += newlines;
        startOffset = next->first;
        lastStart = startOffset;

        auto resumed = std::make_unique<ENEXParser>();
        ENEXState &carried = resumed->state();
        carried.application = state.application;
        carried.version = state.version;
        carried.date = state.date;
        carried.noteHandler = state.noteHandler;
        carried.skippedNotes = state.skippedNotes;
        carried.notePosition = state.notePosition;
        parser = std::move(resumed);
    }
    ENEXState &state = parser->state();
    return Result{state.application, state.version, state.date, state.skippedNotes};
}

} // namespace ondrix
