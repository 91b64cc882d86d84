// The instrument control library: device types and records, the USB driver
// libraries and instrument sessions. Operations of the generator, analyzer,
// measurement and configuration groups have headers of their own.
#pragma once

#include "tqdevlib/devrec.h"
#include "tqdevlib/devtypes.h"
#include "tqdevlib/drvlib.h"
#include "tqdevlib/sessions.h"
