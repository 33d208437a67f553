// Keenforge's automatic parameter rules and the Special Effect mapping, as
// portable code over the controls' values: the dialog hands them its controls,
// the tests a table of values.
#pragma once

#include <cstdint>

// The controls as the rules see them. Set writes a value without an event;
// Fire delivers an event as the dialog would; SetBackground colours a colour box.
class KfControls {
 public:
  virtual ~KfControls() = default;
  virtual int32_t Get(int32_t ctl) const = 0;
  virtual void Set(int32_t ctl, int32_t value) = 0;
  virtual void Fire(int32_t ctl, int32_t eventCode, int32_t previous) = 0;
  virtual void SetBackground(int32_t ctl, int32_t colour) = 0;
  virtual void Redraw(int32_t ctl) { (void)ctl; }
};

// What the rules know of the image besides the controls.
struct KfImageFacts {
  int32_t width = 0, height = 0;  // pixels
  double resolution = 0;          // pixels per inch
  int32_t edgeMeasure = 0;        // edge strength; 0 until the render measures
};

constexpr int32_t kKfEventChange = 3;
constexpr int32_t kKfEventRefresh = 25;

// Capture radius and output radius in tenths of a pixel.
int32_t KfDetailFactor(const KfControls& c);
int32_t KfOutputRadius(const KfControls& c, const KfImageFacts& image);
// The rules that write controls; 1 when they wrote, 0 when nothing applies.
int32_t KfAutoRadius(KfControls& c, const KfImageFacts& image);
int32_t KfAutoSharpen(KfControls& c, const KfImageFacts& image);
int32_t KfAutoSurface(KfControls& c, const KfImageFacts& image);
// The preview reduction of the "Softproof" zoom.
int32_t KfSoftproofZoom(const KfControls& c, const KfImageFacts& image);
// The resolution the print-size line names; 0 when the line shows the image size in pixels.
double KfPrintSizePpi(const KfControls& c, const KfImageFacts& image);
// Effect 131, (Un)Sharpness 133, Details 135 and Mask 137 into the sharpening controls. Returns 1.
int32_t KfApplySpecialEffect(KfControls& c);

constexpr int32_t KfRgb(int32_t r, int32_t g, int32_t b) { return r | (g << 8) | (b << 16); }
