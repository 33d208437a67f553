// The dialog test programs' runner: when a run passes and fails (cases,
// leftover boxes, a dialog that never gets ready, the step after the dialog),
// the box answers of the start and of the cases, the recorded events, and what
// forgetting earlier runs removes.
#include "host/tests/DialogOnceRun.h"
#include "framework/Controls.h"
#include "framework/Events.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A product of one slider whose start may ask a question.
struct SliderProduct {
  // These are static because the entry points are plain functions with no object to hold state.
  // They outlive a test, so SetUp puts them back.
  static inline bool askAtStart = false;
  static inline int startAnswerSeen = 0;
  static int32_t BuildControls(FilterContext*) {
    CreateControl(100, ClassSlider, "Strength", 290, 20, 120, 10, 0, 0, 0, 3);
    SetControlRange(100, 0, 255);
    SetControlValue(100, 100);
    CreateControl(kCtlOk, ClassPushButton, "OK", 408, 300, 40, 14, BS_PUSHBUTTON, 0, 0, 3);
    CreateControl(kCtlCancel, ClassPushButton, "Cancel", 454, 300, 40, 14, BS_PUSHBUTTON, 0, 0, 3);
    // The question is asked while the controls are being built, so it gets whatever answer is in
    // force at the start and not the one meant for the cases.
    if (askAtStart) startAnswerSeen = ShowFrameworkMessageBox(nullptr, "Start question", "Slider", MB_YESNO);
    return 0;
  }
  static int32_t HandleEvent(FilterContext*, int32_t, int32_t, int32_t) { return 0; }
  static int32_t Render(FilterContext* c) {
    // Inverts the three planes of the requested rectangle only: an input of 100 becomes 155.
    for (int32_t y = c->renderTop; y < c->renderBottom; ++y)
      for (int32_t x = c->renderLeft; x < c->renderRight; ++x)
        for (int32_t p = 0; p < 3; ++p) c->accessors.setOutput(x, y, p, 255 - c->accessors.getInput(x, y, p));
    return 0;
  }
  static const ProductEntryPoints* Entries() {
    static const ProductEntryPoints e{BuildControls, HandleEvent, nullptr, nullptr, Render, nullptr};
    return &e;
  }
};

// A diagonal ramp that wraps at 256: the pixel at (200, 100) sums to 300 and gets 44 in each
// channel.
void Grey(int32_t x, int32_t y, int32_t rgb[3]) { rgb[0] = rgb[1] = rgb[2] = (x + y) & 255; }

class DialogOnceRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SliderProduct::askAtStart = false;
    SliderProduct::startAnswerSeen = 0;
  }
  // Each run starts from a fresh parameter block and no images, as a program does.
  void TearDown() override {
    for (int32_t slot : {kArrayFullSource, kArrayPreviewSource, kArrayPreviewResult}) FreeArray(slot);
#if VM_PLUGIN_BUILD
    // The parameter block belongs to a memory handle in the plug-in build and to the C heap
    // otherwise, so each build releases it its own way. The pointer is cleared in both, which lets
    // TearDown run twice.
    if (gStuff) {
      DisposeMemoryHandle(gStuff->parameters);
      gStuff->parameters = nullptr;
    }
#else
    std::free(gParams);
    gParams = nullptr;
    *gStuff = FilterRecord{};
#endif
    gContext = FilterContext{};
    gGlobals->result = 0;  // a cancelled dialog leaves 1 there
    gBoxes.clear();
    SetMessageBoxHook(nullptr);
    SetProductEntryPoints(nullptr);
  }
  static DialogOnceOptions Options() {
    DialogOnceOptions o;
    o.entries = SliderProduct::Entries;
    o.width = 300, o.height = 200;
    o.pixel = Grey;
    return o;
  }
  static int Run(const DialogOnceOptions& o) {
    // The name is a writable array because argv holds char*, and the list ends in a null pointer
    // as main's does.
    char name[] = "dialog_once_run_tests";
    char* argv[] = {name, nullptr};
    return RunDialogOnce(1, argv, o);
  }
};

// Each row is a whole run with its own expected exit code. The run has to pass in its cases, leave
// no box in gBoxes and get a yes from the step after the dialog; one miss makes the code 1.
TEST_F(DialogOnceRunTest, ExitCodeTellsEveryWayARunFails) {
  struct Case {
    const char* what;
    std::function<int()> cases;
    std::function<bool()> afterDialog;
    int exit;
  };
  // The case itself returns 0, so only the box it leaves behind can turn the run into a failure.
  const auto box = [] {
    ShowFrameworkMessageBox(gDialogWindow, "Left over", "Slider", MB_OK);
    return 0;
  };
  const std::vector<Case> table{
      {"cases pass, no box", [] { return 0; }, nullptr, 0},
      {"a case fails", [] { return 1; }, nullptr, 1},
      {"a box is left over", box, nullptr, 1},
      {"the step after takes the box it expected", box,
       [] {
         // Taking the box out here makes the same case pass, which shows that leftovers are
         // counted after this step and not before it.
         std::erase_if(gBoxes, [](const BoxSeen& b) { return b.text == "Left over"; });
         return true;
       },
       0},
      {"the step after says no", [] { return 0; }, [] { return false; }, 1},
  };
  for (const Case& c : table) {
    DialogOnceOptions o = Options();
    bool casesRan = false;
    // The lambda holds casesRan and c by reference; both outlive Run, which calls it before
    // returning.
    o.cases = [&] {
      casesRan = true;
      EXPECT_TRUE(gDialog.shownOnce) << c.what;
      EXPECT_TRUE(DialogOnce::Rendered()) << c.what;
      return c.cases();
    };
    o.afterDialog = c.afterDialog;
    EXPECT_EQ(Run(o), c.exit) << c.what;
    EXPECT_TRUE(casesRan) << c.what;
    EXPECT_TRUE(DialogOnce::ran) << c.what;
    // The rows share one fixture object, so the clean-up is called by hand between runs. The
    // framework calls it once more after the last row, on state that is already released.
    TearDown();
  }
}

TEST_F(DialogOnceRunTest, ADialogThatNeverGetsReadyFailsWithoutItsCases) {
  DialogOnceOptions o = Options();
  bool casesRan = false, afterRan = false;
  // Ready never comes true, so only the tick limit can end the wait. The small limit keeps the
  // test short, and the count must have gone past 30 by the end.
  o.ready = [] { return false; };
  o.giveUpTicks = 30;
  o.cases = [&] { return casesRan = true, 0; };
  o.afterDialog = [&] { return afterRan = true; };
  EXPECT_EQ(Run(o), 1);
  EXPECT_FALSE(casesRan);
  EXPECT_TRUE(afterRan);  // what the program must do after the dialog still happens
  EXPECT_GT(DialogOnce::ticks, 30);
}

// The start's answer holds until the step before the cases; the cases get theirs.
TEST_F(DialogOnceRunTest, StartAndCasesHaveTheirOwnBoxAnswers) {
  SliderProduct::askAtStart = true;
  DialogOnceOptions o = Options();
  std::vector<BoxSeen> startBoxes;
  int caseAnswer = 0;
  // Waiting for the box as well as the render makes sure the start question has been recorded
  // before the cases begin.
  o.ready = [] { return DialogOnce::Rendered() && !gBoxes.empty(); };
  o.startAnswer = IDYES, o.caseAnswer = IDNO;
  o.beforeCases = [&] {
    EXPECT_EQ(gBoxAnswer, IDYES);
    // The boxes are copied for the checks below and then cleared, since one left in gBoxes would
    // fail the run.
    startBoxes = gBoxes;
    gBoxes.clear();
  };
  o.cases = [&] {
    caseAnswer = ShowFrameworkMessageBox(gDialogWindow, "Case question", "Slider", MB_YESNO);
    // Only this question is removed, so an unexpected box would still fail the run.
    std::erase_if(gBoxes, [](const BoxSeen& b) { return b.text == "Case question"; });
    return 0;
  };
  EXPECT_EQ(Run(o), 0);
  EXPECT_EQ(SliderProduct::startAnswerSeen, IDYES);
  ASSERT_EQ(startBoxes.size(), 1u);
  EXPECT_EQ(startBoxes[0].text, "Start question");
  EXPECT_EQ(caseAnswer, IDNO);
}

TEST_F(DialogOnceRunTest, RecordedEventsReachTheProductAndEachTickComesFirst) {
  DialogOnceOptions o = Options();
  o.recordEvents = true;
  int ticksSeen = 0;
  bool tickedDuringCases = false, inCases = false;
  o.eachTick = [&] {
    ++ticksSeen;
    // Latches: once a tick has come while the cases run, the flag stays set after inCases drops
    // back.
    tickedDuringCases |= inCases;
    return false;
  };
  o.cases = [&] {
    // Events recorded while the dialog started are dropped, so seen[0] is the change fired below.
    DialogOnce::seen.clear();
    // SetControlValue hands back the value it replaces, here the 100 set in BuildControls. That is
    // what the event must report as previous.
    const int32_t old = SetControlValue(100, 50);
    FireEvent(100, EventValueChanged, old);
    inCases = true;
    // The loop a case pumps runs the ticks too; at most 10 s.
    const DWORD end = GetTickCount() + 10000;
    MSG m;
    // Comparing the signed difference keeps the time limit right when the tick counter wraps past
    // zero. The loop leaves at the first tick, so the limit matters only if none arrives.
    while (!tickedDuringCases && int32_t(GetTickCount() - end) < 0)
      if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
      } else {
        Sleep(5);
      }
    inCases = false;
    return 0;
  };
  EXPECT_EQ(Run(o), 0);
  EXPECT_GT(ticksSeen, 0);
  EXPECT_TRUE(tickedDuringCases);
  // An assertion that stops the test, because the lines after it read the first element.
  ASSERT_FALSE(DialogOnce::seen.empty());
  EXPECT_EQ(DialogOnce::seen[0].control, 100);
  EXPECT_EQ(DialogOnce::seen[0].code, int32_t(EventValueChanged));
  EXPECT_EQ(DialogOnce::seen[0].previous, 100);
}

// Only the product's folder and the named files go; a neighbour stays.
TEST(DialogOnceRunForget, RemovesTheFolderAndNamedFilesOnly) {
  // Works on real files in the user's application data folder, so the names are ones made up for
  // this test.
  char appData[MAX_PATH] = {};
  ASSERT_EQ(GetSpecialFolderPath(CSIDL_APPDATA, appData), 1);
  const std::filesystem::path maker = std::filesystem::path(appData) / kMakerFolder;
  const std::filesystem::path mine = maker / "RunnerTestProduct", neighbour = maker / "RunnerTestNeighbour";
  // The subfolder with a file in it means the removal has to be recursive to succeed.
  std::filesystem::create_directories(mine / "sub");
  std::filesystem::create_directories(neighbour);
  std::ofstream(mine / "sub" / "a.ini") << "a";
  std::ofstream(maker / "runner_test_skin.ini") << "s";
  std::ofstream(maker / "runner_test_keep.ini") << "k";
  std::ofstream(neighbour / "b.ini") << "b";
  // The second file name was never created: a missing file must not disturb the removal of the
  // others.
  ForgetEarlierRuns("RunnerTestProduct", {"runner_test_skin.ini", "runner_test_absent.ini"});
  EXPECT_FALSE(std::filesystem::exists(mine));
  EXPECT_FALSE(std::filesystem::exists(maker / "runner_test_skin.ini"));
  EXPECT_TRUE(std::filesystem::exists(maker / "runner_test_keep.ini"));
  EXPECT_TRUE(std::filesystem::exists(neighbour / "b.ini"));
  // No folder: the maker's own folder is never removed whole.
  ForgetEarlierRuns(nullptr, {});
  ForgetEarlierRuns("", {});
  EXPECT_TRUE(std::filesystem::exists(neighbour / "b.ini"));
  // With an error code these calls report failure instead of throwing, so a clean-up problem does
  // not fail the test.
  std::error_code ignored;
  std::filesystem::remove_all(neighbour, ignored);
  std::filesystem::remove(maker / "runner_test_keep.ini", ignored);
}

}  // namespace
