// The shell's own texts and messages in English and German (code page 1252).
#include "host/standalone/ShellCore.h"
#include "framework/Framework.h"

namespace {

// Serves the shell's captions and messages from two constant tables, each row holding one text in
// English and German. A caller names a text by its row position alone; GetShellText and
// GetShellMessage hand that number and their own table to Pick, which checks the range and asks
// ShellLanguage which column to return. Nothing is cached or allocated: the language control is
// read again on each lookup, and the result points at a string literal.
struct ShellTextRow {
  // Also the column returned for every language value other than German.
  const char* english;
  // Single-byte code page 1252 text, with umlauts and sharp s written as hex escapes so that the
  // bytes don't depend on the encoding of the source file.
  const char* german;
};

// The position of a row is its index, counted from 0, so inserting, removing or sorting rows
// renumbers everything behind them; new texts belong at the end. Rows with equal English are not
// interchangeable: "Save As..." is "Speichern" at 2 but "Speichern Als..." at 61. Literals are
// split after some escapes because a hex escape swallows every hex digit that follows: without the
// break in "\xD6""ffnen", both f's would join the number.
const ShellTextRow kShellTexts[] = {
    {"_processed", "_bearbeitet"},
    {"Open...", "\xD6""ffnen..."},
    {"Save As...", "Speichern"},
    {"Exit", "Beenden"},
    {"Individual Settings", "Individ. Einstellungen"},
    {"Close", "Schlie\xDF""en"},
    {"Batch...", "Stapel..."},
    {"Images", "Bilder"},
    {"Options", "Optionen"},
    {"Preview", "Vorschau"},
    {"Output", "Ausgabe"},
    {"Full Size (Slower)", "Volle Gr\xF6\xDF""e (Langsamer)"},
    {"Quarter Size (Fast)", "Viertel Gr\xF6\xDF""e (Schnell)"},
    {"Embedded JPEG (Faster)", "Internes JPEG (Schneller)"},
    {"High Quality (Slow)", "Hohe Qualit\xE4t (Langsam)"},
    {"Style", "Stil"},
    {"Vivid", "Lebhaft"},
    {"Normal", "Normal"},
    {"Neutral Look", "Neutraler Look"},
    {"White Balance", "Wei\xDF""bgleich"},
    {"Camera Setting", "Kameraeinstellung"},
    {"Automatic", "Automatisch"},
    {"None", "Nein"},
    {"4-Color-Sensor", "4-Farb-Sensor"},
    {"Don't Display", "Nicht Anzeigen"},
    {"Save Options", "Speichern Optionen"},
    {"Batch", "Stapelverarbeitung"},
    {"Format:", "Format:"},
    {"JPG - Jpeg Format", "JPG - Jpeg Format"},
    {"TIF - Tiff Format", "TIF - Tiff Format"},
    {"PNG - PNG Format", "PNG - PNG Format"},
    {"PSD - Photoshop Format", "PSD - Photoshop Format"},
    {"Quality:", "Qualit\xE4t:"},
    {"Compression:", "Kompression:"},
    {"None", "Nein"},
    {"Reduce to 8-bit/channel", "Auf 8-bit/Kanal reduzieren"},
    {"Output", "Ausgabe"},
    {"Folder:", "Ordner:"},
    {"Choose", "W\xE4hlen"},
    {"Suffix:", "Suffix:"},
    {"RAW Options", "Raw Optionen"},
    {"OK", "OK"},
    {"Start", "Start"},
    {"Cancel", "Abbruch"},
    {"All Image Files", "Alle Bilddateien"},
    {"BMP Files", "BMP Dateien"},
    {"Camera RAW Files", "Camera RAW Dateien"},
    {"JPG Files", "JPG Dateien"},
    {"Meta Files", "Meta Dateien"},
    {"PCD Files", "PCD Dateien"},
    {"PCX Files", "PCX Dateien"},
    {"PNG Files", "PNG Dateien"},
    {"PSD Files", "PSD Dateien"},
    {"TGA Files", "TGA Dateien"},
    {"TIF Files", "TIF Dateien"},
    {"Open", "\xD6""ffnen"},
    {"Save As", "Speichern Als"},
    {"Unable to open the file\n%s", "Die folgende Datei kann nicht ge\xF6""ffnet werden:\n%s"},
    {"Open...", "\xD6""ffnen..."},
    {"Close", "Schlie\xDF""en"},
    {"Close All", "Alle Schlie\xDF""en"},
    {"Save As...", "Speichern Als..."},
    {"Batch...", "Stapelverarbeitung..."},
    {"Images", "Bilder"},
    {"Options...", "Optionen..."},
    {"About", "\xDC""ber"},
    {"Exit", "Beenden"},
    {"Sorry, but no image is open.", "Sorry, aber kein Bild ist ge\xF6""ffnet."},
    {"Use Source Folder(s)", "Quellordner verwenden"},
    {"Deactivate Effect", "Effekt deaktivieren"},
    {"Size", "Gr\xF6\xDF""e"},
    {"Format", "Format"},
    {"Color Space", "Farbraum"},
    {"Color", "Farbe"},
    {"Deactivate Color Management", "Farbmanagement Deaktivieren"},
    {"Use Monitor Profile", "Monitorprofil Verwenden"},
    {"Conversion", "Umwandlung"},
    {"Intent", "Priorit\xE4t"},
    {"Perceptual", "Perzeptiv"},
    {"Satuation", "S\xE4ttigung"},
    {"Relative Colorimetric", "Relativ Farbmetrisch"},
    {"Absolute Colorimetric", "Absolut Farbmetrisch"},
    {"Black Point Compensation", "Tiefenkompensierung"},
    {"Defaults...", "Vorgaben..."},
    {"Confirm", "Best\xE4tigung"},
    {"Do you want to restore the default values?", "M\xF6""chten Sie die Ausgangswerte wiederherstellen?"},
    {"Progress", "Fortschritt"},
    {"Recent Files", "Letzte Dateien"},
    {"Convert to sRGB", "Nach sRGB konvertieren"},
    {"Do not save meta data", "Keine Metadaten speichern"},
};

// Numbered from 0 separately from kShellTexts: index 6 is the file-open error here but "Batch..."
// there. Where a row holds %s or %d, both languages need the same conversions in the same order,
// since the caller passes its arguments without knowing which column was picked.
const ShellTextRow kShellMessages[] = {
    {"Sorry, a framework error occured.", "Sorry, aber eine Framework-Fehler ist aufgetreten."},
    {"Choose a folder or create a new one", "Wahlen Sie einen Ordner oder erstellen Sie einen neuen Ordner:"},
    {"The chosen suffix contains illegal characters.", "Das gew\xE4hlte Suffix enth\xE4lt illegale Zeichen."},
    {"The chosen output folder does not exist or is not accessible.", "Der gew\xE4hlt Ausgabeordner existiert nicht oder ist nicht zug\xE4nglich."},
    {"It was not possible to process %d image(s).", "Es war nicht m\xF6glich, %d Bild(er) zu verarbeiten."},
    {"It was not possible to save the image.", "Es war nicht m\xF6glich, das Bild zu speichern."},
    {"Unable to open the file\n%s", "Die folgende Datei kann nicht ge\xF6""ffnet werden:\n%s"},
    {"The 'Save As...' button displays a file dialog for saving the processed image.", "Die 'Speichern' Schaltfl\xE4""che zeigt einen Dateidialog zum Speichern des bearbeitetes Bild an."},
    {"The 'Exit' button exits without saving the effect.", "Die 'Beenden' Schaltfl\xE4""che beended das Programm ohne den Effekt zu speichern."},
    {"The 'Open...' button displays a file dialog for opening one or more image files.", "Die '\xD6""ffnen...' Schaltfl\xE4""che zeigt einen Dateidialog zum \xD6""ffnen von einem oder mehreren Bilddateien an."},
    {"This is the Images tab sheet.", "Dies ist die Bilder-Registerkarte."},
    {"This is a list of opened images. Click on it to display another image. ", "Dies ist eine Liste der ge\xF6""ffneten Bilder. Klicken Sie darauf, um ein anderes Bild anzuzeigen. "},
    {"The activated 'Individual Settings' check box lets you use different effect settings for each image. ", "Bei aktiviertem 'Individ. Einstellungen' K\xE4stchen k\xF6nnen Sie unterschiedliche Effekteinstellungen f\xFCr jedes Bild verwenden. "},
    {"Otherwise the same settings are applied to all images.", "Anderenfalls werden sie selben Einstellungen auf jedes Bild angewendet."},
    {"To reset the settings of all images deactivate and activate this check box again.", "Um die Einstellungen aller Bilder auf die aktuellen Einstellungen zur\xFC""ckgesetzt deaktivieren und aktivieren Sie wieder dieses K\xE4stchen."},
    {"The 'Batch...' button lets you process and save all opened images at once.", "Mit der 'Stapel...' Schaltfl\xE4""che k\xF6nnen Sie all ge\xF6""ffneten Bilder auf einmal bearbeiten und abspeichern."},
    {"The 'Close' button closes the selected image and removes it from the image list.", "Die 'Schlie\xDF""en' Schaltfl\xE4""che schlie\xDFt das ausgew\xE4hlt Bild und entfernet es aus der Bilderliste."},
    {"This arrow-down button displays various options for opening, closing and saving image files.", "Das Pfeil-Men\xFC bieten verschidene Optionen, um Bilddateien zu \xF6""ffnen, schlie\xDF""en und zu speichern."},
};

// Taking the table by array reference lets the compiler deduce N, so the bound follows the table
// when rows are added; a plain pointer parameter would lose the count.
template <size_t N>
const char* Pick(const ShellTextRow (&rows)[N], int32_t index) {
  // With the 18 messages, 0 to 17 are valid, while -1 and 18 both give the fallback, which is the
  // same English words in either language. The result is therefore never null.
  if (index < 0 || size_t(index) >= N) return "Not Available";
  // The language is asked for at this moment, so a pointer fetched earlier keeps its old language
  // after the user switches; captions already set have to be fetched again.
  return ShellLanguage() == 1 ? rows[index].german : rows[index].english;
}

}  // namespace

// Folds the control's value to the two columns the tables have: 1 gives German, while 0, 2 or
// anything else gives English.
int32_t ShellLanguage() { return GetControlValue(ProductBindings[kBindLanguage]) == 1 ? 1 : 0; }
// The returned literal lives as long as the program and must be neither freed nor modified.
const char* GetShellText(int32_t index) { return Pick(kShellTexts, index); }
// Placeholders come back unfilled, for instance the %d in message 4, so the caller has to format
// the text with a matching argument.
const char* GetShellMessage(int32_t index) { return Pick(kShellMessages, index); }
