// Parameter block: creation values, the reserved controls, and that a block
// which exists (a second call, or one the host hands back) is left alone.
#include "TestSupport.h"

#include <cstring>

using ParameterBlockTest = FrameworkTest;

// The block already exists when the test starts, so these are the values from its creation, before
// any dialog or load has touched it.
TEST_F(ParameterBlockTest, NewBlockShowsDialogWithDefaultHeaderAndTail) {
  const ParameterBlock& p = *gParams;
  EXPECT_EQ(p.version, 1);
  EXPECT_EQ(p.flags, 0x00840724u);
  EXPECT_EQ(p.queryForParameters, 1);
  EXPECT_STREQ(p.dialogTitle, "!t");
  // The only saved integer that does not start at 0, which is why the loop below steps over it.
  EXPECT_EQ(p.savedIntegers[9], 100);
  for (int i = 0; i < 11; ++i) {
    if (i != 9) {
      EXPECT_EQ(p.savedIntegers[i], 0) << i;
    }
  }
  EXPECT_EQ(p.skinPaletteIndex, -1);
  EXPECT_EQ(p.dialogRun, 1u);
  // Compared with the live system colour, because the button face differs between desktop
  // settings.
  EXPECT_EQ(p.dialogColour, GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(p.secondColour, GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(p.hitTestMode, 0);
  EXPECT_EQ(p.registryRoot, nullptr);
  EXPECT_EQ(p.escapeText[0], 0);
}

// Samples both ends of the table, its middle and the reserved buttons, so a fill that stops early
// would show.
TEST_F(ParameterBlockTest, EveryRecordStartsWithTheControlDefaults) {
  for (int32_t n : {0, 1, kControlCount / 2, kCtlAbout, kCtlCancel, kCtlOk}) {
    SCOPED_TRACE(n);
    const ControlRecord& r = gParams->controls[n];
    EXPECT_EQ(r.created, 0);
    EXPECT_EQ(r.controlClass, 0u);
    EXPECT_EQ(r.value, 0);
    // Outside the default range of 0 to 255, so it cannot be mistaken for a chosen value.
    EXPECT_EQ(r.defaultValue, -1);
    EXPECT_EQ(r.minimum, 0);
    EXPECT_EQ(r.maximum, 255);
    EXPECT_EQ(r.lineStep, 1);
    EXPECT_EQ(r.pageStep, 10);
    EXPECT_EQ(r.divisor, 1);
    EXPECT_EQ(r.responseExponent, 100);
    EXPECT_EQ(r.editWidth, 24);
    EXPECT_EQ(r.editHeight, 10);
    EXPECT_EQ(r.state, 3);
    EXPECT_EQ(r.themeMode, -1);
    // Control 0 exists, so fields that refer to another control need -1 to mean none.
    EXPECT_EQ(r.owner, -1);
    EXPECT_EQ(r.sheet, -1);
    EXPECT_EQ(r.linkedControl, -1);
    EXPECT_EQ(r.scriptable, -1);
    EXPECT_EQ(r.hoveredToolbarButton, -1);
    EXPECT_EQ(r.text[0], 0);
    EXPECT_EQ(r.window, nullptr);
  }
}

// These four count as created from the start, but every coordinate is still -1.
TEST_F(ParameterBlockTest, TemplateControlsArePreCreatedWithoutPlaces) {
  for (int32_t n : {kCtlPreviewFrame, kCtlZoomIndicator, kCtlProgress, kCtlPreview}) {
    SCOPED_TRACE(n);
    const ControlRecord& r = gParams->controls[n];
    EXPECT_EQ(r.created, 1);
    EXPECT_EQ(r.state, 3);
    EXPECT_EQ(r.x, -1);
    EXPECT_EQ(r.y, -1);
    EXPECT_EQ(r.width, -1);
    EXPECT_EQ(r.height, -1);
  }
  EXPECT_EQ(gParams->controls[kCtlProgress].controlClass, uint32_t(ClassProgress));
  EXPECT_EQ(gParams->controls[kCtlPreview].properties, 0x3200u);
  // All bits set, which no colour built by RGB() can equal.
  EXPECT_EQ(gParams->controls[kCtlPreview].backgroundColour, COLORREF(-1));
  // A control near the end of the table that is not one of the four stays uncreated.
  EXPECT_EQ(gParams->controls[kControlCount - 10].created, 0);
}

TEST_F(ParameterBlockTest, ExistingBlockIsLeftAlone) {
  ParameterBlock* before = gParams;
  // One change in each of several areas of the block, so that even a partial reset by the second
  // call would be noticed.
  before->controls[7].value = 42;
  before->flags |= FlagBandedFinalPass;
  before->queryForParameters = 0;
  before->windowRect = RECT{10, 20, 300, 400};
  before->savedProductState.integers[3] = 99;
  std::strcpy(before->savedMetadataTexts[1], "kept");

  AllocParameterBlock();

  ParameterBlock* after = gParams;
  // The pointer is compared as well as the contents, since a fresh copy with equal values would
  // also be wrong.
  EXPECT_EQ(after, before);
  EXPECT_EQ(after->controls[7].value, 42);
  EXPECT_TRUE(after->flags & FlagBandedFinalPass);
  EXPECT_EQ(after->queryForParameters, 0);
  EXPECT_EQ(after->windowRect.right, 300);
  EXPECT_EQ(after->savedProductState.integers[3], 99);
  EXPECT_STREQ(after->savedMetadataTexts[1], "kept");
}

#if VM_PLUGIN_BUILD
TEST_F(ParameterBlockTest, PluginBlockLivesInTheHostsHandle) {
  ASSERT_NE(record.parameters, nullptr);
  // A handle points to a pointer, so one dereference gives the block's address.
  EXPECT_EQ(reinterpret_cast<ParameterBlock*>(*record.parameters), gParams);

  // The host hands the same handle to the next run: everything comes back.
  gParams->controls[3].value = 17;
  Handle kept = record.parameters;
  // Everything in the new record is zero except the handle, so the values can only come back
  // through it.
  FilterRecord nextRun{};
  nextRun.parameters = kept;
  gStuff = &nextRun;
  AllocParameterBlock();
  EXPECT_EQ(nextRun.parameters, kept);
  EXPECT_EQ(gParams->controls[3].value, 17);
  // nextRun ends with this test, so the global must point at the fixture's record again before the
  // teardown runs.
  gStuff = &record;
}
#endif
