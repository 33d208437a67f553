// What a preview render's earlier stages made of each pixel, kept for the
// next render in which only the last stages' controls moved: that render
// starts at the last stages instead of running every pass and blur again.
// The product says what a pixel holds and fills the key with every value the
// kept pixels depend on; this holds the rules. The input is part of the key,
// hashed row by row on the render threads. Pixels count as held only after a
// render filled them in to its end; a stopped one leaves nothing held.
//
// Thread 0 calls Begin before the others read anything and Settle once every
// row is hashed (barriers between); the threads then read the pixels
// (Replay) or write them (Write); thread 0 calls Finish at the end.
#pragma once

#include <cstdint>
#include <vector>

// The input hash of one row: RowSeed(y), then Mix for every value read.
inline uint64_t KeepRowSeed(int32_t y) { return 1469598103934665603ull ^ uint64_t(y); }
inline uint64_t KeepMix(uint64_t h, int32_t value) { return (h ^ uint32_t(value)) * 1099511628211ull; }

template <typename Pixel>
class RenderKeep {
 public:
  std::vector<Pixel> pixels;

  // Whether this render may use the keep (not: it is forgotten), for `rows`
  // input rows. The candidate key comes back empty for the product to fill.
  bool Begin(bool eligible, int32_t rows) {
    check_ = replay_ = write_ = false;
    candidate_.clear();
    if (!eligible || rows < 1) {
      complete_ = false;
      return false;
    }
    try {
      rowHashes_.assign(size_t(rows), 0);
    } catch (...) {
      complete_ = false;
      return false;
    }
    check_ = true;
    return true;
  }
  std::vector<int64_t>& Key() { return candidate_; }
  bool Checking() const { return check_; }
  void SetRowHash(int32_t row, uint64_t h) { rowHashes_[size_t(row)] = h; }

  // Replay when the pixels hold this key and this input; otherwise they are
  // made ready for `count` pixels and this render writes them (neither when
  // the memory could not be had).
  void Settle(int64_t count) {
    if (!check_) return;
    uint64_t h = 1469598103934665603ull;
    for (uint64_t r : rowHashes_) h = (h ^ r) * 1099511628211ull;
    if (complete_ && inputHash_ == h && key_ == candidate_) {
      replay_ = true;
      return;
    }
    complete_ = false;
    try {
      pixels.resize(size_t(count));
    } catch (...) {
      return;
    }
    key_.swap(candidate_);
    inputHash_ = h;
    write_ = true;
  }
  bool Replay() const { return replay_; }
  bool Write() const { return write_; }

  // The render's end: its pixels are held only if it ran to its end.
  void Finish(bool ranToEnd) {
    if (write_ && ranToEnd) complete_ = true;
    if (!ranToEnd) complete_ = false;
    check_ = replay_ = write_ = false;
  }
  void Forget() { complete_ = false; }
  // The bytes the keep holds (its pixels and row hashes).
  int64_t Bytes() const { return int64_t(pixels.capacity() * sizeof(Pixel) + rowHashes_.capacity() * 8); }

 private:
  std::vector<int64_t> key_, candidate_;
  std::vector<uint64_t> rowHashes_;
  uint64_t inputHash_ = 0;
  bool complete_ = false;            // pixels hold the render of key_
  bool check_ = false;               // this render may read or fill them in
  bool replay_ = false, write_ = false;  // this render's use (decided by Settle)
};

// A part of the kept pixels that depends on values of its own beside the
// keep's key (a vignette's weights on its shape, grain draws on their count
// and seed): one value a pixel, read while those values stay and written again
// when they change or the pixels are made anew. It counts as held only once a
// render wrote it to its end. Thread 0 calls Settle after the keep's Settle
// and Finish at the end (the keep's Finish may come before or after).
template <typename Value>
class RenderKeepPart {
 public:
  std::vector<Value> values;

  // selfKeyed: the key holds all the values depend on (the pixels' places and
  // which of them are written too), so pixels made anew leave them held.
  explicit RenderKeepPart(bool selfKeyed = false) : selfKeyed_(selfKeyed) {}

  // used: whether this render reads the part at all; key: the values it depends on.
  template <typename Pixel>
  void Settle(const RenderKeep<Pixel>& keep, bool used, std::vector<int64_t> key) {
    read_ = write_ = false;
    candidate_.clear();
    if (!keep.Replay() && !selfKeyed_) held_ = false;
    if (!used || !(keep.Replay() || keep.Write())) return;
    candidate_ = std::move(key);
    if (held_ && key_ == candidate_ && values.size() == keep.pixels.size()) {
      read_ = true;
      return;
    }
    held_ = false;
    try {
      values.resize(keep.pixels.size());
    } catch (...) {
      return;
    }
    write_ = true;
  }
  bool Read() const { return read_; }
  bool Write() const { return write_; }
  void Finish(bool ranToEnd) {
    if (write_ && ranToEnd) key_.swap(candidate_), held_ = true;
    read_ = write_ = false;
  }
  void Forget() { held_ = false; }
  int64_t Bytes() const { return int64_t(values.capacity() * sizeof(Value)); }

 private:
  std::vector<int64_t> key_, candidate_;
  bool selfKeyed_ = false;
  bool held_ = false;                  // values hold the part of key_
  bool read_ = false, write_ = false;  // this render's use
};
