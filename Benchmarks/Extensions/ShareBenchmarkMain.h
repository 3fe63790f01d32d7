#pragma once
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include "Platform/Resources/Bundle.h"

namespace ondrix::sharebenchmarks {

/// Runs the benchmarks of a share window program on a scratch app-group
/// container (which child programs inherit), so a run never touches the
/// user's library, with the window offscreen unless a platform is chosen.
inline int runShareWindowBenchmarks(int &argc, char **argv) {
    QTemporaryDir scratch;
    qputenv("ONDRIX_GROUP_CONTAINERS_ROOT", scratch.filePath(QStringLiteral("groups")).toUtf8());
    qputenv("XDG_CONFIG_HOME", scratch.filePath(QStringLiteral("config")).toUtf8());
    qputenv("ONDRIX_LOG_LEVEL", "error");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    platform::Bundle::setMain(platform::Bundle::named(QStringLiteral("OndrixShareExtension")));
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    return 0;
}

} // namespace ondrix::sharebenchmarks
