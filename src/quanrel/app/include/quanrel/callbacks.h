// The operator callbacks the panel builders install. The application defines
// them; the builders only include this header.
#pragma once

// Control callback form: panel, control, event, callback data, two event words.
int cbRun(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int cbPar(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int cbDev(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int cbKrx(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int cbKax(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int cbKa61(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int cbKyi(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);
int cbKm(int panel, int control, int event, void* callbackData, int eventData1, int eventData2);

// Menu callback form: menu bar, menu or item id, callback data, panel of the bar.
void cbMen(int menuBar, int menuItem, void* callbackData, int panel);
