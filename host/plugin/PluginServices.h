// Services of the plug-in host layer: memory handles, the host's suites with
// their fallbacks, the selector handlers, the whole-image pass and its tiles,
// script parameters, source sampling and the plug-in's own message boxes.
// What the framework calls of them it declares itself (PluginHost.h).
#pragma once

#include "framework/FrameworkConfig.h"
#include "framework/services/PluginHost.h"

#include <windows.h>

struct ProductEntryPoints;

// ---- memory handles and host suites ----------------------------------------------------

// True when h is a memory handle made by NewMemoryHandle (checked without faulting).
bool IsMemoryHandle(Handle h);

constexpr uint32_t kMemoryHandleTag = 0x464F544F;  // "FOTO"

bool HaveHostBufferProcs(const BufferProcs* procs, bool* tooNew);
bool HaveHostHandleProcs(const HandleProcs* procs, bool* tooNew);
void DisposeHostHandle(HandleProcs* procs, Handle h);
int32_t GetHostHandleSize(HandleProcs* procs, Handle h);
void* LockHostHandle(HandleProcs* procs, Handle h, bool moveHigh);
void UnlockHostHandle(HandleProcs* procs, Handle h);
// True when the host offers the procedure; else message 16996 and false.
bool CheckHostProc(const void* proc);

// ---- entry point, selectors and messages --------------------------------------------------

// The product's entry points: every plug-in defines this once (its product
// code); the module registers them when it is loaded.
const ProductEntryPoints* PluginProductEntryPoints();

// The body of ENTRYPOINT: selector, host record, the host's data slot and result.
void PluginMain(int16_t selector, void* stuff, intptr_t* data, int16_t* result);
// The module that holds the plug-in's resources (string table, dialogs).
extern HINSTANCE gModuleInstance;

void DoParameters(PluginGlobals* globals);
void DoPrepare(PluginGlobals* globals);
void DoStart(PluginGlobals* globals);
void DoContinue(PluginGlobals* globals);
void DoFinish(PluginGlobals* globals);

// Stop box with string id of the module's string table, captioned by string 2.
void ShowResourceMessage(int16_t id);
// A box titled "Filter trace" when the parameter block's flags & 9 == 1.
void FilterTrace(const char* format, ...);
// "Error" box with Abort, Retry, Ignore; answers IDABORT, IDRETRY or IDIGNORE.
int AskAbortRetryIgnore(const char* format, ...);

// The plug-in's teardown at Finish (and after a cancelled dialog).
void FreeFilterResources();
void ReleaseThreadsAndTexts();

// ---- Start and the whole-image pass ------------------------------------------------

int32_t CheckDisplayPixels(const void* proc);
void RunBeforeRender();
const char* ImageModeName(int32_t mode);

VPoint GetFloatCoord();
VPoint GetWholeSize();
VRect GetMaskRect();
void SetMaskRect(const VRect& r);
void SetVRect(VRect* r, int32_t left, int32_t top, int32_t right, int32_t bottom);

void FilterWithAdvanceState(PluginGlobals* globals);
int32_t CopyInputToOutput();
void BeginRowStepping();
bool SetNextRowTile();
void DoFilterRectNoAdvanceState(PluginGlobals* globals);

// Counters of the tile routine (tests and traces).
struct TileCounters {
  int32_t refusedReentries;
  int32_t missingOutData;
};
extern TileCounters gTileCounters;

// ---- script parameters -------------------------------------------------------------

// Controls whose values are exchanged with the host: 310 with 400 controls, else 256.
constexpr int32_t kScriptControlCount = kControlCount == 400 ? 310 : kControlCount;
int16_t ReadScriptParams(bool* showDialog);
int16_t WriteScriptParams();
int32_t GetScriptFlag(int32_t index);
int32_t GetScriptValue(int32_t index);
void ClearScriptTables();
extern int32_t gScriptValueCount;
// Texts of the 400-control builds: 26 counted strings of curves and colour tables.
int32_t ParseScriptTextArrays();
int32_t FormatScriptTextArrays();
void ReleaseScriptTextTable();
// Where the product keeps the curve point counts (7) and the six colour pairs;
// without them those parts of the texts are skipped.
void SetScriptTextBindings(int32_t* curvePointCounts, int32_t (*colourPairs)[2]);
// 256-control products that carry arrays as text rows: rows 't000' .. of 256
// bytes each (a length byte, the text, a zero byte). The product formats the
// rows before the texts are written and parses them after the last parameter
// was read. Null: no text rows (the default).
struct ScriptTextRowHooks {
  int32_t rows;  // at most kMaxScriptTextRows
  int32_t (*format)();
  int32_t (*parse)();
};
constexpr int32_t kMaxScriptTextRows = 1000;
constexpr int32_t kScriptTextRowBytes = 256;
void SetScriptTextRows(const ScriptTextRowHooks* hooks);
// The rows of the last read, or those the product made for writing: row r
// (null beyond the buffer or without one).
uint8_t* GetScriptTextRow(int32_t row);
int32_t ScriptTextRowCount();
// A fresh buffer of n zeroed rows (n is cut to the product's row count);
// false when there is no memory or no product rows.
bool NewScriptTextRows(int32_t n);
