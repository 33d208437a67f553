// Control texts by class, labels, pictures (resources, the program folder, refused
// names, metafile bytes), tooltips, colours, fonts and themes.
#include "ControlsTestSupport.h"

#include <vector>

// Creates dialog controls and checks two sides of each setter: the record that Rec exposes, and
// what the window itself answers to messages. Most tests find windows through Item, where control
// n has the id 2000 + n and a slider's label 6000 + n. Failed picture loads are observed through
// the message boxes collected in gBoxes, so their number and order count. The metafile parser is
// tested apart from any control, on bytes recorded through GDI and then altered.
TEST_F(WindowControlsTest, TextsBecomeItemsByClass) {
  CreateControl(1, ClassListBox, "", -1, -1, -1, -1, 0, 0, 0, 3);
  SetControlText(1, "one\n\nthree\n");
  // A list box keeps the empty middle line as an item, while the final line break adds none.
  EXPECT_EQ(SendMessageA(Item(2001), LB_GETCOUNT, 0, 0), 3);
  char item[64] = {};
  SendMessageA(Item(2001), LB_GETTEXT, 1, reinterpret_cast<LPARAM>(item));
  EXPECT_STREQ(item, "");

  CreateControl(2, ClassTab, "", 240, 5, 150, 60, 0, 0, 0, 3);
  SetControlText(2, "one\n\nthree\n");
  // Unlike the list box, a tab control drops the empty line, so the same text gives two tabs.
  EXPECT_EQ(SendMessageA(Item(2002), TCM_GETITEMCOUNT, 0, 0), 2);

  CreateControl(3, ClassToolbar, "File\nView", 240, 80, 150, 13, 0, 0, 0, 3);
  HWND tb = Item(2003);
  ASSERT_EQ(SendMessageA(tb, TB_BUTTONCOUNT, 0, 0), 2);
  SetControlText(3, "");
  // An empty text doesn't clear a toolbar: both buttons from its creation stay.
  EXPECT_EQ(SendMessageA(tb, TB_BUTTONCOUNT, 0, 0), 2);
  for (int i = 0; i < 2; ++i) {
    TBBUTTON b{};
    SendMessageA(tb, TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&b));
    // Command ids are the button positions, counted from 0.
    EXPECT_EQ(b.idCommand, i);
    EXPECT_TRUE(b.fsStyle & BTNS_DROPDOWN);
  }

  // A low sheet list puts its items side by side: columns of width / items.
  CreateControl(4, ClassSheetList, "a\nb\nc", 240, 100, 90, 10, 0, 0, 0, 3);
  EXPECT_EQ(SendMessageA(Item(2004), LB_GETCOUNT, 0, 0), 3);
  RECT first{}, third{};
  SendMessageA(Item(2004), LB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
  SendMessageA(Item(2004), LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&third));
  EXPECT_EQ(first.top, third.top);
  // Three items in a width of 90 dialog units get 30 each, converted to pixels by MapDlu for the
  // comparison.
  EXPECT_EQ(first.right - first.left, MapDlu(0, 0, 30, 0).right);

  // Static text is expanded on screen, kept as passed in the record.
  CreateControl(5, ClassText, "", -1, -1, -1, -1, 0, 0, 0, 3);
  SetControlTextF(5, "%d &amp; %s", 7, "x");
  EXPECT_STREQ(GetControlText(5), "7 &amp; x");
  EXPECT_EQ(WindowText(Item(2005)), "7 & x");
}

TEST_F(RecordControlsTest, TextLinesAndLimits) {
  CreateControl(1, ClassText, "first\nsecond\n", -1, -1, -1, -1, 0, 0, 0, 3);
  char line[64] = "untouched";
  // Lines count from 0 and a found line answers 1. An index past the end, or -1, answers the
  // number of lines instead; the final line break doesn't add a third.
  EXPECT_EQ(GetControlTextLine(1, 1, line), 1);
  EXPECT_STREQ(line, "second");
  // The expected 2 is the line count, not a copied line.
  EXPECT_EQ(GetControlTextLine(1, 5, line), 2);
  EXPECT_EQ(GetControlTextLine(1, -1, nullptr), 2);

  std::string longText(3000, 'x');
  SetControlText(1, longText.c_str());
  // Longer texts are cut, not refused: 3000 characters become 1023.
  EXPECT_EQ(std::strlen(GetControlText(1)), 1023u);
  // Null acts as an empty text, which has 0 lines.
  SetControlText(1, nullptr);
  EXPECT_STREQ(GetControlText(1), "");
  EXPECT_EQ(GetControlTextLine(1, -1, nullptr), 0);

  CreateControl(2, ClassComboBox, "", -1, -1, -1, -1, 0, 0, 0, 3);
  EXPECT_EQ(SetControlLabel(2, std::string(40, 'L').c_str()), 1);
  EXPECT_EQ(std::strlen(Rec(2).labelText), 31u);
  // A static text has no label of its own, so the call is answered with 0.
  EXPECT_EQ(SetControlLabel(1, "no label on a text"), 0);
}

TEST_F(WindowControlsTest, SliderLabelWidthIsCapped) {
  CreateControl(1, ClassSlider, "", -1, -1, -1, -1, 0, 0, 0, 3);
  SetControlText(1, "A rather long slider label");
  const int32_t grown = Rec(1).labelWidth;
  EXPECT_GT(grown, 40);
  // The limit is written straight into the record and takes effect only when the text is set
  // again, hence the second call.
  Rec(1).maxLabelWidth = 30;
  SetControlText(1, "A rather long slider label");
  EXPECT_EQ(Rec(1).labelWidth, 30);
  // The label is a window of its own, so its real width is checked as well as the recorded one.
  EXPECT_EQ(ClientRectOf(Item(6001)).right - ClientRectOf(Item(6001)).left, 30);
}

TEST_F(WindowControlsTest, PicturesFromResourcesAndTheProgramFolder) {
  CreateControl(1, ClassBitmap, "", -1, -1, -1, -1, 0, 0, 0, 3);
  EXPECT_EQ(SetControlImage(1, "TESTBITMAP", 7), 1);
  EXPECT_STREQ(GetControlImageName(1), "TESTBITMAP");
  EXPECT_EQ(Rec(1).imageMode, 7u);
  EXPECT_NE(SendMessageA(Item(2001), STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
  EXPECT_EQ(SetControlImage(1, "controls_test_file.bmp", 0), 1);
  // The same control now shows a picture found as a file, by its bare name.
  EXPECT_NE(SendMessageA(Item(2001), STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
  // Successful loads must not show a message.
  EXPECT_TRUE(gBoxes.empty());

  CreateControl(2, ClassIcon, "", -1, -1, -1, -1, 0, 0, 0, 3);
  EXPECT_EQ(SetControlImage(2, "TESTICON", 0), 1);
  EXPECT_NE(SendMessageA(Item(2002), STM_GETIMAGE, IMAGE_ICON, 0), 0);

  // Names that could reach another folder are never used as paths.
  const char* refused[] = {"..\\bin\\controls_test_file.bmp", "Z:\\tmp\\x.bmp", "/tmp/x.bmp",
                           "sub\\controls_test_file.bmp", "..", "C:controls_test_file.bmp"};
  for (const char* name : refused) {
    SCOPED_TRACE(name);
    EXPECT_EQ(FindControlImageFile(name), nullptr);
    // Cleared for each name so that exactly one message can be expected below.
    gBoxes.clear();
    EXPECT_EQ(SetControlImage(1, name, 0), 0);
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].text, std::string("Could not load bitmap ") + name);
    EXPECT_EQ(gBoxes[0].caption, "Error");
    // The name is recorded even though loading failed.
    EXPECT_STREQ(GetControlImageName(1), name);
  }
  // The bare name is found, so the refusals above come from the form of the names and not from an
  // absent file.
  EXPECT_NE(FindControlImageFile("controls_test_file.bmp"), nullptr);
  // Null removes the picture and counts as success.
  EXPECT_EQ(SetControlImage(1, nullptr, 0), 1);
  EXPECT_STREQ(GetControlImageName(1), "");
}

TEST_F(WindowControlsTest, ShortMetafileResource) {
  CreateControl(1, ClassMetafile, "", -1, -1, -1, -1, 0, 0, 0, 3);
  EXPECT_EQ(SetControlImage(1, "SHORTMETAFILE", 0), 0);
  // Two messages appear in this order: the reason found in the bytes, then the general failure
  // with the picture's name.
  ASSERT_EQ(gBoxes.size(), 2u);
  EXPECT_EQ(gBoxes[0].text, "KDMETAFILE resource is too short (90 bytes)");
  EXPECT_EQ(gBoxes[1].text, "Could not load metafile SHORTMETAFILE");
}

// Metafile bytes made by the system's own metafile recorder.
static std::vector<uint8_t> RecordedEnhanced() {
  // Without a file name the metafile is recorded in memory.
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  Rectangle(dc, 0, 0, 50, 50);
  Ellipse(dc, 5, 5, 45, 45);
  HENHMETAFILE emf = CloseEnhMetaFile(dc);
  // The first call with a null buffer only asks for the size, the second fills the vector. The
  // bytes are a copy, so the handle can be deleted before returning.
  std::vector<uint8_t> bytes(GetEnhMetaFileBits(emf, 0, nullptr));
  GetEnhMetaFileBits(emf, UINT(bytes.size()), bytes.data());
  DeleteEnhMetaFile(emf);
  return bytes;
}

static std::vector<uint8_t> RecordedWindows() {
  HDC dc = CreateMetaFileA(nullptr);
  // Eight rectangles make the recording long enough for the test that cuts it to 100 bytes: 18 for
  // the header, 14 for each rectangle and 6 for the end record make 136.
  for (int i = 0; i < 8; ++i) Rectangle(dc, i, i, 50 + i, 50 + i);
  HMETAFILE wmf = CloseMetaFile(dc);
  std::vector<uint8_t> bytes(GetMetaFileBitsEx(wmf, 0, nullptr));
  GetMetaFileBitsEx(wmf, UINT(bytes.size()), bytes.data());
  DeleteMetaFile(wmf);
  return bytes;
}

TEST(MetafileBytes, RecognisedKinds) {
  char message[256];
  HENHMETAFILE emf = nullptr;
  std::vector<uint8_t> enhanced = RecordedEnhanced();
  // Anything below 100 bytes is refused for its length alone, which would hide the check meant
  // here.
  ASSERT_GE(enhanced.size(), 100u);
  // Success is a null return with the handle in emf, which the caller must delete. On failure the
  // return is not null, message holds the reason and emf is set to null.
  EXPECT_EQ(ParseMetafileBytes(enhanced.data(), enhanced.size(), false, &emf, message, sizeof message), nullptr);
  EXPECT_NE(emf, nullptr);
  DeleteEnhMetaFile(emf);

  // A placeable header (22 bytes) before a Windows metafile.
  std::vector<uint8_t> wmf = RecordedWindows();
  std::vector<uint8_t> placeable(22, 0);
  // The four bytes are the placeable signature 0x9AC6CDD7 in little-endian order. The other 18
  // header bytes, checksum included, stay 0 and the file is still accepted.
  placeable[0] = 0xD7, placeable[1] = 0xCD, placeable[2] = 0xC6, placeable[3] = 0x9A;
  placeable.insert(placeable.end(), wmf.begin(), wmf.end());
  ASSERT_GE(placeable.size(), 100u);
  EXPECT_EQ(ParseMetafileBytes(placeable.data(), placeable.size(), false, &emf, message, sizeof message), nullptr);
  EXPECT_NE(emf, nullptr);
  DeleteEnhMetaFile(emf);

  // A Windows metafile whose size field claims more than there is.
  std::vector<uint8_t> cut(wmf.begin(), wmf.begin() + 100);
  EXPECT_NE(ParseMetafileBytes(cut.data(), cut.size(), false, &emf, message, sizeof message), nullptr);
  // Only the start of the message is compared, because the claimed size depends on the recording.
  EXPECT_EQ(std::string(message).rfind("Metafile is too small (100 instead of ", 0), 0u) << message;
  // The variable still held the deleted handle from before, so this also shows that a failed call
  // overwrites it.
  EXPECT_EQ(emf, nullptr);

  // No signature at byte 40: read as a Windows metafile, whose size field is then nonsense.
  std::vector<uint8_t> unsigned_ = enhanced;
  unsigned_[40] = 0;
  EXPECT_NE(ParseMetafileBytes(unsigned_.data(), unsigned_.size(), true, &emf, message, sizeof message), nullptr);
  EXPECT_EQ(emf, nullptr);

  // One byte below the minimum of 100.
  uint8_t tiny[99] = {1};
  EXPECT_STREQ(ParseMetafileBytes(tiny, sizeof tiny, false, &emf, message, sizeof message),
               "Metafile is too short (99 bytes)");
}

TEST_F(WindowControlsTest, Tooltips) {
  CreateControl(1, ClassText, "t", -1, -1, -1, -1, 0, 0, 0, 3);
  EXPECT_EQ(SetControlTooltip(1, nullptr, 0), 1);
  // Setting no tooltip where there was none registers nothing with the tooltip window.
  EXPECT_EQ(SendMessageA(gTooltipWindow, TTM_GETTOOLCOUNT, 0, 0), 0);
  EXPECT_EQ(SetControlTooltip(1, "", 0), 1);
  EXPECT_NE(SetControlTooltip(1, "Tip &amp; more", 0), 0);
  EXPECT_EQ(SendMessageA(gTooltipWindow, TTM_GETTOOLCOUNT, 0, 0), 1);
  // The record keeps the text as passed, with the entity unexpanded.
  EXPECT_STREQ(Rec(1).tooltip, "Tip &amp; more");

  CreateControl(2, ClassSlider, "s", -1, -1, -1, -1, 0, 0, 0, 3);
  SetControlTooltip(2, "Slider tip", 0);
  // A slider registers three tools, which with the text control's one makes 4. Clearing its
  // tooltip has to remove all three again.
  EXPECT_EQ(SendMessageA(gTooltipWindow, TTM_GETTOOLCOUNT, 0, 0), 4);
  SetControlTooltip(2, "", 0);
  EXPECT_EQ(SendMessageA(gTooltipWindow, TTM_GETTOOLCOUNT, 0, 0), 1);
  SetControlTooltip(1, std::string(300, 'x').c_str(), 0);
  // Tooltips are cut to 127 characters.
  EXPECT_EQ(std::strlen(Rec(1).tooltip), 127u);
}

TEST_F(WindowControlsTest, ColoursFontsAndThemes) {
  CreateControl(1, ClassListView, "a\nb", -1, -1, -1, -1, 0, 0, 0, 3);
  EXPECT_EQ(SetControlBackColor(1, COLORREF(-1)), 1);
  // COLORREF(-1) has the same bits as CLR_NONE, so the list view gets no background, neither for
  // itself nor behind its text.
  EXPECT_EQ(SendMessageA(Item(2001), LVM_GETBKCOLOR, 0, 0), LRESULT(CLR_NONE));
  EXPECT_EQ(SendMessageA(Item(2001), LVM_GETTEXTBKCOLOR, 0, 0), LRESULT(CLR_NONE));
  EXPECT_EQ(SetControlTextColor(1, RGB(1, 2, 3)), 1);
  EXPECT_EQ(SendMessageA(Item(2001), LVM_GETTEXTCOLOR, 0, 0), LRESULT(RGB(1, 2, 3)));

  CreateControl(2, ClassText, "t", -1, -1, -1, -1, 0, 0, 0, 3);
  EXPECT_EQ(StoreControlTextColor(2, RGB(9, 8, 7)), 1);
  EXPECT_EQ(GetControlTextColor(2), RGB(9, 8, 7));
  SetControlBackColor(2, RGB(200, 0, 0));
  EXPECT_EQ(Rec(2).backgroundColour, RGB(200, 0, 0));
  EXPECT_EQ(SetEditBackColor(2, 5), 1);
  EXPECT_EQ(Rec(2).editBackgroundColour, 5u);

  // The failed call must leave the record's font null; the same call succeeds once the slot is
  // filled.
  EXPECT_EQ(SetControlFont(2, 5), 0);  // slot 5 holds no font
  EXPECT_EQ(Rec(2).font, nullptr);
  ASSERT_EQ(CreateFontInSlot(5, 20, 1, 0, "Arial"), 1);
  EXPECT_EQ(SetControlFont(2, 5), 1);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(Item(2002), WM_GETFONT, 0, 0)), gFontSlots[5]);

  CreateControl(3, ClassCheckBox, "c", -1, -1, -1, -1, BS_AUTOCHECKBOX, 0, 0, 3);
  // Set to the button face first, so that the change to -1 by switching the theme off is visible.
  Rec(3).backgroundColour = GetSysColor(COLOR_BTNFACE);
  SetControlTheme(3, 0);
  EXPECT_EQ(Rec(3).backgroundColour, COLORREF(-1));
  EXPECT_EQ(Rec(3).themeMode, 0);

  const uint32_t old = uint32_t(SetControlProperties(2, 0x400));
  // Both calls return the value from before their change. If the properties were 0, setting gives
  // 0 and clearing gives 0x400.
  EXPECT_EQ(ClearControlProperties(2, 0x400), int32_t(old | 0x400));
  EXPECT_EQ(SetControlStyle(2, WS_BORDER) != 0, true);
  EXPECT_TRUE(GetWindowLongA(Item(2002), GWL_STYLE) & WS_BORDER);
  ClearControlStyle(2, WS_BORDER);
  EXPECT_FALSE(GetWindowLongA(Item(2002), GWL_STYLE) & WS_BORDER);
  // Position 5 is refused with 0, position 1 is accepted.
  EXPECT_EQ(SetControlZOrder(2, 5), 0);
  EXPECT_EQ(SetControlZOrder(2, 1), 1);
  EXPECT_EQ(RedrawControl(2, 1), 1);

  EXPECT_EQ(SetDialogColor(RGB(10, 20, 30)), 1);
  EXPECT_EQ(GetDialogColor(), RGB(10, 20, 30));
}

// A tab's background follows its look: the button face when classic, white for
// a themed body from Vista on (the dialog's themes or its own scheme).
TEST_F(WindowControlsTest, TabBackgroundFollowsItsLook) {
  ASSERT_EQ(CreateControl(1, ClassTab, "One\nTwo", 10, 10, 120, 60, 0, 0, 0, 3), 1);
  SetControlBackColor(1, RGB(1, 2, 3));  // a tab's own colour does not count
  gParams->themesOn = 0;
  EXPECT_EQ(GetControlBackColor(1), GetSysColor(COLOR_BTNFACE));
  // The tab's own scheme 0 wins over the dialog's themes, which are switched on next.
  SetControlTheme(1, 0);
  gParams->themesOn = 1;
  EXPECT_EQ(GetControlBackColor(1), GetSysColor(COLOR_BTNFACE));  // classic by its own scheme
  // The white background needs active system themes, so the classic checks stand before this point
  // and still run where the rest is skipped.
  if (!AreThemesActive() || GetWindowsVersion() < kVistaVersionCode)
    GTEST_SKIP() << "the system runs without visual themes";
  // With -1 the tab has no scheme of its own and follows themesOn: white while it is 1, button
  // face once it is 0.
  SetControlTheme(1, -1);
  EXPECT_EQ(GetControlBackColor(1), COLORREF(0xFFFFFF));
  gParams->themesOn = 0;
  EXPECT_EQ(GetControlBackColor(1), GetSysColor(COLOR_BTNFACE));
  // Scheme 1 makes the tab themed although the dialog's themes are still off.
  SetControlTheme(1, 1);
  EXPECT_EQ(GetControlBackColor(1), COLORREF(0xFFFFFF));
}
