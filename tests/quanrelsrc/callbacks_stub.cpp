// Empty operator callbacks, so that the builders link without the application.
// Each counts its calls, for tests that operate controls.
#include "callbacks_stub.h"

#include "quanrel/callbacks.h"

namespace stub {
CallLog calls;
}

namespace {
int note(const char* cb, int panel, int control, int event) {
  stub::calls.push_back({cb, panel, control, event});
  return 0;
}
}  // namespace

int cbRun(int p, int c, int e, void*, int, int) { return note("cbRun", p, c, e); }
int cbPar(int p, int c, int e, void*, int, int) { return note("cbPar", p, c, e); }
int cbDev(int p, int c, int e, void*, int, int) { return note("cbDev", p, c, e); }
int cbKrx(int p, int c, int e, void*, int, int) { return note("cbKrx", p, c, e); }
int cbKax(int p, int c, int e, void*, int, int) { return note("cbKax", p, c, e); }
int cbKa61(int p, int c, int e, void*, int, int) { return note("cbKa61", p, c, e); }
int cbKyi(int p, int c, int e, void*, int, int) { return note("cbKyi", p, c, e); }
int cbKm(int p, int c, int e, void*, int, int) { return note("cbKm", p, c, e); }
void cbMen(int bar, int item, void*, int panel) { note("cbMen", bar, item, panel); }
