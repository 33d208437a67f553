// Text expansion (entities and "!" escapes) and the framework's message boxes.
#pragma once

#include <windows.h>
#include <cstdint>

constexpr int kExpandBufferSize = 1024;

// Expands entities and escapes into one static buffer, overwritten by the next call.
const char* ExpandText(const char* text);
// The title without a trailing "...", in a static buffer overwritten by the next call.
const char* GetTitleWithoutEllipsis(const char* title);

void ShowErrorBox(const char* format, ...);
void ShowInfoBox(const char* format, ...);
int ShowQuestionBox(const char* format, ...);
int ShowMessageBoxEx(UINT flags, const char* caption, const char* format, ...);

// Every box of the framework goes through here; a hook, when set, answers in
// place of the system's box (tests answer boxes this way).
typedef int (*MessageBoxHook)(HWND owner, const char* text, const char* caption, UINT flags);
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);
int ShowFrameworkMessageBox(HWND owner, const char* text, const char* caption, UINT flags);
