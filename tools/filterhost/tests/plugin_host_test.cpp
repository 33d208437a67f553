// The plug-in layer end to end: the Planetest plug-in driven by the test host
// through every selector, over 8-bit and 16-bit images, in bands with margins,
// with aborts, without advanceState, with recorded and replayed descriptors,
// and with host records that are wrong in every way a host can get them wrong.
#include "tools/filterhost/FilterHost.h"

#include <gtest/gtest.h>

#include <tlhelp32.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace {

constexpr OSType kLong = MakeOSType('l', 'o', 'n', 'g');
constexpr OSType kText = MakeOSType('T', 'E', 'X', 'T');
OSType Key(const char* k) { return MakeOSType(k[0], k[1], k[2], k[3]); }
DescriptorItem Int(const char* key, int32_t v) { return {Key(key), kLong, v, {}}; }
DescriptorItem Text(const char* key, const std::string& t) { return {Key(key), kText, 0, t}; }

HostImage Gradient(int32_t w, int32_t h, bool sixteen) {
  HostImage img;
  img.width = w, img.height = h, img.planes = 3, img.sixteen = sixteen;
  img.samples.resize(size_t(w) * h * 3);
  const int32_t full = sixteen ? 32768 : 255;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      img.At(x, y, 0) = uint16_t(x * full / (w - 1));
      img.At(x, y, 1) = uint16_t(y * full / (h - 1));
      img.At(x, y, 2) = uint16_t((x * 7 + y * 13) % (full + 1));
    }
  return img;
}

// What Planetest does, written out again: the vertical average over 2r + 1
// rows (edge rows repeated), then the inversion by strength percent.
HostImage Expected(const HostImage& in, int32_t strength, int32_t radius) {
  HostImage out = in;
  const int32_t full = in.sixteen ? 32768 : 255;
  for (int32_t y = 0; y < in.height; ++y)
    for (int32_t x = 0; x < in.width; ++x)
      for (int32_t c = 0; c < 3; ++c) {
        int64_t sum = 0;
        for (int32_t d = -radius; d <= radius; ++d) sum += in.At(x, std::clamp(y + d, 0, in.height - 1), c);
        const int32_t v = int32_t(sum / (2 * radius + 1));
        out.At(x, y, c) = uint16_t(v + (full - 2 * v) * strength / 100);
      }
  return out;
}

void ExpectSameImage(const HostImage& a, const HostImage& b) {
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  for (int32_t y = 0; y < a.height; ++y)
    for (int32_t x = 0; x < a.width; ++x)
      for (int32_t c = 0; c < 3; ++c) ASSERT_EQ(a.At(x, y, c), b.At(x, y, c)) << x << "," << y << "," << c;
}

const char* const kInterfaceProblem = "problem with the filter module interface";

bool SawBox(const RunReport& r, const std::string& part) {
  for (const std::string& b : r.boxes)
    if (b.find(part) != std::string::npos) return true;
  return false;
}

int32_t ThreadCount() {
  HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snap == INVALID_HANDLE_VALUE) return -1;
  THREADENTRY32 t{};
  t.dwSize = sizeof t;
  int32_t n = 0;
  for (BOOL more = Thread32First(snap, &t); more; more = Thread32Next(snap, &t))
    n += t.th32OwnerProcessID == GetCurrentProcessId();
  CloseHandle(snap);
  return n;
}

class PluginHostTest : public ::testing::Test {
 protected:
  FilterHost host;
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(host.Load(VM_PLANETEST, &error)) << error;
  }
  // A silent run as a replayed action: the descriptor's values over the stored ones.
  RunReport Silent(HostImage* img, std::vector<DescriptorItem> items = {}, HostOptions o = {}) {
    o.replay = true;
    o.descriptor = std::move(items);
    return host.Run(img, o);
  }
};

class SelectorSequence : public PluginHostTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SelectorSequence, FiltersTheWholeImageThroughEverySelector) {
  const bool sixteen = GetParam();
  const HostImage source = Gradient(90, 70, sixteen);
  HostImage img = source;
  const RunReport r = Silent(&img);
  EXPECT_EQ(r.prepare, 0);
  EXPECT_EQ(r.start, 0);
  EXPECT_EQ(r.finish, 0);
  EXPECT_TRUE(r.continues.empty());  // the rectangles are empty after Start
  // One band, then the closing call with empty rectangles.
  ASSERT_EQ(r.advances.size(), 2u);
  EXPECT_EQ(r.advances[0].out.bottom, 70);
  EXPECT_EQ(r.advances[1].in.right, 0);
  EXPECT_GT(r.progressCalls, 0);
  EXPECT_TRUE(r.boxes.empty());
  ExpectSameImage(img, Expected(source, 100, 0));
  for (const std::string& l : r.log) EXPECT_EQ(l.find("outside"), std::string::npos) << l;
}
INSTANTIATE_TEST_SUITE_P(Depths, SelectorSequence, ::testing::Values(false, true));

class Bands : public PluginHostTest, public ::testing::WithParamInterface<bool> {};

TEST_P(Bands, OfHundredRowsWithMarginsGiveTheUnbandedResult) {
  const HostImage source = Gradient(64, 250, GetParam());
  HostImage banded = source, whole = source;
  const RunReport r = Silent(&banded, {Int("0002", 1), Int("0001", 4), Int("0000", 60)});
  ASSERT_EQ(r.start, 0);
  struct Band {
    int32_t inTop, inBottom, outTop, outBottom;
  } const bands[] = {{0, 104, 0, 100}, {96, 204, 100, 200}, {196, 250, 200, 250}};
  ASSERT_EQ(r.advances.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(r.advances[i].in.top, bands[i].inTop) << i;
    EXPECT_EQ(r.advances[i].in.bottom, bands[i].inBottom) << i;
    EXPECT_EQ(r.advances[i].out.top, bands[i].outTop) << i;
    EXPECT_EQ(r.advances[i].out.bottom, bands[i].outBottom) << i;
    EXPECT_EQ(r.advances[i].in.left, 0);  // the band spans the width: no side margins
    EXPECT_EQ(r.advances[i].in.right, 64);
    EXPECT_EQ(r.advances[i].inputPadding, -2);
  }
  ExpectSameImage(banded, Expected(source, 60, 4));
  ASSERT_EQ(Silent(&whole, {Int("0002", 0), Int("0001", 4), Int("0000", 60)}).start, 0);
  ExpectSameImage(banded, whole);
  // Through a tile buffer (twice the bytes in 16 bits) the result is the same.
  HostImage buffered = source;
  const RunReport b = Silent(&buffered, {Int("0002", 1), Int("0001", 4), Int("0000", 60), Int("0003", 1)});
  ASSERT_EQ(b.start, 0);
  EXPECT_EQ(b.buffersLeft, 0);
  ExpectSameImage(buffered, whole);
}
INSTANTIATE_TEST_SUITE_P(Depths, Bands, ::testing::Values(false, true));

TEST_F(PluginHostTest, AbortBetweenBandsAnswersMinus128AndWritesNothing) {
  const HostImage source = Gradient(40, 250, false);
  HostImage img = source;
  HostOptions o;
  o.abortAfterAdvances = 1;
  const RunReport r = Silent(&img, {Int("0002", 1)}, o);
  EXPECT_EQ(r.start, -128);
  EXPECT_EQ(r.advances.size(), 1u);  // no band after the abort, no closing call
  EXPECT_EQ(r.finish, 0);
  ExpectSameImage(img, source);
  EXPECT_EQ(r.buffersLeft, 0);
}

TEST_F(PluginHostTest, AHostWithoutAdvanceStateStepsRowsAndFiltersNothing) {
  const HostImage source = Gradient(30, 12, false);
  HostImage img = source;
  HostOptions o;
  o.advanceState = false;
  const RunReport r = Silent(&img, {}, o);
  EXPECT_EQ(r.start, 0);
  EXPECT_EQ(r.continues.size(), 12u);
  for (int16_t c : r.continues) EXPECT_EQ(c, 0);
  EXPECT_TRUE(SawBox(r, "does not offer a service"));
  EXPECT_EQ(r.boxes.size(), 1u);  // once for the run, not once a row
  ExpectSameImage(img, source);
}

TEST_F(PluginHostTest, RecordedValuesReplayToTheSameImage) {
  const HostImage source = Gradient(50, 40, false);
  HostImage first = source;
  const RunReport r = Silent(&first, {Int("0000", 37), Int("0001", 2), Int("0999", 5)});
  ASSERT_EQ(r.start, 0);
  ASSERT_TRUE(r.descriptorWritten);
  auto value = [&](const char* key) {
    for (const DescriptorItem& i : r.recorded)
      if (i.key == Key(key)) return i.integer;
    return -1;
  };
  EXPECT_EQ(value("xver"), 100);
  EXPECT_EQ(value("xwid"), 50);
  EXPECT_EQ(value("xhei"), 40);
  EXPECT_EQ(value("0000"), 37);
  EXPECT_EQ(value("0001"), 2);
  EXPECT_EQ(value("0002"), -1);  // not scripted: not written
  ExpectSameImage(first, Expected(source, 37, 2));

  // Another document (a fresh parameter block), the recorded action replayed.
  host.SetParametersHandle(nullptr);
  HostImage second = source;
  ASSERT_EQ(Silent(&second, r.recorded).start, 0);
  ExpectSameImage(second, first);
}

TEST_F(PluginHostTest, DialogOkRecordsEveryControlAndTheReplayMatches) {
  const HostImage source = Gradient(80, 60, false);
  HostImage shown = source;
  HostOptions o;
  o.showDialog = true;
  o.dialogOkAfterMs = 700;
  const RunReport r = host.Run(&shown, o);
  ASSERT_EQ(r.parameters, 0);
  ASSERT_EQ(r.start, 0);
  ASSERT_TRUE(r.descriptorWritten);
  int integers = 0, texts = 0;
  for (const DescriptorItem& i : r.recorded) (i.type == kLong ? integers : texts) += 1;
  EXPECT_EQ(integers, 3 + 4);  // xver, xwid, xhei and the four scriptable controls
  EXPECT_EQ(texts, 26);
  EXPECT_GT(r.displayPixelsCalls, 0);  // the preview went to the host's display
  ExpectSameImage(shown, Expected(source, 100, 0));

  host.SetParametersHandle(nullptr);
  HostImage replayed = source;
  ASSERT_EQ(Silent(&replayed, r.recorded).start, 0);
  ExpectSameImage(replayed, shown);
}

TEST_F(PluginHostTest, AReplayThatAsksForTheDialogShowsTheScriptedValues) {
  const HostImage source = Gradient(60, 50, false);
  HostImage img = source;
  HostOptions o;
  o.playInfo = plugInDialogRequired;
  o.dialogOkAfterMs = 700;
  const RunReport r = Silent(&img, {Int("0000", 30), Int("0001", 400)}, o);
  ASSERT_EQ(r.start, 0);
  ExpectSameImage(img, Expected(source, 30, 20));  // the radius held to its slider's 20
  int32_t radius = -1;
  for (const DescriptorItem& i : r.recorded)
    if (i.key == Key("0001")) radius = i.integer;
  EXPECT_EQ(radius, 20);
}

TEST_F(PluginHostTest, DialogCancelAnswersOneAndLeavesTheImage) {
  const HostImage source = Gradient(40, 30, false);
  HostImage img = source;
  HostOptions o;
  o.showDialog = true;
  o.dialogOkAfterMs = 500;
  o.dialogCancel = true;
  const RunReport r = host.Run(&img, o);
  EXPECT_EQ(r.start, 1);
  EXPECT_EQ(r.finish, 0);
  EXPECT_TRUE(r.descriptorWritten);  // Finish still records, and releases everything
  EXPECT_EQ(r.buffersLeft, 0);
  ExpectSameImage(img, source);
}

TEST_F(PluginHostTest, ReplayedValuesAreHeldToTheControlsRanges) {
  const HostImage source = Gradient(30, 30, false);
  HostImage img = source;
  const std::string noise(255, ',');
  const RunReport r = Silent(&img, {Int("0000", 5000), Int("0001", -7), Int("0002", 99), Int("0003", INT32_MIN),
                                    Text("t000", "3,-99999999999999,abc,,1e9" + noise), Text("t010", noise),
                                    Text("t999", "x"), Int("x000", 1), Text("0004", "12")});
  ASSERT_EQ(r.start, 0);
  ExpectSameImage(img, Expected(source, 100, 0));  // strength 100, radius 0
  // What the plug-in records again is what its controls could hold.
  for (const DescriptorItem& i : r.recorded) {
    if (i.key == Key("0000")) {
      EXPECT_EQ(i.integer, 5000);  // the table keeps the host's word
    }
    if (i.type == kText) {
      EXPECT_LE(i.text.size(), 254u);
    }
  }
}

// A recorded descriptor is read whole or not at all: a file cut inside a
// number, a number with a tail or beyond 32 bits, an overlong text.
TEST(DescriptorText, ADamagedDescriptorIsRefusedAsAWhole) {
  const char* const damaged[] = {
      "0005 long 42\n0128 long 36263",          // cut inside the last number
      "0005 long 42\nt000 TEXT 3,0,0,128,14",   // cut inside a text
      "0005 long 42\n0006 long 12ab\n",         // a number with a tail
      "0005 long 4294967296\n",                 // beyond 32 bits
      "0005 long -\n",
      "0005 long 42\n0006 lo",                  // cut inside the type
  };
  for (const char* text : damaged) {
    std::vector<DescriptorItem> items = {Int("0001", 1)};
    std::string error;
    EXPECT_FALSE(ParseDescriptor(text, &items, &error)) << text;
    EXPECT_TRUE(items.empty()) << text;  // nothing half-read
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  std::vector<DescriptorItem> items;
  EXPECT_FALSE(ParseDescriptor("t000 TEXT " + std::string(256, '1') + "\n", &items, &error));
  const std::string whole = "# a comment\r\n0005 long -2147483648\r\n0128 long 3626350\nt000 TEXT 2,0,0,159,159,\n";
  ASSERT_TRUE(ParseDescriptor(whole, &items, &error)) << error;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].integer, INT32_MIN);
  EXPECT_EQ(items[1].integer, 3626350);
  EXPECT_EQ(items[2].text, "2,0,0,159,159,");
  EXPECT_EQ(FormatDescriptor(items), "0005 long -2147483648\n0128 long 3626350\nt000 TEXT 2,0,0,159,159,\n");
}

TEST_F(PluginHostTest, SecondRunInTheSameProcessAndNothingLeftBehind) {
  const HostImage source = Gradient(64, 120, false);
  const int32_t threadsBefore = ThreadCount();
  HostImage a = source, b = source;
  const RunReport r1 = Silent(&a, {Int("0002", 1), Int("0003", 1), Int("0001", 1)});
  DWORD handlesAfterFirst = 0, handlesAfterSecond = 0;
  GetProcessHandleCount(GetCurrentProcess(), &handlesAfterFirst);
  const RunReport r2 = Silent(&b, {Int("0002", 1), Int("0003", 1), Int("0001", 1)});
  GetProcessHandleCount(GetCurrentProcess(), &handlesAfterSecond);
  ASSERT_EQ(r1.start, 0);
  ASSERT_EQ(r2.start, 0);
  ExpectSameImage(a, b);
  ExpectSameImage(a, Expected(source, 100, 1));
  EXPECT_EQ(r1.buffersLeft, 0);  // tile buffers went back to the host
  EXPECT_EQ(r2.buffersLeft, 0);
  EXPECT_EQ(r1.handlesLeft, 0);
  EXPECT_EQ(ThreadCount(), threadsBefore);
  EXPECT_EQ(handlesAfterSecond, handlesAfterFirst);
}

// Raised by the host after it unloaded the plug-in. A vectored handler that the
// plug-in left installed would be called first, in code that is no longer
// mapped, and the process would die instead of reaching the host's handler.
constexpr DWORD kHostException = 0xE0564801;
LONG sHostExceptions = 0;
LONG CALLBACK HostHandler(EXCEPTION_POINTERS* e) {
  if (e->ExceptionRecord->ExceptionCode != kHostException) return EXCEPTION_CONTINUE_SEARCH;
  ++sHostExceptions;
  return EXCEPTION_CONTINUE_EXECUTION;
}

TEST_F(PluginHostTest, AfterUnloadTheHostsExceptionsReachOnlyItsOwnHandler) {
  HostImage img = Gradient(32, 16, false);
  ASSERT_EQ(Silent(&img).start, 0);  // every selector ran inside the plug-in's fault guard
  host.Unload();
  ASSERT_EQ(GetModuleHandleA("Planetest1_" VM_PLUGIN_SUFFIX ".8bf"), nullptr);
  PVOID own = AddVectoredExceptionHandler(0, HostHandler);
  ASSERT_NE(own, nullptr);
  RaiseException(kHostException, 0, 0, nullptr);
  RemoveVectoredExceptionHandler(own);
  EXPECT_EQ(sHostExceptions, 1);
}

TEST_F(PluginHostTest, WithoutAnySuiteTheRunStillWorks) {
  const HostImage source = Gradient(33, 21, true);
  HostImage img = source;
  HostOptions o;
  o.bufferSuite = o.handleSuite = o.propertySuite = o.descriptorSuite = false;
  o.bigDocument = false;
  // No descriptor suite: the new block's request for parameters would show
  // the dialog; the host asks for none by leaving it... so answer it with OK.
  o.dialogOkAfterMs = 500;
  const RunReport r = host.Run(&img, o);
  EXPECT_EQ(r.start, 0);
  ExpectSameImage(img, Expected(source, 100, 0));
}

TEST_F(PluginHostTest, TheAboutBoxNamesTheMaker) {
  const RunReport r = host.About();
  EXPECT_EQ(r.start, 0);
  ASSERT_EQ(r.boxes.size(), 1u);
  EXPECT_NE(r.boxes[0].find(": Velmora"), std::string::npos) << r.boxes[0];
  EXPECT_NE(r.boxes[0].find("Planetest 1.0"), std::string::npos) << r.boxes[0];
}

// ---- records a host gets wrong --------------------------------------------------------

struct BadRecord {
  const char* what;
  std::function<void(FilterRecord&)> tamper;
  int16_t start;
  const char* box;  // part of the box's text, or null for none
};

class BadHostRecords : public PluginHostTest, public ::testing::WithParamInterface<BadRecord> {};

TEST_P(BadHostRecords, AnswerAClearCodeAndNeverCrash) {
  const BadRecord& c = GetParam();
  HostImage img = Gradient(20, 20, false);
  HostOptions o;
  o.tamper = c.tamper;
  o.bigDocument = false;
  o.dialogOkAfterMs = 300;  // a case without readable descriptors brings the dialog up
  const RunReport r = Silent(&img, {}, o);
  EXPECT_EQ(r.start, c.start) << c.what;
  if (c.box) EXPECT_TRUE(SawBox(r, c.box)) << c.what;
  else EXPECT_TRUE(r.boxes.empty()) << c.what << ": " << (r.boxes.empty() ? "" : r.boxes[0]);
  EXPECT_EQ(r.finish, 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadHostRecords,
    ::testing::Values(
        BadRecord{"null callbacks",
                  [](FilterRecord& s) {
                    s.abortProc = nullptr, s.progressProc = nullptr, s.bufferProcs = nullptr;
                    s.handleProcs = nullptr, s.propertyProcs = nullptr, s.displayPixels = nullptr;
                    s.hostProc = nullptr, s.processEvent = nullptr, s.colorServices = nullptr;
                  },
                  0, nullptr},
        BadRecord{"zero-size filter rectangle", [](FilterRecord& s) { s.filterRect = Rect16{5, 5, 5, 5}; }, 1,
                  kInterfaceProblem},
        BadRecord{"inverted filter rectangle", [](FilterRecord& s) { s.filterRect = Rect16{10, 10, 2, 2}; }, 1,
                  kInterfaceProblem},
        BadRecord{"filter rectangle past the image", [](FilterRecord& s) { s.filterRect = Rect16{0, 0, 32000, 32000}; },
                  1, kInterfaceProblem},
        BadRecord{"no planes", [](FilterRecord& s) { s.planes = 0; }, 1, kInterfaceProblem},
        BadRecord{"unknown image mode", [](FilterRecord& s) { s.imageMode = 20; }, 1, "does not support the current image format"},
        BadRecord{"unknown image mode in a host of the original signature",
                  [](FilterRecord& s) { s.imageMode = 20, s.hostSig = MakeOSType('8', 'B', 'I', 'M'); }, -30101, nullptr},
        BadRecord{"bitmap mode", [](FilterRecord& s) { s.imageMode = 0; }, 1, "does not support the current image format"},
        BadRecord{"null descriptor procedures",
                  [](FilterRecord& s) {
                    s.descriptorParameters->readDescriptorProcs->getKeyProc = nullptr;
                    s.descriptorParameters->writeDescriptorProcs->putIntegerProc = nullptr;
                  },
                  0, nullptr}));

TEST_F(PluginHostTest, AHugeImageTheHostCannotDeliverEndsWithTheHostsCode) {
  HostImage img = Gradient(20, 20, false);
  HostOptions o;
  o.tamper = [](FilterRecord& s) {
    s.bigDocumentData->imageSize32 = VPoint{2000000, 2000000};
    s.bigDocumentData->filterRect32 = VRect{0, 0, 2000000, 2000000};
  };
  const RunReport r = Silent(&img, {}, o);
  EXPECT_EQ(r.start, -108);
  EXPECT_EQ(r.finish, 0);
}

TEST_F(PluginHostTest, SelectorsOutOfRangeAnswerOneWithTheInterfaceMessage) {
  FilterRecord record{};
  for (int16_t selector : {int16_t(6), int16_t(-1), int16_t(1000)}) {
    const RunReport r = host.CallWithBoxes(selector, &record);
    EXPECT_EQ(r.start, 1) << selector;
    EXPECT_TRUE(SawBox(r, kInterfaceProblem)) << selector;
  }
  // A Start without a host record at all.
  const RunReport r = host.CallWithBoxes(filterSelectorStart, nullptr);
  EXPECT_EQ(r.start, 1);
}

TEST_F(PluginHostTest, AForeignOrEmptyParametersHandleIsRefused) {
  static char foreignData[64] = "not a parameter block";
  static char* handles[2][4] = {{foreignData, nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr, nullptr}};
  for (auto& h : handles) {
    host.SetParametersHandle(&h[0]);
    HostImage img = Gradient(10, 10, false);
    const HostImage source = img;
    const RunReport r = Silent(&img);
    EXPECT_EQ(r.prepare, 1);
    EXPECT_EQ(r.start, 1);
    EXPECT_EQ(r.finish, 0);
    EXPECT_TRUE(SawBox(r, kInterfaceProblem));
    ExpectSameImage(img, source);
  }
  host.SetParametersHandle(nullptr);
}

}  // namespace
