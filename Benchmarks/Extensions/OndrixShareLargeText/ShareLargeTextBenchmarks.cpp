// A very large shared text in the share window, as a person meets it: the
// window made as the program makes it, Insert pressed, then Done. Each phase
// reports the longest turn of the event loop (how long the window could not
// answer a key or paint) and its whole time; the store's growth is given
// against the text's size.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextDocument>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <optional>
#include "LibraryManager/Components/BucketManager/Store.h"
#include "LibraryManager/Components/BucketManager/StoreManager.h"
#include "LibraryManager/LibraryManager.h"
#include "Models/Document.h"
#include "Models/InlineMetadata.h"
#include "Models/InlineMetadataText.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "Platform/Resources/Bundle.h"
#include "Benchmarks/Extensions/ShareBenchmarkMain.h"
#include "Platform/Values/AttributedString.h"
#include "Sources/Controller/AlertPresenter.h"
#include "Sources/Controller/ShareViewController.h"
#include "Sources/Host/ShareSession.h"
#include "Sources/Window/ShareWindow.h"
#include "OndrixMacEditor/TextEditor/BlockOffsetDocumentLayout.h"
#include "OndrixMacEditor/TextEditor/SectionTextView.h"
#include "OndrixMacEditor/TextEditor/TextDocumentMirror.h"
#include "TextTransformation/Transformers/ParagraphTransformer.h"

using namespace ondrix;

namespace {

struct LargeTextNoAlerts : AlertPresenter {
    int runModal(const AlertRequest &) override { return 1; }
};

/// About `bytes` characters of prose in paragraphs of 60 to 600 characters,
/// the same text every time. With a `lineWidth`, each paragraph is broken
/// into lines of at most that many characters and paragraphs are parted by
/// an empty line, as mail and plain-text books come: every line is a
/// paragraph of the note then.
QString largeTextOfSize(qsizetype bytes, qsizetype lineWidth = 0) {
    static const QStringList words{QStringLiteral("river"),  QStringLiteral("of"),      QStringLiteral("words"),
                                   QStringLiteral("that"),   QStringLiteral("carried"), QStringLiteral("the"),
                                   QStringLiteral("boat"),   QStringLiteral("far"),     QStringLiteral("beyond"),
                                   QStringLiteral("a"),      QStringLiteral("morning"), QStringLiteral("quiet")};
    QString text;
    text.reserve(bytes + 700);
    quint32 seed = 12345;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    while (text.size() < bytes) {
        const qsizetype paragraphLength = 60 + qsizetype(next() % 540);
        const qsizetype start = text.size();
        qsizetype lineStart = start;
        while (text.size() - start < paragraphLength) {
            const QString &word = words.at(qsizetype(next() % quint32(words.size())));
            if (lineWidth > 0 && text.size() - lineStart + word.size() >= lineWidth) {
                text.back() = u'\n';
                lineStart = text.size();
            }
            text += word;
            text += u' ';
        }
        text.back() = u'.';
        text += lineWidth > 0 ? QStringLiteral("\n\n") : QStringLiteral("\n");
    }
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

/// The bytes of the store of project `identifier` (its change log and blobs).
qint64 largeTextStoreBytes(const QString &folder, const QString &identifier) {
    qint64 total = 0;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (path.contains(QLatin1Char('/') + identifier + QLatin1Char('.')))
            total += QFileInfo(path).size();
    }
    return total;
}

/// Turns the event loop until `finished` holds, as the program's loop would;
/// the longest single turn (a call into the loop that did not return) is
/// how long the window could not answer.
struct LargeTextStalls {
    double longestMilliseconds = 0;
    double totalMilliseconds = 0;
};

LargeTextStalls largeTextTurnUntil(const std::function<void()> &start, const std::function<bool()> &finished,
                                   double patienceMilliseconds = 300000) {
    LargeTextStalls stalls;
    QElapsedTimer whole;
    whole.start();
    QElapsedTimer turn;
    turn.start();
    start();
    stalls.longestMilliseconds = double(turn.nsecsElapsed()) / 1.0e6;
    while (!finished() && double(whole.nsecsElapsed()) / 1.0e6 < patienceMilliseconds) {
        turn.restart();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        stalls.longestMilliseconds = std::max(stalls.longestMilliseconds, double(turn.nsecsElapsed()) / 1.0e6);
    }
    stalls.totalMilliseconds = double(whole.nsecsElapsed()) / 1.0e6;
    return stalls;
}

/// The paragraphs of a note that shows a picture, then a line of words the
/// shared text goes in after.
QList<Paragraph> largeTextPictureParagraphs() {
    const InlineMetadata::AttachmentInfo info(QStringLiteral("LARGE-TEXT-PICTURE"), QStringLiteral("BLOB"),
                                              QStringLiteral("photo.jpeg"), QString("image/jpeg"),
                                              Attachment::DisplayStyle::fullWidth, Attachment::DisplaySize::medium, true,
                                              std::nullopt, 10);
    platform::MutableAttributedString text(QStringLiteral("photo.jpeg"));
    addInlineMetadata(text, InlineMetadata::attachment(info), text.wholeRange());
    Paragraph picture = Paragraph::withText(text, ParagraphStyle());
    picture.setIdentifier(QStringLiteral("LARGE-TEXT-P0"));
    picture.setPriority(0);
    picture.setAttachments(ParagraphTransformer::extractAttachments(text));
    Paragraph words = Paragraph::withText(platform::AttributedString(QStringLiteral("Words after the picture")),
                                          ParagraphStyle());
    words.setIdentifier(QStringLiteral("LARGE-TEXT-P1"));
    words.setPriority(1);
    return {picture, words};
}

/// The paragraphs of a note that shows a two by two table (one paragraph a
/// cell, as the table code stores them), then a line of words the shared
/// text goes in after.
QList<Paragraph> largeTextTableParagraphs() {
    QList<Paragraph> paragraphs;
    for (const QString &row : {QStringLiteral("r0"), QStringLiteral("r1")}) {
        for (const QString &column : {QStringLiteral("c0"), QStringLiteral("c1")}) {
            platform::MutableAttributedString text(QStringLiteral("cell ") + row + column);
            platform::MutableAttributedString newline(QStringLiteral("\n"));
            addInlineMetadata(newline, InlineMetadata::removedInView(), newline.wholeRange());
            text.append(newline);
            addInlineMetadata(text,
                              InlineMetadata::table({QStringLiteral("LARGE-TEXT-TABLE"), row + column, row, column,
                                                     TableTextAlignment::left}),
                              text.wholeRange());
            Paragraph cell = Paragraph::withText(text, ParagraphStyle());
            cell.setIdentifier(QStringLiteral("LARGE-TEXT-T") + row + column);
            cell.setPriority(float(paragraphs.size()));
            paragraphs.append(cell);
        }
    }
    Paragraph words = Paragraph::withText(platform::AttributedString(QStringLiteral("Words after the table")),
                                          ParagraphStyle());
    words.setIdentifier(QStringLiteral("LARGE-TEXT-P1"));
    words.setPriority(float(paragraphs.size()));
    paragraphs.append(words);
    return paragraphs;
}

/// The paragraphs of a note holding about `bytes` characters of prose (not
/// the text shared into it: its words come in another order).
QList<Paragraph> largeTextProseParagraphs(qsizetype bytes) {
    QString prose = largeTextOfSize(bytes + 1000);
    std::reverse(prose.begin(), prose.end());
    const QStringList lines = prose.split(u'\n', Qt::SkipEmptyParts);
    QList<Paragraph> paragraphs;
    paragraphs.reserve(lines.size());
    for (const QString &line : lines) {
        Paragraph made = Paragraph::withText(platform::AttributedString(line.trimmed()), ParagraphStyle());
        made.setIdentifier(QStringLiteral("LARGE-TEXT-PROSE-%1").arg(paragraphs.size()));
        made.setPriority(float(paragraphs.size()));
        paragraphs.append(made);
    }
    return paragraphs;
}

/// Insert and Done of a shared text of `range(0)` characters, its lines at
/// most `range(1)` characters long (0: a paragraph a line), into a new note
/// of a new project; when `range(2)` is 1 the note shows a picture before
/// where the text goes in, when it is 2 a table; when it is 3 the note holds
/// as much prose as the text and the text goes in after the caret placed at
/// the end of its middle paragraph; when it is 4 the same, the note ending
/// in an empty paragraph.
void BM_ShareInsertAndSaveLargeText(benchmark::State &state) {
    const QString text = largeTextOfSize(qsizetype(state.range(0)), qsizetype(state.range(1)));
    const bool inTheMiddle = state.range(2) == 3 || state.range(2) == 4;
    LargeTextStalls insert, save;
    qint64 storeBytes = 0;
    // The library keeps its folders for the process: each run has a project
    // of its own in the one scratch library.
    const QString scratch = qEnvironmentVariable("ONDRIX_GROUP_CONTAINERS_ROOT");
    int run = 0;
    for (auto _ : state) {
        platform::ExtensionItem item;
        item.setAttributedContentText(platform::AttributedString(text));
        std::optional<ShareSession> session;
        session.emplace(QList<platform::ExtensionItem>{item}, [] {}, RootsConfiguration::extension(),
                        std::make_shared<LargeTextNoAlerts>());
        session->window().resize(480, 560);
        session->show();
        const std::shared_ptr<ShareViewController> controller = session->controller();
        // A stored project with one empty note, as the main application
        // leaves them.
        Document project = Document::withIdentifier(QStringLiteral("LARGE-TEXT-%1-%2-%3-%4").arg(state.range(0)).arg(state.range(1)).arg(state.range(2)).arg(++run));
        project.setTitle(QStringLiteral("Large texts"));
        Section note;
        note.setIdentifier(QStringLiteral("LARGE-TEXT-NOTE"));
        note.setTitle(QStringLiteral("Shared"));
        note.setType(SectionType::regular);
        note.setStoreIdentifier(project.identifier());
        if (state.range(2) == 1)
            note.setParagraphs(largeTextPictureParagraphs());
        else if (state.range(2) == 2)
            note.setParagraphs(largeTextTableParagraphs());
        else if (inTheMiddle) {
            QList<Paragraph> prose = largeTextProseParagraphs(qsizetype(state.range(0)));
            if (state.range(2) == 4) {
                Paragraph blank = Paragraph::withText(platform::AttributedString(), ParagraphStyle());
                blank.setIdentifier(QStringLiteral("LARGE-TEXT-BLANK-END"));
                blank.setPriority(float(prose.size()));
                prose.append(blank);
            }
            note.setParagraphs(prose);
        }
        const std::shared_ptr<LibraryManager> library = sharedLibraryManager();
        if (!library) {
            state.SkipWithError("the library did not open");
            return;
        }
        const std::shared_ptr<Store> store = library->component<StoreManager>()->make(project.identifier());
        store->save(project);
        store->save(note);
        for (Paragraph paragraph : note.paragraphs()) {
            paragraph.setStoreIdentifier(project.identifier());
            paragraph.setSectionIdentifier(note.identifier());
            store->save(paragraph);
        }
        store->tearDownNow();
        controller->showDestination(project, note);
        while (!controller->canInsertSharedItems())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        // The caret the person placed at the end of the note's middle
        // paragraph: the text goes in there, the rest of the note after it.
        SectionTextView *body = session->window().bodyView();
        QString expectedBody;
        if (inTheMiddle) {
            QStringList shown;
            for (const Paragraph &paragraph : note.paragraphs())
                shown.append(paragraph.contentText().string());
            const qsizetype middle = shown.size() / 2;
            const QString head = QStringList(shown.mid(0, middle + 1)).join(u'\n');
            expectedBody = head + u'\n' + text + u'\n' + QStringList(shown.mid(middle + 1)).join(u'\n');
            // The person finds the middle and clicks there once the note is
            // laid out, which takes the window well under a second: the turns
            // measured are the Insert's alone.
            const auto *layout =
                qobject_cast<const BlockOffsetDocumentLayout *>(body->mirror().document().documentLayout());
            session->window().activateWindow();
            body->setFocus(Qt::OtherFocusReason);
            QElapsedTimer waiting;
            waiting.start();
            while ((!body->hasFocus() || (layout && !layout->isLaidOutWhole())) && waiting.elapsed() < 30000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (!body->hasFocus() || !layout || !layout->isLaidOutWhole() || body->string() != shown.join(u'\n')) {
                state.SkipWithError("the note is not shown with the caret in its body");
                return;
            }
            body->setSelectedRange(platform::Range(head.size(), 0));
        }
        const qint64 before = largeTextStoreBytes(scratch, project.identifier());

        insert = largeTextTurnUntil([&] { controller->insertSharedItems(); },
                                    [&] { return controller->hasInsertedContent() && !controller->isInserting(); });
        if (inTheMiddle ? body->string() != expectedBody : !body->string().endsWith(text)) {
            state.SkipWithError("the body does not hold the shared text");
            return;
        }
        if ((state.range(2) == 1 || state.range(2) == 2) && !session->window().bodyView()->string().contains(QChar(0xFFFC))) {
            state.SkipWithError("the body does not show the picture or the table");
            return;
        }
        save = largeTextTurnUntil([&] { controller->done(); }, [&] { return session->isCompleted(); });
        if (!controller->hasInsertedContent() || !session->isCompleted() || !controller->sharedContentIsStored()) {
            state.SkipWithError("the text was not inserted and stored");
            return;
        }
        storeBytes = largeTextStoreBytes(scratch, project.identifier()) - before;
        state.SetIterationTime((insert.totalMilliseconds + save.totalMilliseconds) / 1000.0);
        session.reset();
    }
    state.counters["insert_longest_turn_ms"] = insert.longestMilliseconds;
    state.counters["insert_total_ms"] = insert.totalMilliseconds;
    state.counters["save_longest_turn_ms"] = save.longestMilliseconds;
    state.counters["save_total_ms"] = save.totalMilliseconds;
    state.counters["store_growth_per_text_byte"] = double(storeBytes) / double(text.toUtf8().size());
    // Each paragraph is a record of its own, one change per property: what a
    // record costs beside its characters shows here.
    state.counters["store_bytes_per_paragraph"] = double(storeBytes) / double(text.count(u'\n') + 1);
}
BENCHMARK(BM_ShareInsertAndSaveLargeText)
    ->Args({1024 * 1024, 0, 0})
    ->Args({5 * 1024 * 1024, 0, 0})
    ->Args({256 * 1024, 80, 0})
    ->Args({1024 * 1024, 80, 0})
    ->Args({5 * 1024 * 1024, 80, 0})
    ->Args({1024 * 1024, 0, 1})
    ->Args({5 * 1024 * 1024, 0, 1})
    ->Args({1024 * 1024, 0, 2})
    ->Args({1024 * 1024, 0, 3})
    ->Args({1024 * 1024, 0, 4})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseManualTime();

} // namespace

int main(int argc, char **argv) {
    return ondrix::sharebenchmarks::runShareWindowBenchmarks(argc, argv);
}
