#pragma once
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <vector>

namespace benchmarksupport {

/// The one GUI application of an editor benchmark process, offscreen unless
/// a platform is set. Kept to the end of the process: destroying it among
/// the other statics at exit tears the input devices down after their platform.
inline QApplication &editorBenchmarkApplication() {
    static int argc = 1;
    static char name[] = "OndrixMacEditorBenchmarks";
    static char *argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication *application = new QApplication(argc, argv);
    return *application;
}

/// Times each keystroke of a benchmark loop and reports the median and the
/// 99th percentile in milliseconds (the goals are set on the slow tail).
class KeystrokeTimes {
public:
    void start() { m_timer.start(); }
    void stop() { m_milliseconds.push_back(double(m_timer.nsecsElapsed()) / 1e6); }
    template <typename Counters>
    void report(Counters &counters) {
        if (m_milliseconds.empty())
            return;
        std::sort(m_milliseconds.begin(), m_milliseconds.end());
        const size_t count = m_milliseconds.size();
        counters["median_ms"] = m_milliseconds.at(count / 2);
        counters["p99_ms"] = m_milliseconds.at(std::min(count - 1, count * 99 / 100));
    }

private:
    QElapsedTimer m_timer;
    std::vector<double> m_milliseconds;
};

} // namespace benchmarksupport
