// The test host's run of a plug-in: the host record, its callbacks and suites,
// the image tiles behind advanceState and a watcher that answers the plug-in's
// boxes. One run at a time: the callbacks reach the run through one global.
#include "tools/filterhost/FilterHost.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>

// Signature of the plug-in's exported entry. Call passes the address of data_ each time, so a
// value the plug-in stores there during one selector is handed back to it on the next; the outcome
// comes back through result rather than as a return value.
typedef void (*EntryFn)(int16_t selector, void* stuff, intptr_t* data, int16_t* result);

namespace {

constexpr OSType kLong = MakeOSType('l', 'o', 'n', 'g');
constexpr OSType kText = MakeOSType('T', 'E', 'X', 'T');
// Run's output tile is laid out as guard, pixels, guard. The plug-in gets a pointer past the first
// guard, and GuardIntact looks for changed bytes before the tile is copied into the image.
constexpr size_t kGuard = 64;  // bytes watched on both sides of the output buffer
constexpr uint8_t kGuardByte = 0xA5;

// ---- handles of the host's handle suite --------------------------------------------

struct HandleBlock {
  char* data;  // first: a Handle is the address of this pointer
  int32_t size;
  uint32_t magic;
};
constexpr uint32_t kHandleMagic = 0x484F5354;  // "HOST"

struct RunState;
// Set by Run before the plug-in is called and cleared at its end. The callbacks carry no context
// argument, so this is how they find their state, and they test it for null because a plug-in may
// call them outside a run.
RunState* gRun = nullptr;

// ---- descriptors -------------------------------------------------------------------

struct DescriptorReader {
  std::vector<DescriptorItem> items;
  size_t next = 0;
  const DescriptorItem* current = nullptr;
};
struct DescriptorWriter {
  std::vector<DescriptorItem> items;
};

// Everything that must stay at a fixed address while the plug-in runs: the record points into big,
// platform and the suite tables here, and at the in, out and mask vectors. Run keeps it on the
// heap until the last selector has returned.
struct RunState {
  const HostOptions* options = nullptr;
  RunReport* report = nullptr;
  const HostImage* source = nullptr;
  HostImage result;
  FilterRecord record{};
  BigDocumentStruct big{};
  PlatformData platform{};
  BufferProcs bufferProcs{};
  HandleProcs handleProcs{};
  PropertyProcs propertyProcs{};
  PIDescriptorParameters descriptor{};
  ReadDescriptorProcs readProcs{};
  WriteDescriptorProcs writeProcs{};
  std::vector<uint8_t> in, out, mask;
  // Rectangle and rate of the tile last handed out, after clipping. CommitOutput uses these copies
  // because the plug-in may already have written its next request into the record.
  VRect outRect{};
  int32_t outRate = 1;
  bool outPending = false;
  int32_t advances = 0;
  bool abortNow = false;
  // These four sets hold what the plug-in has been given and not yet returned. Tokens are looked
  // up here before they are dereferenced, and whatever remains at the end is freed by Run.
  std::set<void*> buffers;
  std::set<HandleBlock*> handles;
  std::set<DescriptorReader*> readers;
  std::set<DescriptorWriter*> writers;
  HWND window = nullptr;
};

void Log(const std::string& s) {
  if (gRun) gRun->report->log.push_back(s);
}

std::string RectText(const VRect& r) {
  char b[96];
  std::snprintf(b, sizeof b, "(%d,%d)-(%d,%d)", r.left, r.top, r.right, r.bottom);
  return b;
}

// One byte more than asked is allocated and zeroed, so a size of 0 still has storage and text in a
// new handle is followed by a zero. The reported size leaves that byte out.
Handle NewHostHandle(int32_t size) {
  if (!gRun || size < 0) return nullptr;
  auto* block = new HandleBlock{static_cast<char*>(std::calloc(size_t(size) + 1, 1)), size, kHandleMagic};
  gRun->handles.insert(block);
  return &block->data;
}

// The set is searched by pointer value before anything is read through it, so a foreign or already
// disposed handle gives null instead of a read of unknown memory.
HandleBlock* BlockOf(Handle h) {
  if (!gRun || !h) return nullptr;
  auto* block = reinterpret_cast<HandleBlock*>(h);
  return gRun->handles.count(block) ? block : nullptr;
}

void DisposeHostHandle(Handle h) {
  HandleBlock* block = BlockOf(h);
  if (!block) {
    Log("handle suite: dispose of a handle the host never made");
    return;
  }
  gRun->handles.erase(block);
  std::free(block->data);
  delete block;
}

int32_t HostHandleSize(Handle h) {
  HandleBlock* block = BlockOf(h);
  return block ? block->size : 0;
}

// The block may move, but the handle stays the same because it addresses the data member. A
// pointer obtained earlier from the handle or from LockHostHandle must be fetched again. Added
// bytes are zeroed: growing from 10 to 16 clears bytes 10 to 15. On failure the old block and size
// stand.
OSErr SetHostHandleSize(Handle h, int32_t size) {
  HandleBlock* block = BlockOf(h);
  if (!block || size < 0) return -108;
  char* grown = static_cast<char*>(std::realloc(block->data, size_t(size) + 1));
  if (!grown) return -108;
  if (size > block->size) std::memset(grown + block->size, 0, size_t(size - block->size));
  block->data = grown;
  block->size = size;
  return 0;
}

void* LockHostHandle(Handle h, Boolean) {
  HandleBlock* block = BlockOf(h);
  return block ? block->data : nullptr;
}
void UnlockHostHandle(Handle) {}
void RecoverSpace(int32_t) {}

Handle HandleFromText(const std::string& text) {
  Handle h = NewHostHandle(int32_t(text.size()));
  if (h) std::memcpy(*h, text.data(), text.size());
  return h;
}

// ---- buffer suite --------------------------------------------------------------------

OSErr AllocateBuffer(int32_t size, BufferID* id) {
  if (!id) return -30100;
  *id = nullptr;
  if (!gRun || size < 0) return -108;
  void* block = std::calloc(size_t(size) + 1, 1);
  if (!block) return -108;
  gRun->buffers.insert(block);
  *id = block;
  return 0;
}
void* LockBuffer(BufferID id, Boolean) { return gRun && gRun->buffers.count(id) ? id : nullptr; }
void UnlockBuffer(BufferID) {}
void FreeBuffer(BufferID id) {
  if (!gRun || !gRun->buffers.erase(id)) {
    Log("buffer suite: free of a buffer the host never made");
    return;
  }
  std::free(id);
}
int32_t BufferSpace() { return 1 << 30; }

// ---- property suite ---------------------------------------------------------------

OSErr GetProperty(OSType signature, OSType key, int32_t, intptr_t* simple, Handle* complex) {
  // Cleared up front, so a caller that ignores the error code does not dispose of an uninitialised
  // handle. An empty title or EXIF option falls through to the last return and reads as a property
  // the host does not have.
  if (complex) *complex = nullptr;
  if (signature == MakeOSType('8', 'B', 'I', 'M') && key == MakeOSType('H', 'D', 'P', 'I') && simple) {
    *simple = gRun && gRun->options->hiDpi ? 1 : 0;
    return 0;
  }
  if (signature == MakeOSType('8', 'B', 'I', 'M') && key == MakeOSType('p', 'l', 'i', 'p') && simple && gRun &&
      gRun->options->plipGiven) {
    *simple = gRun->options->plip;
    return 0;
  }
  // The document title, as a handle of its characters (the plug-in disposes of it).
  if (signature == MakeOSType('8', 'B', 'I', 'M') && key == MakeOSType('t', 'i', 't', 'l') && complex && gRun &&
      !gRun->options->title.empty()) {
    *complex = HandleFromText(gRun->options->title);
    return *complex ? 0 : -108;
  }
  // The EXIF block, as a handle of its bytes (the plug-in disposes of it).
  if (signature == MakeOSType('8', 'B', 'I', 'M') && key == MakeOSType('E', 'X', 'I', 'F') && complex && gRun &&
      !gRun->options->exif.empty()) {
    *complex = HandleFromText(gRun->options->exif);
    return *complex ? 0 : -108;
  }
  return -30901;  // property not offered
}
OSErr SetProperty(OSType, OSType, int32_t, intptr_t, Handle) { return -30901; }

// ---- descriptor suites ------------------------------------------------------------

PIReadDescriptor OpenRead(Handle descriptor, DescriptorKeyIDArray) {
  HandleBlock* block = BlockOf(descriptor);
  if (!block) return nullptr;
  auto* reader = new DescriptorReader;
  std::string error;
  if (!ParseDescriptor(std::string(block->data, size_t(block->size)), &reader->items, &error)) Log("descriptor: " + error);
  gRun->readers.insert(reader);
  return reader;
}
DescriptorReader* ReaderOf(PIReadDescriptor token) {
  auto* r = static_cast<DescriptorReader*>(token);
  return gRun && gRun->readers.count(r) ? r : nullptr;
}
OSErr CloseRead(PIReadDescriptor token) {
  DescriptorReader* r = ReaderOf(token);
  if (!r) return -1715;
  gRun->readers.erase(r);
  delete r;
  return 0;
}
// Steps to the next item and returns 0 once the list is used up, which ends the plug-in's loop.
// Its value must be fetched before the next call, since the getters see just the current item.
Boolean GetKey(PIReadDescriptor token, DescriptorKeyID* key, DescType* type, int32_t* flags) {
  DescriptorReader* r = ReaderOf(token);
  if (!r || r->next >= r->items.size()) return 0;
  r->current = &r->items[r->next++];
  if (key) *key = r->current->key;
  if (type) *type = r->current->type;
  if (flags) *flags = 0;
  return 1;
}
// Fails when no key has been read yet or when the current item is of another type, so a value is
// not converted silently.
OSErr GetInteger(PIReadDescriptor token, int32_t* value) {
  DescriptorReader* r = ReaderOf(token);
  if (!r || !r->current || r->current->type != kLong || !value) return -1716;
  *value = r->current->integer;
  return 0;
}
// Writes a Pascal string: a length byte, then the characters without a terminator. The length must
// fit one byte, so a text of 300 characters is delivered as its first 255.
OSErr GetString(PIReadDescriptor token, Str255* value) {
  DescriptorReader* r = ReaderOf(token);
  if (!r || !r->current || r->current->type != kText || !value) return -1716;
  const size_t n = std::min<size_t>(r->current->text.size(), 255);
  (*value)[0] = uint8_t(n);
  std::memcpy(*value + 1, r->current->text.data(), n);
  return 0;
}

PIWriteDescriptor OpenWrite() {
  if (!gRun) return nullptr;
  auto* w = new DescriptorWriter;
  gRun->writers.insert(w);
  return w;
}
DescriptorWriter* WriterOf(PIWriteDescriptor token) {
  auto* w = static_cast<DescriptorWriter*>(token);
  return gRun && gRun->writers.count(w) ? w : nullptr;
}
// Turns the collected items into descriptor text in a new host handle. That handle outlives the
// writer: Run disposes of the one it finds in the descriptor record, and others still open at the
// end count in handlesLeft.
OSErr CloseWrite(PIWriteDescriptor token, Handle* fresh) {
  DescriptorWriter* w = WriterOf(token);
  if (!w) return -1715;
  if (fresh) *fresh = HandleFromText(FormatDescriptor(w->items));
  gRun->writers.erase(w);
  delete w;
  return 0;
}
OSErr PutInteger(PIWriteDescriptor token, DescriptorKeyID key, int32_t value) {
  DescriptorWriter* w = WriterOf(token);
  if (!w) return -1715;
  w->items.push_back({key, kLong, value, {}});
  return 0;
}
OSErr PutString(PIWriteDescriptor token, DescriptorKeyID key, const unsigned char* value) {
  DescriptorWriter* w = WriterOf(token);
  if (!w || !value) return -1715;
  std::string text(reinterpret_cast<const char*>(value + 1), value[0]);
  // Texts are kept one a line: a line break would end the item.
  std::replace(text.begin(), text.end(), '\n', ' ');
  w->items.push_back({key, kText, 0, text});
  return 0;
}

// ---- callbacks -------------------------------------------------------------------

Boolean TestAbort() {
  if (!gRun) return 0;
  const int32_t after = gRun->options->abortAfterAdvances;
  if (after >= 0 && gRun->advances >= after) gRun->abortNow = true;
  return gRun->abortNow ? 1 : 0;
}

void Progress(int32_t, int32_t) {
  if (gRun) ++gRun->report->progressCalls;
}

// Requests live in 16-bit or 32-bit fields depending on the bigDocument option. Reads go through
// here and write-backs through SetDelivered, so both sides use the same set. It needs a run in
// progress, as gRun is not tested.
VRect Rect32(const Rect16& r16, const VRect& r32) {
  if (gRun->options->bigDocument) return r32;
  return VRect{r16.top, r16.left, r16.bottom, r16.right};
}

void SetDelivered(Rect16& r16, VRect& r32, const VRect& v) {
  if (gRun->options->bigDocument) r32 = v;
  else r16 = Rect16{int16_t(v.top), int16_t(v.left), int16_t(v.bottom), int16_t(v.right)};
}

// Compares the first and last 64 bytes in one loop, index i from the front and the same i from the
// back. A buffer too short to hold two guards, such as one not yet allocated, counts as intact.
bool GuardIntact(const std::vector<uint8_t>& b) {
  if (b.size() < 2 * kGuard) return true;
  for (size_t i = 0; i < kGuard; ++i)
    if (b[i] != kGuardByte || b[b.size() - 1 - i] != kGuardByte) return false;
  return true;
}

// The output of the last tile into the image (only full-size tiles are the document's).
void CommitOutput() {
  RunState& r = *gRun;
  if (!r.outPending) return;
  // Cleared before any early return, so a tile is committed at most once and a reduced tile is
  // dropped instead of being tried again.
  r.outPending = false;
  if (!GuardIntact(r.out)) Log("write outside the host's output buffer");
  if (r.outRate != 1) return;
  const VRect o = r.outRect;
  const int32_t planes = r.record.planes, bytes = r.result.sixteen ? 2 : 1;
  const uint8_t* base = r.out.data() + kGuard;
  for (int32_t y = o.top; y < o.bottom; ++y)
    for (int32_t x = o.left; x < o.right; ++x)
      for (int32_t c = 0; c < planes && c < r.result.planes; ++c) {
        // Pixels are interleaved and rows have no gap. In an 8-bit tile 10 wide with 3 planes,
        // column 2 of row 1, plane 1 is at (1 * 10 + 2) * 3 + 1 = 37 bytes past the guard.
        const uint8_t* p = base + (size_t(y - o.top) * (o.right - o.left) + (x - o.left)) * planes * bytes + c * bytes;
        uint16_t v = p[0];
        if (bytes == 2) std::memcpy(&v, p, 2);
        r.result.At(x, y, c) = v;
      }
}

// Fills a buffer with the rectangle of the image at the rate (edges by the padding rule).
void FillTile(std::vector<uint8_t>& buf, size_t offset, const HostImage& img, const VRect& v, int32_t rate,
              int32_t planes, int16_t padding, int32_t firstPlane = 0) {
  const int32_t bytes = img.sixteen ? 2 : 1;
  uint8_t* base = buf.data() + offset;
  for (int32_t y = v.top; y < v.bottom; ++y)
    for (int32_t x = v.left; x < v.right; ++x) {
      // Tile coordinates are in reduced pixels, and each takes a single source pixel without
      // averaging: at rate 2, column 5 reads source column 10. The product is 64-bit because a
      // far-off request times the rate could overflow 32 bits.
      const int64_t sx = int64_t(x) * rate, sy = int64_t(y) * rate;
      const bool outside = sx < 0 || sy < 0 || sx >= img.width || sy >= img.height;
      for (int32_t c = 0; c < planes; ++c) {
        uint16_t value;
        // Planes inLoPlane .. inHiPlane, interleaved as the interface lays them out.
        const int32_t plane = std::min(c + firstPlane, img.planes - 1);
        if (!outside) value = img.At(int32_t(sx), int32_t(sy), plane);
        else if (padding >= 0) value = uint16_t(padding);
        else value = img.At(int32_t(std::clamp<int64_t>(sx, 0, img.width - 1)), int32_t(std::clamp<int64_t>(sy, 0, img.height - 1)), plane);
        uint8_t* p = base + (size_t(y - v.top) * (v.right - v.left) + (x - v.left)) * planes * bytes + c * bytes;
        if (bytes == 2) std::memcpy(p, &value, 2);
        else *p = uint8_t(value);
      }
    }
}

// Serves one request from the record: commits the previous output tile, then allocates and fills
// mask, input and output for the rectangles asked for. Run also calls it directly when the plug-in
// is given no advanceState.
OSErr AdvanceState() {
  if (!gRun) return -30100;
  RunState& r = *gRun;
  FilterRecord& s = r.record;
  // Must come before anything else, since r.out is overwritten below and the new output tile
  // should start from pixels that already include the previous one.
  CommitOutput();
  // Counted and reported before the checks, so a refused request shows up too. Run depends on that
  // when it takes back the last entry.
  ++r.advances;
  // The rate is 16.16 fixed point and its fraction is dropped: 0x20000 gives 2 and 0x18000 gives
  // 1. Zero or negative rates are raised to 1, which also keeps the division below valid.
  const int32_t rate = std::max<int32_t>(s.inputRate >> 16, 1);
  VRect in = Rect32(s.inRect, r.big.inRect32), out = Rect32(s.outRect, r.big.outRect32);
  const VRect mask = Rect32(s.maskRect, r.big.maskRect32);
  r.report->advances.push_back({in, out, mask, rate, s.inputPadding});
  Log("advanceState in " + RectText(in) + " out " + RectText(out) + " rate " + std::to_string(rate));
  const HostImage& img = *r.source;
  // Image size in reduced pixels, rounded up so that the last partial step is still reachable: 101
  // rows at rate 2 give 51, and row 50 reads source row 100.
  const VRect bounds{0, 0, (img.height + rate - 1) / rate, (img.width + rate - 1) / rate};
  const int32_t bytes = img.sixteen ? 2 : 1;

  // Reset first, so a rectangle left empty in this request has a null pointer instead of the
  // address of an earlier tile.
  s.inData = s.outData = s.maskData = nullptr;
  // The selection, one byte a pixel at the rate of the input.
  const std::vector<uint8_t>& selection = r.options->mask;
  if (s.haveMask && selection.size() == size_t(img.width) * size_t(img.height) && mask.right > mask.left &&
      mask.bottom > mask.top) {
    const int64_t w = int64_t(mask.right) - mask.left, h = int64_t(mask.bottom) - mask.top;
    if (w * h > (int64_t(1) << 31)) return -108;
    // Starts at 0, so mask pixels outside the image count as not selected. The mask rectangle is
    // not clipped, and the row length below is therefore its full width.
    r.mask.assign(size_t(w * h), 0);
    for (int64_t y = 0; y < h; ++y)
      for (int64_t x = 0; x < w; ++x) {
        const int64_t sx = (mask.left + x) * rate, sy = (mask.top + y) * rate;
        if (sx >= 0 && sy >= 0 && sx < img.width && sy < img.height)
          r.mask[size_t(y * w + x)] = selection[size_t(sy) * size_t(img.width) + size_t(sx)];
      }
    s.maskData = r.mask.data();
    s.maskRowBytes = int32_t(w);
  }
  // A request larger than the host can hold is refused before anything is clipped.
  for (const VRect& v : {in, out}) {
    // Negative sides count as 0, otherwise two inverted sides would multiply to a positive area.
    // The limit is 2^31 bytes: 30000 by 30000 with 3 planes of 8 bits is 2.7 billion and is
    // refused, 20000 by 20000 is 1.2 billion and passes.
    const int64_t area = std::max<int64_t>(int64_t(v.right) - v.left, 0) * std::max<int64_t>(int64_t(v.bottom) - v.top, 0);
    if (area * s.planes * bytes > (int64_t(1) << 31)) return -108;
  }
  const int32_t inPlanes = s.inHiPlane - s.inLoPlane + 1;
  if (in.right > in.left && in.bottom > in.top) {
    if (inPlanes < 1 || inPlanes > s.planes) return -30100;
    // With this padding value the input is cut to the image instead of padded. The smaller
    // rectangle is written back by SetDelivered, so the plug-in has to read inRect again
    // afterwards; a request wholly outside fails the size check below.
    if (s.inputPadding == -2) {
      in.top = std::max(in.top, bounds.top), in.left = std::max(in.left, bounds.left);
      in.bottom = std::min(in.bottom, bounds.bottom), in.right = std::min(in.right, bounds.right);
    }
    const int64_t w = int64_t(in.right) - in.left, h = int64_t(in.bottom) - in.top;
    if (w < 1 || h < 1) return -30100;
    if (w * h * inPlanes * bytes > (int64_t(1) << 31)) return -108;
    r.in.assign(size_t(w * h * inPlanes * bytes), 0);
    FillTile(r.in, 0, img, in, rate, inPlanes, s.inputPadding, std::max<int32_t>(s.inLoPlane, 0));
    s.inData = r.in.data();
    s.inRowBytes = int32_t(w * inPlanes * bytes);
    SetDelivered(s.inRect, r.big.inRect32, in);
  }
  if (out.right > out.left && out.bottom > out.top) {
    // Output is clipped whatever the padding, because CommitOutput writes the whole rectangle into
    // the image without checking bounds.
    out.top = std::max(out.top, bounds.top), out.left = std::max(out.left, bounds.left);
    out.bottom = std::min(out.bottom, bounds.bottom), out.right = std::min(out.right, bounds.right);
    const int64_t w = int64_t(out.right) - out.left, h = int64_t(out.bottom) - out.top;
    if (w < 1 || h < 1) return -30100;
    if (w * h * s.planes * bytes > (int64_t(1) << 31)) return -108;
    r.out.assign(size_t(w * h * s.planes * bytes) + 2 * kGuard, kGuardByte);
    // The output starts as the document's current pixels.
    FillTile(r.out, kGuard, rate == 1 ? r.result : img, out, rate, s.planes, -1);
    s.outData = r.out.data() + kGuard;
    s.outRowBytes = int32_t(w * s.planes * bytes);
    SetDelivered(s.outRect, r.big.outRect32, out);
    r.outRect = out;
    r.outRate = rate;
    r.outPending = true;
  }
  return 0;
}

// displayPixels: the pixel map drawn into the device context as a DIB.
OSErr DisplayPixels(const PSPixelMap* map, const VRect* area, int32_t row, int32_t column, void* context) {
  if (!gRun) return -30100;
  ++gRun->report->displayPixelsCalls;
  if (!map || !area || !map->baseAddr || (map->version != 1 && map->version != 2)) return -30100;
  const int32_t w = area->right - area->left, h = area->bottom - area->top;
  if (w < 1 || h < 1 || map->colBytes < 1 || map->rowBytes < 1) return -30100;
  // DIB rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
  const int32_t stride = (w * 3 + 3) & ~3;
  std::vector<uint8_t> dib(size_t(stride) * h);
  const auto* base = static_cast<const uint8_t*>(map->baseAddr);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* p = base + ptrdiff_t(area->top - map->bounds.top + y) * map->rowBytes +
                         ptrdiff_t(area->left - map->bounds.left + x) * map->colBytes;
      // In mode 3 the three colours lie planeBytes apart. In other modes the step is 0, so the
      // same byte goes to all three channels and gives grey. The DIB stores blue first, hence the
      // reversed indices below.
      const int32_t step = map->imageMode == 3 ? map->planeBytes : 0;
      uint8_t* d = dib.data() + size_t(y) * stride + size_t(x) * 3;
      d[2] = p[0], d[1] = p[step], d[0] = p[2 * step];
    }
  BITMAPINFO bi{};
  // The negative height marks the rows as top-down, matching the order they were filled in; a
  // positive one would show the picture upside down.
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, -h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  if (context)
    SetDIBitsToDevice(static_cast<HDC>(context), column, row, DWORD(w), DWORD(h), 0, 0, 0, UINT(h), dib.data(), &bi,
                      DIB_RGB_COLORS);
  return 0;
}

// ---- the box watcher ---------------------------------------------------------------

// Shift as the keyboard sends it, so that the key's physical state reads down.
// Released once, by whichever comes first: the dialog showing or the run's end.
struct ShiftKey;
std::atomic<ShiftKey*> gHeldShift{nullptr};

struct ShiftKey {
  std::atomic<bool> down{false};
  // A plug-in that crashes the host still lets the key go.
  static LONG WINAPI ReleaseOnCrash(EXCEPTION_POINTERS*) {
    if (gHeldShift.load()) Send(false);
    return EXCEPTION_CONTINUE_SEARCH;
  }
  static void Send(bool press) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = VK_SHIFT;
    in.ki.wScan = WORD(MapVirtualKeyA(VK_SHIFT, 0));
    in.ki.dwFlags = press ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &in, sizeof in);
  }
  void Press() {
    // The global and the filter are in place before the key goes down, so a crash right after the
    // press is covered.
    gHeldShift.store(this);
    SetUnhandledExceptionFilter(ReleaseOnCrash);
    Send(true);
    down.store(true);
    // Bounded: the input reaches the key state through the window system.
    for (int i = 0; i < 200 && !(GetAsyncKeyState(VK_SHIFT) & 0x8000); ++i) Sleep(10);
  }
  void Release() {
    // The dialog's watcher thread and the end of the run both call this. The atomic exchange lets
    // one caller through, and the repeated calls on later visits to the dialog return at once.
    if (!down.exchange(false)) return;
    Send(false);
    gHeldShift.store(nullptr);
    for (int i = 0; i < 200 && (GetAsyncKeyState(VK_SHIFT) & 0x8000); ++i) Sleep(10);
  }
};

// State of the thread that answers dialogs while the plug-in blocks the calling thread.
// WatcherScope fills the settings before the thread starts and reads the boxes after it has ended.
// The answered set keeps a window still open at the next poll from being answered or recorded
// twice.
struct Watcher {
  std::atomic<bool> stop{false};
  ShiftKey shift;
  HANDLE thread = nullptr;
  DWORD started = 0;
  int32_t okAfterMs = 0;
  bool cancel = false;
  int32_t answer = IDOK;
  int32_t pickControl = -1;
  uint32_t pickColour = 0;
  int pickStep = 0;  // 0 to click, 1 waiting for the chooser, 2 answered
  DWORD clicked = 0;
  std::vector<std::string> boxes;
  CRITICAL_SECTION lock;
  std::set<HWND> answered;
};

std::string WindowText(HWND w) {
  char b[2048];
  b[0] = 0;
  GetWindowTextA(w, b, sizeof b);
  return b;
}

// Returning FALSE ends the enumeration, so the first static control with text wins. Those without
// text, as an icon may be, are passed over.
BOOL CALLBACK FindStaticText(HWND child, LPARAM out) {
  char cls[32];
  GetClassNameA(child, cls, sizeof cls);
  if (lstrcmpiA(cls, "Static") == 0) {
    const std::string t = WindowText(child);
    if (!t.empty()) {
      *reinterpret_cast<std::string*>(out) = t;
      return FALSE;
    }
  }
  return TRUE;
}

// Posted, not sent: the watcher does not wait for the handler, which may close the window or open
// another box that this same thread has to answer.
void Press(HWND w, int id) { PostMessageA(w, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(w, id))); }

BOOL CALLBACK VisitWindow(HWND w, LPARAM p) {
  auto* watcher = reinterpret_cast<Watcher*>(p);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  char cls[32];
  GetClassNameA(w, cls, sizeof cls);
  // Limits the watcher to visible windows of this process with the standard dialog class, so
  // dialogs of other programs on the desktop are left alone.
  if (pid != GetCurrentProcessId() || !IsWindowVisible(w) || std::strcmp(cls, "#32770") != 0) return TRUE;
  if (GetDlgItem(w, 101)) {  // the filter dialog
    watcher->shift.Release();  // its start-up, which reads the key, is over
    // The click once the control's window exists; again when no chooser came
    // (a dialog still starting up may not have taken it).
    const int id = 2000 + watcher->pickControl;  // the framework's first control id
    HWND box = watcher->pickControl >= 0 ? GetDlgItem(w, id) : nullptr;
    if (box && (watcher->pickStep == 0 || (watcher->pickStep == 1 && GetTickCount() - watcher->clicked > 5000))) {
      PostMessageA(w, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(box));
      watcher->pickStep = 1;
      watcher->clicked = GetTickCount();
    }
    // While a colour pick is configured but not yet answered, OK is held back, since closing the
    // dialog would end the test of the chooser.
    if (watcher->pickControl >= 0 && watcher->pickStep != 2) return TRUE;
    // The unsigned difference stays correct when the tick counter wraps around. A delay of 0 means
    // the dialog is left for someone else to close.
    if (watcher->okAfterMs > 0 && GetTickCount() - watcher->started >= DWORD(watcher->okAfterMs) && !watcher->answered.count(w)) {
      watcher->answered.insert(w);
      Press(w, watcher->cancel ? IDCANCEL : IDOK);
    }
    return TRUE;
  }
  if (watcher->answered.count(w)) return TRUE;
  constexpr int kRed = 706;  // the colour chooser's red box; green and blue follow
  if (watcher->pickStep == 1 && GetDlgItem(w, kRed)) {
    watcher->answered.insert(w);
    // The colour carries red in its low byte: 0x0080FF gives red 255, green 128 and blue 0.
    const UINT v[3] = {watcher->pickColour & 255, (watcher->pickColour >> 8) & 255, (watcher->pickColour >> 16) & 255};
    for (int i = 0; i < 3; ++i) {
      SetDlgItemInt(w, kRed + i, v[i], FALSE);
      // Sent, so the chooser has handled each value before the loop goes on; the OK below is
      // posted after all three and cannot overtake them.
      SendMessageA(w, WM_COMMAND, MAKEWPARAM(kRed + i, EN_UPDATE), LPARAM(GetDlgItem(w, kRed + i)));
    }
    Press(w, IDOK);
    watcher->started = GetTickCount();  // OK counts from the answer
    watcher->pickStep = 2;
    return TRUE;
  }
  watcher->answered.insert(w);
  std::string text;
  if (HWND about = GetDlgItem(w, 1044)) text = WindowText(about);
  else EnumChildWindows(w, FindStaticText, LPARAM(&text));
  EnterCriticalSection(&watcher->lock);
  watcher->boxes.push_back(WindowText(w) + ": " + text);
  LeaveCriticalSection(&watcher->lock);
  int id = watcher->answer;
  // The configured answer may have no button in this box. A No for a box with just OK becomes OK,
  // and a box with neither gets Cancel, so the plug-in is not left waiting.
  if (!GetDlgItem(w, id)) id = GetDlgItem(w, IDOK) ? IDOK : IDCANCEL;
  Press(w, id);
  return TRUE;
}

DWORD WINAPI WatchBoxes(void* p) {
  auto* watcher = static_cast<Watcher*>(p);
  while (!watcher->stop.load()) {
    EnumWindows(VisitWindow, LPARAM(watcher));
    Sleep(30);
  }
  return 0;
}

// Runs the watcher for the lifetime of the object. Without options the defaults apply: boxes are
// answered with OK and the filter dialog is not closed.
struct WatcherScope {
  Watcher w;
  RunReport* report;
  WatcherScope(RunReport* r, const HostOptions* o) : report(r) {
    InitializeCriticalSection(&w.lock);
    w.started = GetTickCount();
    if (o) {
      w.okAfterMs = o->dialogOkAfterMs;
      w.cancel = o->dialogCancel;
      w.answer = o->boxAnswer;
      w.pickControl = o->pickControl;
      w.pickColour = o->pickColour;
      // Pressed before the thread exists and before the first selector is called, so the key reads
      // down during the dialog's start-up and the thread cannot release it too early.
      if (o->holdShift) w.shift.Press();
    }
    w.thread = CreateThread(nullptr, 0, WatchBoxes, &w, 0, nullptr);
  }
  ~WatcherScope() {
    // Order matters: the thread is told to stop and waited for before the boxes are read and the
    // lock is deleted, since it uses both. The key is let go here if no filter dialog did so.
    w.stop.store(true);
    if (w.thread) {
      WaitForSingleObject(w.thread, INFINITE);
      CloseHandle(w.thread);
    }
    w.shift.Release();
    report->boxes = w.boxes;
    DeleteCriticalSection(&w.lock);
  }
};

}  // namespace

// ---- the host ----------------------------------------------------------------------

FilterHost::FilterHost() = default;
FilterHost::~FilterHost() { Unload(); }

// Any earlier module goes first, so one object holds one plug-in. In the error returns the comma
// operator stores the message and then yields false.
bool FilterHost::Load(const std::string& path, std::string* error) {
  Unload();
  module_ = LoadLibraryA(path.c_str());
  if (!module_) return *error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")", false;
  entry_ = reinterpret_cast<void*>(GetProcAddress(module_, "ENTRYPOINT"));
  if (!entry_) {
    Unload();
    return *error = path + " exports no ENTRYPOINT", false;
  }
  return true;
}

// Clears both pointers, so a second call, such as the destructor's, does nothing and Call no
// longer jumps into unmapped code.
void FilterHost::Unload() {
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
  entry_ = nullptr;
}

// Copies the bytes out, because the resource memory belongs to the module and is gone once
// ReadPluginResources frees it.
static bool ResourceBytes(HMODULE module, const char* type, std::vector<uint8_t>* out) {
  HRSRC r = FindResourceA(module, MAKEINTRESOURCEA(16000), type);
  if (!r) return false;
  HGLOBAL g = LoadResource(module, r);
  const void* p = g ? LockResource(g) : nullptr;
  if (!p) return false;
  const auto* b = static_cast<const uint8_t*>(p);
  out->assign(b, b + SizeofResource(module, r));
  return true;
}

// A null pipl or aete skips that resource. A message from the parser is kept; the general one is
// used when error is still empty, which is the case for a missing resource if the caller passed an
// empty string.
bool ReadModuleResources(HMODULE module, Pipl* pipl, Aete* aete, std::string* error) {
  std::vector<uint8_t> raw;
  if (pipl && (!ResourceBytes(module, "PiPL", &raw) || !ParsePipl(raw, pipl, error)))
    return error->empty() ? (*error = "no PiPL resource 16000", false) : false;
  if (aete && (!ResourceBytes(module, "aete", &raw) || !ParseAete(raw, aete, error)))
    return error->empty() ? (*error = "no aete resource 16000", false) : false;
  return true;
}

bool ReadPluginResources(const std::string& path, Pipl* pipl, Aete* aete, std::string* error) {
  // Mapped as data, so the plug-in's code does not run and its entry point is not needed.
  HMODULE m = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!m) return *error = "cannot open " + path, false;
  const bool ok = ReadModuleResources(m, pipl, aete, error);
  FreeLibrary(m);
  return ok;
}

bool FilterHost::ReadResources(Pipl* pipl, Aete* aete, std::string* error) const {
  if (!module_) return *error = "no plug-in loaded", false;
  return ReadModuleResources(module_, pipl, aete, error);
}

// With no plug-in loaded nothing is called and the result is 0, which looks like success, so Load
// must have succeeded first.
int16_t FilterHost::Call(int16_t selector, void* record) {
  int16_t result = 0;
  if (entry_) reinterpret_cast<EntryFn>(entry_)(selector, record, &data_, &result);
  return result;
}

RunReport FilterHost::CallWithBoxes(int16_t selector, void* record) {
  RunReport report;
  WatcherScope watcher(&report, nullptr);
  report.start = Call(selector, record);
  return report;
}

RunReport FilterHost::About() {
  RunReport report;
  WatcherScope watcher(&report, nullptr);
  AboutRecord about{};
  PlatformData platform{0};
  about.platformData = &platform;
  report.start = Call(filterSelectorAbout, &about);
  return report;
}

// Builds a complete host record, takes the plug-in through its selectors and gathers what
// happened. The options are kept by pointer and must live until this returns.
RunReport FilterHost::Run(HostImage* image, const HostOptions& o) {
  RunReport report;
  auto state = std::make_unique<RunState>();
  RunState& r = *state;
  r.options = &o;
  r.report = &report;
  // Input tiles are read from this copy throughout, while output collects in r.result, so the
  // plug-in does not see its own output as input.
  HostImage source = *image;
  r.source = &source;
  r.result = source;
  // Needed before HandleFromText below, which creates no handle without a run.
  gRun = &r;

  FilterRecord& s = r.record;
  s.abortProc = TestAbort;
  s.progressProc = Progress;
  // The parameter handle from the previous Run, saved again at the end, so a second run on the
  // same host can reuse the plug-in's settings.
  s.parameters = parameters_;
  // The 16-bit fields hold 32767 at most, so a height of 40000 is cut here. The true size is in
  // the 32-bit fields, which the plug-in gets with bigDocument.
  s.imageSize = Point16{int16_t(std::min(image->height, 32767)), int16_t(std::min(image->width, 32767))};
  s.planes = int16_t(image->planes);
  s.filterRect = Rect16{0, 0, s.imageSize.v, s.imageSize.h};
  s.background = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
  s.foreground = RGBColor{0, 0, 0};
  s.maxSpace = 1 << 30;
  s.bufferSpace = 1 << 28;
  s.hostSig = o.hostSignature;
  s.imageMode = int16_t(HostImageMode(*image));
  s.haveMask = o.mask.empty() ? 0 : 1;
  s.imageHRes = s.imageVRes = 72 << 16;
  s.wholeSize = s.imageSize;
  s.monitor[0] = int32_t(2.2 * 65536);
  if (o.showDialog) {
    r.window = CreateWindowExA(0, "STATIC", "Velmora filter host", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                               nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  r.platform.hwnd = reinterpret_cast<intptr_t>(r.window);
  s.platformData = &r.platform;
  r.bufferProcs = BufferProcs{2, 5, AllocateBuffer, LockBuffer, UnlockBuffer, FreeBuffer, BufferSpace};
  // The suite table is filled either way; with the option off the record keeps the null it was
  // initialised with, and the plug-in sees a host without that suite. The other suites follow the
  // same pattern.
  if (o.bufferSuite) s.bufferProcs = &r.bufferProcs;
  r.handleProcs = HandleProcs{1, 8, NewHostHandle, DisposeHostHandle, HostHandleSize, SetHostHandleSize,
                              LockHostHandle, UnlockHostHandle, RecoverSpace, DisposeHostHandle};
  if (o.handleSuite) s.handleProcs = &r.handleProcs;
  if (o.displayPixels) s.displayPixels = DisplayPixels;
  if (o.advanceState) s.advanceState = AdvanceState;
  s.supportsPadding = 1;
  s.inputRate = s.maskRate = 1 << 16;
  if (o.tileSize > 0) {
    const int16_t t = int16_t(std::min(o.tileSize, 32767));
    s.inTileHeight = s.inTileWidth = s.outTileHeight = s.outTileWidth = t;
    s.absTileHeight = s.absTileWidth = s.maskTileHeight = s.maskTileWidth = t;
  }
  r.propertyProcs = PropertyProcs{1, 2, GetProperty, SetProperty};
  if (o.propertySuite) s.propertyProcs = &r.propertyProcs;
  r.readProcs.readDescriptorProcsVersion = 0;
  r.readProcs.numReadDescriptorProcs = 18;
  r.readProcs.openReadDescriptorProc = OpenRead;
  r.readProcs.closeReadDescriptorProc = CloseRead;
  r.readProcs.getKeyProc = GetKey;
  r.readProcs.getIntegerProc = GetInteger;
  r.readProcs.getStringProc = GetString;
  r.writeProcs.writeDescriptorProcsVersion = 0;
  r.writeProcs.numWriteDescriptorProcs = 16;
  r.writeProcs.openWriteDescriptorProc = OpenWrite;
  r.writeProcs.closeWriteDescriptorProc = CloseWrite;
  r.writeProcs.putIntegerProc = PutInteger;
  r.writeProcs.putStringProc = PutString;
  r.descriptor.descriptorParametersVersion = 0;
  r.descriptor.playInfo = o.playInfo;
  r.descriptor.recordInfo = plugInDialogOptional;
  r.descriptor.readDescriptorProcs = &r.readProcs;
  r.descriptor.writeDescriptorProcs = &r.writeProcs;
  if (o.replay) r.descriptor.descriptor = HandleFromText(FormatDescriptor(o.descriptor));
  if (o.descriptorSuite) s.descriptorParameters = &r.descriptor;
  s.depth = image->sixteen ? 16 : 8;
  r.big.imageSize32 = VPoint{image->height, image->width};
  r.big.filterRect32 = VRect{0, 0, image->height, image->width};
  r.big.wholeSize32 = r.big.imageSize32;
  if (o.bigDocument) s.bigDocumentData = &r.big;
  // Comes last, so a test can override any field set above before the first selector sees the
  // record.
  if (o.tamper) o.tamper(s);

  {
    // The inner block ends the watcher before the results are gathered and the window and buffers
    // are released.
    WatcherScope watcher(&report, &o);
    if (o.showDialog) report.parameters = Call(filterSelectorParameters, &s);
    report.prepare = Call(filterSelectorPrepare, &s);
    if (o.continueWithoutStart) {
      report.continues.push_back(Call(filterSelectorContinue, &s));
      report.start = report.continues.back();
    } else {
      report.start = Call(filterSelectorStart, &s);
    }
    Log("Start: " + std::to_string(report.start));
    if (report.start == 0 && !o.continueWithoutStart) {
      // Continue until the plug-in leaves nothing to deliver; without
      // advanceState the host delivers the rectangles it asks for first.
      for (int32_t round = 0; round < image->height + 8; ++round) {
        const VRect in = Rect32(s.inRect, r.big.inRect32), out = Rect32(s.outRect, r.big.outRect32);
        if (in.right <= in.left && out.right <= out.left) break;
        if (!o.advanceState) {
          AdvanceState();
          // The delivery was the host's own, so it is taken out of the count and the report, which
          // then list just the plug-in's calls. The entry exists even if the request was refused.
          --r.advances;
          report.advances.pop_back();
        }
        report.continues.push_back(Call(filterSelectorContinue, &s));
        if (report.continues.back() != 0) break;
      }
      // The last tile has no later AdvanceState to commit it, so it is done here.
      CommitOutput();
    }
    // Drops a tile left over when the loop did not run, for instance after a failed Start, so a
    // call during Finish does not commit it.
    r.outPending = false;
    report.finish = Call(filterSelectorFinish, &s);
  }
  parameters_ = s.parameters;
  if (r.descriptor.descriptor) {
    if (HandleBlock* block = BlockOf(r.descriptor.descriptor)) {
      std::string error;
      report.descriptorWritten = true;
      ParseDescriptor(std::string(block->data, size_t(block->size)), &report.recorded, &error);
    }
    // Disposed of before the count below, so the descriptor handle itself is not reported as one
    // the plug-in left behind.
    DisposeHostHandle(r.descriptor.descriptor);
  }
  // Counted before the clean-up, so the report shows what the plug-in did not give back, though
  // the host frees it all the same.
  report.buffersLeft = int32_t(r.buffers.size());
  report.handlesLeft = int32_t(r.handles.size());
  for (void* b : r.buffers) std::free(b);
  for (HandleBlock* h : r.handles) std::free(h->data), delete h;
  for (DescriptorReader* d : r.readers) delete d;
  for (DescriptorWriter* d : r.writers) delete d;
  if (r.window) DestroyWindow(r.window);
  gRun = nullptr;
  // The caller's image is replaced when Start, or the Continue that stood in for it, returned 0;
  // otherwise it stays as it was passed in.
  if (report.start == 0) *image = r.result;
  return report;
}
