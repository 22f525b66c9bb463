/*
 * Holds the help texts of the connection page's controls, each a German wording followed by its
 * English twin, and declares the callbacks for those controls. Every callback has the same shape
 * as the main panel's callbacks: the window's PanelContext, the handle of the panel that fired,
 * the control id and the event code. In MainPanel.cpp that shape answers a right click with
 * ShowHelp and the matching text, and it returns 0. Because the texts are constexpr pairs, the
 * language can be chosen each time a pop-up is shown.
 */
#pragma once

#include "core/BilingualText.h"
#include "ui/PanelContext.h"

namespace qv {

// Callbacks of the connection page. What the page does for every subsystem (status box,
// dimming, protocol controls, address history) is in ui/ConnectionControls.h.

inline constexpr BilingualText kTryToConnectHelp{"Verbindungsaufbau zum Sensor.",
                                                 "Try to connect sensor."};
// Where a German text has embedded line breaks, its English twin has the same ones, so both
// pop-ups wrap alike; keep them paired when editing either half.
inline constexpr BilingualText kDisconnectHelp{"Verbindungsabbruch vom Sensor.",
                                               "Disconnect from sensor."};
// The text promises a switch to the parameter tab, so it has to be changed together with what the
// accept button does.
inline constexpr BilingualText kAcceptHelp{
    "Verbindungseinstellungen bestaetigen \nund zum Parametrierungs-Reiter wechseln.",
    "Accept settings for communication \nand switch to para-panel."};
// This text names the main panel's EEPROM and SEND buttons, so renaming those buttons means
// editing both halves here.
inline constexpr BilingualText kChangeBaudrateHelp{
    "Ausgewaehlte Baudrate auf Sensor speichern. \n\nNeue Baudrate mit EEPROM und SENDEN "
    "bestaetigen.",
    "Save selected Baudrate to sensor. \n\nConfirm new baudrate with EEPROM and SEND."};
inline constexpr BilingualText kGenHwInfoFileHelp{
    "Hardware Initialisierungs-Datei auf Festplatte speichern. \nSenden Sie diese Datei an den "
    "Hersteller fuer Support.",
    "Save Hardware Initial File to disk. \nSend this file to your supplier for assistance."};
inline constexpr BilingualText kFindComPortsHelp{"Zeigt eine Liste der verfuegbaren COM PORTS.",
                                                 "Shows a list of available COM PORTS."};
// This text says the search replaces the selected baud rate with the one the sensor answers at, so
// the baud-rate control's value can change under the operator.
inline constexpr BilingualText kFindSensorHelp{
    "Sucht den Sensor am gewählten COM-Port mit jeder Baudrate \nund stellt die Baudrate ein, "
    "mit der er antwortet.",
    "Searches the sensor on the chosen COM port at every baud rate \nand selects the baud rate "
    "it answers at."};
// This text says that after a reconnect the parameters are not read again, so the page keeps
// showing the values it had.
inline constexpr BilingualText kReconnectHelp{
    "Geht der COM-Port verloren (Kabel gezogen), wird er beobachtet. \nKommt er zurück und "
    "antwortet derselbe Sensor, steht die \nVerbindung wieder, ohne die Parameter zu lesen.",
    "If the COM port goes away (cable pulled), it is watched. \nWhen it returns and the same "
    "sensor answers, the link \nworks again without reading the parameters."};
// Only these two interfaces are offered: COM port and baud rate belong to RS232, while address and
// port number belong to TCP/IP.
inline constexpr BilingualText kComProtocolHelp{"Waehlen Sie die RS232 oder TCP/IP Schnittstelle.",
                                                "Select RS232 or TCP/IP Interface."};
inline constexpr BilingualText kComPortHelp{"Waehlen Sie einen seriellen COM-Port.",
                                            "Select a serial COM-PORT."};
inline constexpr BilingualText kBaudrateHelp{
    "Waehlen Sie die Baudrate fuer die Datenuebertragung. \n\nAchtung! Sensor und "
    "Nutzeroberflaeche \nmuessen mit der gleichen Baudrate arbeiten.",
    "Select the Baudrate for data transfer. \n\nAttention! Sensor and user surface \nmust work "
    "with the same Baudrate."};
inline constexpr BilingualText kIpAddressHelp{
    "Waehlen Sie einen Server per Bezeichnung oder IP-Adresse.",
    "Select a Server by name or IP address."};
inline constexpr BilingualText kPortNumberHelp{"Waehlen Sie eine Port-Nummer.",
                                               "Select a port number."};
inline constexpr BilingualText kEditIdHelp{
    "Sensor-Identifikation einfuegen. \nDiese ID wird in einigen Fenstern der Software "
    "angezeigt.",
    "Insert sensor identification. \nThis ID will be displayed in some panels of the software."};
// Strg+T and Ctrl+T are the same key under its German and English labels.
inline constexpr BilingualText kTrafficHelp{
    "Zeigt den Datenverkehr mit dem Sensor: jede gesendete und empfangene Nachricht, "
    "entschlüsselt. \n\nTastenkürzel: Strg+T",
    "Shows the traffic with the sensor: every message sent and received, decoded. \n\nShortcut "
    "Key: Ctrl+T."};
inline constexpr BilingualText kLanguageHelp{"Sprache auswaehlen.", "Select a language."};

// Only the declarations are here; each takes the panel and control it fired for and the raw event
// code.
int CBF_ButtonTryToConnect(PanelContext& ctx, int panel, int control, int event);
int CBF_ButtonDisconnect(PanelContext& ctx, int panel, int control, int event);
int CBF_ButtonAccept(PanelContext& ctx, int panel, int control, int event);
int CBF_ButtonChangeBaudrate(PanelContext& ctx, int panel, int control, int event);
int CBF_ButtonGenHwInfoFile(PanelContext& ctx, int panel, int control, int event);
int CBF_ButtonFindComPorts(PanelContext& ctx, int panel, int control, int event);
int CBF_ButtonFindSensor(PanelContext& ctx, int panel, int control, int event);
int CBF_TgBtnReconnect(PanelContext& ctx, int panel, int control, int event);
int CBF_EditCommunicationProtocol(PanelContext& ctx, int panel, int control, int event);
int CBF_EditSelectComPort(PanelContext& ctx, int panel, int control, int event);
int CBF_EditSelectBaudrate(PanelContext& ctx, int panel, int control, int event);
int CBF_StringIpAdress(PanelContext& ctx, int panel, int control, int event);
int CBF_StringPortNumber(PanelContext& ctx, int panel, int control, int event);
int CBF_EditID(PanelContext& ctx, int panel, int control, int event);
int CBF_EditLanguage(PanelContext& ctx, int panel, int control, int event);
// Opens the traffic window, also while an operation waits for the sensor.
int CBF_ButtonTraffic(PanelContext& ctx, int panel, int control, int event);
// A right double click clears the status box; it has no help text.
int CBF_DispStatus(PanelContext& ctx, int panel, int control, int event);

}  // namespace qv
