// The mode combo from real window messages: what each mode shows, hides,
// moves and relabels, and that leaving a mode puts every control back.
#include "products/noirvane/events/tests/NvEventsRun.h"

#include "framework/Controls.h"
#include "products/noirvane/dialog/NoirvaneBrowser.h"
#include "products/noirvane/dialog/NoirvaneStartup.h"

#include <commctrl.h>

#include <cstring>
#include <map>
#include <tuple>

namespace {

using namespace nvtest;

// The tests share this fixture: each runs its body through EventsRun::Run, switches the mode combo
// with Choose and then reads control values, places and visibility back. Snapshot and
// ExpectSameLayout work as a pair, one taken before a change and one after it.
class NoirvaneModesTest : public NoirvaneEventsTest {
 protected:
  // The preset list's thumbnails exist: a return to the list renders none.
  static void HaveThumbnails() {
    if (!GetImageList(gSampleThumbnails)) CreateImageList(gSampleThumbnails, 16, 16, 1, 1, 0);
  }
  void TearDown() override {
    // A list that stayed behind would make HaveThumbnails in the next test find it and create
    // nothing.
    DestroyAllImageLists();
    NoirvaneEventsTest::TearDown();
  }
  static int32_t TabCount() { return int32_t(SendMessageA(Window(kNvMainTab), TCM_GETITEMCOUNT, 0, 0)); }
  // IsWindowVisible also asks the parent windows, so a control with its own visible flag set still
  // gives false inside a hidden parent.
  static bool Visible(int32_t ctl) { return IsWindowVisible(Window(ctl)) != 0; }
  // A null name becomes "", because a std::string must not be built from a null pointer.
  static std::string ImageOf(int32_t ctl) {
    const char* name = GetControlImageName(ctl);
    return name ? name : "";
  }
  // Place and binding of every created control.
  using Layout = std::map<int32_t, std::tuple<int32_t, int32_t, int32_t, int32_t>>;
  // Only created controls get an entry, keyed by control number. The order is x, y, owning tab
  // control, sheet; the Quick Edit test picks x and y out by index.
  static Layout Snapshot() {
    Layout l;
    for (int32_t ctl = 0; ctl < kControlCount; ++ctl)
      if (gParams->controls[ctl].created)
        l[ctl] = {GetControlPosition(ctl, 0), GetControlPosition(ctl, 1), GetControlTab(ctl, 0), GetControlTab(ctl, 1)};
    return l;
  }
  // Walks the entries of `before`, so a control created in between is not compared, while one gone
  // from `after` makes at() throw.
  static void ExpectSameLayout(const Layout& before, const Layout& after) {
    for (const auto& [ctl, place] : before) {
      const auto& [x, y, owner, sheet] = place;
      const auto& [x2, y2, owner2, sheet2] = after.at(ctl);
      EXPECT_EQ(std::tie(x, y, owner, sheet), std::tie(x2, y2, owner2, sheet2)) << "control " << ctl;
    }
  }
};

TEST_F(NoirvaneModesTest, EachModeShowsItsControlsAndTexts) {
  EventsRun::Run([] {
    HaveThumbnails();
    // An ASSERT returns from the lambda only; the code after it in this body is skipped, not the
    // end of the run.
    ASSERT_EQ(GetControlValue(kNvModeCombo), NvAdvancedMode);
    EXPECT_EQ(gPreviousMode, NvAdvancedMode);  // the start-up set the mode's layout up
    EXPECT_EQ(TabCount(), 6);

    Choose(kNvModeCombo, NvEasyMode);
    EXPECT_EQ(gPreviousMode, NvEasyMode);
    EXPECT_TRUE(Visible(kNvMainTab));
    EXPECT_EQ(GetControlValue(kNvMainTab), 0);
    EXPECT_EQ(TabCount(), 1);
    EXPECT_FALSE(Visible(170));
    EXPECT_EQ(ImageOf(341), "eyedropper2_grey.bmp");
    EXPECT_EQ(ImageOf(342), "cross2_grey.bmp");
    EXPECT_EQ(ImageOf(343), "brush2_grey.bmp");

    Choose(kNvModeCombo, NvPhotographyMode);
    EXPECT_FALSE(Visible(kNvMainTab));
    // From 170 to 200 without 182 to 188, that is 31 - 7 = 24 controls. The Advanced+ step below
    // expects the same 24 to be gone again.
    for (int32_t ctl = 170; ctl <= 200; ++ctl) {
      if (ctl >= 182 && ctl <= 188) continue;
      EXPECT_TRUE(Visible(ctl)) << ctl;
    }

    Choose(kNvModeCombo, NvAdvancedPlusMode);
    EXPECT_TRUE(Visible(kNvMainTab));
    EXPECT_EQ(TabCount(), 2);
    for (int32_t ctl = 170; ctl <= 200; ++ctl)
      if (ctl < 182 || ctl > 188) {
        EXPECT_FALSE(Shown(ctl)) << ctl;
      }
    EXPECT_FALSE(Shown(kNvFx1Pages));
    for (int32_t ctl : {kNvGroupList, 305, 306}) EXPECT_TRUE(Shown(ctl)) << ctl;

    Choose(kNvModeCombo, NvAdvancedMode);
    EXPECT_EQ(TabCount(), 6);
    EXPECT_TRUE(Shown(kNvFx1Pages));
    for (int32_t ctl : {kNvGroupList, 305, 306}) EXPECT_FALSE(Shown(ctl)) << ctl;
    EXPECT_TRUE(Visible(kNvMainTab));
    EXPECT_EQ(ImageOf(342), "cross2_off.bmp");
  });
}

TEST_F(NoirvaneModesTest, TheModeInForceDoesNothing) {
  EventsRun::Run([] {
    HaveThumbnails();
    // Sheet 4 is picked by hand so that a layout set up afresh would show as a changed sheet.
    const int32_t page = SetControlValue(kNvMainTab, 4);
    (void)page;
    const Layout before = Snapshot();
    const int32_t changes = gModeChanges;
    EXPECT_EQ(NoirvaneHandleEvent(&gContext, kNvModeCombo, EventChange, NvAdvancedMode), 1);
    Choose(kNvModeCombo, NvAdvancedMode);
    // Both calls count, the direct one and the one through the combo, although neither touches the
    // layout.
    EXPECT_EQ(gModeChanges, changes + 2);
    EXPECT_EQ(GetControlValue(kNvMainTab), 4);
    ExpectSameLayout(before, Snapshot());
  });
}

// Quick Edit takes sliders off their sheets into one column; from Advanced and
// from Advanced+ (with and without the conversion group lifted under the
// chooser), leaving it puts every control back.
TEST_F(NoirvaneModesTest, QuickEditMovesControlsAndLeavingPutsThemBack) {
  EventsRun::Run([] {
    HaveThumbnails();
    struct Case {
      const char* what;
      int32_t from;
      // With -1 no group is picked, and the explicit restore at the end of the case is left out
      // too.
      int32_t group;  // Advanced+: the group on show
    } const cases[] = {{"from Advanced", NvAdvancedMode, -1},
                       {"from Advanced+, conversion shown", NvAdvancedPlusMode, 0},
                       {"from Advanced+, vignette shown", NvAdvancedPlusMode, 20}};
    Choose(kNvModeCombo, NvAdvancedMode);
    // Taken once in Advanced and used for all three cases, so entering from Advanced+ must give
    // the same Quick Edit places as entering from Advanced.
    const Layout home = Snapshot();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      Choose(kNvModeCombo, c.from);
      if (c.group >= 0) NoirvaneShowEffectGroup(c.group, 0);
      // A value other than 0, so that the 0 expected below can only come from the switch to Quick
      // Edit.
      Choose(270, 7);
      Choose(kNvModeCombo, NvQuickEditMode);
      EXPECT_FALSE(Visible(kNvMainTab));
      EXPECT_EQ(GetControlValue(270), 0);
      EXPECT_EQ(GetControlValue(358), 0);
      const auto at = [&](int32_t ctl) { return std::get<1>(home.at(ctl)); };
      // These leave their tab: an owner of -1 means none. A control with a home y of 300 is
      // expected at 300 - 105 = 195.
      for (int32_t ctl : {20, 25, 26, 27, 22}) {
        EXPECT_EQ(GetControlPosition(ctl, 1), at(ctl) - 105) << ctl;
        EXPECT_EQ(GetControlTab(ctl, 0), -1) << ctl;
        EXPECT_TRUE(Visible(ctl)) << ctl;
      }
      for (int32_t ctl : {50, 232, 233}) {
        EXPECT_EQ(GetControlPosition(ctl, 1), at(ctl) - 52) << ctl;
        EXPECT_TRUE(Visible(ctl)) << ctl;
      }
      EXPECT_EQ(GetControlPosition(160, 0), std::get<0>(home.at(160)) - 3);
      EXPECT_EQ(GetControlPosition(160, 1), at(160) - 14);
      for (int32_t ctl : {219, 225, 161, 353, 360}) {
        EXPECT_EQ(GetControlPosition(ctl, 1), at(ctl) + 76) << ctl;
        EXPECT_TRUE(Visible(ctl)) << ctl;
      }
      // Whatever sits on the select pages at this moment must have moved down by the same 76 as
      // the controls listed above.
      for (int32_t ctl = 0; ctl < kControlCount; ++ctl) {
        if (gParams->controls[ctl].created && GetControlTab(ctl, 0) == kNvSelectPages) {
          EXPECT_EQ(GetControlPosition(ctl, 1), at(ctl) + 76) << ctl;
        }
      }
      Choose(kNvModeCombo, NvAdvancedMode);
      // The first case must get home by the mode change alone; the Advanced+ cases also ask for
      // the home layout before comparing.
      if (c.group >= 0) NoirvaneRestoreHomeLayout();
      ExpectSameLayout(home, Snapshot());
    }
  });
}

TEST_F(NoirvaneModesTest, AdvancedAndAdvancedPlusShowTheSameGroup) {
  EventsRun::Run([] {
    HaveThumbnails();
    Choose(kNvModeCombo, NvAdvancedPlusMode);
    NoirvaneShowEffectGroup(20, 1);
    ASSERT_EQ(GetControlValue(kNvMainTab), 1);
    Choose(kNvModeCombo, NvAdvancedMode);
    // The group's place has two levels, a sheet of the main tab and a sheet of a page control on
    // it, and both must be selected for the group to show.
    const NvGroupPage page = NoirvaneEffectGroupPage(20);
    EXPECT_EQ(GetControlValue(kNvMainTab), page.tabSheet);
    EXPECT_EQ(GetControlValue(page.pageControl), page.pageSheet);
    EXPECT_TRUE(Visible(28));

    NoirvaneShowEffectGroup(7, 1);
    Choose(kNvModeCombo, NvAdvancedPlusMode);
    // The chooser's rows include separators, so group 7 is turned into its row before comparing;
    // the next line goes the other way and reads the group back.
    EXPECT_EQ(GetControlValue(kNvGroupList), NoirvaneSkipListSeparators(7, 1));
    EXPECT_EQ(NoirvaneCurrentEffectGroup(NvAdvancedPlusMode, -1), 7);
    EXPECT_EQ(GetControlValue(kNvMainTab), 1);
  });
}

TEST_F(NoirvaneModesTest, ToolsFollowTheMode) {
  EventsRun::Run([] {
    HaveThumbnails();
    Choose(kNvModeCombo, NvAdvancedMode);
    // The cross tool has no place in Easy mode; the split line keeps its place.
    gCurrentTool = 2;
    Choose(kNvModeCombo, NvEasyMode);
    EXPECT_EQ(gCurrentTool, 0);
    EXPECT_EQ(ImageOf(340), "hand_on.bmp");
    gCurrentTool = 4;
    Choose(kNvModeCombo, NvPhotographyMode);
    EXPECT_EQ(gCurrentTool, 4);
    // Quick Edit: the eyedropper works on the colour page that Select shows.
    gCurrentTool = 1;
    // Starts at 9 so that the 5 expected after the switch is a real change.
    SetControlValue(kNvEyedropperTool, 9);
    SetControlValue(kNvSelectPages, 1);
    Choose(kNvModeCombo, NvQuickEditMode);
    EXPECT_EQ(gCurrentTool, 1);
    EXPECT_EQ(GetControlValue(kNvEyedropperTool), 5);
    SetControlValue(kNvSelectPages, 0);
  });
}

// The list's image list tells whether the thumbnails were rendered (a run
// without a preview image gives the list its black stand-ins instead).
TEST_F(NoirvaneModesTest, BackToThePresetListRendersMissingThumbnails) {
  EventsRun::Run([] {
    gThumbnailView = 4;
    NoirvaneSetThumbnailSize(gThumbnailSize, 4);
    HWND list = Window(kNvPresetList);
    // Detaches the list from the control before destroying it, so the control never holds a dead
    // handle and `rendered` reads null until a new list is set.
    auto forget = [list] {
      SendMessageA(list, LVM_SETIMAGELIST, LVSIL_NORMAL, 0);
      DestroyImageList(gSampleThumbnails);
    };
    auto rendered = [list] { return SendMessageA(list, LVM_GETIMAGELIST, LVSIL_NORMAL, 0) != 0; };
    Choose(kNvModeCombo, NvPhotographyMode);
    forget();
    Choose(kNvModeCombo, NvEasyMode);
    EXPECT_TRUE(rendered());
    // Advanced to Easy is not a return to the list: nothing is rendered.
    Choose(kNvModeCombo, NvAdvancedMode);
    // The switch to Easy above gave the control a list again, so it has to be dropped once more or
    // the last check would find that one.
    forget();
    Choose(kNvModeCombo, NvEasyMode);
    EXPECT_FALSE(rendered());
  });
}

}  // namespace
