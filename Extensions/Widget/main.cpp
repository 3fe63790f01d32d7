/*
 * Makes the OndrixWidgetExtension bundle the main one before handing control to the widget.
 */
#include "OndrixWidgetKit/Display/UpcomingNotesWidget.h"
#include "Platform/Resources/Bundle.h"

int main(int argc, char **argv) {
    platform::Bundle::setMain(platform::Bundle::named(QStringLiteral("OndrixWidgetExtension")));
    return ondrix::UpcomingNotesWidget::main(argc, argv);
}
