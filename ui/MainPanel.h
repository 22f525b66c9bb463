#pragma once

#include "core/BilingualText.h"
#include "ui/PanelContext.h"

namespace qv {

// Callbacks of the main panel's own controls: the memory-select buttons, send, get and the tab
// control.

inline constexpr BilingualText kTabMainHelp{"Waehlen Sie eine Registerkarte.",
                                            "Select TAB-window."};
inline constexpr BilingualText kSendHelp{
    "Alle Parameter der PC-Nutzeroberflaeche werden an den Sensor oder in eine auswaehlbare "
    "Datei uebertragen. \nDas Ziel der Parameteruebertragung wird mit der Button-Auswahl (RAM, "
    "EEPROM, DATEI) bestimmt. \n\nFunktionstaste: F9",
    "All the parameters of the PC-User-Interface are transferred to the sensor or to a "
    "selectable file. \nThe target of the parameter transfer is determined by the select button "
    "(RAM, EEPROM, FILE). \n\nShortcut Key: F9."};
inline constexpr BilingualText kGetHelp{
    "Sensor- oder Dateiparameter werden auf die PC-Nutzeroberflaeche uebertragen. \nDie Quelle "
    "der Parameteruebertragung wird mit der Button-Auswahl (RAM, EEPROM, DATEI) bestimmt. "
    "\n\nFunktionstaste: F10",
    "Sensor or file parameters are transferred to the PC-User-Interface. \nThe source of the "
    "parameter transfer is determined by the select button (RAM, EEPROM, FILE). \n\nShortcut "
    "Key: F10."};
inline constexpr BilingualText kSelectMemHelp{
    "Waehlen Sie die Quelle bzw. das Ziel fuer die Parameteruebertragung.",
    "Select source respectively the target for the parameter transfer."};

// Radio behaviour of the three memory-select buttons: the changed button is set on again,
// the other two off, and MemoryTarget follows.
int CBF_ButtonSelectMem(PanelContext& ctx, int panel, int control, int event);

// Shows `target` on its button, the other two off, and makes it the memory target.
void SelectMemoryTarget(PanelContext& ctx, MemoryTarget target);

// Send and get: to and from a parameter file with FILE as the memory target, otherwise to and
// from the sensor with the action buttons dimmed meanwhile.
int CBF_ButtonSend(PanelContext& ctx, int panel, int control, int event);
int CBF_ButtonGet(PanelContext& ctx, int panel, int control, int event);

// Coming to the connection page dims the link-dependent buttons.
int CBF_TabMain1(PanelContext& ctx, int panel, int control, int event);

}  // namespace qv
