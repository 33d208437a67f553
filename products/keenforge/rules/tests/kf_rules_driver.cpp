// Runs Keenforge's rules on cases read from stdin, one a line:
//   <rule> <width> <height> <resolution> <edge measure> <ctl>=<value> ...
// and prints one line per case: the result, every control written (final
// values, by number) and every event in order ("e<ctl>:<code>:<previous>").
#include "products/keenforge/rules/KfRules.h"

#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Stands in for the dialog's controls. Set stores into both maps, so a rule reads back what it has
// just written, while written keeps the rule's changes apart from the case's starting values. Fire
// and SetBackground append to one list, which keeps the order of events and colour changes
// relative to each other.
class TableControls : public KfControls {
 public:
  std::map<int32_t, int32_t> values, written;
  std::vector<std::string> events;
  int32_t Get(int32_t ctl) const override {
    auto it = values.find(ctl);
    return it == values.end() ? 0 : it->second;
  }
  void Set(int32_t ctl, int32_t v) override { values[ctl] = written[ctl] = v; }
  void Fire(int32_t ctl, int32_t code, int32_t previous) override {
    events.push_back("e" + std::to_string(ctl) + ":" + std::to_string(code) + ":" + std::to_string(previous));
  }
  void SetBackground(int32_t ctl, int32_t colour) override {
    events.push_back("b" + std::to_string(ctl) + ":" + std::to_string(colour));
  }
};

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string rule;
    KfImageFacts image;
    in >> rule >> image.width >> image.height >> image.resolution >> image.edgeMeasure;
    // A new table for each line, so no case sees the values or events of the one before.
    TableControls c;
    std::string pair;
    while (in >> pair) {
      const size_t eq = pair.find('=');
      // A token without '=' is skipped. For "58=1" eq is 2, and control 58 starts at 1; starting
      // values go into values alone and are not printed as written.
      if (eq == std::string::npos) continue;
      c.values[std::stoi(pair.substr(0, eq))] = std::stoi(pair.substr(eq + 1));
    }
    std::string result;
    if (rule == "detail") result = std::to_string(KfDetailFactor(c));
    else if (rule == "output") result = std::to_string(KfOutputRadius(c, image));
    else if (rule == "radius") result = std::to_string(KfAutoRadius(c, image));
    else if (rule == "sharpen") result = std::to_string(KfAutoSharpen(c, image));
    else if (rule == "surface") result = std::to_string(KfAutoSurface(c, image));
    else if (rule == "softproof") result = std::to_string(KfSoftproofZoom(c, image));
    else if (rule == "effect") result = std::to_string(KfApplySpecialEffect(c));
    else if (rule == "ppi") {
      char text[64];
      std::snprintf(text, sizeof text, "%.3f", KfPrintSizePpi(c, image));
      result = text;
    } else {
      // An unknown rule, or a blank line, still prints a line, which keeps output and input lines
      // in step.
      result = "?";
    }
    std::cout << result;
    for (const auto& [ctl, v] : c.written) std::cout << ' ' << ctl << '=' << v;
    for (const std::string& e : c.events) std::cout << ' ' << e;
    std::cout << '\n';
  }
  return 0;
}
