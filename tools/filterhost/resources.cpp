// Reading a plug-in's property list and scripting terminology back.
#include "tools/filterhost/FilterHost.h"

#include <cstring>

namespace {
// Turns the raw bytes of two kinds of resource into filled structures, reading the fields strictly
// in order. A cursor over the borrowed bytes checks the remaining length before each read; the
// first shortfall clears ok for good, and later reads give zero or an empty string without moving.
// The parsers can therefore read a run of fields and test ok once, before relying on a count. Both
// refuse leftover bytes, and after a false return the output may be partly filled.
struct Reader {
  const std::vector<uint8_t>& b;
  size_t at = 0;
  bool ok = true;
  bool Need(size_t n) {
    if (!ok || at + n > b.size()) ok = false;
    return ok;
  }
  int16_t I16() {
    if (!Need(2)) return 0;
    // Low byte first: the bytes 80 3E read as 16000.
    const int16_t v = int16_t(b[at] | b[at + 1] << 8);
    at += 2;
    return v;
  }
  int32_t I32() {
    if (!Need(4)) return 0;
    const uint32_t v = uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
    at += 4;
    return int32_t(v);
  }
  uint8_t U8() {
    if (!Need(1)) return 0;
    return b[at++];
  }
  std::string Counted() {
    const uint8_t n = U8();
    if (!Need(n)) return {};
    std::string s(reinterpret_cast<const char*>(&b[at]), n);
    at += n;
    return s;
  }
};
}  // namespace

// Compares the key alone, not the vendor, and returns the first match or null. key needs at least
// four characters.
const PiplProperty* Pipl::Find(const char* key) const {
  const OSType k = MakeOSType(key[0], key[1], key[2], key[3]);
  for (const PiplProperty& p : properties)
    if (p.key == k) return &p;
  return nullptr;
}

bool ParsePipl(const std::vector<uint8_t>& raw, Pipl* pipl, std::string* error) {
  Reader r{raw};
  pipl->version = r.I16();
  pipl->kind = r.I32();
  const int32_t count = r.I32();
  if (!r.ok || count < 0 || count > 1000) return *error = "PiPL header unreadable", false;
  pipl->properties.clear();
  for (int32_t i = 0; i < count; ++i) {
    PiplProperty p;
    p.vendor = OSType(r.I32());
    p.key = OSType(r.I32());
    p.id = r.I32();
    const int32_t length = r.I32();
    // Need only checks here; the cursor moves after the copy. No padding is skipped between
    // properties, so length has to include it.
    if (!r.ok || length < 0 || !r.Need(size_t(length))) return *error = "PiPL property " + std::to_string(i) + " cut short", false;
    p.data.assign(raw.begin() + long(r.at), raw.begin() + long(r.at) + length);
    r.at += size_t(length);
    pipl->properties.push_back(std::move(p));
  }
  if (r.at != raw.size()) return *error = "PiPL has bytes after its last property", false;
  return true;
}

bool ParseAete(const std::vector<uint8_t>& raw, Aete* a, std::string* error) {
  Reader r{raw};
  a->resourceVersion = r.I16();
  a->major = r.U8();
  a->minor = r.U8();
  a->language = r.I16();
  a->script = r.I16();
  const int16_t suites = r.I16();
  // The suite's fields are read once, without a loop, so another count would misplace everything
  // after them.
  if (!r.ok || suites != 1) return *error = "aete: one suite expected", false;
  a->suiteName = r.Counted();
  a->suiteDescription = r.Counted();
  a->suiteId = OSType(r.I32());
  a->level = r.I16();
  a->suiteVersion = r.I16();
  const int16_t events = r.I16();
  if (!r.ok || events != 1) return *error = "aete: one event expected", false;
  a->eventName = r.Counted();
  a->eventDescription = r.Counted();
  a->eventClass = OSType(r.I32());
  a->eventId = OSType(r.I32());
  a->replyType = OSType(r.I32());
  a->replyDescription = r.Counted();
  a->replyFlags = uint16_t(r.I16());
  a->directType = OSType(r.I32());
  a->directDescription = r.Counted();
  a->directFlags = uint16_t(r.I16());
  const int16_t count = r.I16();
  if (!r.ok || count < 0) return *error = "aete: event unreadable", false;
  a->parameters.clear();
  // Testing ok here ends a cut list early. The parameter being read at the cut is still added, and
  // the check after the loop refuses the whole.
  for (int16_t i = 0; i < count && r.ok; ++i) {
    AeteParameter p;
    p.name = r.Counted();
    p.key = OSType(r.I32());
    p.type = OSType(r.I32());
    p.description = r.Counted();
    p.flags = r.I16();
    a->parameters.push_back(p);
  }
  a->classes = r.I16();
  a->comparisons = r.I16();
  a->enumerations = r.I16();
  if (!r.ok) return *error = "aete cut short", false;
  if (r.at != raw.size()) return *error = "aete has bytes after its end", false;
  return true;
}
