// The non-local means pass: its constants, the strip plan and the choice of kernel.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "products/hushgrain/engine/HushgrainEngine.h"
#include "products/hushgrain/engine/hg_nlmeans_internal.h"

#include "framework/CpuFeatures.h"

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace {
constexpr size_t kLargePage = size_t(2) << 20;

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

int32_t sStripWidthForTests = 0;
int32_t sKernelForTests = 0;

int32_t sLayoutForTests = 0;

// Offset by offset when a row-by-row strip's rows of every offset would not
// stay in the second-level cache (the large search radii).
bool ChooseByOffset(int32_t R, int32_t r) {
  if (sLayoutForTests) return sLayoutForTests == 2;
  const int64_t offsets = int64_t(R + 1) * (2 * R + 1);
  return offsets * ((2 * r + 2) * 4 + 8 + (2 * R + 1) * 8) * (32 + R) > 256 * 1024;
}

// Row by row: the bytes of scratch per weight column, for one strip's rows of
// every offset in the second-level cache. Offset by offset: the strip's sums
// of every row (8 bytes a pixel) in it, and wide strips (the weights reach R
// columns beyond a strip).
int32_t ChooseStripWidth(int32_t R, int32_t r, int32_t width, int32_t height, int32_t threads, bool byOffset) {
  if (sStripWidthForTests > 0) return std::min(sStripWidthForTests, width);
  int64_t s;
  if (byOffset) {
    s = 2 * 1024 * 1024 / (8 * std::max<int64_t>(height, 1));
    s = std::min<int64_t>(s, std::max<int64_t>((int64_t(width) + 47) / 48, 8 * R));
    s = std::clamp<int64_t>(s, 16, 512) / 8 * 8;
  } else {
    // A third of a 1 MB second-level cache: a row's work for every offset
    // costs the same whatever the strip's width, so wide strips spread it.
    const int64_t offsets = int64_t(R + 1) * (2 * R + 1);
    const int64_t perColumn = offsets * ((2 * r + 2) * 4 + 8 + (2 * R + 1) * 8);
    s = 1024 * 1024 / 3 / std::max<int64_t>(perColumn, 1) - R;
    s = std::clamp<int64_t>(s, 32, 512) / 8 * 8;
  }
  s = std::min<int64_t>(s, width);
  // As many rounds of strips as that width gives, each round one strip per
  // thread: no thread is left with a last strip alone, and strips only narrow.
  if (threads > 1) {
    const int64_t rounds = (width + s * threads - 1) / (s * threads);
    // Row by row, the width in whole eights (the rows' vector loops then
    // leave no scalar tail: a width of 94 took 15 % longer than one of 96),
    // the narrowest round of columns a thread takes, within those rounds and
    // with fewer idle shares in the last round than there are rounds.
    int64_t best = 0, span = 0;
    for (int64_t c = s / 8 * 8; !byOffset && c >= 8; c -= 8) {
      const int64_t strips = (width + c - 1) / c, n = (strips + threads - 1) / threads;
      if (n > rounds) break;
      if (n * threads - strips >= n) continue;
      if (best == 0 || n * c < span) best = c, span = n * c;
    }
    s = best > 0 ? best : (width + rounds * threads - 1) / (rounds * threads);
  }
  return int32_t(std::max<int64_t>(s, 1));
}
}  // namespace

double HgNlK(int32_t r) {
  if (r == 0) return 2.25125;
  const int32_t n = (130050 * r + 65025) * (2 * r + 1);
  return double(n) * 0.000025 - 1.0;
}

double HgNlInvK(int32_t r) { return r == 0 ? 0.44419766796224314 : 1.0 / HgNlK(r); }

double HgNlInvH2(int32_t h, int32_t bytes) {
  const double d = double(std::max(h, 1));
  return bytes == 2 ? 1.0 / (d * d * 16512.0) : 1.0 / (d * d);
}

namespace hg_nl {
ScratchSize ScratchFor(int32_t R, int32_t r, int32_t columns, int32_t rows, bool byOffset) {
  const int64_t offsets = int64_t(R + 1) * (2 * R + 1);
  const int64_t sw = int64_t(columns) + R;
  ScratchSize z;
  if (byOffset) {
    // Two offsets at a time, each its sums, its column window, then its
    // weights' floats and products (R + 1 rows each), rows padded to fours.
    const int64_t pw = PaddedColumns(columns + R);
    z.vsum = 2 * pw;
    z.bring = 2 * ((r >= 1 ? (2 * r + 2) * pw : 0) + 3 * (R + 1) * pw);
    z.wring = 0;
    z.hs = pw + 2 * r;
    z.acc = pw + 8 * (pw + 2 * r);  // the window sums' levels
    z.inv = 2 * pw;
    z.ws = z.wt = int64_t(columns) * std::max(rows, 1);
    return z;
  }
  z.vsum = offsets * sw;
  z.bring = r >= 1 ? offsets * (2 * r + 2) * sw : 0;
  z.wring = offsets * (2 * R + 1) * sw;
  z.hs = sw + 2 * r;
  z.acc = sw + 8 * (sw + 2 * r);  // the window sums' levels
  z.inv = sw;
  z.ws = columns;
  z.wt = columns;
  return z;
}
#if !HG_WITH_AVX2
bool HaveAvx2Kernel() { return false; }
void RunStripAvx2(const StripTask& t, Scratch& m, int32_t c0, int32_t c1) { RunStripPlain(t, m, c0, c1); }
#endif
#if !HG_WITH_AVX512
bool HaveAvx512Kernel() { return false; }
void RunStripAvx512(const StripTask& t, Scratch& m, int32_t c0, int32_t c1) { RunStripAvx2(t, m, c0, c1); }
#endif
}  // namespace hg_nl

void HgNlMeansJob::SetStripWidthForTests(int32_t width) { sStripWidthForTests = width; }
void HgNlMeansJob::SetPlainKernelForTests(bool on) { sKernelForTests = on ? 1 : 0; }
void HgNlMeansJob::SetKernelForTests(int32_t kernel) { sKernelForTests = kernel; }
void HgNlMeansJob::SetLayoutForTests(int32_t layout) { sLayoutForTests = layout; }

bool HgNlMeansJob::Prepare(const HgNlParams& p) {
  p_ = p;
  strips_ = 0;
  doneCount_.store(0);
  next_.store(0);
  nextSlot_.store(0);
  done_.clear();
  const int32_t R = p.searchRadius, r = p.patchRadius;
  // The reads reach 2R + r rows and R + r + 1 columns beyond the interior.
  if (!p.plane || p.width < 1 || p.height < 1 || R < 0 || r < 0 || R > 64 || r > 64) return false;
  if (p.border < std::max(2 * R + r, R + r + 1)) return false;
  if (int64_t(p.width) + 2 * p.border > 0x7FFFFFFF || int64_t(p.height) + 2 * p.border > 0x7FFFFFFF) return false;
  p_.bytes = p.bytes == 2 ? 2 : 1;
  p_.strength = std::max(p.strength, 1);
  byOffset_ = ChooseByOffset(R, r);
  // A band that goes on from the band above keeps its strips (the sums it
  // takes over are per strip), whatever its own height.
  const bool goesOn = p.bandTop > 0 && carryKey_[0] == p.width && carryKey_[2] == R && carryKey_[3] == r &&
                      carryKey_[1] > 0 && sStripWidthForTests <= 0;
  stripWidth_ = goesOn ? carryKey_[1]
                       : ChooseStripWidth(R, r, p.width, p.height, std::clamp(p.threads, 1, 64), byOffset_);
  strips_ = (p.width + stripWidth_ - 1) / stripWidth_;
  const uint64_t outBytes = uint64_t(strips_) * uint64_t(stripWidth_) * uint64_t(p.height) * sizeof(uint16_t);
  lent_ = p.result && outBytes <= p.resultBytes ? static_cast<char*>(p.result) : nullptr;
  haveOut_ = lent_ || (outBytes <= SIZE_MAX / 4 && out_.Reserve(size_t(outBytes)));
  if (!haveOut_) {
    strips_ = 0;
    return false;
  }
  done_.assign(size_t(strips_), 0);
  if (KeepsScratch()) {
    const size_t slots = size_t(std::clamp(p.threads, 1, 64));
    while (slots_.size() < slots) slots_.push_back(std::make_unique<ScratchSlot>());
  } else {
    slots_.clear();
  }
  PrepareBlock(std::clamp(p.threads, 1, 64));
  PrepareCarry();
  return true;
}

bool HgNlMeansJob::Pages::Reserve(size_t bytes) {
  if (at_ && bytes <= bytes_) return true;
  Free();
  if (bytes > SIZE_MAX / 4) return false;
  bytes = RoundUp(std::max<size_t>(bytes, 1), kLargePage);
  const size_t reach = bytes + kLargePage;
#if defined(_WIN32)
  void* b = VirtualAlloc(nullptr, reach, MEM_RESERVE, PAGE_NOACCESS);
  if (!b) return false;
  char* at = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(b), kLargePage));
  if (!VirtualAlloc(at, bytes, MEM_COMMIT, PAGE_READWRITE)) {
    VirtualFree(b, 0, MEM_RELEASE);
    return false;
  }
#else
  void* b = mmap(nullptr, reach, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (b == MAP_FAILED) return false;
  char* at = reinterpret_cast<char*>(RoundUp(reinterpret_cast<uintptr_t>(b), kLargePage));
#if defined(MADV_HUGEPAGE)
  madvise(at, bytes, MADV_HUGEPAGE);
#endif
#endif
  base_ = b, at_ = at, bytes_ = bytes;
  return true;
}

void HgNlMeansJob::Pages::Free() {
  if (!base_) return;
#if defined(_WIN32)
  VirtualFree(base_, 0, MEM_RELEASE);
#else
  munmap(base_, bytes_ + kLargePage);
#endif
  base_ = nullptr, at_ = nullptr, bytes_ = 0;
}

void HgNlMeansJob::PrepareBlock(int32_t slots) {
  const hg_nl::ScratchSize z = hg_nl::ScratchFor(p_.searchRadius, p_.patchRadius, stripWidth_, p_.height, byOffset_);
  const uint64_t doubles = uint64_t(z.vsum + z.wring + z.hs + z.acc + z.inv) * sizeof(double);
  const uint64_t floats = (uint64_t(z.bring + z.ws + z.wt) + 1) * sizeof(float);
  // (Without the block every thread takes scratch of its own.)
  blockSlots_ = 0;
  if ((doubles + floats) * uint64_t(slots) > SIZE_MAX / 8) return;
  slotFloatsAt_ = RoundUp(size_t(doubles), 64);
  slotBytes_ = RoundUp(slotFloatsAt_ + size_t(floats), kLargePage);
  blockSlots_ = block_.Reserve(slotBytes_ * size_t(slots)) ? slots : 0;
}

bool HgNlMeansJob::KeepsScratch() const { return int64_t(p_.width) * p_.height <= kKeepScratchPixels; }

void HgNlMeansJob::PrepareCarry() {
  const int32_t R = p_.searchRadius, r = p_.patchRadius;
  const int32_t key[4] = {p_.width, stripWidth_, R, r};
  const bool sameKey = std::equal(key, key + 4, carryKey_);
  if (!sameKey || p_.bandTop <= 0 || carryTop_.size() != size_t(strips_)) carryTop_.assign(size_t(strips_), -1);
  std::copy(key, key + 4, carryKey_);
  resume_.assign(size_t(strips_), 0);
  bool any = false;
  // Refilling the window reads one row beyond a fresh start's reach.
  const bool room = p_.border >= 2 * R + r + 1;
  for (int32_t s = 0; s < strips_ && r >= 1 && p_.bandTop > 0 && room; ++s)
    any |= (resume_[size_t(s)] = carryTop_[size_t(s)] == p_.bandTop) != 0;
  // The sums are kept before the step of the next band's first row, which
  // this band's rows reach.
  const int64_t ahead = int64_t(p_.nextBandTop) - p_.bandTop;
  keep_ = r >= 1 && p_.nextBandTop > 0 && ahead > 0 && ahead < int64_t(p_.height) + 2 * R;
  carryTop_.assign(size_t(strips_), -1);
  carryStride_ = int64_t(R + 1) * (2 * R + 1) * (int64_t(stripWidth_) + R);
  if (keep_ || any) {
    try {
      carry_.resize(size_t(carryStride_) * size_t(strips_));
    } catch (const std::bad_alloc&) {
      keep_ = false;
      resume_.assign(size_t(strips_), 0);
    }
  }
  if (!keep_ && !any) std::vector<double>().swap(carry_);
}

bool HgNlMeansJob::RunStrips(int32_t first, int32_t step, Progress progress, void* context) {
  return Run(first, step, false, progress, context);
}

bool HgNlMeansJob::RunDealt(Progress progress, void* context) { return Run(0, 1, true, progress, context); }

bool HgNlMeansJob::Run(int32_t first, int32_t step, bool dealt, Progress progress, void* context) {
  if (strips_ == 0 || step < 1 || first < 0) return false;
  const int32_t R = p_.searchRadius, r = p_.patchRadius;
  hg_nl::StripTask t;
  t.plane = p_.plane;
  t.rowLength = int64_t(p_.width) + 2 * p_.border;
  t.width = p_.width, t.height = p_.height, t.bytes = p_.bytes, t.border = p_.border, t.R = R, t.r = r;
  t.K = HgNlK(r), t.invK = HgNlInvK(r), t.invH2 = HgNlInvH2(p_.strength, p_.bytes);
  double table[256];
  // A strength below 1 filters as 1 (the map holds 1..50 in use).
  for (int32_t m = 0; m < 256; ++m) table[m] = HgNlInvH2(std::max(m, 1), p_.bytes);
  t.invTable = table;
  t.map = p_.map, t.mapAbove = p_.mapAbove, t.mapBelow = p_.mapBelow;
  t.outStride = stripWidth_;
  t.byOffset = byOffset_;
  const hg_nl::ScratchSize z = hg_nl::ScratchFor(R, r, stripWidth_, p_.height, byOffset_);
  ScratchSlot own;
  const int32_t slot = nextSlot_.fetch_add(1);
  ScratchSlot& kept = slot < int32_t(slots_.size()) ? *slots_[size_t(slot)] : own;
  const size_t doubleCount = size_t(z.vsum + z.wring + z.hs + z.acc + z.inv);
  const size_t floatCount = size_t(z.bring + z.ws + z.wt) + 1;
  double* doubles = nullptr;
  float* floats = nullptr;
  // (Cleared as fresh scratch would be.)
  if (slot < blockSlots_) {
    char* at = block_.data() + size_t(slot) * slotBytes_;
    doubles = reinterpret_cast<double*>(at);
    floats = reinterpret_cast<float*>(at + slotFloatsAt_);
    std::fill(doubles, doubles + doubleCount, 0.0);
    std::fill(floats, floats + floatCount, 0.0f);
  } else {
    try {
      kept.doubles.assign(doubleCount, 0.0);
      kept.floats.assign(floatCount, 0.0f);
    } catch (const std::bad_alloc&) {
      return false;
    }
    doubles = kept.doubles.data();
    floats = kept.floats.data();
  }
  hg_nl::Scratch m;
  m.samples = &kept.samples;
  m.strengths = &kept.strengths;
  m.floatSamples = &kept.floatSamples;
  m.vsum = doubles;
  m.wring = m.vsum + z.vsum;
  m.hs = m.wring + z.wring;
  m.acc = m.hs + z.hs;
  m.inv = m.acc + z.acc;
  m.bring = floats;
  m.ws = m.bring + z.bring;
  m.wt = m.ws + z.ws;
  const bool avx2 = sKernelForTests != 1 && hg_nl::HaveAvx2Kernel() && CpuHasAvx2();
  const bool avx512 = avx2 && sKernelForTests == 0 && hg_nl::HaveAvx512Kernel() && CpuHasAvx512F();
  for (int32_t s = dealt ? next_.fetch_add(1) : first; s < strips_; s = dealt ? next_.fetch_add(1) : s + step) {
    const int32_t c0 = s * stripWidth_, c1 = std::min(c0 + stripWidth_, p_.width);
    t.out = StripOut(s);
    double* carry = carry_.empty() ? nullptr : carry_.data() + int64_t(s) * carryStride_;
    t.resume = carry && resume_[size_t(s)] ? carry : nullptr;
    t.keep = carry && keep_ ? carry : nullptr;
    t.keepAt = keep_ ? p_.nextBandTop - p_.bandTop - R : 0;
    // (A strip's own small tables may fail to allocate too: the strip stays undone.)
    try {
      if (avx512) hg_nl::RunStripAvx512(t, m, c0, c1);
      else if (avx2) hg_nl::RunStripAvx2(t, m, c0, c1);
      else hg_nl::RunStripPlain(t, m, c0, c1);
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (t.keep) carryTop_[size_t(s)] = p_.nextBandTop;
    done_[size_t(s)] = 1;
    const int32_t n = doneCount_.fetch_add(1) + 1;
    if (progress) progress(context, n, strips_);
  }
  return true;
}

bool HgNlMeansJob::Complete() const {
  if (strips_ == 0) return false;
  for (uint8_t d : done_)
    if (!d) return false;
  return true;
}

void HgNlMeansJob::Finish() {
  if (!Complete()) return;
  FinishRows(0, p_.height);
  Release();
}

void HgNlMeansJob::ReleaseScratch() {
  if (KeepsScratch()) return;
  slots_.clear();
  block_.Free();
  blockSlots_ = 0;
}

void HgNlMeansJob::Release() {
  if (!KeepsScratch()) FreeKept();
  // The lent memory is the caller's again.
  if (lent_) lent_ = nullptr, haveOut_ = false;
  strips_ = 0;
}

void HgNlMeansJob::FreeKept() {
  out_.Free();
  lent_ = nullptr;
  haveOut_ = false;
  slots_.clear();
  block_.Free();
  blockSlots_ = 0;
}

uint16_t* HgNlMeansJob::StripOut(int32_t s) const {
  return reinterpret_cast<uint16_t*>(lent_ ? lent_ : out_.data()) + size_t(s) * size_t(stripWidth_) * size_t(p_.height);
}

void HgNlMeansJob::FinishRows(int32_t y0, int32_t y1) {
  if (!haveOut_ || !Complete()) return;
  const int64_t rowLength = int64_t(p_.width) + 2 * p_.border;
  for (int32_t y = std::max(y0, 0); y < std::min(y1, p_.height); ++y) {
    const int64_t at = (int64_t(p_.border) + y) * rowLength + p_.border;
    for (int32_t s = 0; s < strips_; ++s) {
      const int32_t c0 = s * stripWidth_, n = std::min(stripWidth_, p_.width - c0);
      const uint16_t* src = StripOut(s) + size_t(y) * size_t(stripWidth_);
      if (p_.bytes == 2) {
        std::memcpy(static_cast<uint16_t*>(p_.plane) + at + c0, src, sizeof(uint16_t) * size_t(n));
      } else {
        uint8_t* d = static_cast<uint8_t*>(p_.plane) + at + c0;
        for (int32_t x = 0; x < n; ++x) d[x] = uint8_t(src[x]);
      }
    }
  }
}

bool HgNlMeans(const HgNlParams& p) {
  HgNlMeansJob job;
  if (!job.Prepare(p) || !job.RunStrips(0, 1)) return false;
  job.Finish();
  return true;
}
