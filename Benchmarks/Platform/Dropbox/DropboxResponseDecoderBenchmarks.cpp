// Reading listing pages: a first listing of a large library is hundreds of
// pages of the largest size the hosts send, each read whole before its
// paths are classified.
#include <benchmark/benchmark.h>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include "Platform/Dropbox/DropboxResponseDecoder.h"

namespace {

QByteArray largestPage() {
    QJsonArray entries;
    for (int i = 0; i < 2000; ++i) {
        const QString path = QStringLiteral("/sync/4F1C2A7E-3B9D-4E51-9C1A-0D6E2B8F%1/%2")
                                 .arg(i % 40, 4, 10, QLatin1Char('0'))
                                 .arg(QStringLiteral("8A3F0C2E-71B4-4D9A-B2E6-5C1F9E0D%1").arg(i, 4, 10, QLatin1Char('0')));
        entries.append(QJsonObject{{QStringLiteral(".tag"), QStringLiteral("file")}, {QStringLiteral("name"), path.mid(path.lastIndexOf(QLatin1Char('/')) + 1)},
            {QStringLiteral("path_lower"), path.toLower()}, {QStringLiteral("path_display"), path},
            {QStringLiteral("id"), QStringLiteral("id:a4ayc_80_OEAAAAAAAAAXw")}, {QStringLiteral("rev"), QStringLiteral("a1c10ce0dd78")},
            {QStringLiteral("size"), 7212}, {QStringLiteral("is_downloadable"), true},
            {QStringLiteral("client_modified"), QStringLiteral("2026-01-01T00:00:00Z")},
            {QStringLiteral("server_modified"), QStringLiteral("2026-01-01T00:00:00Z")}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("entries"), entries},
                             {QStringLiteral("cursor"), QString(300, QLatin1Char('c'))}, {QStringLiteral("has_more"), true}})
        .toJson(QJsonDocument::Compact);
}

void BM_DropboxListingPageOf2000Files(benchmark::State &state) {
    const QByteArray page = largestPage();
    for (auto _ : state) {
        auto result = platform::DropboxResponseDecoder::listFolderResult(page);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * 2000);
    state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(BM_DropboxListingPageOf2000Files)->Unit(benchmark::kMillisecond);

} // namespace
