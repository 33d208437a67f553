// Whole-image filtering through the host's advanceState: row bands, tile
// margins and padding, the tile routine that copies the input and runs the
// product's Render, and the row-stepping fallback for hosts without it.
#include "framework/Framework.h"
#include "framework/Dialog.h"
#include "framework/PixelAccess.h"
#include "host/plugin/PluginServices.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

// Drives the product's Render over the image in bands, or over a single tile for the dialog's
// preview. For each tile the request is widened by margins, the host fills its buffers through
// advanceState, and the request is narrowed again while sMargins remembers where the unwidened
// samples start. DoFilterRect then copies input to output, allocates the buffers the product asked
// for and calls Render. These steps share sMargins, gInputWindow and the nesting count sDepth, so
// expand, advance, shrink and filter must run in that order.
TileCounters gTileCounters{};

// ---- rectangles of the host record -------------------------------------------------

static VRect FromRect16(const Rect16& r) { return VRect{r.top, r.left, r.bottom, r.right}; }
// Saturates instead of wrapping: 40000 becomes 32767, where a plain cast would give a negative
// coordinate.
static int16_t To16(int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); }

// The big-document fields win when the host supplies them, since the 16-bit ones can't hold sizes
// above 32767. VPoint takes the vertical value first.
VPoint GetImageSize() {
  if (!gStuff) return VPoint{};
  if (gStuff->bigDocumentData) return gStuff->bigDocumentData->imageSize32;
  return VPoint{gStuff->imageSize.v, gStuff->imageSize.h};
}

VPoint GetFloatCoord() {
  if (!gStuff) return VPoint{};
  if (gStuff->bigDocumentData) return gStuff->bigDocumentData->floatCoord32;
  return VPoint{gStuff->floatCoord.v, gStuff->floatCoord.h};
}

VPoint GetWholeSize() {
  if (!gStuff) return VPoint{};
  if (gStuff->bigDocumentData) return gStuff->bigDocumentData->wholeSize32;
  return VPoint{gStuff->wholeSize.v, gStuff->wholeSize.h};
}

VRect GetMaskRect() {
  if (!gStuff) return VRect{};
  if (gStuff->bigDocumentData) return gStuff->bigDocumentData->maskRect32;
  return FromRect16(gStuff->maskRect);
}

void SetMaskRect(const VRect& r) {
  if (!gStuff) return;
  if (BigDocumentStruct* big = gStuff->bigDocumentData) {
    big->maskRect32 = r;
    // Tells the host to read the 32-bit rectangles; the 16-bit mask rectangle is left as it was.
    big->PluginUsing32BitCoordinates = 1;
  } else {
    gStuff->maskRect = Rect16{To16(r.top), To16(r.left), To16(r.bottom), To16(r.right)};
  }
}

void SetVRect(VRect* r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  *r = VRect{top, left, bottom, right};
}

// A 16-bit record cannot carry coordinates past its range: keep them inside.
static void SetInRectSafe(const VRect& r) {
  if (gStuff && !gStuff->bigDocumentData) SetInRect(VRect{To16(r.top), To16(r.left), To16(r.bottom), To16(r.right)});
  else SetInRect(r);
}

static bool IsEmpty(const VRect& r) { return r.right <= r.left || r.bottom <= r.top; }
static int32_t SampleBytes() { return gContext.imageMode > 9 ? 2 : 1; }
// A Fixed holds its whole part in the upper 16 bits, so 0x00020000 gives 2. Anything below 1
// becomes 1, which keeps the rate usable as a divisor.
static int32_t RateOf(Fixed rate) { return std::max<int32_t>(rate >> 16, 1); }

// ---- margins ------------------------------------------------------------------------

namespace {
// Records the last widening and the fetch it belongs to. The saved buffer address, row length and
// rectangle let MarginsHold tell whether the bases still match the host's current buffer.
struct Margins {
  int32_t top, bottom, left, right;
  VRect target;
  bool onMask;
  bool delivered;  // set by ShrinkTileByMargins: the input in memory carries these margins
  const void* hostInData;  // the host's buffer they were taken off, its rows and rectangle
  int32_t hostRowBytes;
  VRect narrowed;
  const void* inputBase;   // the unwidened rectangle's first sample in it
  const void* maskBase;
};
Margins sMargins{};

// Sign 1 grows and -1 undoes it: with a top margin of 16, top 200 becomes 184 and then 200 again.
void Widen(VRect& r, const Margins& m, int32_t sign) {
  r.top -= sign * m.top;
  r.left -= sign * m.left;
  r.bottom += sign * m.bottom;
  r.right += sign * m.right;
}
}  // namespace

// Call it before advanceState, with ShrinkTileByMargins after it. Without host padding, margins
// stop at the filter's edge: with a filter of rows 0 to 1000 and a limit of 16, a band 0 to 100
// gets top 0 and bottom 16, while 200 to 300 gets 16 on both sides.
void ExpandTileByMargins(PluginGlobals*) {
  FilterRecord* s = gStuff;
  if (!s) return;
  const FilterContext& c = gContext;
  ParameterBlock* p = gParams;
  const int32_t m = c.bandedFlag ? std::max(c.savedIntegers8to10[0], 0) : 20000;
  VRect mask = GetMaskRect(), input = GetInRect();
  const bool onMask = mask.right > mask.left;
  VRect target = onMask ? mask : input;
  Margins g{};
  if (p && (p->flags & FlagHostPadding)) {
    g.top = g.bottom = g.left = g.right = m;
  } else {
    VRect f = GetFilterRect();
    ScaleRect(f, 1, RateOf(s->inputRate));
    // Never a negative margin: a target outside the filter is not narrowed.
    g.top = std::clamp(target.top - f.top, 0, m);
    g.bottom = std::clamp(f.bottom - target.bottom, 0, m);
    g.left = std::clamp(target.left - f.left, 0, m);
    g.right = std::clamp(f.right - target.right, 0, m);
  }
  Widen(target, g, 1);
  g.target = target;
  g.onMask = onMask;
  // The fresh record has delivered unset, so the margins don't count until ShrinkTileByMargins has
  // run after the fetch.
  sMargins = g;
  if (onMask) {
    SetMaskRect(target);
    Widen(input, g, 1);
  } else {
    input = target;
  }
  SetInRectSafe(input);
}

// Starts from the rectangle in the record after the fetch and takes the margins off again. The
// input base moves down by the top margin and right by the left one: with 3 planes of 1 byte, 3000
// bytes a row and margins of 16, it lies 16 * 3000 + 16 * 3 = 48048 bytes in.
void ShrinkTileByMargins(PluginGlobals*) {
  FilterRecord* s = gStuff;
  if (!s) return;
  Margins& g = sMargins;
  g.delivered = true;
  // What the host delivered decides where the unwidened rectangle starts.
  const VRect delivered = GetInRect();
  VRect input = delivered;
  Widen(input, g, -1);
  Widen(g.target, g, -1);
  g.maskBase = nullptr;
  if (g.onMask) {
    SetMaskRect(g.target);
    if (s->maskData) g.maskBase = static_cast<const uint8_t*>(s->maskData) + ptrdiff_t(s->maskRowBytes) * g.top + g.left;
  }
  const int32_t columnBytes = (s->inHiPlane - s->inLoPlane + 1) * SampleBytes();
  g.hostInData = s->inData;
  g.hostRowBytes = s->inRowBytes;
  g.narrowed = input;
  g.inputBase = s->inData ? static_cast<const uint8_t*>(s->inData) + ptrdiff_t(s->inRowBytes) * g.top +
                                ptrdiff_t(columnBytes) * g.left
                          : nullptr;
  SetInRect(input);
}

static bool SameRect(const VRect& a, const VRect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

// The comparison alone can't tell a new fetch into the same buffer and rectangle, which is why a
// fetch without margins also clears delivered.
static bool MarginsHold(const Margins& g, const FilterRecord& s) {
  return g.delivered && g.inputBase && g.hostInData == s.inData && g.hostRowBytes == s.inRowBytes &&
         SameRect(g.narrowed, GetInRect());
}

const void* UnwidenedInput() {
  if (!gStuff) return nullptr;
  return MarginsHold(sMargins, *gStuff) ? sMargins.inputBase : gStuff->inData;
}

// Nesting of the tile routine: its buffers must not be replaced under it.
static int32_t sDepth = 0;

// Reports the host's buffer as it lies in memory, so margins are added back to the rectangle. It
// fails when the rows are too short for that rectangle; the 64-bit product keeps large widths from
// overflowing.
bool CurrentHostInput(HostInputView* view) {
  FilterRecord* s = gStuff;
  if (!s || !s->inData || !view) return false;
  VRect r = GetInRect();
  // After a fetch with margins the buffer starts at the widened rectangle.
  if (MarginsHold(sMargins, *s)) Widen(r, sMargins, 1);
  const int32_t planes = s->inHiPlane - s->inLoPlane + 1;
  if (IsEmpty(r) || planes < 1) return false;
  if (int64_t(s->inRowBytes) < (int64_t(r.right) - r.left) * planes * SampleBytes()) return false;
  *view = HostInputView{static_cast<const uint8_t*>(s->inData), r, s->inRowBytes, planes, RateOf(s->inputRate),
                        SampleBytes()};
  return true;
}

namespace {
// The host record's fetch fields, to ask for the preview's buffers again.
struct FetchFields {
  VRect in, out, mask;
  int16_t inLo, inHi, outLo, outHi, inPad, outPad, maskPad;
  Fixed inputRate, maskRate;
  void Save(const FilterRecord& s) {
    in = GetInRect(), out = GetOutRect(), mask = GetMaskRect();
    inLo = s.inLoPlane, inHi = s.inHiPlane, outLo = s.outLoPlane, outHi = s.outHiPlane;
    inPad = s.inputPadding, outPad = s.outputPadding, maskPad = s.maskPadding;
    inputRate = s.inputRate, maskRate = s.maskRate;
  }
  void Restore(FilterRecord& s) const {
    SetInRect(in), SetOutRect(out), SetMaskRect(mask);
    s.inLoPlane = inLo, s.inHiPlane = inHi, s.outLoPlane = outLo, s.outHiPlane = outHi;
    s.inputPadding = inPad, s.outputPadding = outPad, s.maskPadding = maskPad;
    s.inputRate = inputRate, s.maskRate = maskRate;
  }
};

// The rows of the output buffer (what the preview shows), or nothing.
std::vector<uint8_t> CopyOutputRows(const FilterRecord& s, const VRect& out, int64_t* rowLength) {
  std::vector<uint8_t> rows;
  const int64_t w = int64_t(out.right) - out.left, h = int64_t(out.bottom) - out.top;
  const int64_t length = w * (s.outHiPlane - s.outLoPlane + 1) * SampleBytes();
  *rowLength = length;
  if (!s.outData || w < 1 || h < 1 || length < 1 || s.outRowBytes < length) return rows;
  rows.resize(size_t(length * h));
  for (int64_t y = 0; y < h; ++y)
    std::memcpy(rows.data() + y * length, static_cast<const uint8_t*>(s.outData) + y * s.outRowBytes, size_t(length));
  return rows;
}
}  // namespace

// Borrows the host's single fetch state: it saves the preview's request and output pixels, fetches
// the block, copies it out, then repeats the preview's fetch. It is refused without advanceState,
// outside the dialog and while a tile is rendering, because advanceState replaces the buffers
// Render would be using. The data and view may have changed even when the answer is false.
bool FetchHostInputBlock(int32_t rate, const VRect& block, std::vector<uint8_t>* data, HostInputView* view) {
  FilterRecord* s = gStuff;
  if (!s || !s->advanceState || !data || !view || !gContext.dialogShown || sDepth != 0) return false;
  if (IsEmpty(block) || s->planes < 1) return false;
  FetchFields preview;
  preview.Save(*s);
  // Must be worked out before the input rectangle changes, since MarginsHold compares against the
  // current one.
  const bool widened = MarginsHold(sMargins, *s);
  int64_t rowLength = 0;
  const std::vector<uint8_t> shown = CopyOutputRows(*s, preview.out, &rowLength);

  // Input only: nothing of the preview is written back by this fetch.
  SetInRect(block);
  SetOutRect(VRect{});
  SetMaskRect(VRect{});
  s->inLoPlane = 0;
  s->inHiPlane = int16_t(s->planes - 1);
  s->inputRate = s->maskRate = IntToFixed(rate);
  const int16_t padding = (gParams && (gParams->flags & FlagHostPadding)) ? 0 : -2;
  s->inputPadding = s->outputPadding = s->maskPadding = padding;
  bool ok = s->advanceState() == 0;
  if (ok) {
    sMargins.delivered = false;  // this fetch has none
    HostInputView got{};
    ok = CurrentHostInput(&got) && got.rate == rate;
    if (ok) {
      const int64_t length = (int64_t(got.rect.right) - got.rect.left) * got.planes * got.sampleBytes;
      const int64_t rows = int64_t(got.rect.bottom) - got.rect.top;
      data->resize(size_t(length * rows));
      for (int64_t y = 0; y < rows; ++y)
        std::memcpy(data->data() + y * length, got.base + y * got.rowBytes, size_t(length));
      *view = got;
      // The view must point at the copy, as the preview's fetch below can overwrite or move the
      // host's buffer. Rows in the copy are packed, so the row length changes to match.
      view->base = data->data();
      view->rowBytes = int32_t(length);
    }
  }

  // The preview's buffers again, fetched as the preview fetches them.
  preview.Restore(*s);
  OSErr error = 0;
  // The restored rectangle is the narrowed one, so a preview that had margins has to be widened
  // afresh; otherwise its Render would lose the samples around the tile.
  if (widened) {
    ExpandTileByMargins(gGlobals);
    error = s->advanceState();
    ShrinkTileByMargins(gGlobals);
  } else {
    sMargins.delivered = false;
    error = s->advanceState();
  }
  if (error != 0) {
    // What the buffers hold now is unknown: nothing is read from them.
    s->inData = s->outData = nullptr;
    gGlobals->result = int16_t(error);
    return false;
  }
  // The rendered preview stays on show until the next render.
  if (!shown.empty() && s->outData && SameRect(GetOutRect(), preview.out) && s->outRowBytes >= rowLength) {
    const int64_t rows = int64_t(shown.size()) / rowLength;
    for (int64_t y = 0; y < rows; ++y)
      std::memcpy(static_cast<uint8_t*>(s->outData) + y * s->outRowBytes, shown.data() + y * rowLength,
                  size_t(rowLength));
  }
  return ok;
}

// ---- the tile routine ------------------------------------------------------------------

namespace {
// A null id marks a buffer from calloc; ReleaseTileBuffers relies on this to return a block to the
// allocator it came from.
BufferID sTileIds[4];

void ReleaseTileBuffers() {
  BufferProcs* suite = gStuff ? gStuff->bufferProcs : nullptr;
  for (int k = 0; k < 4; ++k) {
    if (!gTileBuffers[k]) continue;
    if (sTileIds[k]) {
      UnlockHostBuffer(suite, sTileIds[k]);
      FreeHostBuffer(suite, sTileIds[k]);
    } else {
      std::free(gTileBuffers[k]);
    }
    gTileBuffers[k] = nullptr;
    sTileIds[k] = nullptr;
  }
}

// A request beyond what the system can still commit fails on Windows anyway;
// asking the heap for it first can take seconds (or worse) on some systems.
bool CommitCouldHold(int64_t bytes) {
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return true;
  return uint64_t(bytes) <= status.ullAvailVirtual && uint64_t(bytes) <= status.ullAvailPageFile;
}

// Buffer k of the product's request; false when the run must not render.
bool AllocTileBuffer(int k, int64_t bytes, int64_t shown) {
  BufferProcs* suite = gStuff->bufferProcs;
  // A round tries the host's suite, then the heap, then asks the user. Blocks over INT32_MAX bytes
  // are refused by AllocateHostBuffer, so they go on to the heap.
  for (;;) {
    if (HaveHostBufferProcs(suite, nullptr)) {
      BufferID id = nullptr;
      if (AllocateHostBuffer(suite, bytes, &id) == 0) {
        if (void* data = LockHostBuffer(suite, id, true)) {
          gTileBuffers[k] = data;
          sTileIds[k] = id;
          return true;
        }
        FreeHostBuffer(suite, id);
      }
    }
    if (bytes > 0 && uint64_t(bytes) <= SIZE_MAX && CommitCouldHold(bytes))
      if (void* data = std::calloc(1, size_t(bytes))) {
        gTileBuffers[k] = data;
        sTileIds[k] = nullptr;
        return true;
      }
    const int answer =
        k == 0 ? AskAbortRetryIgnore("Could not allocate a tile buffer (%lld bytes).", (long long)shown)
               : AskAbortRetryIgnore("Could not allocate tile buffer %d (%lld bytes).", k + 1, (long long)shown);
    if (answer == IDRETRY) continue;
    // Abort sets the result and so ends the whole pass; Ignore leaves it at 0, and the band loop
    // goes on to the next band with this one holding copied input.
    if (answer == IDABORT) gGlobals->result = kResultOutOfMemory;
    // Ignore: the tile is not rendered rather than rendered without the buffer.
    return false;
  }
}

// The host delivered what the pass can read: both buffers and rows wide enough.
bool DeliveredSound(const FilterRecord& s, const VRect& in, const VRect& out) {
  if (!s.inData || IsEmpty(out)) return false;
  const int64_t bytes = SampleBytes();
  const int64_t inPlanes = s.inHiPlane - s.inLoPlane + 1;
  if (inPlanes < 1 || s.planes < 1) return false;
  if (int64_t(s.inRowBytes) < (int64_t(in.right) - in.left) * inPlanes * bytes) return false;
  if (int64_t(s.outRowBytes) < (int64_t(out.right) - out.left) * s.planes * bytes) return false;
  // The output must lie inside what was read.
  return in.left <= out.left && in.top <= out.top && in.right >= out.right && in.bottom >= out.bottom;
}
}  // namespace

// Answers 0 only when the abort test fires; missing buffers or an empty rectangle give 1. It reads
// from gInputWindow.base when that is set, so the window must be filled in first or the copy would
// start in the margin.
int32_t CopyInputToOutput() {
  FilterRecord* s = gStuff;
  if (!s) return 1;
  const VRect out = GetOutRect();
  const int32_t height = out.bottom - out.top, width = out.right - out.left;
  if (height < 1 || width < 1) return 1;
  const int32_t bytes = SampleBytes();
  const int32_t inPlanes = s->inHiPlane - s->inLoPlane + 1;
  // Input pixels may carry more planes than the output: with 4 in and 3 out, 3 are copied while
  // the input steps by 4.
  const int32_t planes = std::min<int32_t>(s->planes, inPlanes);
  const auto* inBase = static_cast<const uint8_t*>(gInputWindow.base ? gInputWindow.base : s->inData);
  auto* outBase = static_cast<uint8_t*>(s->outData);
  if (!inBase || !outBase) return 1;
  for (int32_t r = 0; r < height; ++r) {
    if (TestAbort() != 0) return 0;
    const uint8_t* in = inBase + ptrdiff_t(r) * s->inRowBytes;
    uint8_t* o = outBase + ptrdiff_t(r) * s->outRowBytes;
    for (int32_t x = 0; x < width; ++x) {
      std::memcpy(o, in, size_t(planes) * size_t(bytes));
      in += ptrdiff_t(inPlanes) * bytes;
      o += ptrdiff_t(s->planes) * bytes;
    }
  }
  return 1;
}

// Fills gContext from the host record, then copies, allocates and renders. Unsound buffers are
// reported through globals->result, and a non-zero result on entry makes it do nothing.
void DoFilterRect(PluginGlobals* globals) {
  if (!globals || globals->result != 0 || !gStuff) return;
  // A nested call would replace the tile buffers and gInputWindow that the outer Render is still
  // using.
  if (sDepth >= 1) {
    ++gTileCounters.refusedReentries;
    return;
  }
  FilterRecord* s = gStuff;
  if (!s->outData) {
    ++gTileCounters.missingOutData;
    ShowInfoBox("Unexpected NULL outData, count = %d", gTileCounters.missingOutData);
    return;
  }
  ++sDepth;
  FilterContext& c = gContext;
  if (c.dialogShown) RunBeforeRender();

  const int32_t rate = RateOf(s->inputRate);
  c.zoom = rate;
  const VRect out = GetOutRect(), in = GetInRect();
  VRect scaled = GetFilterRect();
  ScaleRect(scaled, 1, rate);
  c.filterRect = GetFilterRect();
  c.inputRect = in;
  c.outputRect = out;
  c.outputRows = out.bottom - out.top;
  c.outputColumns = out.right - out.left;
  const int32_t inPlanes = s->inHiPlane - s->inLoPlane + 1;
  c.sourceRowBytes = s->inRowBytes;
  c.sourcePlanes = c.sourcePlanes2 = inPlanes;
  c.targetRowBytes = s->outRowBytes;
  c.targetPlanes = s->planes;
  c.maskRowBytes = s->maskRowBytes;
  c.maskPlanes = 1;
  gNoFourthPlane = 0;
  // Without a host mask, the mask steps take the input's row length and plane count when there are
  // four or more input planes; with fewer, gNoFourthPlane is set.
  if (!s->haveMask && inPlanes >= 4) {
    c.maskRowBytes = s->inRowBytes;
    c.maskPlanes = inPlanes;
  } else if (!s->haveMask) {
    gNoFourthPlane = 1;
  }
  c.passWidth = scaled.right - scaled.left;
  c.passHeight = scaled.bottom - scaled.top;
  // Positions are relative to the filter area at the current rate: at rate 1, with the filter
  // starting at column 100 and the tile at 160, renderLeft is 60.
  c.renderLeft = in.left - scaled.left;
  c.renderTop = in.top - scaled.top;
  c.planes = s->planes;
  c.halfDiagonal = int32_t(std::sqrt(double(c.passWidth) * c.passWidth + double(c.passHeight) * c.passHeight) * 0.5);
  c.passConstants.halfDiagonal2 = c.halfDiagonal;
  c.passConstants.passWidthCopy = c.passWidth;
  c.passConstants.passHeightCopy = c.passHeight;
  c.dialogWindow = gDialogWindow;

  // The delivered input around the render area, margins included.
  const VRect margins{sMargins.top, sMargins.left, sMargins.bottom, sMargins.right};
  // Margins count only for the fetch they were taken off: a preview renders the
  // same fetch again and again, until another fetch replaces it.
  const bool widened = MarginsHold(sMargins, *s);
  gInputWindow.base = widened ? sMargins.inputBase : s->inData;
  gInputWindow.maskBase = widened ? sMargins.maskBase : nullptr;
  // With renderLeft 60 and a left margin of 16 the window begins at 44, the first column present
  // in the buffer.
  gInputWindow.left = c.renderLeft - (widened ? margins.left : 0);
  gInputWindow.top = c.renderTop - (widened ? margins.top : 0);
  gInputWindow.right = c.renderLeft + (in.right - in.left) + (widened ? margins.right : 0);
  gInputWindow.bottom = c.renderTop + (in.bottom - in.top) + (widened ? margins.bottom : 0);

  VRect delivered = in;
  if (widened) Widen(delivered, sMargins, 1);
  if (!DeliveredSound(*s, delivered, out)) {
    globals->result = kResultBadParameters;
  } else if (CopyInputToOutput()) {
    c.renderRight = c.renderLeft + c.outputColumns;
    c.renderBottom = c.renderTop + c.outputRows;
    c.areaLeft = c.renderLeft;
    c.areaTop = c.renderTop;
    const int32_t bytes = SampleBytes();
    const int64_t values = int64_t(c.planes) * c.passWidth * c.passHeight;
    bool render = true;
    for (int k = 0; k < 4 && render && globals->result == 0; ++k) {
      if (c.savedIntegers[k + 3] == 0) continue;
      // Sized for the whole pass, not the tile, plus 3 spare samples: 3 planes of 100 by 50 at 2
      // bytes give 30006 bytes, while the message shows 30000.
      render = AllocTileBuffer(k, (values + 3) * bytes, values * bytes);
    }
    if (render && globals->result == 0) CallUserCode(SelectorRender, &c);
  }
  ReleaseTileBuffers();
  if (c.dialogShown) CallUserCode(SelectorAfterRender, &c);
  gInputWindow = InputWindow{};
  --sDepth;
}

// ---- the final pass --------------------------------------------------------------------

void FilterWithAdvanceState(PluginGlobals* globals) {
  FilterRecord* s = gStuff;
  ParameterBlock* p = gParams;
  if (!s || !p || !s->advanceState) return;
  const FilterContext& c = gContext;
  int32_t band = p->savedIntegers[kSavedBandHeight];
  const VRect filter = GetFilterRect();
  s->inLoPlane = s->outLoPlane = 0;
  s->inHiPlane = s->outHiPlane = int16_t(s->planes - 1);
  SetInRect(filter);
  SetOutRect(filter);
  if (!c.bandedFlag || band <= 0) band = filter.bottom - filter.top;
  SetMaskRect(VRect{});
  s->inputRate = s->maskRate = IntToFixed(1);
  const int16_t padding = (p->flags & FlagHostPadding) ? 0 : -2;
  s->inputPadding = s->outputPadding = s->maskPadding = padding;

  const int32_t total = filter.bottom - filter.top;
  // Rows 0 to 1000 with a band of 300 start at 0, 300, 600 and 900, the last cut to 100 rows. An
  // unbanded pass is one band of the full height.
  for (int32_t y = filter.top; y < filter.bottom;) {
    if (s->abortProc && s->abortProc()) {
      globals->result = kResultCancelled;
      break;
    }
    band = std::min(band, filter.bottom - y);
    const VRect r{y, filter.left, y + band, filter.right};
    SetInRect(r);
    SetOutRect(r);
    if (s->haveMask) SetMaskRect(r);
    y += band;
    ExpandTileByMargins(globals);
    globals->result = s->advanceState();
    // Runs even when the fetch failed, so the record's rectangles don't stay widened; the result
    // is looked at only afterwards.
    ShrinkTileByMargins(globals);
    if (globals->result != 0) break;
    DoFilterRect(globals);
    gInputWindow = InputWindow{};
    if (globals->result != 0) break;
    if (s->progressProc) s->progressProc(y - filter.top, total);
  }
  gInputWindow = InputWindow{};
  SetInRect(VRect{});
  SetOutRect(VRect{});
  SetMaskRect(VRect{});
  // The rectangles are empty by now, so this last call asks for no pixels; it is skipped after an
  // error or a cancel.
  if ((p->flags & FlagFinalEmptyAdvance) && globals->result == 0) globals->result = s->advanceState();
}

// ---- hosts without advanceState ------------------------------------------------------

void BeginRowStepping() {
  // Sets up the first request, one row high; SetNextRowTile then moves it down row by row.
  FilterRecord* s = gStuff;
  if (!s) return;
  const VRect filter = GetFilterRect();
  const VRect row{filter.top, filter.left, filter.top + 1, filter.right};
  SetInRect(row);
  SetOutRect(row);
  s->inLoPlane = s->outLoPlane = 0;
  s->inHiPlane = s->outHiPlane = int16_t(s->planes - 1);
}

bool SetNextRowTile() {
  VRect r = GetInRect();
  r.top += 1;
  r.bottom += 1;
  SetInRect(r);
  SetOutRect(r);
  // The rectangles move before the test: for filter rows 0 to 3 the answer is true at rows 1 and 2
  // and false at 3, by which time the request lies below the filter.
  return r.top < GetFilterRect().bottom;
}

void DoFilterRectNoAdvanceState(PluginGlobals*) {
  FilterTrace("DoFilterRectNoAdvanceState:\n Didn't expect to come here!");
}
