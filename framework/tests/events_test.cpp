// Event dispatch: refused indices, event fields, the re-entry guard, FireEvent
// and the control actions.
#include "framework/Dialog.h"
#include "TestSupport.h"

using EventsTest = FrameworkTest;

TEST_F(EventsTest, IndicesOutsideTheControlsAreRefused) {
  for (int32_t control : {kControlCount, kControlCount + 1, -1}) {
    EXPECT_EQ(DispatchEvent(control, EventChange, 0, WM_COMMAND, 0, 1, 5, 0), 0) << control;
  }
  EXPECT_EQ(TestProduct::handleEventCalls, 0);
}

TEST_F(EventsTest, EventFieldsReachTheProduct) {
  gParams->controls[12].created = 1;
  gParams->controls[12].controlClass = ClassCheckBox;
  TestProduct::handleEvent = [](FilterContext* c, int32_t control, int32_t code, int32_t previous) {
    EXPECT_EQ(c, &gContext);
    EXPECT_EQ(control, 12);
    EXPECT_EQ(code, EventChange);
    EXPECT_EQ(previous, 4);
    EXPECT_EQ(c->eventControl, 12);
    EXPECT_EQ(c->eventMessage, uint32_t(WM_COMMAND));
    EXPECT_EQ(c->eventExtra, 7u);
    EXPECT_EQ(c->eventClass, uint32_t(ClassCheckBox));
    return 0;
  };
  EXPECT_EQ(DispatchEvent(12, EventChange, 4, WM_COMMAND, 7, 0, 5, 0), 5);
  EXPECT_EQ(TestProduct::handleEventCalls, 1);

  // The preview reports its own class whatever its record holds.
  TestProduct::handleEvent = [](FilterContext* c, int32_t, int32_t, int32_t) {
    EXPECT_EQ(c->eventClass, uint32_t(ClassPreview));
    return 1;
  };
  EXPECT_EQ(DispatchEvent(kCtlPreview, EventLeftDown, 0, WM_LBUTTONDOWN, 0, 1, 0, 0), 1);
}

TEST_F(EventsTest, UnconsumedEventRunsTheControlsAction) {
  gParams->controls[kCtlCancel].action = ActionCancel;
  gCloseFromControl = 0;
  DispatchEvent(kCtlCancel, EventChange, 0, WM_COMMAND, 0, 1, 0, 0);
  EXPECT_EQ(gCloseFromControl, 1);

  // Consumed: no action.
  gCloseFromControl = 0;
  TestProduct::handleEvent = [](FilterContext*, int32_t, int32_t, int32_t) { return 1; };
  EXPECT_EQ(DispatchEvent(kCtlCancel, EventChange, 0, WM_COMMAND, 0, 1, 0, 0), 1);
  EXPECT_EQ(gCloseFromControl, 0);

  // Not asked for an action: none either.
  TestProduct::handleEvent = nullptr;
  DispatchEvent(kCtlCancel, EventChange, 0, WM_COMMAND, 0, 0, 0, 0);
  EXPECT_EQ(gCloseFromControl, 0);
}

TEST_F(EventsTest, NestedEventIsDroppedUnlessForced) {
  static int inner;
  inner = 0;
  TestProduct::handleEvent = [](FilterContext*, int32_t control, int32_t code, int32_t) {
    if (control == 1) {
      EXPECT_EQ(DispatchEvent(2, EventValueChanged, 0, 0, 0, 0, 9, 0), 0);
      EXPECT_EQ(DispatchEvent(kCtlPreview, EventLeftUp, 0, WM_LBUTTONUP, 0, 0, 9, 1), 9);
    } else if (control == kCtlPreview) {
      ++inner;
      EXPECT_EQ(code, EventLeftUp);
    } else {
      ADD_FAILURE() << "dropped event delivered: " << control;
    }
    return 0;
  };
  DispatchEvent(1, EventChange, 0, WM_COMMAND, 0, 0, 0, 0);
  EXPECT_EQ(inner, 1);
  // The guard counted both calls out again.
  TestProduct::handleEvent = nullptr;
  EXPECT_EQ(DispatchEvent(2, EventValueChanged, 0, 0, 0, 0, 3, 0), 3);
  EXPECT_EQ(TestProduct::handleEventCalls, 3);
}

TEST_F(EventsTest, FireEventBypassesTheGuardAndRestoresTheOuterEvent) {
  gParams->controls[20].created = 1;
  gParams->controls[20].controlClass = ClassSlider;
  static int refreshSeen;
  refreshSeen = 0;
  TestProduct::handleEvent = [](FilterContext* c, int32_t control, int32_t code, int32_t previous) {
    if (code == EventRefresh) {
      ++refreshSeen;
      EXPECT_EQ(control, kControlCount + 5);
      EXPECT_EQ(previous, 11);
      EXPECT_EQ(c->eventClass, 0u);
      EXPECT_EQ(c->eventMessage, uint32_t(EventRefresh));
      EXPECT_EQ(c->eventExtra, 0u);
      return 6;
    }
    if (control == 20) {
      EXPECT_EQ(FireEvent(kControlCount + 5, EventRefresh, 11), 6);
      EXPECT_EQ(FireEvent(kControlCount, EventChange, 0), 0);
      EXPECT_EQ(c->eventControl, 20);
      EXPECT_EQ(c->eventCode, EventValueChanged);
      EXPECT_EQ(c->previousValue, 8);
      EXPECT_EQ(c->eventMessage, uint32_t(WM_HSCROLL));
      EXPECT_EQ(c->eventExtra, 3u);
      EXPECT_EQ(c->eventClass, uint32_t(ClassSlider));
    }
    return 0;
  };
  DispatchEvent(20, EventValueChanged, 8, WM_HSCROLL, 3, 0, 0, 0);
  EXPECT_EQ(refreshSeen, 1);
  EXPECT_EQ(TestProduct::handleEventCalls, 2);  // the refused FireEvent never reached it
}

TEST_F(EventsTest, CallUserCodeSelectorsAndActions) {
  TestProduct::render = [](FilterContext*) { return 41; };
  EXPECT_EQ(CallUserCode(SelectorRender, &gContext), 41);
  EXPECT_EQ(CallUserCode(SelectorStartDialog, &gContext), 0);  // the product has none
  EXPECT_EQ(CallUserCode(6, &gContext), 1);
  EXPECT_EQ(CallUserCode(-1, &gContext), 1);
  EXPECT_EQ(DoControlAction(4), 1);
  EXPECT_EQ(DoControlAction(ActionNone), 1);
  EXPECT_EQ(TestProduct::handleEventCalls, 0);

  // Relayout goes straight to the product: size, then layout done.
  static std::vector<std::pair<int32_t, uint32_t>> seen;
  seen.clear();
  TestProduct::handleEvent = [](FilterContext* c, int32_t, int32_t code, int32_t) {
    seen.emplace_back(code, c->eventMessage);
    return 0;
  };
  EXPECT_EQ(DoControlAction(ActionRelayout), 1);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(int32_t(EventSize), uint32_t(WM_SIZE)));
  EXPECT_EQ(seen[1], std::make_pair(int32_t(EventLayoutDone), 562u));
  EXPECT_TRUE(gBoxes.empty());
}
