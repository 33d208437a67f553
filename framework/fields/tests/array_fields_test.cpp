#include "framework/fields/ArrayFields.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Buffer {
  std::vector<uint16_t> words;
  FieldView view;
  Buffer(int32_t w, int32_t h, int32_t planes, int32_t border = 0) {
    view.xSize = w + 2 * border;
    view.ySize = h + 2 * border;
    view.planes = planes;
    view.elementBytes = 2;
    view.border = border;
    words.assign(size_t(view.xSize) * view.ySize * planes, 0);
    view.data = words.data();
  }
};

// The same bytes whatever the split into row shares: one share, two, three, seven
// and more shares than rows.
TEST(ArrayFields, NoiseIsTheSameForEveryRowSplit) {
  for (int32_t colour : {0, 50, 100}) {
    const int32_t planes = colour == 0 ? 1 : colour == 100 ? 3 : 4;
    Buffer one(37, 23, planes);
    FillNoiseRows(one.view, 37, 23, colour, 4242, 32768, 0, 1);
    for (int32_t shares : {2, 3, 7, 40}) {
      Buffer split(37, 23, planes);
      for (int32_t s = 0; s < shares; ++s) FillNoiseRows(split.view, 37, 23, colour, 4242, 32768, s, shares);
      EXPECT_EQ(split.words, one.words) << "colour " << colour << ", " << shares << " shares";
    }
  }
}

// A band of rows drawn on its own matches the same rows of the whole field, so a
// banded final pass never restarts the grain; distinct seeds and rows differ.
TEST(ArrayFields, NoiseRowsDependOnSeedAndRowOnly) {
  Buffer whole(64, 8, 1);
  FillNoiseRows(whole.view, 64, 8, 0, 9, 32768, 0, 1);
  std::vector<uint16_t> row3(whole.words.begin() + 3 * 64, whole.words.begin() + 4 * 64);
  std::vector<uint16_t> row4(whole.words.begin() + 4 * 64, whole.words.begin() + 5 * 64);
  EXPECT_NE(row3, row4);
  Buffer other(64, 8, 1);
  FillNoiseRows(other.view, 64, 8, 0, 10, 32768, 0, 1);
  EXPECT_NE(other.words, whole.words);
  // Mean near the centre, values inside the amplitude.
  int64_t sum = 0;
  for (uint16_t v : whole.words) {
    EXPECT_LE(v, 32768);
    sum += v;
  }
  EXPECT_NEAR(double(sum) / whole.words.size(), 16384.0, 1200.0);
}

// A band drawn with its row origin holds the whole field's rows.
TEST(ArrayFields, ABandOfRowsMatchesTheWholeField) {
  Buffer whole(40, 30, 4);
  FillNoiseRows(whole.view, 40, 30, 50, 77, 32768, 0, 1);
  Buffer band(40, 12, 4);
  FillNoiseRows(band.view, 40, 12, 50, 77, 32768, 0, 3, 11);
  FillNoiseRows(band.view, 40, 12, 50, 77, 32768, 1, 3, 11);
  FillNoiseRows(band.view, 40, 12, 50, 77, 32768, 2, 3, 11);
  const std::vector<uint16_t> rows(whole.words.begin() + 11 * 40 * 4, whole.words.begin() + 23 * 40 * 4);
  EXPECT_EQ(band.words, rows);
}

TEST(ArrayFields, NoiseNeverWritesPastTheView) {
  Buffer b(4, 3, 1, 2);
  FillNoiseRows(b.view, 100, 100, 0, 1, 32768, 0, 1);  // larger than the array: clipped
  for (int32_t y = -2; y < 5; ++y)
    for (int32_t x = -2; x < 6; ++x) {
      const bool inside = x >= 0 && x < 4 && y >= 0 && y < 3;
      if (!inside) {
        EXPECT_EQ(FieldGet(b.view, x, y, 0), 0) << x << "," << y;
      }
    }
  // Too few planes for the colour part: left alone.
  Buffer mono(4, 3, 1);
  FillNoiseRows(mono.view, 4, 3, 100, 1, 32768, 0, 1);
  for (uint16_t v : mono.words) EXPECT_EQ(v, 0);
}

TEST(ArrayFields, StretchOfAnEmptyRangeChangesNothing) {
  Buffer b(5, 2, 1);
  for (size_t i = 0; i < b.words.size(); ++i) b.words[i] = uint16_t(i * 1000);
  const auto before = b.words;
  StretchRows(b.view, 3000, 3000, 0, 1);
  EXPECT_EQ(b.words, before);
  StretchRows(b.view, 1000, 5000, 0, 1);
  EXPECT_EQ(b.words[0], 0);
  EXPECT_EQ(b.words[1], 0);
  EXPECT_EQ(b.words[3], 16384);
  EXPECT_EQ(b.words[5], 32768);
  EXPECT_EQ(b.words[9], 32768);
}

TEST(ArrayFields, ResampleStaysInsideBothViews) {
  Buffer src(3, 2, 1), dst(4, 4, 1);
  for (size_t i = 0; i < src.words.size(); ++i) src.words[i] = uint16_t(100 * (i + 1));
  // A render area larger than the destination: only the destination's part is written.
  ResampleRows(dst.view, src.view, 1, ResampleArea{0, 0, 50, 50, 50, 50}, 0, 1);
  EXPECT_EQ(FieldGet(dst.view, 0, 0, 0), 100);
  EXPECT_EQ(FieldGet(dst.view, 3, 3, 0), 100);
  // An empty source view: nothing read, nothing written.
  Buffer empty(1, 1, 1);
  empty.view.data = nullptr;
  Buffer d2(2, 2, 1);
  ResampleRows(d2.view, empty.view, 0, ResampleArea{0, 0, 2, 2, 2, 2}, 0, 1);
  for (uint16_t v : d2.words) EXPECT_EQ(v, 0);
}

TEST(ArrayFields, GetClampsIntoTheStoredArea) {
  Buffer b(3, 2, 2, 1);
  FieldSet(b.view, -1, -1, 1, 7);
  FieldSet(b.view, 2, 1, 0, 9);
  FieldSet(b.view, 9, 9, 0, 5);  // outside: ignored
  EXPECT_EQ(FieldGet(b.view, -40, -40, 1), 7);
  EXPECT_EQ(FieldGet(b.view, 2, 1, 0), 9);
  EXPECT_EQ(FieldGet(b.view, 0, 0, 5), 0);  // bad plane
}

}  // namespace
