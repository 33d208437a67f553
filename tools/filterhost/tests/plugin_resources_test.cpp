// The plug-in resources parsed back from built modules: Planetest's .8bf and
// the resource modules of all seven products, against the published layout
// and every product's values.
#include "tools/filterhost/FilterHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Checks that the resources inside built modules hold exactly the expected values. Small builders
// compose the expected bytes, a table row supplies what differs between products, and two
// comparison helpers set a parsed PiPL and aete against them, for the product modules and for
// Planetest alike. String tables are read separately, with LoadStringW from modules mapped as
// data. A failed ASSERT inside a helper leaves only that helper, so the calling test still goes on
// to its next step.
OSType Key(const char* k) { return MakeOSType(k[0], k[1], k[2], k[3]); }

// A length byte, then the characters, with no terminator. The length has a single byte, so s may
// hold at most 255 characters.
std::vector<uint8_t> Counted(const std::string& s) {
  std::vector<uint8_t> v(s.size() + 1);
  v[0] = uint8_t(s.size());
  std::memcpy(v.data() + 1, s.data(), s.size());
  return v;
}
// Adds zeros up to the next multiple of four: 17 bytes become 20, while a size that already
// divides by four stays as it is.
std::vector<uint8_t> Padded(std::vector<uint8_t> v) {
  while (v.size() % 4) v.push_back(0);
  return v;
}
std::vector<uint8_t> Zero(const std::string& s) {
  std::vector<uint8_t> v(s.begin(), s.end());
  v.push_back(0);
  return v;
}
// Low byte first, whatever the machine's own order: 2000000 is 0x1E8480 and gives 80 84 1E 00.
std::vector<uint8_t> Le32(uint32_t x) { return {uint8_t(x), uint8_t(x >> 8), uint8_t(x >> 16), uint8_t(x >> 24)}; }
void Append(std::vector<uint8_t>& a, const std::vector<uint8_t>& b) { a.insert(a.end(), b.begin(), b.end()); }

// One row of expected values. id is looked for twice in hstm and again as suite id, event class
// and event id. parameters is both the expected count and the switch for the list's layout: 256
// means controls alone, 338 adds the texts, and 341 also puts three entries in front.
struct Product {
  const char* module;
  const char* name;  // PiPL name
  uint8_t mode[2];
  const char* modes;  // enable rule's list
  const char* id;
  const char* scope;
  const char* description;
  int parameters;
};

// The values of every product, as its documentation gives them.
const Product kProducts[] = {
    {"Noirvane2", "Noirvane 2.13...", {0x10, 0x00}, "RGBMode, RGB48Mode", "Nrvn", "Velmora Pixadra Noirvane", "B&W Effects", 338},
    {"Tintvane", "Tintvane 1.13...", {0x10, 0x00}, "RGBMode, RGB48Mode", "Tnhv", "Velmora Pixadra Tintvane", "Color Effects", 341},
    {"Keenforge2", "Keenforge 2.13...", {0x58, 0x40},
     "RGBMode, RGB48Mode, GrayScaleMode, Gray16Mode, LabMode, Lab48Mode, CMYKMode, CMYK64Mode", "Kfrg",
     "Velmora Pixadra Keenforge 2", "Photo Sharpening", 256},
    {"Hushgrain", "Hushgrain 1.13...", {0x50, 0x00}, "RGBMode, RGB48Mode, GrayScaleMode, Gray16Mode", "Hshg",
     "Velmora Pixadra Hushgrain", "Noise Reduction", 256},
    {"Lumacraft2", "Lumacraft 2.13...", {0x10, 0x00}, "RGBMode, RGB48Mode", "Lmcr", "Velmora Pixadra Lumacraft 2", "Virtual Lighting", 256},
    {"Huelave3", "Huelave 3.13...", {0x10, 0x00}, "RGBMode, RGB48Mode", "Tnhv", "Velmora Pixadra Huelave 3", "Color Correction", 256},
    {"Tonarch", "Tonarch 1.13...", {0x10, 0x00}, "RGBMode, RGB48Mode", "Tnrc", "Pixadra-Tonarch-102-hdf42c23", "Contrast Improvement", 256},
};

// Decides which entry-point key the PiPL must carry, and whether the standalone programs are
// checked at all.
const bool k64 = std::strcmp(VM_PLUGIN_SUFFIX, "64bit") == 0;

void ExpectPipl(const Pipl& p, const Product& x) {
  EXPECT_EQ(p.version, 1);
  EXPECT_EQ(p.kind, 0);
  // The order is part of the expectation: keys are compared by position, and the data checks below
  // use the same indices. A property inserted here shifts every index after it.
  const char* keys[] = {"kind", "name", "catg", "vers", k64 ? "8664" : "wx86", "mode", "hstm", "flly", "enbl", "ms32", "fici"};
  // Has to be an ASSERT, since the code below indexes up to 10 without looking at the size again.
  ASSERT_EQ(p.properties.size(), 11u);
  for (int i = 0; i < 11; ++i) {
    EXPECT_EQ(p.properties[i].vendor, Key("8BIM")) << i;
    EXPECT_EQ(p.properties[i].key, Key(keys[i])) << keys[i];
    EXPECT_EQ(p.properties[i].id, 0) << keys[i];
    EXPECT_EQ(p.properties[i].data.size() % 4, 0u) << keys[i];
  }
  EXPECT_EQ(p.properties[0].data, Le32(Key("8BFM")));
  EXPECT_EQ(p.properties[1].data, Padded(Counted(x.name)));
  EXPECT_EQ(p.properties[2].data, Padded(Counted("Velmora")));
  // The 4 sits in the upper 16 bits, so the stored bytes are 00 00 04 00.
  EXPECT_EQ(p.properties[3].data, Le32(4u << 16));
  EXPECT_EQ(p.properties[4].data, Padded(Zero("ENTRYPOINT")));
  // The outer parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(p.properties[5].data, (std::vector<uint8_t>{x.mode[0], x.mode[1], 0, 0}));
  // Three 32-bit values, a 16-bit one and the terminated scope, padded only at the end. For
  // Tintvane that is 12 + 2 + 25 = 39 bytes, stored in 40.
  std::vector<uint8_t> hstm = Le32(0);
  Append(hstm, Le32(Key(x.id)));
  Append(hstm, Le32(Key(x.id)));
  Append(hstm, {0x80, 0x3E});  // 16000
  Append(hstm, Zero(x.scope));
  EXPECT_EQ(p.properties[6].data, Padded(hstm));
  EXPECT_EQ(p.properties[7].data, Le32(0x80));
  // With "RGBMode, RGB48Mode" the rule has 40 characters; its terminator makes 41 bytes, and
  // padding brings them to 44.
  EXPECT_EQ(p.properties[8].data, Padded(Zero(std::string("in (PSHOP_ImageMode, ") + x.modes + ")")));
  std::vector<uint8_t> ms32 = Le32(2000000);
  Append(ms32, Le32(2000000));
  EXPECT_EQ(p.properties[9].data, ms32);
  EXPECT_EQ(p.properties[10].data, (std::vector<uint8_t>{1, 1, 1, 0, 1, 1, 1, 0, 10, 1, 1, 0, 10, 1, 3, 0, 10, 1, 3, 0,
                                                         10, 1, 1, 0, 10, 1, 1, 0}));
}

void ExpectAete(const Aete& a, const Product& x) {
  EXPECT_EQ(a.resourceVersion, 1);
  EXPECT_EQ(a.major, 1);
  EXPECT_EQ(a.minor, 0);
  EXPECT_EQ(a.language, 0);
  EXPECT_EQ(a.script, 0);
  EXPECT_EQ(a.suiteName, "Velmora");
  EXPECT_EQ(a.suiteDescription, x.description);
  EXPECT_EQ(a.suiteId, Key(x.id));
  EXPECT_EQ(a.level, 1);
  EXPECT_EQ(a.suiteVersion, 1);
  std::string event = x.name;
  event.resize(event.size() - 3);  // without the "..."
  EXPECT_EQ(a.eventName, event);
  EXPECT_EQ(a.eventDescription, x.description);
  EXPECT_EQ(a.eventClass, Key(x.id));
  EXPECT_EQ(a.eventId, Key(x.id));
  EXPECT_EQ(a.replyType, Key("null"));
  EXPECT_EQ(a.replyFlags, 0);
  EXPECT_EQ(a.directType, Key("#ImR"));
  // The top bit is set, so as a signed 16-bit number this would be negative; the parser's cast to
  // uint16_t is what lets it compare equal.
  EXPECT_EQ(a.directFlags, 0xB000);
  EXPECT_EQ(a.classes, 0);
  EXPECT_EQ(a.comparisons, 0);
  EXPECT_EQ(a.enumerations, 0);
  // Stops here on a wrong count, because the loops below index the list by position.
  ASSERT_EQ(int(a.parameters.size()), x.parameters);
  size_t at = 0;
  if (x.parameters == 341) {
    const char* names[] = {"Version", "Image Width", "Image Heigth"};
    const char* keys[] = {"xver", "xwid", "xhei"};
    for (int i = 0; i < 3; ++i, ++at) {
      EXPECT_EQ(a.parameters[at].name, names[i]);
      EXPECT_EQ(a.parameters[at].key, Key(keys[i]));
      EXPECT_EQ(a.parameters[at].type, Key("long"));
    }
  }
  // The longer layout is 310 controls and 28 texts, 338 in all; with the three leading entries it
  // is 341.
  const int controls = x.parameters == 256 ? 256 : 310;
  for (int n = 0; n < controls; ++n, ++at) {
    // Sized for three-digit numbers: "ctl309" needs 7 bytes with its terminator, and "0309" fills
    // all 5 of key.
    char name[8], key[5];
    std::snprintf(name, sizeof name, "ctl%03d", n);
    std::snprintf(key, sizeof key, "0%03d", n);
    ASSERT_EQ(a.parameters[at].name, name);
    ASSERT_EQ(a.parameters[at].key, Key(key));
    ASSERT_EQ(a.parameters[at].type, Key("long"));
    ASSERT_EQ(a.parameters[at].description, "");
    ASSERT_EQ(a.parameters[at].flags, 0);
  }
  if (controls == 310)
    for (int n : {0, 1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30}) {
      // n skips 7 to 9 while at runs on without a gap, so txt010 directly follows txt006 in the
      // list.
      char name[8], key[5];
      std::snprintf(name, sizeof name, "txt%03d", n);
      std::snprintf(key, sizeof key, "t%03d", n);
      ASSERT_EQ(a.parameters[at].name, name);
      ASSERT_EQ(a.parameters[at].key, Key(key));
      ASSERT_EQ(a.parameters[at].type, Key("TEXT"));
      ++at;
    }
  // Confirms that the runs walked above add up to the whole list, with no entry left unchecked.
  EXPECT_EQ(at, a.parameters.size());
}

class ProductResources : public ::testing::TestWithParam<Product> {};

TEST_P(ProductResources, PiplAndAeteReadBackAsTheProductDeclaresThem) {
  const Product& x = GetParam();
  // Gives, for example, Tintvane_64bit_resources.dll in the resource directory.
  const std::string path = std::string(VM_RESOURCE_DIR) + "\\" + x.module + "_" + VM_PLUGIN_SUFFIX + "_resources.dll";
  Pipl pipl;
  Aete aete;
  std::string error;
  ASSERT_TRUE(ReadPluginResources(path, &pipl, &aete, &error)) << error;
  ExpectPipl(pipl, x);
  ExpectAete(aete, x);
}
INSTANTIATE_TEST_SUITE_P(Products, ProductResources, ::testing::ValuesIn(kProducts));

TEST(PlanetestResources, TheBuiltPluginCarriesItsPiplAeteAndStrings) {
  Pipl pipl;
  Aete aete;
  std::string error;
  ASSERT_TRUE(ReadPluginResources(VM_PLANETEST, &pipl, &aete, &error)) << error;
  // The count of 338 selects the layout with controls and texts but without the three leading
  // entries.
  const Product planetest{"Planetest1", "Planetest 1.0...", {0x10, 0x00}, "RGBMode, RGB48Mode", "Vplt",
                          "Velmora Pixadra Planetest", "Test Filter", 338};
  ExpectPipl(pipl, planetest);
  ExpectAete(aete, planetest);
  // "Planetest 1.0..." is 16 characters: with its length byte 17, stored in 20.
  EXPECT_EQ(pipl.Find("name")->data.size(), 20u);

  // Mapped as data, the module runs no code of its own and its imports are not resolved; only its
  // resources are wanted.
  HMODULE m = LoadLibraryExA(VM_PLANETEST, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(m, nullptr);
  struct Entry {
    UINT id;
    const wchar_t* text;
  } const strings[] = {
      {2, L"Velmora"},
      {16501, L"The selected plug-in filter does not support the current image format."},
      {16502, L"Could not complete your request because of a problem with the filter module interface."},
      {16992, L"This plug-in requires Adobe Photoshop\u00ae ^1 or later functionality."},
      {16994, L"the required suite '^0' is unavailable"},
      {16999, L"This plug-in requires Adobe Photoshop 2.5.2 or later functionality"},
  };
  for (const Entry& e : strings) {
    // Zeroed for each entry, so a string missing from the module compares as empty and fails under
    // its own id.
    wchar_t text[512] = {};
    LoadStringW(m, e.id, text, 512);
    EXPECT_STREQ(text, e.text) << e.id;
  }
  wchar_t about[512] = {};
  LoadStringW(m, 1, about, 512);
  // rfind with position 0 can match only at the start, which makes this a prefix test; the rest of
  // the text is left open.
  EXPECT_EQ(std::wstring(about).rfind(L"Velmora", 0), 0u);
  FreeLibrary(m);
}

// The standalone programs' About box shows string 1 of the program: the
// product's name, version and kind from the same table as its plug-in.
TEST(PluginResources, EveryStandaloneProgramNamesItsProductInTheAboutText) {
  if (!k64) GTEST_SKIP() << "the standalone programs are 64-bit only";
  const struct {
    const char* program;
    const wchar_t* text;
  } programs[] = {
      {"NoirvaneST", L"Velmora\nNoirvane 2.13\nB&W Effects\n\n"},
      {"NoirvaneLR", L"Velmora\nNoirvane 2.13\nB&W Effects\n\n"},
      {"TintvaneST", L"Velmora\nTintvane 1.13\nColor Effects\n\n"},
      {"TintvaneLR", L"Velmora\nTintvane 1.13\nColor Effects\n\n"},
      {"KeenforgeST", L"Velmora\nKeenforge 2.13\nPhoto Sharpening\n\n"},
      {"KeenforgeLR", L"Velmora\nKeenforge 2.13\nPhoto Sharpening\n\n"},
      {"LumacraftST", L"Velmora\nLumacraft 2.13\nVirtual Lighting\n\n"},
      {"LumacraftLR", L"Velmora\nLumacraft 2.13\nVirtual Lighting\n\n"},
      {"HuelaveST", L"Velmora\nHuelave 3.13\nColor Correction\n\n"},
      {"HuelaveLR", L"Velmora\nHuelave 3.13\nColor Correction\n\n"},
      {"TonarchST", L"Velmora\nTonarch 1.13\nContrast Improvement\n\n"},
  };
  for (const auto& p : programs) {
    const std::string path = std::string(VM_RESOURCE_DIR) + "\\" + p.program + ".exe";
    HMODULE m = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    // Ends the test at the first program that cannot be opened, so the ones after it in the table
    // are not looked at.
    ASSERT_NE(m, nullptr) << path;
    wchar_t about[512] = {};
    LoadStringW(m, 1, about, 512);
    // Only the beginning is compared, up to and including the blank line after the product's kind;
    // text may follow it.
    EXPECT_EQ(std::wstring(about).rfind(p.text, 0), 0u) << p.program;
    FreeLibrary(m);
  }
}

}  // namespace
