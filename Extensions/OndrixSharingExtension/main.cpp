/*
 * Starts the extension by handing the arguments to extensionMain, whose result is the exit code.
 */
#include "Sources/Host/ExtensionMain.h"

int main(int argc, char **argv) { return ondrix::extensionMain(argc, argv); }
