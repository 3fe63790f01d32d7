#include <QCoreApplication>
#include "Sources/AutomationProgram.h"

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    return ondrix::automationProgramMain(QCoreApplication::arguments());
}
