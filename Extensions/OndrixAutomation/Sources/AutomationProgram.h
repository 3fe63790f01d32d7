#pragma once
#include <QStringList>

namespace ondrix {

/// The program the desktop starts for an automation link: carries the link
/// out on the default library in the app-group container, prints the
/// callback URL (or, on failure, the reason), opens the callback through the
/// desktop's opener when it may be opened, and answers 0 on success, 1 when
/// the automation failed and 2 for a wrong command line.
int automationProgramMain(const QStringList &arguments);

} // namespace ondrix
