// Parsing 100,000 automation URLs of every action (targets, flags, days,
// attachments, callbacks), against Qt's own parse of the same texts: a strict
// QUrl with its query items fully decoded. The goal is at most twice Qt's time.
#include <benchmark/benchmark.h>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>
#include "Automation/AutomationURLParser.h"

namespace {

// The list is built on the first call and then shared, so both benchmarks read the very same
// texts. Each calls this before its timing loop, which keeps the building out of the result.
const QStringList &automationURLs() {
    static const QStringList urls = [] {
        // Eleven shapes. The longer ones run over two or three lines as adjacent literals that
        // join into one string, so only a comma ends a shape.
        const QStringList shapes{
            "ondrix://x-callback-url/today?n=%1",
            "ondrix-notes://x-callback-url/on-the-ondrix?x-success=app://ok&n=%1",
            "ondrix://x-callback-url/open-overview?identifier=OV-%1&x-error=app://err",
            "ondrix://x-callback-url/open-search?query=groceries%20%1+milk",
            "ondrix://x-callback-url/open-project?project-title=Project%20%1",
            "ondrix://x-callback-url/open-note?title=Note%20%1&project-title=Work&x-success=app://ok?a=1",
            "ondrix://x-callback-url/create-category?category-title=Category%20%1",
            "ondrixdev://x-callback-url/create-project?title=Plan%20%1&select=false",
            "ondrix://x-callback-url/create-note?project-title=Inbox&title=Idea%20%1&text=Line%20one%0ALine%20two"
            "&on-the-ondrix=true&pinned=false&date=2026-12-13&template-name=Daily&x-success=app://ok",
            "ondrix://x-callback-url/append-to-note?identifier=N-%1&text=more%20text&start-date=2026-12-13"
            "&end-date=2026-12-15&collapsed=true&completed=false&footnote=false",
            "ondrix://x-callback-url/replace-note?title=Note%20%1&text=new&attachment=SGVsbG8sIHdvcmxkIQ%3D%3D"
            "&filename=hello.txt&display-style=inline&display-size=small&event-title=Meeting"
            "&start-date=2026-12-13%2010:00&x-error=app://err",
        };
        QStringList list;
        list.reserve(100000);
        // The shapes take turns: index 12 picks shape 1 and ends in "n=12". As 100,000 is 11 ×
        // 9,090 + 10, the last shape occurs 9,090 times and the others 9,091 times.
        for (int index = 0; list.size() < 100000; ++index)
            list.append(shapes[index % shapes.size()].arg(index));
        return list;
    }();
    return urls;
}

// One parser serves all passes, so its construction is not timed.
void parseAutomationURLs(benchmark::State &state) {
    const QStringList &urls = automationURLs();
    const ondrix::AutomationURLParser parser;
    for (auto _ : state) {
        for (const QString &url : urls)
            benchmark::DoNotOptimize(parser.parse(url, std::nullopt));
    }
    // Counts single URLs, so the report shows URLs per second beside the time for a whole pass
    // over the list.
    state.SetItemsProcessed(state.iterations() * urls.size());
}
BENCHMARK(parseAutomationURLs)->Unit(benchmark::kMillisecond);

// The baseline asks for each part by itself, because QUrl decodes a component only when it is
// read. Parsing alone would leave out that work and make the baseline look too fast.
void parseWithQUrl(benchmark::State &state) {
    const QStringList &urls = automationURLs();
    for (auto _ : state) {
        for (const QString &url : urls) {
            const QUrl parsed(url, QUrl::StrictMode);
            benchmark::DoNotOptimize(parsed.scheme());
            benchmark::DoNotOptimize(parsed.host());
            // The last path segment holds the action, such as "open-note".
            benchmark::DoNotOptimize(parsed.fileName(QUrl::FullyDecoded));
            const QUrlQuery query(parsed);
            benchmark::DoNotOptimize(query.queryItems(QUrl::FullyDecoded));
        }
    }
    state.SetItemsProcessed(state.iterations() * urls.size());
}
BENCHMARK(parseWithQUrl)->Unit(benchmark::kMillisecond);

} // namespace
