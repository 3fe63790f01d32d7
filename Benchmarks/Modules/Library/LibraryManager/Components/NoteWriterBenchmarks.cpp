// A long note written whole by the library's one note writer (a note made
// from a large shared or pasted text): what the project's store folder grows
// by against the text's size, while the store is still open (as the library
// keeps its stores) and after it closes.
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>
#include "LibraryManager/Components/BucketManager/NoteWriter.h"
#include "LibraryManager/Components/BucketManager/Store.h"
#include "Models/Paragraph.h"
#include "Models/ParagraphStyle.h"
#include "Models/Section.h"
#include "Platform/Values/AttributedString.h"

namespace {

using ondrix::NoteWriter;
using ondrix::Paragraph;
using ondrix::Section;
using ondrix::Store;

/// About `bytes` characters of prose in paragraphs of 60 to 600 characters,
/// the same every time.
QList<QString> noteWriterBenchParagraphs(qsizetype bytes) {
    static const QStringList words{QStringLiteral("river"),  QStringLiteral("of"),      QStringLiteral("words"),
                                   QStringLiteral("that"),   QStringLiteral("carried"), QStringLiteral("the"),
                                   QStringLiteral("boat"),   QStringLiteral("far"),     QStringLiteral("beyond"),
                                   QStringLiteral("a"),      QStringLiteral("morning"), QStringLiteral("quiet")};
    QList<QString> paragraphs;
    quint32 seed = 12345;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    qsizetype total = 0;
    while (total < bytes) {
        const qsizetype length = 60 + qsizetype(next() % 540);
        QString text;
        while (text.size() < length) {
            text += words.at(qsizetype(next() % quint32(words.size())));
            text += u' ';
        }
        text.back() = u'.';
        total += text.size() + 1;
        paragraphs.append(text);
    }
    return paragraphs;
}

qint64 noteWriterBenchFolderBytes(const QString &folder) {
    qint64 total = 0;
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext())
        total += QFileInfo(files.next()).size();
    return total;
}

void BM_NoteWriterWritesALongNewNote(benchmark::State &state) {
    const QList<QString> texts = noteWriterBenchParagraphs(qsizetype(state.range(0)));
    qint64 textBytes = 0;
    QList<Paragraph> paragraphs;
    QSet<QString> identifiers;
    for (const QString &text : texts) {
        paragraphs.append(Paragraph::withText(platform::AttributedString(text), ondrix::ParagraphStyle()));
        identifiers.insert(paragraphs.back().identifier());
        textBytes += text.toUtf8().size() + 1;
    }
    double openGrowth = 0, closedGrowth = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir scratch;
        const QString folder = scratch.filePath(QStringLiteral("P.ondrix-document"));
        ondrix::Device device;
        // Every change carries its device's identifier three times over (the
        // log, its index and the latest values): one of real length.
        device.setIdentifier(QStringLiteral("9BFD5732-8494-4C92-9AD8-C43830332E50"));
        Store store(QUrl::fromLocalFile(folder), device);
        store.loadNow();
        Section note;
        note.setIdentifier(QStringLiteral("LONG-NOTE"));
        note.setStoreIdentifier(QStringLiteral("P"));
        note.setParagraphs(paragraphs);
        NoteWriter::Change change{note, Section(), true, identifiers};
        const qint64 before = noteWriterBenchFolderBytes(folder);
        state.ResumeTiming();
        NoteWriter::writeNote(store, change);
        state.PauseTiming();
        openGrowth = double(noteWriterBenchFolderBytes(folder) - before) / double(textBytes);
        store.tearDownNow();
        closedGrowth = double(noteWriterBenchFolderBytes(folder) - before) / double(textBytes);
        state.ResumeTiming();
    }
    state.counters["store_growth_per_text_byte_open"] = openGrowth;
    state.counters["store_growth_per_text_byte_closed"] = closedGrowth;
}
BENCHMARK(BM_NoteWriterWritesALongNewNote)->Arg(5 * 1024 * 1024)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
