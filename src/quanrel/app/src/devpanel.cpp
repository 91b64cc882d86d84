// Device panel update.
#include "app.h"

void UpdDevPnl(int) {}
void UpdAdrCtl(int, DevRec) {}
void OpnDevPnl() {}
