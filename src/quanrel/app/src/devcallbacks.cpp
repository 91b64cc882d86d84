// Device panel and instrument settings panel callbacks.
#include "app.h"

int cbDev(int, int, int, void*, int, int) { return 0; }
int cbKrx(int, int, int, void*, int, int) { return 0; }
int cbKax(int, int, int, void*, int, int) { return 0; }
int cbKa61(int, int, int, void*, int, int) { return 0; }
int cbKyi(int, int, int, void*, int, int) { return 0; }
int cbKm(int, int, int, void*, int, int) { return 0; }
void ErrMsgPop(int, int) {}
