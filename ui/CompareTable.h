#pragma once

#include <cstdint>
#include <string>

#include "core/BilingualText.h"
#include "ui/PanelContext.h"

namespace qv {

// The compare table of the parameter page: the page beside what this connection knows of the
// sensor's RAM and EEPROM and beside a parameter file, each value that differs from the page
// marked. The operator takes a value or a column into the page; nothing goes to the sensor
// until SEND.

inline constexpr BilingualText kCompareTableHelp{
    "Vergleicht die Parameter der Seite mit dem RAM des Sensors (was er gerade ausführt), "
    "seinem EEPROM (was er nach dem Einschalten ausführt) und einer Parameter-Datei. \nEin "
    "Wert, der von der Seite abweicht, ist farbig und mit \"≠\" markiert; ein RAM-Wert mit "
    "\"*\" ist nicht im EEPROM gespeichert; \"-\" heißt: noch nicht gelesen. \n\nDoppelklick "
    "oder Eingabetaste auf einem Wert übernimmt ihn in die Seite, Doppelklick auf einen "
    "Spaltenkopf die ganze Spalte. Zum Sensor geht erst etwas mit SENDEN.",
    "Compares the parameters of the page with the sensor's RAM (what it runs now), its EEPROM "
    "(what it runs after power-up) and a parameter file. \nA value that differs from the page is "
    "coloured and marked \"≠\"; a RAM value marked \"*\" is not stored in the EEPROM; \"-\" means "
    "not read yet. \n\nA double click or Enter on a value takes it into the page, a double click "
    "on a column's header the whole column. Nothing goes to the sensor until SEND."};
inline constexpr BilingualText kReadRamHelp{
    "Liest die Parameter aus dem RAM des Sensors in die Spalte RAM. Die Seite bleibt, wie sie "
    "ist.",
    "Reads the parameters from the sensor's RAM into the RAM column. The page stays as it is."};
inline constexpr BilingualText kReadEepromHelp{
    "Liest die Parameter aus dem EEPROM des Sensors in die Spalte EEPROM, ohne zu ändern, was "
    "der Sensor ausführt: sein RAM wird gelesen, das EEPROM geladen und gelesen, dann das RAM "
    "zurückgeschrieben. \nFür diese wenigen Millisekunden arbeitet der Sensor mit den Werten "
    "seines EEPROM. Die Seite bleibt, wie sie ist.",
    "Reads the parameters from the sensor's EEPROM into the EEPROM column without changing what "
    "the sensor runs: its RAM is read, the EEPROM loaded and read, then the RAM written back. "
    "\nFor those few milliseconds the sensor runs its EEPROM values. The page stays as it is."};
inline constexpr BilingualText kOpenCompareFileHelp{
    "Liest eine Parameter-Datei in die Spalte Datei, mit denselben Prüfungen wie HOLEN "
    "mit DATEI. Die Seite bleibt, wie sie ist.",
    "Reads a parameter file into the File column, with the same checks as GET with FILE. The "
    "page stays as it is."};
inline constexpr BilingualText kTakeAllHelp{
    "Übernimmt alle Werte der Spalte des gewählten Wertes in die Seite. Zum Sensor geht erst "
    "etwas mit SENDEN.",
    "Takes every value of the selected value's column into the page. Nothing goes to the sensor "
    "until SEND."};

// The outputs a mask switches on as the table shows them: their numbers joined by ",", e.g.
// "1,3,5" for 0x15, or "keine"/"none" for no output. Bits above the five outputs are ignored.
[[nodiscard]] std::string OutputsText(std::uint16_t outs, int language);

// Shows the page, what is known of the sensor and the file in the table, with the marks and
// the times of reading. Does nothing before the panel is loaded.
void ShowCompare(PanelContext& ctx);

// The table as text for the support bundle: a heading and a row per value, tab-separated, each
// cell as the table shows it ("-" not read, "≠" differs from the page, "*" not stored), then
// when each column was read.
[[nodiscard]] std::string CompareTableText(const PanelContext& ctx);

// Takes one value (row >= 0) or a whole column (row -1) of the table into the page. A column
// not known yet, or the page's own, takes nothing.
void TakeFromCompare(PanelContext& ctx, int row, int column);

int CBF_TableCompare(PanelContext& ctx, int panel, int control, int event, int row, int column);
int CBF_ButtonReadRam(PanelContext& ctx, int panel, int control, int event);
int CBF_ButtonReadEeprom(PanelContext& ctx, int panel, int control, int event);
int CBF_ButtonOpenCompareFile(PanelContext& ctx, int panel, int control, int event);
int CBF_ButtonTakeAll(PanelContext& ctx, int panel, int control, int event);

}  // namespace qv
