// filterhost: runs a filter plug-in over an image file as a host would, and
// says what happened. See the README's "The test host".
#include "tools/filterhost/FilterHost.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

// Turns the command line into HostOptions, runs the plug-in over one image and prints the
// RunReport. Control runs straight down: options, loading the module, its resources, the optional
// About box, then the image, mask and descriptor, the run itself, and last the files written.
// Problems with options end with exit code 2, failures of loading, reading, running or writing
// with 1. The plug-in's Start answer alone decides whether the run counts as a success.
static void Usage() {
  // The adjacent literals form one string, and puts adds the last line end. A new option needs a
  // line here as well as a branch in main.
  std::puts(
      "usage: filterhost PLUGIN.8bf [options]\n"
      "  --in FILE          image to filter (BMP 24/32-bit or PPM P6, 8 or 16-bit)\n"
      "  --out FILE         where the filtered image goes (.bmp, else PPM)\n"
      "  --16bit            run the image in 16-bit mode (48-bit RGB, grey 16, CMYK 64, Lab 48)\n"
      "  --mode M           rgb (BMP/PPM), grey (PGM), cmyk or lab (planar file: \"PLANAR\", then\n"
      "                     \"width height planes maxval\", then each plane; maxval 255 or 32768),\n"
      "                     indexed (PGM of palette indices, 8-bit only)\n"
      "  --mask FILE        a selection: 8-bit PGM of the image's size (255 selected)\n"
      "  --title TEXT       the document title the 'titl' property answers\n"
      "  --exif FILE        the EXIF block (TIFF structure, as exiftool -b -EXIF writes it)\n"
      "                     the 'EXIF' property answers\n"
      "  --plip N           answer the simple property 'plip' with N (refused without it)\n"
      "  --dialog           ask for parameters: the plug-in shows its dialog\n"
      "  --ok-after MS      with --dialog: press OK after MS milliseconds (--cancel-after: Cancel)\n"
      "  --hold-shift       hold Shift down from the start until the dialog shows or the run ends\n"
      "  --pick CTL=R,G,B   with --dialog: click control CTL, answer its colour chooser, then OK\n"
      "  --replay FILE      replay the recorded descriptor in FILE silently (with --dialog:\n"
      "                     the dialog opens over it, --play-info 1 unless given)\n"
      "  --record FILE      write the descriptor the plug-in records at Finish\n"
      "  --play-info N      0 dialog optional, 1 dialog required, 2 silent (default 2)\n"
      "  --no-advance-state a host without advanceState (rows through Continue)\n"
"  --continue-first   a faulty host: Continue without Start (its answer stands as Start's)\n"
      "  --no-suites        no buffer, handle, property or descriptor suite\n"
      "  --abort-after N    report an abort once N tiles were delivered\n"
      "  --tile-size N      offer the host's tiles as N x N pixels in the record's tile fields\n"
      "  --about            show the plug-in's About box\n"
      "  --resources        print the PiPL and aete\n"
      "  --trace            print every advanceState request");
}

// Opened in binary so that EXIF bytes and line ends arrive unchanged. An empty file still counts
// as read and gives an empty string, so a caller that needs content must test for it.
static bool ReadText(const std::string& path, std::string* text) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  std::ostringstream s;
  s << f.rdbuf();
  *text = s.str();
  return true;
}

static void PrintResources(const Pipl& p, const Aete& a) {
  std::printf("PiPL: %zu properties\n", p.properties.size());
  for (const PiplProperty& q : p.properties) {
    std::printf("  %s %s %3zu bytes ", OSTypeText(q.vendor).c_str(), OSTypeText(q.key).c_str(), q.data.size());
    const std::string k = OSTypeText(q.key);
    // These two values begin with a length byte, so the text starts one byte in; the test for
    // empty data ensures that there is a length byte to read.
    if ((k == "name" || k == "catg") && !q.data.empty())
      std::printf("\"%.*s\"", q.data[0], reinterpret_cast<const char*>(q.data.data() + 1));
    else if (k == "enbl" || k == "8664" || k == "wx86")
      std::printf("\"%s\"", reinterpret_cast<const char*>(q.data.data()));
    else
      for (uint8_t b : q.data) std::printf("%02x", b);
    std::printf("\n");
  }
  std::printf("aete: suite \"%s\" (%s), event \"%s\" %s, %zu parameters\n", a.suiteName.c_str(),
              a.suiteDescription.c_str(), a.eventName.c_str(), OSTypeText(a.eventId).c_str(), a.parameters.size());
}

int main(int argc, char** argv) {
  // Help is recognised only in the place of the plug-in's name. Calling with no arguments prints
  // the same text but counts as an error.
  if (argc < 2 || !std::strcmp(argv[1], "--help")) {
    Usage();
    return argc < 2 ? 2 : 0;
  }
  std::string plugin = argv[1], in, out, replay, record, mode = "rgb", maskPath;
  HostOptions o;
  bool about = false, resources = false, trace = false, playInfoGiven = false;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the word after the option and moves i past it, so the loop does not see it as an
    // option of its own. With no word left it ends the program, so the branches below need no
    // error path.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--in") in = value();
    else if (a == "--out") out = value();
    else if (a == "--16bit") o.sixteenBit = true;
    else if (a == "--mode") mode = value();
    else if (a == "--mask") maskPath = value();
    else if (a == "--title") o.title = value();
    else if (a == "--exif") {
      const std::string file = value();
      // An empty block is refused because an empty exif in the options means that the property is
      // not offered at all.
      if (!ReadText(file, &o.exif) || o.exif.empty()) {
        std::fprintf(stderr, "cannot read the EXIF block %s\n", file.c_str());
        return 2;
      }
    }
    else if (a == "--plip") o.plip = intptr_t(std::atoll(value().c_str())), o.plipGiven = true;
    else if (a == "--dialog") o.showDialog = true;
    else if (a == "--ok-after") o.dialogOkAfterMs = std::atoi(value().c_str());
    else if (a == "--hold-shift") o.holdShift = true;
    else if (a == "--cancel-after") o.dialogOkAfterMs = std::atoi(value().c_str()), o.dialogCancel = true;
    else if (a == "--pick") {
      unsigned ctl = 0, r = 0, g = 0, b = 0;
      // All four numbers must convert. They are read as unsigned, so the upper limits are the only
      // range tests needed.
      if (std::sscanf(value().c_str(), "%u=%u,%u,%u", &ctl, &r, &g, &b) != 4 || ctl > 1023 || r > 255 || g > 255 || b > 255) {
        std::fprintf(stderr, "--pick needs CTL=R,G,B\n");
        return 2;
      }
      // Packed as a Windows COLORREF, red in the low byte: 255,128,0 gives 255 + 128 * 256 =
      // 33023.
      o.pickControl = int32_t(ctl), o.pickColour = r | g << 8 | b << 16;
    }
    else if (a == "--replay") replay = value();
    else if (a == "--record") record = value();
    else if (a == "--play-info") o.playInfo = int16_t(std::atoi(value().c_str())), playInfoGiven = true;
    else if (a == "--no-advance-state") o.advanceState = false;
    else if (a == "--continue-first") o.continueWithoutStart = true;
    else if (a == "--no-suites") o.bufferSuite = o.handleSuite = o.propertySuite = o.descriptorSuite = false;
    else if (a == "--abort-after") o.abortAfterAdvances = std::atoi(value().c_str());
    else if (a == "--tile-size") o.tileSize = std::atoi(value().c_str());
    else if (a == "--about") about = true;
    else if (a == "--resources") resources = true;
    else if (a == "--trace") trace = true;
    else {
      // A mistyped option stops here, before the plug-in is loaded.
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      Usage();
      return 2;
    }
  }

  FilterHost host;
  std::string error;
  if (!host.Load(plugin, &error)) {
    std::fprintf(stderr, "filterhost: %s\n", error.c_str());
    return 1;
  }
  Pipl pipl;
  Aete aete;
  // Read on every run, not only for --resources, because the plug-in's name is printed from it. A
  // module whose resources do not parse is turned away before any selector is called.
  if (!host.ReadResources(&pipl, &aete, &error)) {
    std::fprintf(stderr, "filterhost: %s: %s\n", plugin.c_str(), error.c_str());
    return 1;
  }
  // The name is optional: without the property, or with an empty one, the line is left out and the
  // run goes on.
  if (const PiplProperty* name = pipl.Find("name"); name && !name->data.empty())
    std::printf("plug-in: %.*s\n", name->data[0], reinterpret_cast<const char*>(name->data.data() + 1));
  if (resources) PrintResources(pipl, aete);
  // Does not end the program: with --in the filter run follows in the same session, on the same
  // host object.
  if (about) {
    RunReport r = host.About();
    for (const std::string& b : r.boxes) std::printf("box: %s\n", b.c_str());
  }
  // Without an input image there is nothing to filter, so --resources or --about alone ends here
  // as a success.
  if (in.empty()) return 0;

  HostImage image;
  if (!ReadHostImage(in, &image, &error)) {
    std::fprintf(stderr, "filterhost: %s\n", error.c_str());
    return 1;
  }
  // Gives the host's 8-bit mode number; HostImageMode turns it into the 16-bit one when the
  // samples are wide. The -1 marks a word that is not a mode.
  const int32_t wanted = mode == "grey" ? 1 : mode == "cmyk" ? 4 : mode == "lab" ? 9 : mode == "rgb" ? 3
                         : mode == "indexed" ? 2 : -1;
  if (wanted < 0) {
    std::fprintf(stderr, "filterhost: --mode %s: not rgb, grey, cmyk, lab or indexed\n", mode.c_str());
    return 2;
  }
  const int32_t wantedPlanes = wanted == 1 || wanted == 2 ? 1 : wanted == 4 ? 4 : 3;
  // The file can only be held to its number of planes. A PPM with --mode cmyk is refused, 3
  // against 4, while the same file with --mode lab passes and its samples are taken as Lab.
  if (image.planes != wantedPlanes) {
    std::fprintf(stderr, "filterhost: %s holds %d plane(s); --mode %s takes %d\n", in.c_str(), image.planes,
                 mode.c_str(), wantedPlanes);
    return 1;
  }
  // Replaces what the reader inferred from the format. This is how a PGM, read as grey, becomes an
  // indexed image.
  image.mode = wanted;
  // Works in one direction only: an image read as 16-bit stays so without the option. The scaling
  // rounds, so 255 becomes 32768 and 128 becomes 16448.
  if (o.sixteenBit && !image.sixteen) {
    for (uint16_t& v : image.samples) v = uint16_t((uint32_t(v) * 32768 + 127) / 255);
    image.sixteen = true;
  }
  if (!maskPath.empty()) {
    HostImage mask;
    // Every earlier failure has already returned, so error is still empty here. It is filled only
    // if reading fails, and that is how the message below tells an unreadable file from one of the
    // wrong size or depth.
    if (!ReadHostImage(maskPath, &mask, &error) || mask.planes != 1 || mask.sixteen || mask.width != image.width ||
        mask.height != image.height) {
      std::fprintf(stderr, "filterhost: %s: %s\n", maskPath.c_str(),
                   error.empty() ? "not an 8-bit PGM of the image's size" : error.c_str());
      return 1;
    }
    o.mask.assign(mask.samples.begin(), mask.samples.end());
  }
  if (!replay.empty()) {
    std::string text;
    // ReadText sets no error and ParseDescriptor does, so an empty error here means that the file
    // could not be read.
    if (!ReadText(replay, &text) || !ParseDescriptor(text, &o.descriptor, &error)) {
      std::fprintf(stderr, "filterhost: %s: %s\n", replay.c_str(), error.empty() ? "cannot read" : error.c_str());
      return 1;
    }
  }
  // A silent run hands over a descriptor (perhaps empty), so the plug-in does not ask;
  // a dialog run hands over the one it is told to replay, as a host plays an
  // action step whose dialog is switched on.
  o.replay = !o.showDialog || !replay.empty();
  // The default, silent, would contradict a dialog opened over a replayed action. A value given
  // with --play-info is kept, even if it is silent.
  if (o.showDialog && !replay.empty() && !playInfoGiven) o.playInfo = plugInDialogRequired;
  std::printf("image: %d x %d, %s, mode %d\n", image.width, image.height, image.sixteen ? "16-bit" : "8-bit",
              HostImageMode(image));
  // Works in place: image holds the filtered pixels afterwards only if Start ended with 0, which
  // is why r.start is tested before anything is written to --out.
  RunReport r = host.Run(&image, o);
  if (o.showDialog) std::printf("Parameters: %d\n", r.parameters);
  std::printf("Prepare: %d\nStart: %d\n", r.prepare, r.start);
  std::printf("Continue: %zu call(s)\n", r.continues.size());
  std::printf("advanceState: %zu call(s)\n", r.advances.size());
  if (trace)
    for (const AdvanceRequest& a : r.advances)
      std::printf("  in (%d,%d)-(%d,%d) out (%d,%d)-(%d,%d) rate %d\n", a.in.left, a.in.top, a.in.right, a.in.bottom,
                  a.out.left, a.out.top, a.out.right, a.out.bottom, a.rate);
  std::printf("progress: %d report(s), displayPixels: %d call(s)\n", r.progressCalls, r.displayPixelsCalls);
  std::printf("Finish: %d\n", r.finish);
  for (const std::string& b : r.boxes) std::printf("box: %s\n", b.c_str());
  // Only log lines with these words are shown, so they tie this loop to the wording the host logs;
  // rewording a message there would drop it from the output.
  for (const std::string& l : r.log)
    if (l.find("outside") != std::string::npos || l.find("never made") != std::string::npos) std::printf("host: %s\n", l.c_str());
  if (r.buffersLeft || r.handlesLeft) std::printf("left behind: %d buffer(s), %d handle(s)\n", r.buffersLeft, r.handlesLeft);
  // If the plug-in wrote no descriptor, the file is not touched and an older one stays. This comes
  // before the test of Start, so a descriptor is saved even when the run is then reported as
  // failed.
  if (!record.empty() && r.descriptorWritten) {
    std::ofstream f(record, std::ios::binary | std::ios::trunc);
    f << FormatDescriptor(r.recorded);
    std::printf("descriptor: %zu item(s) recorded in %s\n", r.recorded.size(), record.c_str());
  }
  // The answers of Prepare, Continue and Finish are printed above but do not change the exit code.
  // With --continue-first the answer tested here is the one Continue gave.
  if (r.start != 0) {
    std::printf("result: the plug-in answered %d; nothing written\n", r.start);
    return 1;
  }
  // Without --out the run is still complete; it just serves for the printed report and the exit
  // code.
  if (!out.empty()) {
    if (!WriteHostImage(out, image, &error)) {
      std::fprintf(stderr, "filterhost: %s\n", error.c_str());
      return 1;
    }
    std::printf("result: %s\n", out.c_str());
  }
  return 0;
}
