// The data file, the correction table and the normalization file, written from
// the trace store with its own sweep (before any measurement: AnFrq, NLvl and
// NSmp of the plan), and the data file read back into them. Every save goes
// through a temporary file and a rename.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "quanrel/tracestore.h"

// Data file, or correction table when the path contains ".fda" in any letter
// case. 0 written; -1 when the file cannot be written (old file unchanged) or
// when a correction table is asked for with no trace or no point; -2 when
// memory ran out (old file unchanged).
int SaveDatFileTo(const char* path);
// Normalization file (whatever the name). 0, -1 or -2 as above.
int SaveNormTo(const char* path);
// Reads a data file into NTrc, NLvl, NSmp, AnFrq, a new store r and a zero Nrm
// (ReadDatFile, then UseDatContent).
// The store's sweep holds the file's analyzer frequencies and level count; a
// data file keeps no levels, so its traces take those in force when read.
//  0  every value read;
//  1  read, but from some point on values were missing or not numbers (those
//     and all after them are 0);
// -1  not opened or not a regular file, header unreadable or not ended within
//     16 KiB, a negative trace or point count, counts naming more values than
//     the file can hold (beyond a small load), values that stop with more
//     missing than a small load (whatever the file's size), a load beyond the
//     store limit, or memory ran out: nothing has changed.
int LoadDatFileFrom(const char* path);

struct DatContent;
// Reads a data file into out, built aside: nothing in force changes. The load
// is charged to the store limit whole, with bytesPerLevelStep for each level
// step that the caller will plot beside it (nothing for a file without
// points). Results as LoadDatFileFrom; why (when given) receives a sentence
// for the operator saying why the file was refused, "" when it was read.
int ReadDatFile(const char* path, DatContent& out, std::size_t bytesPerLevelStep = 0, std::string* why = nullptr);
// Makes what ReadDatFile read the store in force: NTrc, NLvl, NSmp, AnFrq, r,
// Nrm (and no normalization sweep). Takes no memory; d is left empty.
void UseDatContent(DatContent& d) noexcept;

// ---- the formats themselves, for callers with their own buffers ----
bool IsFdaPath(std::string_view path);             // ".fda" anywhere, case ignored
std::string FdaTableName(std::string_view path);   // file name cut at its first ".fda"
std::string XmlEscape(std::string_view text);      // & < > " ' as entities

struct DatShape {
  int nTrc = 0;
  int nLvl = 0;
  int nSmp = 0;
};

// What the files and Print Data describe: the store with the sweep its traces
// were measured with, or, while the store is empty, the plan in force.
struct DatSource {
  DatShape shape;
  const std::vector<double>* anFrq = nullptr;  // MHz per point
};
DatSource StoreSource();

// Appends text to out; a reading that a trace lacks is written as 0. The
// normalization line takes each reading relative to its trace's levels
// (TrcStore::lvlOf).
void FmtDatHeader(std::string& out, DatShape s);
void FmtDatLine(std::string& out, const TrcStore& st, DatShape s,
                const std::vector<double>& anFrq, int i);
void FmtNormLine(std::string& out, const TrcStore& st, DatShape s,
                 const std::vector<double>& anFrq, int i);
// -1 when the store has no trace 0 level 0 or the shape has no point.
int FmtFdaTable(std::string& out, const TrcStore& st, DatShape s,
                const std::vector<double>& anFrq, std::string_view tableName, double rlv);

struct DatContent {
  DatShape shape;
  std::vector<double> anFrq;
  TrcStore store;           // with its sweep record when read by ReadDatFile
  std::vector<double> nrm;  // ReadDatFile: the zero Nrm of the new store
  bool complete = false;    // every value was read
};
// Parses a whole data file held in memory (a store without sweep record, no
// nrm); -1 when it is not acceptable, with the reason in why as ReadDatFile.
int ParseDatText(std::string_view text, DatContent& out, std::string* why = nullptr);
