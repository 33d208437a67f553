// The product operations the shell calls (registered by the product's program
// before the session) and which edition of the shell runs.
#pragma once

#include <cstdint>

// The product's histogram redraw after a batch: DrawHistogram's eleven
// arguments, each a constant or (its bit set in fromControl) the value of the
// control of that number.
struct ShellHistogramCall {
  int32_t args[11];
  uint32_t fromControl;
};
// The four products' redraws (Keenforge redraws none).
inline constexpr ShellHistogramCall kNoirvaneShellHistogram{{5, 222, 202, 204, -1, -1, 0, -1, 0, 0, 224}, 0x40C};
inline constexpr ShellHistogramCall kTonarchShellHistogram{{5, 85, 202, 204, 203, 205, 47, 25, 95, 96, 0}, 0x4C};
inline constexpr ShellHistogramCall kHuelaveShellHistogram{{5, 98, 93, 89, 92, 88, 56, 12, 181, 182, 0}, 0x4C};
inline constexpr ShellHistogramCall kLumacraftShellHistogram{{5, 94, 93, 89, 92, 88, 77, 14, 88, 92, 0}, 0x4C};
// DrawHistogram's arguments of a call with the current control values.
void ResolveShellHistogram(const ShellHistogramCall& call, int32_t out[11]);

struct ShellProductHooks {
  // The 400-control products: settings rows of the stored-settings array.
  void (*StoreSettingsRow)(int32_t array, int32_t row);
  int32_t (*ApplySettingsRow)(int32_t array, int32_t row, int32_t all);
  void (*ResetUndo)();
  // The product's interaction mode; 3 sends a change event to the binding's
  // control before an image opens. Null answers 0.
  int32_t (*InteractionMode)();
  // The 256-control products keep the per-image state themselves.
  void (*StoreImageSettings)(int32_t index);
  void (*ResetImageCache)();
  void (*SwitchImage)(int32_t index);
  void (*InitImageSettings)();
  // After the full-size render of an image that is saved: the product's
  // settings log for that image (it checks its own switch). Null: none.
  void (*WriteLoggedSettings)();
  // The histogram redraw at the end of a batch; null: none.
  const ShellHistogramCall* histogram;
};
extern ShellProductHooks gShellProduct;
void SetShellProductHooks(const ShellProductHooks* hooks);

enum ShellEdition : int32_t { ShellEditionST = 0, ShellEditionLR = 1 };
extern int32_t gShellEdition;

// The 400-control builds keep the settings records themselves; the others
// leave them to the product.
constexpr bool kShellKeepsRecords = VM_CONTROL_COUNT == 400;
// Integers of one per-image settings record (set flag first).
constexpr int32_t kImageSettingsInts = VM_CONTROL_COUNT == 400 ? 311 : 249;
// The shell's own controls, counted from the control count.
constexpr int32_t kShellIndividual = VM_CONTROL_COUNT - 14;
constexpr int32_t kShellBatch = VM_CONTROL_COUNT - 13;
constexpr int32_t kShellClose = VM_CONTROL_COUNT - 12;
constexpr int32_t kShellMenuButton = VM_CONTROL_COUNT - 11;
constexpr int32_t kShellImageList = VM_CONTROL_COUNT - 7;
constexpr int32_t kShellPreview = VM_CONTROL_COUNT - 5;
constexpr int32_t kShellImagesTab = VM_CONTROL_COUNT - 4;
constexpr int32_t kShellOpen = VM_CONTROL_COUNT - 3;
constexpr int32_t kShellExit = VM_CONTROL_COUNT - 2;
constexpr int32_t kShellSaveAs = VM_CONTROL_COUNT - 1;
