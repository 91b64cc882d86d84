// Device type rings: one item per type code, labelled with its name.
#include "quanrelsrc/devfillst.h"

#include <algorithm>

#include "tqdevlib/devtypes.h"
#include "ui/ui.h"

void DevFilLst(int panel, int ring, int first, int last) {
  ClearListCtrl(panel, ring);
  // Only codes that have a row in the table; a range reaching past it is cut.
  const int lo = std::max(first, 0);
  const int hi = std::min(last, kDevTypCount - 1);
  for (int code = lo; code <= hi; ++code) {
    if (DevNam[code][0] == '\0') continue;
    if (InsertListItem(panel, ring, -1, DevNam[code], code) < 0) return;
  }
}
