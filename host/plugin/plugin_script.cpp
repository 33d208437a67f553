// Script parameters: the values of a replayed action read through the host's
// descriptor suites at Start, and the run's values written back at Finish;
// the 400-control builds also exchange their curve and colour tables as texts.
#include "framework/Framework.h"
#include "host/plugin/PluginServices.h"
#include "framework/parse/ScriptSlots.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Carries control values and texts between the host's descriptor and the static tables below,
// which reading and writing share. ReadScriptParams fills value and flag entries, stores each text
// in a slot or row and then has the texts parsed into the live arrays. The dialog side applies
// flagged values to controls and later records the controls' values over them. WriteScriptParams
// sends out whatever is flagged at that moment and rebuilds the texts from the live arrays first.
// Text bindings and row hooks therefore have to be set before a read or write that should use
// them.
int32_t gScriptValueCount = 0;  // counts for as long as the module is loaded
static int32_t sScriptValues[kScriptControlCount];
static int32_t sScriptFlags[kScriptControlCount];

// Texts exist in the 400-control builds only.
constexpr int kTextSlots = kControlCount == 400 ? 26 : 0;
constexpr int kSlotBytes = 256;
// One length byte, the characters and a zero byte fit the slot.
constexpr int kMaxSlotText = kSlotBytes - 2;
// Laid out as a length-prefixed string, so a slot can go to the host's putStringProc as it stands.
typedef uint8_t TextSlot[kSlotBytes];
static TextSlot* sTextTable = nullptr;

// The 256-control products' rows ('t000' ..), sized by the product.
static const ScriptTextRowHooks* sRowHooks = nullptr;
static TextSlot* sRows = nullptr;
static int32_t sRowCount = 0;

// Borrowed pointers that are never freed here; either may be null, and then that part of the texts
// is skipped.
static int32_t* sCurvePointCounts = nullptr;
static int32_t (*sColourPairs)[2] = nullptr;

constexpr OSType kTypeLong = MakeOSType('l', 'o', 'n', 'g');
constexpr OSType kTypeText = MakeOSType('T', 'E', 'X', 'T');
constexpr int32_t kErrMissingDescriptor = -1715;

// The caller keeps ownership, and both tables must outlive their use here. Slots 0 to 6 index the
// counts and six pairs are read or written, so the tables need at least 7 counts and 6 pairs.
void SetScriptTextBindings(int32_t* curvePointCounts, int32_t (*colourPairs)[2]) {
  sCurvePointCounts = curvePointCounts;
  sColourPairs = colourPairs;
}

// Leaves gScriptValueCount and the text buffers alone; with the flags cleared,
// ApplyScriptedControlValues still sets nothing.
void ClearScriptTables() {
  std::memset(sScriptValues, 0, sizeof sScriptValues);
  std::memset(sScriptFlags, 0, sizeof sScriptFlags);
}

int32_t GetScriptFlag(int32_t index) {
  return index >= 0 && index < kScriptControlCount ? sScriptFlags[index] : 0;
}

// The stored entry as the action carried it: a colour box's value is a colour,
// far outside its control's range, and a run without the dialog clamps nothing.
// Shown in the dialog, a value meets its control's own rules there.
int32_t GetScriptValue(int32_t index) {
  // Zero is also a legal stored value; GetScriptFlag tells an entry that was set from one that was
  // not.
  if (index < 0 || index >= kScriptControlCount) return 0;
  return sScriptValues[index];
}

void ReleaseScriptTextTable() {
  std::free(sTextTable);
  sTextTable = nullptr;
}

// Drops the previous table even when it then fails. The new one is zeroed, so a slot no key fills
// has length 0 and the parser passes over it.
static bool NewTextTable() {
  ReleaseScriptTextTable();
  if (kTextSlots == 0) return false;
  sTextTable = static_cast<TextSlot*>(std::calloc(kTextSlots, sizeof(TextSlot)));
  return sTextTable != nullptr;
}

// Only the pointer is kept, so the hooks must stay alive. Without hooks the row limit is 0 and
// ReadScriptParams allocates no rows.
void SetScriptTextRows(const ScriptTextRowHooks* hooks) { sRowHooks = hooks; }

static int32_t ProductRowLimit() {
  return sRowHooks ? std::clamp(sRowHooks->rows, 0, kMaxScriptTextRows) : 0;
}

// Replaces the buffer, so pointers from GetScriptTextRow go stale here, and also in
// ReadScriptParams when it calls this. A request above the product's limit is cut to it; on
// failure no rows remain and the count is 0.
bool NewScriptTextRows(int32_t n) {
  std::free(sRows);
  sRows = nullptr;
  sRowCount = 0;
  n = std::min(n, ProductRowLimit());
  if (n < 1) return false;
  sRows = static_cast<TextSlot*>(std::calloc(size_t(n), sizeof(TextSlot)));
  if (!sRows) return false;
  sRowCount = n;
  return true;
}

uint8_t* GetScriptTextRow(int32_t row) { return sRows && row >= 0 && row < sRowCount ? sRows[row] : nullptr; }
int32_t ScriptTextRowCount() { return sRows ? sRowCount : 0; }

// ---- keys -----------------------------------------------------------------------------

static OSType IntegerKey(int32_t control) {
  // Control 137 becomes '0137'. The digits wrap at 1000, so keys are unique only below that.
  return MakeOSType('0', char('0' + control / 100 % 10), char('0' + control / 10 % 10), char('0' + control % 10));
}

static int32_t KeyNumber(OSType key, char first, bool firstIsDigit) {
  return parse::ScriptKeyNumber(key, first, firstIsDigit);
}

static int32_t SlotOfTextKey(int32_t n) { return parse::ScriptSlotOfTextKey(n); }

// Slots reach their key number through a mapping, whereas product rows use the row number itself.
static OSType TextKeyOfSlot(int32_t slot) {
  const int32_t n = parse::ScriptTextKeyOfSlot(slot);
  return MakeOSType('t', char('0' + n / 100 % 10), char('0' + n / 10 % 10), char('0' + n % 10));
}

// ---- the host's suites -------------------------------------------------------------------

static ReadDescriptorProcs* UsableReader(const PIDescriptorParameters* d) {
  // The proc count is tested before the pointers, as a shorter suite need not hold them all.
  // getStringProc is not demanded here: a host without it still delivers integers, and the text
  // branches test for it themselves.
  ReadDescriptorProcs* r = d ? d->readDescriptorProcs : nullptr;
  if (!r || r->numReadDescriptorProcs < 14 || !r->openReadDescriptorProc || !r->closeReadDescriptorProc ||
      !r->getKeyProc || !r->getIntegerProc)
    return nullptr;
  return r;
}

static WriteDescriptorProcs* UsableWriter(const PIDescriptorParameters* d) {
  WriteDescriptorProcs* w = d ? d->writeDescriptorProcs : nullptr;
  // putStringProc is left out on purpose of this test; WriteScriptParams checks it before writing
  // texts and writes integers regardless.
  if (!w || w->numWriteDescriptorProcs < 14 || !w->openWriteDescriptorProc || !w->closeWriteDescriptorProc ||
      !w->putIntegerProc)
    return nullptr;
  return w;
}

int16_t ReadScriptParams(bool* showDialog) {
  if (!showDialog) return kErrMissingDescriptor;
  ParameterBlock* p = gParams;
  *showDialog = p && p->queryForParameters != 0;
  FilterRecord* s = gStuff;
  PIDescriptorParameters* d = s ? s->descriptorParameters : nullptr;
  ReadDescriptorProcs* reader = UsableReader(d);
  // Without a reader the dialog choice stays with queryForParameters and this counts as success.
  // Past this point s and d are known to be non-null.
  if (!reader) return 0;
  // A build uses either the fixed text table or the product rows, and the buffer starts empty for
  // each read.
  if (kTextSlots) NewTextTable();
  else if (ProductRowLimit() > 0) NewScriptTextRows(ProductRowLimit());

  int16_t result = 0;
  if (d->descriptor) {
    // The zero entry ends the key list.
    DescriptorKeyID keys[] = {MakeOSType('c', 't', 'l', '0'), MakeOSType('c', 't', 'l', '1'),
                              MakeOSType('c', 't', 'l', '2'), 0};
    if (PIReadDescriptor token = reader->openReadDescriptorProc(d->descriptor, keys)) {
      DescriptorKeyID key = 0;
      DescType type = 0;
      int32_t flags = 0;
      // A host that never ends its key list must not hold the run forever.
      for (int32_t guard = 0; guard < 100000 && reader->getKeyProc(token, &key, &type, &flags); ++guard) {
        if (type == kTypeLong) {
          const int32_t n = KeyNumber(key, 0, true);
          if (n < 0 || n >= kScriptControlCount) continue;
          int32_t value = 0;
          // A failed integer read ends the loop, while a failed text read only skips that key.
          // What was stored before the break is kept, and the parsing and closing below still run.
          if (reader->getIntegerProc(token, &value) != 0) break;
          // A repeated key overwrites the earlier value but is counted again, so the counter is
          // not the number of distinct controls.
          sScriptValues[n] = value;
          sScriptFlags[n] = 1;
          ++gScriptValueCount;
        } else if (type == kTypeText && sRows && !sTextTable && reader->getStringProc) {
          // 't' and three digits name the row; others, and rows past the buffer, are skipped.
          const int32_t row = KeyNumber(key, 't', false);
          if (row < 0 || row >= sRowCount) continue;
          Str255 text{};
          if (reader->getStringProc(token, &text) != 0) continue;
          // A 255-character text loses its last character, which leaves room for the closing zero
          // in the 256-byte slot.
          const int length = std::min<int>(text[0], kMaxSlotText);
          std::memset(sRows[row], 0, kSlotBytes);
          sRows[row][0] = uint8_t(length);
          std::memcpy(sRows[row] + 1, text + 1, size_t(length));
        } else if (type == kTypeText && sTextTable && reader->getStringProc) {
          const int32_t n = KeyNumber(key, 't', false);
          const int32_t slot = n < 0 ? -1 : SlotOfTextKey(n);
          if (slot < 0 || slot >= kTextSlots) continue;
          Str255 text{};
          if (reader->getStringProc(token, &text) != 0) continue;
          const int length = std::min<int>(text[0], kMaxSlotText);
          // Clearing first removes the tail of a longer text if the same key comes twice, and
          // supplies the closing zero.
          std::memset(sTextTable[slot], 0, kSlotBytes);
          sTextTable[slot][0] = uint8_t(length);
          std::memcpy(sTextTable[slot] + 1, text + 1, size_t(length));
        }
      }
      ParseScriptTextArrays();
      if (sRows && sRowHooks && sRowHooks->parse) sRowHooks->parse();
      result = reader->closeReadDescriptorProc(token);
      // The handle is given up only after the reader has closed it, and the field is nulled so
      // that WriteScriptParams does not dispose it a second time.
      DisposeHostHandle(s->handleProcs, d->descriptor);
      d->descriptor = nullptr;
    }
    *showDialog = d->playInfo == plugInDialogRequired;
  }
  // For a host signature of zero playInfo is read the other way round, and this overrides the
  // choice above even when there was no descriptor.
  if (s->hostSig == 0) *showDialog = d->playInfo != plugInDialogRequired;
  return result;
}

int16_t WriteScriptParams() {
  FilterRecord* s = gStuff;
  PIDescriptorParameters* d = s ? s->descriptorParameters : nullptr;
  WriteDescriptorProcs* writer = UsableWriter(d);
  if (!writer) return 0;
  PIWriteDescriptor token = writer->openWriteDescriptorProc();
  if (!token) return kErrMissingDescriptor;
  if (kControlCount == 400) {
    writer->putIntegerProc(token, MakeOSType('x', 'v', 'e', 'r'), 100);
    writer->putIntegerProc(token, MakeOSType('x', 'w', 'i', 'd'), gContext.imageWidth);
    writer->putIntegerProc(token, MakeOSType('x', 'h', 'e', 'i'), gContext.imageHeight);
  }
  // Values from ReadScriptParams go back unchanged unless RecordScriptedControlValues has replaced
  // them in the meantime.
  for (int32_t n = 0; n < kScriptControlCount; ++n)
    if (sScriptFlags[n]) writer->putIntegerProc(token, IntegerKey(n), sScriptValues[n]);
  // FormatScriptTextArrays rebuilds sTextTable as a side effect, so it must run before the loop
  // reads the slots. Empty slots are written too.
  if (kTextSlots && writer->putStringProc && FormatScriptTextArrays())
    for (int32_t slot = 0; slot < kTextSlots; ++slot) writer->putStringProc(token, TextKeyOfSlot(slot), sTextTable[slot]);
  if (!kTextSlots && writer->putStringProc && sRowHooks && sRowHooks->format && sRowHooks->format())
    for (int32_t row = 0; row < sRowCount; ++row)
      writer->putStringProc(token, MakeOSType('t', char('0' + row / 100 % 10), char('0' + row / 10 % 10), char('0' + row % 10)),
                            sRows[row]);
  // The old descriptor goes before the new one takes its place. If closing yields no handle, the
  // field stays null.
  if (d->descriptor) DisposeHostHandle(s->handleProcs, d->descriptor);
  d->descriptor = nullptr;
  Handle fresh = nullptr;
  writer->closeWriteDescriptorProc(token, &fresh);
  d->descriptor = fresh;
  d->recordInfo = 0;
  return 0;
}

// ---- texts of the curve and colour tables -----------------------------------------------

constexpr int32_t kCurveArray = 70, kSelectiveArray = 21, kHueArray = 19;

namespace {
// Builds a comma-ended number list: 2, 0 and 255 give "2,0,255,". A number that does not fit is
// left out whole, never cut in the middle.
struct SlotWriter {
  char text[kMaxSlotText + 1];
  int length = 0;
  void Add(int32_t v) {
    // The longest case, "-2147483648,", takes 12 characters and the closing zero.
    char number[16];
    const int n = std::snprintf(number, sizeof number, "%d,", v);
    if (n <= 0 || length + n > kMaxSlotText) return;  // a full slot keeps what fits
    std::memcpy(text + length, number, size_t(n));
    length += n;
  }
};
}  // namespace

// Slots 0 to 6 hold the curves, 7 to 15 and 16 to 24 the rows of the two other arrays, and 25 the
// colour pairs; slot 10 is thus row 3 of kSelectiveArray. A missing array or binding leaves its
// slot empty. The ranges must match those in ParseScriptTextArrays.
int32_t FormatScriptTextArrays() {
  if (!NewTextTable()) return 0;
  for (int32_t slot = 0; slot < kTextSlots; ++slot) {
    SlotWriter w;
    if (slot < 7) {
      if (sCurvePointCounts && GetArrayPointer(kCurveArray)) {
        // Sixteen is the number of points the curve array is allocated for.
        const int32_t count = std::clamp(sCurvePointCounts[slot], 0, 16);
        w.Add(count);
        for (int32_t point = 0; point < count; ++point) {
          w.Add(GetArrayValue(kCurveArray, point, 0, slot));
          w.Add(GetArrayValue(kCurveArray, point, 1, slot));
        }
      }
    } else if (slot < 16) {
      if (GetArrayPointer(kSelectiveArray))
        for (int32_t y = 0; y < 5; ++y) w.Add(GetArrayValue(kSelectiveArray, slot - 7, y, 0));
    } else if (slot < 25) {
      if (GetArrayPointer(kHueArray))
        for (int32_t y = 0; y < 7; ++y) w.Add(GetArrayValue(kHueArray, slot - 16, y, 0));
    } else if (sColourPairs) {
      for (int32_t pair = 0; pair < 6; ++pair) {
        w.Add(sColourPairs[pair][0]);
        w.Add(sColourPairs[pair][1]);
      }
    }
    sTextTable[slot][0] = uint8_t(w.length);
    std::memcpy(sTextTable[slot] + 1, w.text, size_t(w.length));
    sTextTable[slot][1 + w.length] = 0;
  }
  return 1;
}

static int ParseNumbers(const uint8_t* slot, int32_t* out, int max) {
  return parse::ParseScriptSlotNumbers(slot, kSlotBytes, out, max);
}

// The longest slot written here is a full curve: one count and 16 point pairs, 33 numbers.
constexpr int kMaxSlotNumbers = 40;

static bool SlotIsSound(int32_t slot, const int32_t* v, int n) { return parse::ScriptSlotIsSound(slot, v, n); }

// The texts are taken whole or not at all: one damaged slot and the tables
// keep what they held.
int32_t ParseScriptTextArrays() {
  // Builds without text slots always leave here, since NewTextTable never gives them a table.
  if (!sTextTable) return 0;
  TextSlot* copy = static_cast<TextSlot*>(std::malloc(kTextSlots * sizeof(TextSlot)));
  if (!copy) return 0;
  std::memcpy(copy, sTextTable, kTextSlots * sizeof(TextSlot));
  // Arrays not there yet are created and zeroed before the texts are checked, so they exist even
  // if the texts are then refused.
  if (!GetArrayPointer(kCurveArray) && AllocArray(kCurveArray, 16, 2, 7, 4)) FillArray(kCurveArray, 0);
  if (!GetArrayPointer(kSelectiveArray) && AllocArray(kSelectiveArray, 9, 5, 1, 4)) FillArray(kSelectiveArray, 0);
  if (!GetArrayPointer(kHueArray) && AllocArray(kHueArray, 9, 7, 1, 4)) FillArray(kHueArray, 0);
  // The fallback size of 1 keeps the array declarations legal in builds with no text slots.
  int32_t numbers[kTextSlots ? kTextSlots : 1][kMaxSlotNumbers];
  int counts[kTextSlots ? kTextSlots : 1] = {};
  // The first pass only parses and checks; nothing is stored until every filled slot has passed.
  // Empty slots count as 0 numbers and are not checked.
  for (int32_t slot = 0; slot < kTextSlots; ++slot) {
    counts[slot] = copy[slot][0] == 0 ? 0 : ParseNumbers(copy[slot], numbers[slot], kMaxSlotNumbers);
    if (copy[slot][0] != 0 && !SlotIsSound(slot, numbers[slot], counts[slot])) {
      std::free(copy);
      return 0;
    }
  }
  for (int32_t slot = 0; slot < kTextSlots; ++slot) {
    const int n = counts[slot];
    const int32_t* v = numbers[slot];
    if (n == 0) continue;
    if (slot < 7) {
      // A curve of fewer than two points leaves the present curve and its count as they are.
      if (v[0] < 2) continue;
      if (sCurvePointCounts) sCurvePointCounts[slot] = v[0];
      // The count sits in v[0], so "2,0,0,255,255," gives point 0 from v[1] and v[2] and point 1
      // from v[3] and v[4].
      for (int point = 0; point < v[0]; ++point) {
        SetArrayValue(kCurveArray, point, 0, slot, v[1 + 2 * point]);
        SetArrayValue(kCurveArray, point, 1, slot, v[2 + 2 * point]);
      }
    } else if (slot < 16) {
      for (int i = 0; i < n && i < 5; ++i) SetArrayValue(kSelectiveArray, slot - 7, i, 0, v[i]);
    } else if (slot < 25) {
      for (int i = 0; i < n && i < 7; ++i) SetArrayValue(kHueArray, slot - 16, i, 0, v[i]);
    } else if (sColourPairs) {
      // Numbers alternate within a pair: index 7 lands in pair 3, second colour.
      for (int i = 0; i < n && i < 12; ++i) sColourPairs[i / 2][i % 2] = v[i];
    }
  }
  std::free(copy);
  return 1;
}

// ---- the dialog's side --------------------------------------------------------------------

void ApplyScriptedControlValues() {
  ParameterBlock* p = gParams;
  // The counter is never reset here, so after one scripted value the flags alone decide which
  // controls are set.
  if (!p || gScriptValueCount == 0) return;
  for (int32_t n = 0; n < kScriptControlCount; ++n) {
    // Controls that were not created or are not scriptable are passed over, though their stored
    // value and flag remain.
    const ControlRecord& r = p->controls[n];
    if (sScriptFlags[n] && r.created && r.scriptable != 0) SetControlValue(n, GetScriptValue(n));
  }
}

// Overwrites every entry, so values an earlier action left for unscriptable controls are dropped
// and not written. It has to run before WriteScriptParams for the dialog's values to reach the
// descriptor.
void RecordScriptedControlValues() {
  ParameterBlock* p = gParams;
  if (!p) return;
  for (int32_t n = 0; n < kScriptControlCount; ++n) {
    const ControlRecord& r = p->controls[n];
    const bool on = r.created && r.scriptable != 0;
    sScriptFlags[n] = on ? 1 : 0;
    sScriptValues[n] = on ? gContext.valueCache[n] : 0;
  }
}
