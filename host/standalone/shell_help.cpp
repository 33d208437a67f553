// The hover help of the shell's own controls, in the language of the shell's texts.
#include "host/standalone/ShellLanguage.h"
#include "framework/Framework.h"
#include "framework/skins/Palette.h"

#include <string>

namespace {

// Looks up the help text of a hovered shell control and puts it into a text control, in German or
// English. The shell's controls are counted back from the end of the control table, so the rows
// hold distances from kControlCount and fit products with different control counts. A control
// without a row leaves the text control untouched and gives 0.
struct ShellHelp {
  int32_t offset;  // from the control count: N-1 is Save As, N-2 Exit, ...
  const char* english;
  // Umlauts are written as character entities, so these strings hold plain ASCII whatever the code
  // page.
  const char* german;
};

// Shell messages 7 to 16; the Individual Settings box joins three of them
// (a blank between sentences).
const ShellHelp kHelp[] = {
    {1, "The 'Save As...' button displays a file dialog for saving the processed image.",
     "Die 'Speichern' Schaltfl&auml;che zeigt einen Dateidialog zum Speichern des bearbeitetes Bild an."},
    {2, "The 'Exit' button exits without saving the effect.",
     "Die 'Beenden' Schaltfl&auml;che beended das Programm ohne den Effekt zu speichern."},
    {3, "The 'Open...' button displays a file dialog for opening one or more image files.",
     "Die '&Ouml;ffnen...' Schaltfl&auml;che zeigt einen Dateidialog zum &Ouml;ffnen von einem oder mehreren "
     "Bilddateien an."},
    {4, "This is the Images tab sheet.", "Dies ist die Bilder-Registerkarte."},
    {7, "This is a list of opened images. Click on it to display another image. ",
     "Dies ist eine Liste der ge&ouml;ffneten Bilder. Klicken Sie darauf, um ein anderes Bild anzuzeigen. "},
    {14,
     "The activated 'Individual Settings' check box lets you use different effect settings for each image. "
     "Otherwise the same settings are applied to all images. "
     "To reset the settings of all images deactivate and activate this check box again.",
     "Bei aktiviertem 'Individ. Einstellungen' K&auml;stchen k&ouml;nnen Sie unterschiedliche "
     "Effekteinstellungen f&uuml;r jedes Bild verwenden. "
     "Anderenfalls werden sie selben Einstellungen auf jedes Bild angewendet. "
     "Um die Einstellungen aller Bilder auf die aktuellen Einstellungen zur&uuml;ckgesetzt deaktivieren und "
     "aktivieren Sie wieder dieses K&auml;stchen."},
    {13, "The 'Batch...' button lets you process and save all opened images at once.",
     "Mit der 'Stapel...' Schaltfl&auml;che k&ouml;nnen Sie all ge&ouml;ffneten Bilder auf einmal bearbeiten und "
     "abspeichern."},
    {12, "The 'Close' button closes the selected image and removes it from the image list.",
     "Die 'Schlie&szlig;en' Schaltfl&auml;che schlie&szlig;t das ausgew&auml;hlt Bild und entfernet es aus der "
     "Bilderliste."},
};

}  // namespace

int32_t ShowShellHelpText(int32_t control, int32_t textControl) {
  for (const ShellHelp& h : kHelp) {
    // With 256 controls, offset 1 matches control 255 and offset 14 matches control 242.
    if (control != kControlCount - h.offset) continue;
    // The skin's text colour is used only with an active skin and a palette index above 0;
    // otherwise the text is black. The null test on gParams must stay in front of the access.
    const bool skinDrawn = IsSkinActive() && gParams && gParams->skinPaletteIndex > 0;
    SetControlTextColor(textControl, skinDrawn ? COLORREF(GetSkinTextColor()) : COLORREF(0));
    // Language 1 is German; any other value gives English.
    SetControlText(textControl, GetShellLanguage() == 1 ? h.german : h.english);
    return 1;
  }
  return 0;
}
