// The shell's typed access to the imaging library's functions, looked up by
// name when the library was loaded, and to the RAW library's conversion.
#pragma once

#include "imaging/include/rastergem.h"
#include "platform/negafold/include/negafold_api.h"

#include <windows.h>
#include <cstdint>

void* ImagingFunction(const char* name);
// The library function of that name as a typed pointer; null when absent.
#define RG(name) reinterpret_cast<decltype(&name)>(ImagingFunction(#name))

extern ConvertRawFn gConvertRaw;
RGBOOL RG_CALL LibraryProgress(uint32_t done, uint32_t total, RGUserValue user);
// Blocks from the heap the library's readers allocate from.
void* ShellAlloc(uint32_t size);
void ShellFree(void* block);
