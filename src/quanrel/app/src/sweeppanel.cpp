// Sweep-parameter panel logic.
#include "app.h"

int cbPar(int, int, int, void*, int, int) { return 0; }
void UpdSwpPnl() {}
