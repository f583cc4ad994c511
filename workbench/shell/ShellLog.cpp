/*
 * Defines the single log category that the shell's code writes to.
 */
#include "shell/ShellLog.h"

Q_LOGGING_CATEGORY(lcShell, "tactilab.shell", QtWarningMsg)
