#include "rawdata/ui/CConfigDlg.h"

// The chip configuration file ("Output Conf...", "Input Conf..." of the M-Cap configuration page) is
// not built yet: the commands do nothing.
void CConfigDlg::SaveConfFile() {}
void CConfigDlg::LoadConfFile() {}
