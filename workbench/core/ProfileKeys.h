#pragma once

// The user's profile (QSettings) is kept under this organisation and the program's name.
inline constexpr const char* kProfileOrganization = "Corvana-Quorel";
