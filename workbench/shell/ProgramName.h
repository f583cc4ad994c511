#pragma once

#include <QString>

// "Tactilab": the application's title, the caption of its message boxes.
QString ProgramName();
// "Tactilab V<version>".
QString ProgramNameAndVersion();
