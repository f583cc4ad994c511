#pragma once

#include <QLoggingCategory>

// The workbench's log ("tactilab.shell"): warnings by default; QT_LOGGING_RULES turns on the
// information messages (start-up and shutdown steps).
Q_DECLARE_LOGGING_CATEGORY(lcShell)
