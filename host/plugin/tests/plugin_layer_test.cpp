// Rules of the plug-in host layer that a run through the test host cannot
// isolate: suite usability, memory handles, margins and padding, script keys
// and texts, the dialog rule of replayed actions, source sampling.
#include "framework/tests/TestSupport.h"
#include "framework/PixelAccess.h"
#include "host/plugin/PluginServices.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

OSErr Alloc(int32_t, BufferID*) { return 0; }
void* Lock(BufferID, Boolean) { return nullptr; }
void Unlock(BufferID) {}
void Free(BufferID) {}
int32_t Space() { return 0; }
Handle NewH(int32_t) { return nullptr; }
void DisposeH(Handle) {}
int32_t SizeH(Handle) { return 77; }
OSErr SetSizeH(Handle, int32_t) { return 0; }

TEST(HostSuites, BufferSuiteUsableOnlyAsVersion2WithAllFive) {
  struct Case {
    int16_t version, count;
    bool usable, tooNew;
  } const cases[] = {{2, 5, true, false}, {2, 4, false, false}, {3, 5, false, true}, {1, 5, false, false}};
  for (const Case& c : cases) {
    BufferProcs p{c.version, c.count, Alloc, Lock, Unlock, Free, Space};
    bool tooNew = !c.tooNew;
    EXPECT_EQ(HaveHostBufferProcs(&p, &tooNew), c.usable) << c.version << "/" << c.count;
    EXPECT_EQ(tooNew, c.tooNew);
    BufferID id = reinterpret_cast<BufferID>(1);
    if (!c.usable) {
      EXPECT_EQ(AllocateHostBuffer(&p, 16, &id), -108);
      EXPECT_EQ(id, nullptr);
    }
  }
  BufferProcs missing{2, 5, Alloc, Lock, Unlock, Free, nullptr};
  EXPECT_FALSE(HaveHostBufferProcs(&missing, nullptr));
  EXPECT_FALSE(HaveHostBufferProcs(nullptr, nullptr));
}

TEST(HostSuites, HandleSuiteWithFourProceduresLocksThroughTheDataPointer) {
  HandleProcs p{1, 4, NewH, DisposeH, SizeH, SetSizeH, nullptr, nullptr, nullptr, nullptr};
  bool tooNew = true;
  EXPECT_TRUE(HaveHostHandleProcs(&p, &tooNew));
  EXPECT_FALSE(tooNew);
  char block[8] = "abc";
  char* master = block;
  EXPECT_EQ(GetHostHandleSize(&p, &master), 77);
  EXPECT_EQ(LockHostHandle(&p, &master, true), block);  // no lock procedure: the data itself
  UnlockHostHandle(&p, &master);
  HandleProcs newer = p;
  newer.handleProcsVersion = 2;
  EXPECT_FALSE(HaveHostHandleProcs(&newer, &tooNew));
  EXPECT_TRUE(tooNew);
}

TEST(MemoryHandles, ZeroFilledTaggedAndSizedAndNullIsIgnored) {
  Handle h = NewMemoryHandle(100);
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(IsMemoryHandle(h));
  EXPECT_EQ(GetMemoryHandleSize(h), 100);
  for (int i = 0; i < 100; ++i) ASSERT_EQ((*h)[i], 0);
  EXPECT_EQ(GetHostHandleSize(nullptr, h), 100);  // ours even without a host suite
  DisposeMemoryHandle(h);
  DisposeMemoryHandle(nullptr);
  char* foreign = nullptr;
  EXPECT_FALSE(IsMemoryHandle(&foreign));
  EXPECT_EQ(GetMemoryHandleSize(&foreign), 0);
  EXPECT_EQ(NewMemoryHandle(-1), nullptr);
}

class PluginLayerTest : public FrameworkTest {
 protected:
  BigDocumentStruct big{};
  void UseImage(int32_t w, int32_t h) {
    record.imageSize = Point16{int16_t(h), int16_t(w)};
    record.filterRect = Rect16{0, 0, int16_t(h), int16_t(w)};
    record.planes = 3;
    record.imageMode = 3;
    record.inputRate = 1 << 16;
  }
};

TEST_F(PluginLayerTest, MarginsOfABandInTheMiddleWithoutPadding) {
  UseImage(200, 300);
  gContext.bandedFlag = 1;
  gContext.savedIntegers8to10[0] = 16;
  SetInRect(VRect{100, 0, 200, 200});
  ExpandTileByMargins(gGlobals);
  const VRect in = GetInRect();
  EXPECT_EQ(in.top, 84);
  EXPECT_EQ(in.bottom, 216);
  EXPECT_EQ(in.left, 0);
  EXPECT_EQ(in.right, 200);
  // The host delivers that; the input base points 16 rows into its buffer.
  std::vector<uint8_t> buffer(size_t(132) * 600);
  record.inData = buffer.data();
  record.inRowBytes = 600;
  record.inLoPlane = 0, record.inHiPlane = 2;
  ShrinkTileByMargins(gGlobals);
  EXPECT_EQ(GetInRect().top, 100);
  EXPECT_EQ(GetInRect().bottom, 200);
  EXPECT_EQ(UnwidenedInput(), buffer.data() + 16 * 600);
}

TEST_F(PluginLayerTest, PaddingGivesTheMarginOnAllSidesAndUnbandedMeans20000) {
  UseImage(200, 300);
  record.bigDocumentData = &big;
  big.filterRect32 = VRect{0, 0, 300, 200};
  gParams->flags |= FlagHostPadding;
  gContext.bandedFlag = 0;
  SetInRect(VRect{100, 50, 200, 150});
  ExpandTileByMargins(gGlobals);
  const VRect in = GetInRect();
  EXPECT_EQ(in.top, 100 - 20000);
  EXPECT_EQ(in.left, 50 - 20000);
  EXPECT_EQ(in.bottom, 200 + 20000);
  EXPECT_EQ(in.right, 150 + 20000);
  // A 16-bit record cannot carry that: the rectangle stays inside its range.
  record.bigDocumentData = nullptr;
  SetInRect(VRect{100, 50, 200, 150});
  ExpandTileByMargins(gGlobals);
  EXPECT_EQ(record.inRect.top, 100 - 20000);
  EXPECT_EQ(record.inRect.bottom, 20200);
  EXPECT_EQ(record.inRect.right, 20150);
}

TEST_F(PluginLayerTest, SourceSamplesByMode) {
  UseImage(4, 1);
  std::vector<uint8_t> in = {0, 0, 0, 100, 100, 100, 200, 200, 200, 50, 50, 50};
  record.inData = in.data();
  gContext.imageMode = 3;
  gContext.planes = 3;
  gContext.passWidth = 4, gContext.passHeight = 1;
  gContext.sourcePlanes = 3, gContext.sourceRowBytes = 12;
  gContext.renderLeft = gContext.renderTop = 0;
  gContext.renderRight = 4, gContext.renderBottom = 1;
  SetPixelPlanes(3, 3);
  struct Case {
    double x;
    int32_t mode, channel, source, expected;
  } const cases[] = {
      {-3.7, 0, 0, 0, 0},  {9.0, 0, 0, 0, 50},  {1.5, 3, 0, 0, 150}, {1.5, 1, 0, 0, 125}, {1.5, 2, 0, 0, 150},
      {1.5, -2, 0, 0, 150}, {2.0, 4, 0, 0, 200}, {1.5, 5, 0, 0, 0},   {1.0, 0, 3, 0, 0},   {2.0, 0, 1, 7, 200},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GetSourceSample(c.x, 0, c.channel, c.source, c.mode), c.expected) << c.x << " mode " << c.mode;
}

TEST_F(PluginLayerTest, HiDpiOnlyWhenTheHostSaysSo) {
  EXPECT_EQ(IsHostHiDpi(), 0);
  static intptr_t answer = 1;
  PropertyProcs props{1, 2,
                      [](OSType, OSType key, int32_t, intptr_t* v, Handle*) -> OSErr {
                        if (key != MakeOSType('H', 'D', 'P', 'I')) return -1;
                        *v = answer;
                        return 0;
                      },
                      nullptr};
  record.propertyProcs = &props;
  EXPECT_EQ(IsHostHiDpi(), 1);
  answer = 0;
  EXPECT_EQ(IsHostHiDpi(), 0);
}

TEST_F(PluginLayerTest, ColoursConvertThroughTheHostsColourServices) {
  uint8_t colour[4] = {10, 20, 30, 40};
  EXPECT_EQ(ConvertColorViaHost(3, 0, colour), 0);  // no colour services: unchanged
  EXPECT_EQ(colour[0], 10);
  static ColorServicesInfo seen;
  record.colorServices = [](ColorServicesInfo* info) -> OSErr {
    seen = *info;
    if (info->sourceSpace == 2) return -1;  // the host refuses CMYK
    for (int16_t& c : info->colorComponents) c = int16_t(c * 2 + 300);
    return 0;
  };
  EXPECT_EQ(ConvertColorViaHost(3, 0, colour), 1);
  EXPECT_EQ(seen.infoSize, int32_t(sizeof(ColorServicesInfo)));
  EXPECT_EQ(seen.selector, 1);
  EXPECT_EQ(seen.sourceSpace, 3);
  EXPECT_EQ(seen.resultSpace, 0);
  EXPECT_EQ(seen.colorComponents[1], 20);
  EXPECT_EQ(colour[0], 255);  // narrowed back to bytes
  uint8_t cmyk[4] = {1, 2, 3, 4};
  EXPECT_EQ(ConvertColorViaHost(2, 0, cmyk), 0);
  EXPECT_EQ(cmyk[3], 4);
}

TEST_F(PluginLayerTest, ImageModeNames) {
  EXPECT_STREQ(ImageModeName(11), "48-bit RGB Color");
  EXPECT_STREQ(ImageModeName(13), "64-bit CMYK Color");
  EXPECT_STREQ(ImageModeName(20), "Unknown Image Mode");
  EXPECT_STREQ(ImageModeName(-1), "Unknown Image Mode");
}

// ---- script parameters through a descriptor of the test's own ---------------------------

struct Item {
  OSType key, type;
  int32_t value;
  std::string text;
};
std::vector<Item> gItems;
size_t gNext = 0;
std::vector<Item> gWritten;
Handle gFresh = reinterpret_cast<Handle>(0x10);

PIReadDescriptor OpenRead(Handle, DescriptorKeyIDArray) { return gNext = 0, reinterpret_cast<PIReadDescriptor>(1); }
OSErr CloseRead(PIReadDescriptor) { return 0; }
Boolean GetKey(PIReadDescriptor, DescriptorKeyID* key, DescType* type, int32_t*) {
  if (gNext >= gItems.size()) return 0;
  *key = gItems[gNext].key, *type = gItems[gNext].type;
  ++gNext;
  return 1;
}
OSErr GetInteger(PIReadDescriptor, int32_t* v) { return *v = gItems[gNext - 1].value, 0; }
OSErr GetString(PIReadDescriptor, Str255* s) {
  const std::string& t = gItems[gNext - 1].text;
  (*s)[0] = uint8_t(t.size());
  std::memcpy(*s + 1, t.data(), t.size());
  return 0;
}
PIWriteDescriptor OpenWrite() { return gWritten.clear(), reinterpret_cast<PIWriteDescriptor>(1); }
OSErr CloseWrite(PIWriteDescriptor, Handle* h) { return *h = gFresh, 0; }
OSErr PutInteger(PIWriteDescriptor, DescriptorKeyID key, int32_t v) { return gWritten.push_back({key, 0, v, {}}), 0; }
OSErr PutString(PIWriteDescriptor, DescriptorKeyID key, const unsigned char* s) {
  return gWritten.push_back({key, 1, 0, std::string(reinterpret_cast<const char*>(s + 1), s[0])}), 0;
}

OSType Key(const char* k) { return MakeOSType(k[0], k[1], k[2], k[3]); }

class ScriptTest : public PluginLayerTest {
 protected:
  ReadDescriptorProcs read{};
  WriteDescriptorProcs write{};
  PIDescriptorParameters d{};
  char dummy[8] = {};
  char* dummyMaster = dummy;
  void SetUp() override {
    PluginLayerTest::SetUp();
    read.numReadDescriptorProcs = 18;
    read.openReadDescriptorProc = OpenRead;
    read.closeReadDescriptorProc = CloseRead;
    read.getKeyProc = GetKey;
    read.getIntegerProc = GetInteger;
    read.getStringProc = GetString;
    write.numWriteDescriptorProcs = 16;
    write.openWriteDescriptorProc = OpenWrite;
    write.closeWriteDescriptorProc = CloseWrite;
    write.putIntegerProc = PutInteger;
    write.putStringProc = PutString;
    d.readDescriptorProcs = &read;
    d.writeDescriptorProcs = &write;
    d.descriptor = &dummyMaster;
    record.descriptorParameters = &d;
    record.hostSig = MakeOSType('8', 'B', 'I', 'M');
    ClearScriptTables();
    gItems.clear();
  }
};

TEST_F(ScriptTest, OnlyControlKeysBelowTheTableSizeAreScripted) {
  const int32_t before = gScriptValueCount;
  gItems = {{Key("xver"), Key("long"), 100, {}}, {Key("xwid"), Key("long"), 640, {}},
            {Key("0005"), Key("long"), 42, {}},  {Key("0400"), Key("long"), 9, {}},
            {Key("0256"), Key("long"), 8, {}},   {Key("05a1"), Key("long"), 7, {}}};
  bool show = true;
  d.playInfo = plugInDialogSilent;
  EXPECT_EQ(ReadScriptParams(&show), 0);
  EXPECT_FALSE(show);
  EXPECT_EQ(GetScriptFlag(5), 1);
  EXPECT_EQ(GetScriptValue(5), 42);
  EXPECT_EQ(GetScriptFlag(256), kControlCount == 400 ? 1 : 0);
  EXPECT_EQ(GetScriptFlag(310), 0);
  EXPECT_EQ(GetScriptValue(310), 0);
  EXPECT_EQ(gScriptValueCount - before, kControlCount == 400 ? 2 : 1);
  EXPECT_EQ(d.descriptor, nullptr);  // disposed and cleared
}

TEST_F(ScriptTest, TheDialogRuleOfPlayInfoAndHostSignature) {
  struct Case {
    OSType sig;
    int16_t playInfo;
    bool show;
  } const cases[] = {{Key("8BIM"), 2, false}, {Key("8BIM"), 1, true}, {0, 1, false}, {0, 0, true}};
  for (const Case& c : cases) {
    d.descriptor = &dummyMaster;
    d.playInfo = c.playInfo;
    record.hostSig = c.sig;
    bool show = !c.show;
    ReadScriptParams(&show);
    EXPECT_EQ(show, c.show) << c.playInfo;
  }
  EXPECT_EQ(ReadScriptParams(nullptr), -1715);
}

// A replayed value is the action's: a colour box (range 0..2) keeps its colour,
// and a slider's value is held to its range only by the dialog that shows it.
TEST_F(ScriptTest, ReplayedValuesAreTheStoredEntries) {
  ControlRecord& slider = gParams->controls[3];
  slider.created = 1, slider.controlClass = 1;
  slider.minimum = 10, slider.maximum = 20;
  ControlRecord& colour = gParams->controls[128];
  colour.created = 1, colour.controlClass = 10;
  colour.minimum = 0, colour.maximum = 2;
  gItems = {{Key("0003"), Key("long"), 99, {}}, {Key("0128"), Key("long"), 0x37566E, {}}};
  bool show;
  ReadScriptParams(&show);
  EXPECT_EQ(GetScriptValue(3), 99);
  EXPECT_EQ(GetScriptValue(128), 0x37566E);
}

TEST_F(ScriptTest, WritesTheScriptedControlsAndStoresTheNewDescriptor) {
  gItems = {{Key("0007"), Key("long"), -3, {}}};
  bool show;
  ReadScriptParams(&show);
  d.descriptor = nullptr;
  gContext.imageWidth = 640, gContext.imageHeight = 480;
  EXPECT_EQ(WriteScriptParams(), 0);
  EXPECT_EQ(d.descriptor, gFresh);
  EXPECT_EQ(d.recordInfo, 0);
  std::vector<std::string> keys;
  for (const Item& i : gWritten) keys.push_back(std::string{char(i.key >> 24), char(i.key >> 16), char(i.key >> 8), char(i.key)});
  if (kControlCount == 400) {
    ASSERT_EQ(keys.size(), 4u + 26u);
    EXPECT_EQ(keys[0], "xver");
    EXPECT_EQ(gWritten[1].value, 640);
    EXPECT_EQ(keys[3], "0007");
    EXPECT_EQ(keys[4], "t000");
    EXPECT_EQ(keys[11], "t010");
    EXPECT_EQ(keys[20], "t020");
    EXPECT_EQ(keys[29], "t030");
  } else {
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], "0007");
  }
  EXPECT_EQ(gWritten[kControlCount == 400 ? 3 : 0].value, -3);
}

TEST_F(ScriptTest, CurveTextsFillTheCurveArray) {
  int32_t counts[7] = {};
  int32_t pairs[6][2] = {};
  SetScriptTextBindings(counts, pairs);
  gItems = {{Key("t000"), Key("TEXT"), 0, "3,0,0,128,140,255,255,"},
            {Key("t010"), Key("TEXT"), 0, "1,2,3,4,5,6,7,"},
            {Key("t030"), Key("TEXT"), 0, "9,8,7,6,"},
            {Key("t999"), Key("TEXT"), 0, "1,"}};
  bool show;
  ReadScriptParams(&show);
  if (kControlCount != 400) {
    // The 256-control builds keep no texts: nothing is parsed, no array made.
    EXPECT_EQ(ParseScriptTextArrays(), 0);
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(GetArrayPointer(70), nullptr);
    SetScriptTextBindings(nullptr, nullptr);
    return;
  }
  EXPECT_EQ(counts[0], 3);
  EXPECT_EQ(GetArrayValue(70, 1, 0, 0), 128);
  EXPECT_EQ(GetArrayValue(70, 1, 1, 0), 140);
  EXPECT_EQ(GetArrayValue(70, 2, 0, 0), 255);
  EXPECT_EQ(GetArrayValue(21, 0, 4, 0), 5);  // five values per row, the rest ignored
  EXPECT_EQ(pairs[0][0], 9);
  EXPECT_EQ(pairs[1][1], 6);
  // And back: the formatter writes what the arrays hold.
  d.descriptor = nullptr;
  WriteScriptParams();
  std::string curve = "(none)";
  for (const Item& i : gWritten)
    if (i.key == Key("t000")) curve = i.text;
  EXPECT_EQ(curve, "3,0,0,128,140,255,255,");
  SetScriptTextBindings(nullptr, nullptr);
  ReleaseScriptTextTable();
  FreeArray(70), FreeArray(21), FreeArray(19);
}

// The texts are taken whole or not at all: one damaged slot (cut inside a
// number, a curve short of its points, a field that is no number) and no table
// changes, the sound slots beside it included.
TEST_F(ScriptTest, ADamagedTextLeavesEveryTableAsItWas) {
  if (kControlCount != 400) GTEST_SKIP() << "the 256-control builds keep no texts";
  int32_t counts[7] = {5, 5, 5, 5, 5, 5, 5};
  int32_t pairs[6][2] = {};
  SetScriptTextBindings(counts, pairs);
  const char* const damaged[] = {"3,0,0,128,140,255,25", "3,0,0,128,140,", "2,0,0,x,5,", "2,0,0,1234567890,5,",
                                 "17,0,0,", "2,0,0,9,9"};
  for (const char* text : damaged) {
    AllocArray(70, 16, 2, 7, 4), FillArray(70, 7);
    AllocArray(21, 9, 5, 1, 4), FillArray(21, 7);
    gItems = {{Key("t010"), Key("TEXT"), 0, "1,2,3,4,5,"}, {Key("t001"), Key("TEXT"), 0, text},
              {Key("t030"), Key("TEXT"), 0, "9,8,"}};
    d.descriptor = &dummyMaster;
    bool show;
    ReadScriptParams(&show);
    EXPECT_EQ(counts[1], 5) << text;
    EXPECT_EQ(GetArrayValue(70, 1, 0, 1), 7) << text;
    EXPECT_EQ(GetArrayValue(21, 0, 0, 0), 7) << text;
    EXPECT_EQ(pairs[0][0], 0) << text;
  }
  // The same slots whole are taken.
  gItems = {{Key("t010"), Key("TEXT"), 0, "1,2,3,4,5,"}, {Key("t001"), Key("TEXT"), 0, " 2, 0,-0,+159,159,"}};
  d.descriptor = &dummyMaster;
  bool show;
  ReadScriptParams(&show);
  EXPECT_EQ(counts[1], 2);
  EXPECT_EQ(GetArrayValue(70, 1, 0, 1), 159);
  EXPECT_EQ(GetArrayValue(21, 0, 0, 0), 1);
  SetScriptTextBindings(nullptr, nullptr);
  ReleaseScriptTextTable();
  FreeArray(70), FreeArray(21), FreeArray(19);
}

TEST_F(PluginLayerTest, ARefusedTileBufferAsksAbortRetryIgnore) {
  // A pass too large for any tile buffer: the heap refuses as well.
  UseImage(10, 10);
  record.bigDocumentData = &big;
  big.imageSize32 = VPoint{2000000, 2000000};
  big.filterRect32 = VRect{0, 0, 2000000, 2000000};
  big.inRect32 = big.outRect32 = VRect{0, 0, 1, 4};
  std::vector<uint8_t> in(12, 7), out(12, 0);
  record.inData = in.data(), record.outData = out.data();
  record.inRowBytes = record.outRowBytes = 12;
  record.inLoPlane = 0, record.inHiPlane = 2;
  gContext.imageMode = 3;
  gContext.savedIntegers[3] = 1;  // the product asks for tile buffer 1
  int renders = 0;
  TestProduct::render = [&](FilterContext*) { return ++renders, 0; };
  struct Case {
    int answer;
    int16_t result;
  } const cases[] = {{IDIGNORE, 0}, {IDABORT, -108}};
  for (const Case& c : cases) {
    gBoxes.clear();
    gBoxAnswer = c.answer;
    gGlobals->result = 0;
    DoFilterRect(gGlobals);
    EXPECT_EQ(gGlobals->result, c.result);
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].caption, "Error");
    EXPECT_NE(gBoxes[0].text.find("Could not allocate a tile buffer ("), std::string::npos) << gBoxes[0].text;
    EXPECT_EQ(gBoxes[0].flags & MB_TYPEMASK, UINT(MB_ABORTRETRYIGNORE));
    EXPECT_EQ(renders, 0);  // never rendered without its buffer
    EXPECT_EQ(out[0], 7);   // the input was copied to the output first
  }
  EXPECT_EQ(gTileBuffers[0], nullptr);
}

TEST_F(PluginLayerTest, ContinueWithAnAbortAnswersOneAndLeavesTheRectangles) {
  UseImage(10, 10);
  record.abortProc = [] { return Boolean(1); };
  SetInRect(VRect{1, 2, 3, 4});
  DoContinue(gGlobals);
  EXPECT_EQ(gGlobals->result, 1);
  EXPECT_EQ(GetInRect().bottom, 3);
}

}  // namespace
