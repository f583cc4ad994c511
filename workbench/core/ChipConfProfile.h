#pragma once

// Integer values of the profile section "ChipConf", under the organisation "Corvana-Quorel" and
// the program's name.

// The stored value of key, or def when it is missing or not a number.
int ReadChipConfInt(const char* key, int def);
void WriteChipConfInt(const char* key, int value);
