// Tintvane's description for the shared Noirvane code: its files, filters,
// tables and texts, and where it behaves otherwise than Noirvane.
#include "products/tintvane/dialog/Tintvane.h"
#include "products/tintvane/dialog/TintvaneTables.h"
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/tintvane/events/TintvaneEvents.h"
#include "products/tintvane/presets/TintvanePresets.h"

namespace {

#if VM_PLUGIN_BUILD
#if defined(_WIN64)
constexpr char kRegistryPath[] = "Software\\Velmora\\Tintvane164bit";
#else
constexpr char kRegistryPath[] = "Software\\Velmora\\Tintvane1";
#endif
#else
constexpr char kRegistryPath[] = "Software\\Velmora\\Tintvane1ST";
#endif

void ComposeTexts();

// The save-preset dialog's boxes: sections Main, Select, FX1, FX2, Mask, then the groups by their short names.
const char* const kSaveBoxTexts[2][5 + 27] = {
    {"Main", "Select", "FX1", "FX2", "Mask", "Tone", "Color", "Bicolor", "Red", "Green", "Blue", "Saturation",
     "Brightness", "Contrast", "Hue", "Saturation", "Color Warmth", "Summer Color", "Polarizer", "Colorshift", "", "Grad",
     "ND-Grad", "Diffusion", "Glow", "Vignette", "Paper", "Grain", "Frame", "Brush", "Mask", "Fade"},
    {"Haupt", "Wahl", "FX1", "FX2", "Maske", "Ton", "Farbe", "Zweifarbig", "Rot", "Gr\xfcn", "Blau", "S\xe4ttigung",
     "Helligkeit", "Kontrast", "Farbton", "S\xe4ttigung", "Farbw\xe4rme", "Sommerfarben", "Polfilter", "Farbschub", "",
     "Grad", "ND-Grad", "Diffusion", "Gl\xfchen", "Vignette", "Papier", "Korn", "Rahmen", "Pinsel", "Maske",
     "Verblassen"}};

const NvProductDescription kTintvane{
    kTintvaneTitle,
    "Tintvane1",
    kRegistryPath,
    "Tintvane.ini",
    "Tintvane1.0",
    "TNdialog.ini",
    "tnp",
    "",
    "Tintvane Preset (*.tnp)\0*.tnp\0",
    "All Presets (*.tnp;*.acv)\0*.tnp;*.acv\0Tintvane Presets (*.tnp)\0*.tnp\0Photoshop Curves Files (*.acv)\0*.acv\0",
    kTvControlRows,
    kTvControlRowCount,
    kTvEffectGroups,
    kTvPanelSizes,
    kTvCategoryNames,
    {kTvPresetNames[0], kTvPresetNames[1]},
    kTvPresetCount,
    kTvBuiltinTexts,
    {{"ENGLISHCONTROLS.TXT", "ENGLISHTEXT.TXT", "ENGLISHTEXT2.TXT"},
     {"GERMANCONTROLS.TXT", "GERMANTEXT.TXT", "GERMANTEXT2.TXT"}},
    ComposeTexts,
    // A damaged or missing "Tintvane.ini" stays as it is until the dialog closes.
    0,
    {210, 138, 100, 63, 44},
    {198, 128, 86, 53, 36},
    TintvaneResetAll,
    TintvaneReadPresetFile,
    TintvaneApplyCoupling,
    TintvaneWritePresetFile,
    TintvanePresetRowGroups,
    TintvaneActiveGroups,
    {kSaveBoxTexts[0], kSaveBoxTexts[1]},
    TintvaneRenderThumbnails,
    // 349 shows the English category names in German too.
    1,
};

void ComposeTexts() { TintvaneComposeTexts(); }

}  // namespace

const NvProductDescription& TintvaneDescription() { return kTintvane; }
