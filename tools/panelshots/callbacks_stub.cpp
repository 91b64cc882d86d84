// Empty operator callbacks: the pictures need the panels, not their logic.
#include "quanrel/callbacks.h"

int cbRun(int, int, int, void*, int, int) { return 0; }
int cbPar(int, int, int, void*, int, int) { return 0; }
int cbDev(int, int, int, void*, int, int) { return 0; }
int cbKrx(int, int, int, void*, int, int) { return 0; }
int cbKax(int, int, int, void*, int, int) { return 0; }
int cbKa61(int, int, int, void*, int, int) { return 0; }
int cbKyi(int, int, int, void*, int, int) { return 0; }
int cbKm(int, int, int, void*, int, int) { return 0; }
void cbMen(int, int, void*, int) {}
