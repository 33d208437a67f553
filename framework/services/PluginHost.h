// What the framework calls of the plug-in host layer (plug-in build): the
// host's memory handles, array memory in the host's buffers, the tile routine
// of the preview, image facts and source samples, and the scripted control
// values. host/plugin/ defines all of it.
#pragma once

#include "framework/services/HostGlobals.h"

#include <cstdint>
#include <vector>

// ---- memory handles ----
// Zero-filled memory handle that stays locked: a master block {data, tag}
// over a data block. Null when out of memory.
Handle NewMemoryHandle(int32_t size);
// Frees a handle made by NewMemoryHandle (null is ignored).
void DisposeMemoryHandle(Handle h);
// Size of the data block; 0 for null or a handle that is not one of ours.
int32_t GetMemoryHandleSize(Handle h);

// ---- array memory from the host's buffer suite ----
// 1 switches array memory to the host's buffers when the suite offers allocate,
// lock, unlock and free (answers 1, else 0 and off); any other flag switches it off (1).
int32_t EnableHostBuffers(int32_t flag);
bool HostBuffersEnabled();
// The current host record's suite, or null when it is not usable.
BufferProcs* CurrentBufferSuite();
// 0 on success, the host's error otherwise, -108 when the suite is not usable.
int32_t AllocateHostBuffer(BufferProcs* suite, int64_t bytes, BufferID* id);
void* LockHostBuffer(BufferProcs* suite, BufferID id, bool moveHigh);
void UnlockHostBuffer(BufferProcs* suite, BufferID id);
void FreeHostBuffer(BufferProcs* suite, BufferID id);

// ---- the preview's tiles ----
// Renders the tile that the host has just delivered (final pass or preview).
void DoFilterRect(PluginGlobals* globals);
void ExpandTileByMargins(PluginGlobals* globals);
void ShrinkTileByMargins(PluginGlobals* globals);
// The first sample of the requested input rectangle in the host's input
// buffer (past the margins it was fetched with).
const void* UnwidenedInput();
// The input the host's buffer holds now: its first sample, the rectangle it
// covers (host coordinates at its rate, fetch margins included), its rows,
// values per pixel and bytes per value. False when there is none.
struct HostInputView {
  const uint8_t* base;
  VRect rect;
  int32_t rowBytes, planes, rate, sampleBytes;
};
bool CurrentHostInput(HostInputView* view);
// While the dialog is open and no render runs: asks the host for the input of
// block (host coordinates at rate), copies it into data (view describes the
// copy) and fetches the preview's buffers again, its rendered output kept.
// False when the host refuses either fetch.
bool FetchHostInputBlock(int32_t rate, const VRect& block, std::vector<uint8_t>* data, HostInputView* view);

// ---- image facts, source sampling and display density ----
VPoint GetImageSize();
int32_t GetSourceSample(double x, double y, int32_t channel, int32_t source, int32_t mode);
int32_t IsHostHiDpi();

// ---- scripted control values ----
// Dialog side: scripted values into the created controls after BuildControls,
// and the controls' values into the tables when OK closes the dialog.
void ApplyScriptedControlValues();
void RecordScriptedControlValues();
