#include <QCoreApplication>
#include <gtest/gtest.h>

// Every test executable gets a QCoreApplication so Qt classes that need one
// (event loops, timers, D-Bus) work; GUI test executables bring their own main.
int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
