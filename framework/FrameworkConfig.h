// Build configuration of the filter framework: which host it runs in and how
// many controls the product has. Both are fixed per build variant.
#pragma once

#include <cstdint>

#ifndef VM_PLUGIN_BUILD
#error "VM_PLUGIN_BUILD must be 0 (standalone) or 1 (plug-in); the build variant sets it"
#endif
#ifndef VM_CONTROL_COUNT
#error "VM_CONTROL_COUNT must be the product's control count (400 or 256); the build variant sets it"
#endif
#if VM_CONTROL_COUNT != 400 && VM_CONTROL_COUNT != 256
#error "VM_CONTROL_COUNT must be 400 or 256"
#endif

// Control count N of this product build; every reserved index counts back from it.
constexpr int32_t kControlCount = VM_CONTROL_COUNT;

constexpr int32_t kCtlContextMenuOutside = kControlCount - 10;
constexpr int32_t kCtlPreviewFrame = kControlCount - 9;
constexpr int32_t kCtlZoomIndicator = kControlCount - 8;
constexpr int32_t kCtlProgress = kControlCount - 6;
constexpr int32_t kCtlPreview = kControlCount - 5;
constexpr int32_t kCtlAbout = kControlCount - 4;
constexpr int32_t kCtlCancel = kControlCount - 2;
constexpr int32_t kCtlOk = kControlCount - 1;

// Dialog template items of the framework's own controls.
constexpr int kItemPreview = 101;
constexpr int kItemPreviewFrame = 497;
constexpr int kItemZoomText = 498;
constexpr int kItemZoomIn = 1005;
constexpr int kItemZoomOut = 1006;
constexpr int kItemProgressBar = 1040;

// Result word values shared by the host layers, the shell and the framework.
constexpr int16_t kResultOk = 0;
constexpr int16_t kResultCancelled = -128;
constexpr int16_t kResultOutOfMemory = -108;
constexpr int16_t kResultReported = 1;  // an error the plug-in has shown already, or Cancel
constexpr int16_t kResultBadParameters = -30100;
constexpr int16_t kResultBadMode = -30101;
