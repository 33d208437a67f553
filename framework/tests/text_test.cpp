// Text expansion and message boxes.
#include "TestSupport.h"

#include <cstring>
#include <string>

// Checks how text with entities and ! escapes is expanded, and how message boxes build their text
// on top of that. SetUp fills the shared context with known texts and sizes, which the cases then
// expect back in the expanded strings. The box tests read what was recorded in gBoxes and set
// gBoxAnswer beforehand to choose the reply. Indexes into gBoxes follow the order of the calls, so
// a box added in between shifts those after it.
class TextTest : public FrameworkTest {
 protected:
  void SetUp() override {
    FrameworkTest::SetUp();
    InitFrameworkGlobals();
    std::strcpy(gContext.filterTexts[2], "Noirvane...");
    std::strcpy(gContext.filterTexts[0], "Velmora");
    std::strcpy(gContext.filterTexts[10], "RGB Color");
    gContext.imageWidth = 640;
    gContext.imageHeight = 480;
    gContext.imageMode = 3;
  }
};

TEST_F(TextTest, EntitiesAndEscapes) {
  struct Case {
    const char* in;
    std::string out;
  };
  // Names match by exact case and need their semicolon; whatever isn't recognised stays as typed.
  // Output isn't scanned again, so "!!T" yields "!T" and not the title. The literal before "e" is
  // split because a hex escape would otherwise swallow that letter as another digit.
  const Case cases[] = {
      {"Gr&ouml;&szlig;e", "Gr\xF6\xDF" "e"},
      {"&Ouml;&ouml;", "\xD6\xF6"},
      {"&OUML;", "&OUML;"},
      {"a &amp b", "a &amp b"},
      {"a & b", "a & b"},
      {"&amp;&&&lt;", "&&<"},
      {"&", "&"},
      {"&#65;&#0065;&#x41;&#X41;", "AAAA"},
      {"&#256;", "&#256;"},
      {"&#65", "&#65"},
      {"&#x;&#;", "&#x;&#;"},
      {"&#127;&#129;", "\x81\x81"},
      {"one&CRLF;two", "one\r\ntwo"},
      {"in&shy;side&zwj;&zwnj;", "inside"},
      {"&euro;&trade;&nbsp;&apos;&quot;", "\x80\x99\xA0'\""},
      {"&crarr;&ne;&Alpha;&emsp;&beta;", std::string("\x11\x04!=A \xDF")},
      {"&boxdr;&bull4;", "\x01\x81"},
      {"&unknown;", "&unknown;"},
      {"!x and !", "!x and !"},
      {"!!", "!"},
      {"!!T", "!T"},
      {"!T|!t|!A|!M", "Noirvane...|Noirvane|Velmora|RGB Color"},
      {"!w x !h, mode !m, zoom !z", "640 x 480, mode 3, zoom 0"},
      {"!C!F", ""},
      {"", ""},
  };
  for (const Case& k : cases) EXPECT_EQ(std::string(ExpandText(k.in)), k.out) << k.in;
}

TEST_F(TextTest, YearAndParameterBlockText) {
  SYSTEMTIME t;
  GetLocalTime(&t);
  EXPECT_EQ(std::string(ExpandText("(c) !Y")), "(c) " + std::to_string(t.wYear));
  std::strcpy(gParams->escapeText, "kept text");
  EXPECT_STREQ(ExpandText("[!a]"), "[kept text]");
}

TEST_F(TextTest, ResultIsCutAt1023Characters) {
  const std::string plain(2000, 'x');
  EXPECT_EQ(std::string(ExpandText(plain.c_str())), std::string(1023, 'x'));

  // An entity or escape at the limit gets only the places left.
  const std::string crlf = std::string(1022, 'x') + "&CRLF;y";
  // 1022 characters leave one place of the 1023, so the carriage return fits while the line feed
  // and the y are dropped.
  EXPECT_EQ(std::string(ExpandText(crlf.c_str())), std::string(1022, 'x') + "\r");
  const std::string title = std::string(1020, 'x') + "!T";
  // Three places remain after 1020 characters, hence "Noi".
  EXPECT_EQ(std::string(ExpandText(title.c_str())), std::string(1020, 'x') + "Noi");
}

TEST(TitleTest, EllipsisIsTakenOff) {
  EXPECT_STREQ(GetTitleWithoutEllipsis("Noirvane..."), "Noirvane");
  // Exactly three closing dots are removed, even when nothing else remains; two dots stay. Longer
  // titles are cut to 511 characters.
  EXPECT_STREQ(GetTitleWithoutEllipsis("..."), "");
  EXPECT_STREQ(GetTitleWithoutEllipsis("a.."), "a..");
  EXPECT_STREQ(GetTitleWithoutEllipsis(""), "");
  const std::string longTitle(600, 't');
  EXPECT_EQ(std::strlen(GetTitleWithoutEllipsis(longTitle.c_str())), 511u);
}

TEST_F(TextTest, MessageBoxesFormatExpandAndAnswer) {
  gBoxAnswer = IDNO;
  EXPECT_EQ(ShowQuestionBox("Replace %d files &amp; keep !w?", 3), IDNO);
  // Stops here on a wrong count, since the lines below index into gBoxes.
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_EQ(gBoxes[0].text, "Replace 3 files & keep 640?");
  EXPECT_EQ(gBoxes[0].caption, "Noirvane...");
  EXPECT_EQ(gBoxes[0].flags, UINT(MB_ICONQUESTION | MB_YESNO | MB_TASKMODAL));
  EXPECT_EQ(gBoxes[0].owner, nullptr);

  // Over the dialog while it is shown; the title as caption is not expanded.
  std::strcpy(gContext.filterTexts[2], "A&amp;B");
  gContext.dialogShown = 1;
  gContext.dialogWindow = reinterpret_cast<HWND>(0x1234);
  ShowInfoBox("%s", "done");
  ShowErrorBox("Could not open %s", "x.tif");
  ASSERT_EQ(gBoxes.size(), 3u);
  EXPECT_EQ(gBoxes[1].caption, "A&amp;B");
  EXPECT_EQ(gBoxes[1].flags, UINT(MB_ICONINFORMATION | MB_OK | MB_TASKMODAL));
  EXPECT_EQ(gBoxes[1].owner, reinterpret_cast<HWND>(0x1234));
  EXPECT_EQ(gBoxes[2].text, "Could not open x.tif");
  EXPECT_EQ(gBoxes[2].caption, "Error");
  EXPECT_EQ(gBoxes[2].flags, UINT(MB_ICONSTOP | MB_OK | MB_TASKMODAL));

  gBoxAnswer = IDRETRY;
  EXPECT_EQ(ShowMessageBoxEx(MB_ABORTRETRYIGNORE, "Own &amp; caption", "%s", std::string(1500, 'y').c_str()), IDRETRY);
  EXPECT_EQ(gBoxes[3].caption, "Own &amp; caption");
  EXPECT_EQ(gBoxes[3].text.size(), 1023u);
  // The caller passes only the button flags; MB_TASKMODAL is added to them.
  EXPECT_EQ(gBoxes[3].flags, UINT(MB_ABORTRETRYIGNORE | MB_TASKMODAL));
}
