// The panel builders of the operator interface. Each takes the parent panel's
// handle (0 for a top-level panel) and returns the new panel's handle (BuildM:
// the menu bar's handle), or the first negative status of the ui layer. No
// builder displays its panel. Control ids are stored in the variables of
// quanrelsrc/ids.h.
#pragma once

int BuildR(int parent);     // run panel R; also attaches the menu bar (BuildM)
int BuildP(int parent);     // sweep-parameter panel P
int BuildD(int parent);     // device panel D
int BuildMS(int parent);    // message panel MS, child of R
int BuildKR(int parent);    // receiver settings KR, child of D
int BuildKA(int parent);    // analyzer settings KA, child of D
int BuildKA61(int parent);  // USB analyzer settings KA61, child of D
int BuildKY(int parent);    // compact receiver settings KY, child of D
int BuildDKM(int parent);   // power sensor settings DKM, child of D
int BuildM(int parent);     // menu bar M on the given panel
