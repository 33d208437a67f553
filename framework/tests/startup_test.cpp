// Start-up tables, import of the host's facts, pass geometry and the small
// rectangle and host helpers.
#include "TestSupport.h"

#include <cstring>
#include <string>

using StartupTest = FrameworkTest;

TEST_F(StartupTest, TablesKeepTheirSpecialEntries) {
  InitFrameworkGlobals();
  EXPECT_EQ(gContext.tangentTable[256], -333771);
  EXPECT_EQ(gContext.tangentTable[255], 166883);
  EXPECT_EQ(gContext.tangentTable[257], -166883);
  EXPECT_EQ(gContext.tangentTable[0], 0);
  EXPECT_EQ(gContext.tangentTable[128], 1023);  // 1024 x tan(pi/4) lands just below 1024
  EXPECT_EQ(gContext.sineTable[256], 512);
  EXPECT_EQ(gContext.sineTable[512], 0);
  EXPECT_EQ(gContext.sineTable[768], -512);
  EXPECT_EQ(gContext.sineTable[1], 3);
}

TEST_F(StartupTest, StartUpResetsContext) {
  std::strcpy(gContext.filterTexts[2], "old");
  gContext.product.integers[5] = 9;
  gContext.dialogShown = 1;
  gContext.scriptedValuesPresent = 1;
  gContext.imageCache[10].data[0] = 1;
  InitFrameworkGlobals();
  EXPECT_EQ(gContext.filterTexts[2][0], 0);
  EXPECT_EQ(gContext.product.integers[5], 0);
  EXPECT_EQ(gContext.dialogShown, 0);
  EXPECT_EQ(gContext.scriptedValuesPresent, 0);
  EXPECT_EQ(gContext.imageCache[10].data[0], 0);
  EXPECT_EQ(gContext.eventSide, 1);
  EXPECT_EQ(gContext.angleScale, 1024);
  EXPECT_EQ(gContext.valueLimits[7], 255);
  EXPECT_DOUBLE_EQ(gContext.inverseAngleScale, 512.0 / 3.14159265358979323846);
  EXPECT_EQ(gContext.roundingModeWords[0], 0x173Fu);
  EXPECT_EQ(gContext.roundingModeWords[3], 0x1F3Fu);
}

TEST_F(StartupTest, ValueCacheIsFilledAtStartOnlyInThePlugin) {
  gParams->controls[7].value = 123;
  InitFrameworkGlobals();
  EXPECT_EQ(gContext.valueCache[7], VM_PLUGIN_BUILD ? 123 : 0);
}

TEST_F(StartupTest, HostColoursAreMaskedByImageMode) {
  struct Case {
    int16_t mode;
    uint32_t expected;
  };
  const Case cases[] = {{0, 0x11}, {1, 0x11}, {2, 0x11}, {10, 0x11}, {3, 0x332211}, {9, 0x332211},
                        {15, 0x332211}, {4, 0x44332211}, {13, 0x44332211}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    Host().imageMode = k.mode;
    const uint8_t colour[4] = {0x11, 0x22, 0x33, 0x44};
    std::memcpy(Host().backColor, colour, 4);
    std::memcpy(Host().foreColor, colour, 4);
    ImportHostRecord();
    EXPECT_EQ(gContext.backgroundColour, k.expected);
    EXPECT_EQ(gContext.foregroundColour, k.expected);
    EXPECT_EQ(gContext.imageMode, k.mode);
  }
}

TEST_F(StartupTest, ImportCopiesHostFactsAndSavedState) {
  Host().serialNumber = 77;
  Host().background = RGBColor{0x12FF, 0x3400, 0x56AA};
  Host().imageHRes = (72 << 16) | 0x8000;
  Host().hostSig = MakeOSType('8', 'B', 'I', 'M');
  Host().maxSpace = 1000000;
  Host().haveMask = 1;
  gParams->flags |= FlagBandedFinalPass;
  gParams->queryForParameters = 0;
  gParams->savedIntegers[2] = 5;
  gParams->savedIntegers[8] = 20;
  gParams->savedProductState.reals[92] = 2.5;
  std::strcpy(gParams->savedMetadataTexts[8], "text 8");
  gContext.zValue = 4;
  int marker;
  gArrayData[12] = &marker;  // the table is emptied, not freed
  gArrayXSize[12] = 3;

  ImportHostRecord();

  EXPECT_EQ(gContext.hostSerial, 77);
  EXPECT_EQ(gContext.backgroundRgb, 0x563412u);
  EXPECT_DOUBLE_EQ(gContext.horizontalResolution, 72.5);
  EXPECT_EQ(gContext.hostSignature, 0x3842494Du);
  EXPECT_EQ(gContext.maxSpace, 1000000);
  EXPECT_EQ(gContext.haveMask, 1);
  EXPECT_EQ(gContext.bandedFlag, 1);
  EXPECT_EQ(gContext.queryFlag, 0);
  EXPECT_EQ(gContext.savedIntegers[2], 5);
  EXPECT_EQ(gContext.savedIntegers8to10[0], 20);
  EXPECT_EQ(gContext.savedIntegers8to10[1], 100);
  EXPECT_DOUBLE_EQ(gContext.product.reals[92], 2.5);
  EXPECT_STREQ(gContext.filterTexts[8], "text 8");
  EXPECT_EQ(gContext.zValue, 0);
  EXPECT_EQ(gContext.enlargement, 1);
  EXPECT_EQ(gArrayData[12], nullptr);
  EXPECT_EQ(gArrayXSize[12], 0);
  const std::string folder = gContext.moduleFolder;
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), '\\');
}

TEST(ScaleRectTest, NeverGrowsPastTheScaledPixels) {
  struct Case {
    VRect in;
    int32_t num, den;
    VRect out;
  };
  const Case cases[] = {
      {{0, 0, 100, 100}, 1, 3, {0, 0, 33, 33}},
      {{1, 1, 100, 100}, 1, 3, {1, 1, 33, 33}},
      {{4, 5, 99, 101}, 1, 2, {2, 3, 49, 50}},
      {{10, 20, 30, 40}, 1, 1, {10, 20, 30, 40}},
      {{3, 3, 7, 7}, 2, 1, {6, 6, 14, 14}},
  };
  for (const Case& k : cases) {
    VRect r = k.in;
    ScaleRect(r, k.num, k.den);
    EXPECT_EQ(r.top, k.out.top);
    EXPECT_EQ(r.left, k.out.left);
    EXPECT_EQ(r.bottom, k.out.bottom);
    EXPECT_EQ(r.right, k.out.right);
  }
}

TEST_F(StartupTest, HostRectanglesUseTheBigDocumentRecordWhenPresent) {
  SetOutRect(VRect{1, 2, 70000, 4});
  EXPECT_EQ(Host().outRect.bottom, int16_t(70000 & 0xFFFF));  // 16-bit record: truncated
  EXPECT_EQ(GetOutRect().left, 2);

  BigDocumentStruct big{};
  big.filterRect32 = VRect{0, 0, 50000, 60000};
  Host().bigDocumentData = &big;
  EXPECT_EQ(GetFilterRect().right, 60000);
  SetInRect(VRect{5, 6, 70000, 80000});
  EXPECT_EQ(big.inRect32.bottom, 70000);
  EXPECT_EQ(big.PluginUsing32BitCoordinates, 1);
  EXPECT_EQ(GetInRect().right, 80000);
  Host().bigDocumentData = nullptr;
}

TEST_F(StartupTest, FullSizeRenderCoversArrayS) {
  ASSERT_TRUE(AllocArray(kArrayFullSource, 40, 30, 3, 1));
  ASSERT_TRUE(AllocArray(kArrayFullResult, 40, 30, 3, 2));
  gContext.dialogShown = 0;
  gContext.savedIntegers8to10[0] = 5;
  PrepareRenderPass(kArrayFullSource, kArrayFullResult);
  EXPECT_EQ(gContext.renderLeft, 0);
  EXPECT_EQ(gContext.renderRight, 40);
  EXPECT_EQ(gContext.renderTop, 0);
  EXPECT_EQ(gContext.renderBottom, 30);
  EXPECT_EQ(gContext.passWidth, 40);
  EXPECT_EQ(gContext.passHeight, 30);
  EXPECT_EQ(gContext.sourceRowBytes, 120);
  EXPECT_EQ(gContext.targetRowBytes, 240);
  EXPECT_EQ(gContext.halfDiagonal, 25);
  EXPECT_EQ(gContext.planes, 3);
  EXPECT_EQ(gContext.savedIntegers8to10[0], 0);
  EXPECT_EQ(Host().inData, GetArrayPointer(kArrayFullSource));
  EXPECT_EQ(Host().outData, GetArrayPointer(kArrayFullResult));
  FreeArray(kArrayFullSource);
  FreeArray(kArrayFullResult);
}

TEST_F(StartupTest, PreviewPassScalesTheFilterRectangle) {
  ASSERT_TRUE(AllocArray(kArrayPreviewSource, 100, 50, 3, 1));
  ASSERT_TRUE(AllocArray(kArrayPreviewResult, 100, 50, 3, 1));
  gContext.dialogShown = 1;
  Host().filterRect = Rect16{0, 0, 3000, 4000};
  Host().inRect = Rect16{10, 20, 60, 120};
  Host().outRect = Rect16{10, 20, 60, 120};
  gGlobals->previewRect = Rect16{0, 0, 308, 456};

  gContext.zoom = kZoomFit;  // 4000 x 3000 into 454 x 306 pixels: factor 10
  PrepareRenderPass(kArrayPreviewSource, kArrayPreviewResult);
  EXPECT_EQ(gContext.zoom, 10);
  EXPECT_EQ(gContext.passWidth, 400);
  EXPECT_EQ(gContext.passHeight, 300);
  EXPECT_EQ(gContext.renderLeft, 20);
  EXPECT_EQ(gContext.renderTop, 10);
  EXPECT_EQ(gContext.renderRight, 120);
  EXPECT_EQ(gContext.renderBottom, 60);
  EXPECT_EQ(gContext.outputRows, 50);
  EXPECT_EQ(gContext.outputColumns, 100);
  FreeArray(kArrayPreviewSource);
  FreeArray(kArrayPreviewResult);
}

TEST_F(StartupTest, FindImageFileSearchesPathThenKdPath) {
  char temp[MAX_PATH];
  GetTempPathA(MAX_PATH, temp);
  // One folder per process: the variants' test programs run at the same time.
  const std::string folder = std::string(temp) + "vm_find_image_test_" + std::to_string(GetCurrentProcessId());
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string file = folder + "\\button.bmp";
  HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);

  SetEnvironmentVariableA("KD_PATH", ("Z:\\no\\such\\folder;" + folder).c_str());
  EXPECT_STREQ(FindImageFile("button.bmp"), file.c_str());
  const char* missing = "not-anywhere.bmp";
  EXPECT_EQ(FindImageFile(missing), missing);

  SetEnvironmentVariableA("KD_PATH", nullptr);
  EXPECT_STREQ(FindImageFile("button.bmp"), "button.bmp");
  DeleteFileA(file.c_str());
  RemoveDirectoryA(folder.c_str());
}

TEST_F(StartupTest, OwnMaskingByHostSignature) {
  struct Case {
    uint32_t sig;
    int32_t expected;
  };
  const Case cases[] = {
      {MakeOSType('P', 'S', 'P', 'I'), 1}, {MakeOSType('D', 'A', 'D', '6'), 1}, {MakeOSType('U', 'P', '2', '0'), 1},
      {5573004, 1}, {MakeOSType('X', 'Y', 'Z', 'W'), 0}, {0, 0},
      // 8BIM: only when the image path can be had (always in the standalone
      // build; this host record offers no property suite).
      {MakeOSType('8', 'B', 'I', 'M'), VM_PLUGIN_BUILD ? 0 : 1},
  };
  for (const Case& k : cases) {
    gContext.hostSignature = k.sig;
    EXPECT_EQ(HostNeedsOwnMasking(), k.expected) << std::hex << k.sig;
  }
}

#if VM_PLUGIN_BUILD
static OSErr FakeGetProperty(OSType sig, OSType key, int32_t, intptr_t* simple, Handle*) {
  if (sig != MakeOSType('8', 'B', 'I', 'M') || key != MakeOSType('H', 'D', 'P', 'I')) return -1;
  *simple = 2;
  return 0;
}
#endif

TEST_F(StartupTest, HostPropertyComesFromThePluginHostOnly) {
#if VM_PLUGIN_BUILD
  PropertyProcs procs{1, 2, FakeGetProperty, nullptr};
  Host().propertyProcs = &procs;
  EXPECT_EQ(GetHostProperty(MakeOSType('H', 'D', 'P', 'I'), 7), 2);
  EXPECT_EQ(GetHostProperty(MakeOSType('n', 'o', 'n', 'e'), 7), 7);
  Host().propertyProcs = nullptr;
#endif
  EXPECT_EQ(GetHostProperty(MakeOSType('H', 'D', 'P', 'I'), 7), 7);
}
