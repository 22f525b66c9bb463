// A right click on a control shows its help text under "Info!" / "Message!" and does nothing else.

#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "ui/UiFixture.h"

namespace qv::test {
namespace {

// One row of the help table. The variant lets a single table hold controls from the main panel,
// the connection page and the parameter page; each row gives the exact text expected in each
// language.
struct HelpCase {
    std::variant<MainPanelControl, ConnectionPageControl, ParameterPageControl> control;
    const char* german;
    const char* english;
};

// The expected help texts are compared character for character, including every "\n". Several
// controls share one text, such as the three memory buttons and the two output toggles, so each
// control is checked on its own and not only its wording.
const HelpCase kHelpCases[] = {
    {MAINP_TABMAIN1, "Waehlen Sie eine Registerkarte.", "Select TAB-window."},
    {MAINP_BUTTON_SEND,
     "Alle Parameter der PC-Nutzeroberflaeche werden an den Sensor oder in eine auswaehlbare "
     "Datei uebertragen. \nDas Ziel der Parameteruebertragung wird mit der Button-Auswahl (RAM, "
     "EEPROM, DATEI) bestimmt. \n\nFunktionstaste: F9",
     "All the parameters of the PC-User-Interface are transferred to the sensor or to a "
     "selectable file. \nThe target of the parameter transfer is determined by the select button "
     "(RAM, EEPROM, FILE). \n\nShortcut Key: F9."},
    {MAINP_BUTTON_GET,
     "Sensor- oder Dateiparameter werden auf die PC-Nutzeroberflaeche uebertragen. \nDie Quelle "
     "der Parameteruebertragung wird mit der Button-Auswahl (RAM, EEPROM, DATEI) bestimmt. "
     "\n\nFunktionstaste: F10",
     "Sensor or file parameters are transferred to the PC-User-Interface. \nThe source of the "
     "parameter transfer is determined by the select button (RAM, EEPROM, FILE). \n\nShortcut "
     "Key: F10."},
    {MAINP_BUTTON_RAM, "Waehlen Sie die Quelle bzw. das Ziel fuer die Parameteruebertragung.",
     "Select source respectively the target for the parameter transfer."},
    {MAINP_BUTTON_EEPROM, "Waehlen Sie die Quelle bzw. das Ziel fuer die Parameteruebertragung.",
     "Select source respectively the target for the parameter transfer."},
    {MAINP_BUTTON_FILE, "Waehlen Sie die Quelle bzw. das Ziel fuer die Parameteruebertragung.",
     "Select source respectively the target for the parameter transfer."},
    {CONNP_BUTTON_TRY_TO_CONNECT, "Verbindungsaufbau zum Sensor.", "Try to connect sensor."},
    {CONNP_BUTTON_DISCONNECT, "Verbindungsabbruch vom Sensor.", "Disconnect from sensor."},
    {CONNP_BUTTON_ACCEPT,
     "Verbindungseinstellungen bestaetigen \nund zum Parametrierungs-Reiter wechseln.",
     "Accept settings for communication \nand switch to para-panel."},
    {CONNP_BUTTON_CHANGE_BAUDRATE,
     "Ausgewaehlte Baudrate auf Sensor speichern. \n\nNeue Baudrate mit EEPROM und SENDEN "
     "bestaetigen.",
     "Save selected Baudrate to sensor. \n\nConfirm new baudrate with EEPROM and SEND."},
    {CONNP_BUTTON_GEN_HW_INFO_FILE,
     "Hardware Initialisierungs-Datei auf Festplatte speichern. \nSenden Sie diese Datei an den "
     "Hersteller fuer Support.",
     "Save Hardware Initial File to disk. \nSend this file to your supplier for assistance."},
    {CONNP_BUTTON_FIND_COM_PORTS, "Zeigt eine Liste der verfuegbaren COM PORTS.",
     "Shows a list of available COM PORTS."},
    {CONNP_BUTTON_FIND_SENSOR,
     "Sucht den Sensor am gewählten COM-Port mit jeder Baudrate \nund stellt die Baudrate ein, "
     "mit der er antwortet.",
     "Searches the sensor on the chosen COM port at every baud rate \nand selects the baud rate "
     "it answers at."},
    {CONNP_TGBTN_RECONNECT,
     "Geht der COM-Port verloren (Kabel gezogen), wird er beobachtet. \nKommt er zurück und "
     "antwortet derselbe Sensor, steht die \nVerbindung wieder, ohne die Parameter zu lesen.",
     "If the COM port goes away (cable pulled), it is watched. \nWhen it returns and the same "
     "sensor answers, the link \nworks again without reading the parameters."},
    {CONNP_EDIT_COM_PROTOCOL, "Waehlen Sie die RS232 oder TCP/IP Schnittstelle.",
     "Select RS232 or TCP/IP Interface."},
    {CONNP_EDIT_COM_PORT, "Waehlen Sie einen seriellen COM-Port.", "Select a serial COM-PORT."},
    {CONNP_EDIT_BAUDRATE,
     "Waehlen Sie die Baudrate fuer die Datenuebertragung. \n\nAchtung! Sensor und "
     "Nutzeroberflaeche \nmuessen mit der gleichen Baudrate arbeiten.",
     "Select the Baudrate for data transfer. \n\nAttention! Sensor and user surface \nmust work "
     "with the same Baudrate."},
    {CONNP_STRING_IP_ADRESS, "Waehlen Sie einen Server per Bezeichnung oder IP-Adresse.",
     "Select a Server by name or IP address."},
    {CONNP_STRING_PORT_NUMBER, "Waehlen Sie eine Port-Nummer.", "Select a port number."},
    {CONNP_STRING_ID,
     "Sensor-Identifikation einfuegen. \nDiese ID wird in einigen Fenstern der Software "
     "angezeigt.",
     "Insert sensor identification. \nThis ID will be displayed in some panels of the software."},
    {CONNP_EDIT_LANGUAGE, "Sprache auswaehlen.", "Select a language."},
    {PARAP_EDIT_CTRL_MODE,
     "Waehlen Sie wie die aktivierten Ausgaenge angesteuert werden. \n\nSTATISCH: \nAusgaenge "
     "werden dauerhaft eingeschaltet. \n\nABWECHSELND: \nAusgaenge werden abwechselnd ein und "
     "augeschaltet. \nABWECHSELND HI: Ein Ausgang ist HI. Alle anderen LO. \nABWECHSELND LO: Ein "
     "Ausgang ist LO. Alle anderen HI.",
     "Select the control mode of the active outputs. \n\nSTATIC: \nOutputs are switched on "
     "permanently. \n\nALTERNATING: \nOutputs are alternately turned on and off. \nALTERNATING HI: "
     "One output is HI. All others are LO. \nALTERNATING LO: One output is LO. All others are HI."},
    {PARAP_NUMKNOB_ON_TIME, "Waehlen Sie wie lange ein \naktiver Ausgang eingeschaltet wird.",
     "Select how long an active output is switched on."},
    {PARAP_NUMKNOB_OFF_TIME, "Waehlen Sie wie lange ein \naktiver Ausgang ausgeschaltet wird.",
     "Select how long an active output is switched off."},
    {PARAP_TGBTN_OUT1, "Waehlen Sie die aktiven Ausgaenge.", "Select the active outputs."},
    {PARAP_TGBTN_OUT5, "Waehlen Sie die aktiven Ausgaenge.", "Select the active outputs."},
};

// Runs the help table against the real panel callbacks, so a right click goes through the same
// dispatch an operator's click would.
class Help : public UiTest {
  protected:
    // Every control usable and shown, so that a right click reaches it wherever it is.
    void SetUp() override {
        // The base setup must run first, since it builds the panels whose controls are then
        // changed.
        UiTest::SetUp();
        // A dimmed or hidden control might not receive the event at all, which would make a
        // missing popup look like missing help rather than a blocked click.
        for (int page : {ctx.panel.mainPanel, ctx.panel.connectionPage, ctx.panel.parameterPage}) {
            // Covers every control on the three pages, not just the ones in the table, so the
            // setup holds for any row added later.
            for (const auto& [id, control] : panel.ui.panel(page)->controls) {
                panel.ui.setDimmed(page, id, false);
                panel.ui.setVisible(page, id, true);
            }
        }
    }
    // Returns the callback's result for the right click, which the test expects to be 0.
    int rightClick(const HelpCase& c) {
        // std::visit calls the lambda with the control's own enum type, so panelOf is chosen for
        // that type and finds the page that owns the control.
        return std::visit(
            [&](auto control) {
                return panel.ui.dispatchControlEvent(panelOf(ctx, control), control,
                                                     EVENT_RIGHT_CLICK);
            },
            c.control);
    }
};

TEST_F(Help, EveryControlShowsItsTextInTheCurrentLanguageAndNothingElse) {
    // Recorded before any click so the final check can show that no right click switched the tab.
    const int pageBefore = panel.activePage();
    // The help keeps its words exactly; where the settings are kept is the tooltip's alone.
    ctx.app.settingsFilePath = "operator/.config/quorvane-panel/PanelSettings.cfg";
    // Both languages run against the same panels in one test, so a text cached from the first pass
    // would show up as a wrong text in the second.
    for (int language : {LANGUAGE_ENGLISH, LANGUAGE_GERMAN}) {
        ctx.app.language = language;
        for (const HelpCase& c : kHelpCases) {
            // The popup log only grows, so each click is judged by the one entry it adds past this
            // count.
            const std::size_t before = panel.popups.calls().size();
            EXPECT_EQ(rightClick(c), 0);
            // ASSERT stops the test here, because back() below would read the wrong entry or none
            // at all if the click opened no popup or more than one. The English text names the
            // failing row.
            ASSERT_EQ(panel.popups.calls().size(), before + 1) << c.english;
            const auto& shown = panel.popups.calls().back();
            EXPECT_EQ(shown.kind, ScriptedPopups::Kind::Message);
            // The title follows the language too: "Info!" in German and "Message!" in English.
            EXPECT_EQ(shown.title, language == LANGUAGE_GERMAN ? "Info!" : "Message!");
            EXPECT_EQ(shown.text, language == LANGUAGE_GERMAN ? c.german : c.english);
        }
    }
    // A right click never starts the control's action.
    EXPECT_TRUE(sensor.requests().empty());
    // Any connect or send action would have written to the status box, so an empty box after every
    // right click shows that none of them ran.
    EXPECT_EQ(panel.statusBox(), "");
    // The memory target is still RAM, so the right clicks on the EEPROM and FILE buttons did not
    // select them.
    EXPECT_EQ(ctx.memoryTarget, MemoryTarget::Ram);
    EXPECT_EQ(panel.activePage(), pageBefore);
}

// The status box is the one control with no help popup, and its right double click has a job of
// its own.
TEST_F(Help, StatusBoxHasNoHelpAndClearsOnRightDoubleClick) {
    appendToStatusBox(ctx, "Try to connect!\n");
    panel.ui.dispatchControlEvent(ctx.panel.connectionPage, CONNP_TEXTBOX_STATUS,
                                  EVENT_RIGHT_CLICK);
    // Checked before the double click, so a popup opened by the single right click cannot be
    // hidden by later events.
    EXPECT_TRUE(panel.popups.calls().empty());
    EXPECT_EQ(panel.statusBox(), "Try to connect!\n");
    panel.ui.dispatchControlEvent(ctx.panel.connectionPage, CONNP_TEXTBOX_STATUS,
                                  EVENT_RIGHT_DOUBLE_CLICK);
    // Only the double click clears the text that was added at the start.
    EXPECT_EQ(panel.statusBox(), "");
}

}  // namespace
}  // namespace qv::test
