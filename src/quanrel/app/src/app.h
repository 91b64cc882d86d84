// The application's own operations, shared by its files.
#pragma once

#include "quanrel/callbacks.h"
#include "quanrel/settings.h"

// ---- start-up and shutdown ----
void GetAppNam(const char* src, char* dst, int dstSize);
void GetWndPos(WndPos& pos);
void SetWndPos(int dy, int dx, int y, int x);

// ---- measurement run ----
int Meas();
int ErrHandler(int code);
void Dim(int start, int repeat, int ncor, int closs, int stop, int del);
void DspMeaDat();

// ---- run panel ----
void UpdRunPnl();
void UpdGrfPnl();

// ---- sweep-parameter panel ----
void UpdSwpPnl();

// ---- device panel ----
void UpdDevPnl(int role);
void UpdAdrCtl(int role, DevRec dev);
void OpnDevPnl();
void ErrMsgPop(int role, int status);

// ---- data files from the menu ----
int SaveDatFile();
int SaveNorm();
int LoadDatFile();
