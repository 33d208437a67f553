// Noirvane's product description and the current product of the shared code.
#include "products/noirvane/dialog/NoirvaneProduct.h"
#include "products/noirvane/dialog/NoirvaneDialog.h"
#include "products/noirvane/dialog/NoirvaneDialogSettings.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"
#include "products/noirvane/dialog/NoirvaneTexts.h"
#include "products/noirvane/presets/NoirvanePresets.h"

namespace {

// Holds Noirvane's constant description and the pointer through which the shared dialog code finds
// the product it serves. Until another product is set, NvProduct falls back to Noirvane. The sizes
// here are indexed by effect group, so their order must follow the group table.
const int8_t kNoirvanePanelSizes[kNvEffectGroupCount] = {5, 5, 2, 5, 5, 5, 4, 7, 7, 6, 7, 4, 5, 4,
                                                         2, 3, 5, 4, 5, 6, 6, 3, 3, 7, 5, 19, 4};

// The values are matched to the members by position alone: one added or moved in
// NvProductDescription needs the same change here.
const NvProductDescription kNoirvane{
    kNoirvaneTitle,
    kNvProductFolder,
    kNvRegistryPath,
    kNvStoreFile,
    kNvStoreHeader,
    kNvDialogSettingsFile,
    "nvp",
    "nvx",
    "Noirvane Preset (*.nvp)\0*.nvp\0",
    "All Presets (*.nvp;*.nvx;*.acv)\0*.nvp;*.nvx;*.acv\0Noirvane 2 Presets (*.nvp)\0*.nvp\0"
    "Noirvane 1 Presets (*.nvx)\0*.nvx\0Photoshop Curves Files (*.acv)\0*.acv\0",
    kNvControlRows,
    kNvControlRowCount,
    kNvEffectGroups,
    kNoirvanePanelSizes,
    kNvCategoryNames,
    {kNvPresetNames[0], kNvPresetNames[1]},
    kNvPresetCount,
    kNvBuiltinTexts,
    {{"ENGLISHCONTROLS.TXT", "ENGLISHTEXT.TXT", "ENGLISHTEXT2.TXT"},
     {"GERMANCONTROLS.TXT", "GERMANTEXT.TXT", "GERMANTEXT2.TXT"}},
    NoirvaneComposeTexts,
    1,
    {210, 138, 100, 63, 44},
    {198, 128, 86, 53, 36},
};

// Not owned: a description set here must outlive every use through NvProduct.
const NvProductDescription* gCurrent = nullptr;

}  // namespace

const NvProductDescription& NoirvaneDescription() { return kNoirvane; }

const NvProductDescription& NvProduct() { return gCurrent ? *gCurrent : kNoirvane; }

// Passing null brings Noirvane's own description back.
void NvSetProduct(const NvProductDescription* product) { gCurrent = product; }
