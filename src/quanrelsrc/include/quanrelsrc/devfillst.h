// Fills a device type ring from the device type table.
#pragma once

// Empties `ring` on `panel`, then appends one item per type code from `first`
// to `last` inclusive (name as label, code as value). Codes outside the table
// are skipped; first > last leaves the ring empty.
void DevFilLst(int panel, int ring, int first, int last);
