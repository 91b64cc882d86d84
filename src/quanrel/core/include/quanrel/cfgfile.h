// The configuration file: 100 items in seven sections, their defaults, load and
// save in the INI dialect (tq_ini).
#pragma once

#include <string>
#include <string_view>

#include "quanrel/settings.h"

// Gives every stored field its default (and g1.FSpn 900, g2.FSpn 0).
void SetCfgDefaults();

// Sets the defaults, then reads path. Always 0, as callers expect; the detail
// of the last load or save is in CfgLastResult().
int LoadCfgFile(const char* path);

// Writes all 100 items through a temporary file and a rename; an existing file
// stays as it was when anything fails. Always 0; see CfgLastResult().
int SaveCfgFile(const char* path);

// Outcome of the last LoadCfgFile / SaveCfgFile.
inline constexpr int CFG_OK = 0;           // read / written
inline constexpr int CFG_NO_FILE = -1;     // load: not opened or read; save: not written
inline constexpr int CFG_NO_POSITION = -2; // load: no "Position" section, defaults kept
int CfgLastResult();
// The system's error number of the last failed save (ELOOP for a loop of
// symbolic links); 0 after a save that succeeded, and for a file refused
// because it is not a regular file.
int CfgLastErrno();

// The configuration text that SaveCfgFile writes, from the current settings.
std::string CfgText();

// Default configuration path: directory, "/", application name, ".cfg".
// -1 (out unchanged) when the result would not fit into the path field.
int MakCfgFileName(std::string_view dir, std::string_view appNam, PathText& out);
