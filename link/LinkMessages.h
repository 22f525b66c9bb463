/*
 * Holds the status-box texts of the serial and TCP links as BilingualText constants, each a German
 * text followed by its English one. The German is spelled without umlauts everywhere except in the
 * access-denied hint. Each of the serial and TCP groups ends in a broad text of its own. The port
 * listing heading and the report of a closed server stand apart from the two groups. All are
 * constexpr in a header, so every file that includes it shares the same values without a
 * definition elsewhere.
 */
#pragma once

#include "core/BilingualText.h"

namespace qv {

// Reports of the serial and TCP links in the status box.

// Failed opens of the serial port, by the platform's error code.
inline constexpr BilingualText kSerialUnknownSystemErrorText{"Unbekannter Systemfehler",
                                                             "Unknown system error"};
// None of the serial reports ends in a line break, unlike kComPortsHeadingText below, so a caller
// that puts one on its own line adds the break itself.
inline constexpr BilingualText kSerialInvalidPortText{"Ungueltige Portnummer",
                                                      "Invalid port number"};
inline constexpr BilingualText kSerialPortNotOpenText{"Port ist nicht verfuegbar",
                                                      "Port is not open"};
// "I/0" with a zero is the text operators have always been shown.
inline constexpr BilingualText kSerialIoErrorText{"Unbekannter I/O Fehler", "Unknown I/0 error"};
// Says that no serial port exists at all, where kSerialPortNotOpenText speaks of one port that is
// not available.
inline constexpr BilingualText kSerialNoPortFoundText{"Kein serieller Port gefunden",
                                                      "No serial port found"};
inline constexpr BilingualText kSerialCannotOpenText{"Port kann nicht geoeffnet werden",
                                                     "Cannot open port"};
// Follows "Cannot open port" when the system refused the device to this user.
inline constexpr BilingualText kSerialAccessDeniedHintText{
    "Zugriff verweigert: Der Benutzer muss zur Gruppe \"dialout\" gehören "
    "(sudo usermod -a -G dialout $USER, danach neu anmelden).",
    "Access denied: the user must be in the group \"dialout\" "
    "(sudo usermod -a -G dialout $USER, then log in again)."};
// Reports on the rate and on a wait that ran out; the German and English timeout texts are the
// same word.
inline constexpr BilingualText kSerialInvalidBaudText{"Ungueltige Baudrate", "Invalid Baudrate"};
inline constexpr BilingualText kSerialTimeoutText{"Timeout", "Timeout"};
// The only serial text with an exclamation mark, worded as a general RS-232 failure rather than a
// single step.
inline constexpr BilingualText kSerialOtherErrorText{"RS-232 Fehler!", "RS-232 error!"};

// The serial port listing.
inline constexpr BilingualText kComPortsHeadingText{"Folgende COM PORTS sind verfuegbar:\n",
                                                    "Following COM PORTS are available:\n"};

// Failed connects of the TCP conversation, by the platform's error code.
inline constexpr BilingualText kTcpUnableToRegisterServiceText{
    "Dienst konnte nicht registriert werden", "Unable to register service"};
// The German matches the start of kCouldNotConnectText in link/Connection.h, but without its
// closing blank; the two are separate constants, so changing one leaves the other as it is.
inline constexpr BilingualText kTcpUnableToEstablishConnectionText{
    "Verbindung konnte nicht aufgebaut werden", "Unable to establish connection"};
inline constexpr BilingualText kTcpExistingServerText{"Server bereits vorhanden",
                                                      "Existing server"};
inline constexpr BilingualText kTcpFailedToConnectText{"Verbindungsfehler", "Failed to connect"};
inline constexpr BilingualText kTcpServerNotRegisteredText{"Server nicht registriert",
                                                           "Server not registered"};
inline constexpr BilingualText kTcpTooManyConversationsText{"Zu viele Nachrichtenuebertragungen",
                                                            "Too many conversations"};
// Reading and writing each have a text of their own, so a report names the direction in which the
// conversation broke.
inline constexpr BilingualText kTcpReadFailedText{"Lesen fehlgeschlagen", "Read failed"};
inline constexpr BilingualText kTcpWriteFailedText{"Schreiben fehlgeschlagen", "Write failed"};
inline constexpr BilingualText kTcpInvalidParameterText{"Ungueltiger Parameter",
                                                        "Invalid parameter"};
inline constexpr BilingualText kTcpOutOfMemoryText{"Ausserhalb des Speichers", "Out of memory"};
// The English here reads "Time out error", while the serial kSerialTimeoutText reads "Timeout";
// changing one does not change the other.
inline constexpr BilingualText kTcpTimeoutText{"Timeout", "Time out error"};
inline constexpr BilingualText kTcpNoConnectionEstablishedText{"Keine Verbindung hergestellt",
                                                               "No connection established"};
inline constexpr BilingualText kTcpGeneralIoErrorText{"Allgemeiner IO Fehler", "General IO error"};
inline constexpr BilingualText kTcpConnectionClosedText{"Verbindung geschlossen",
                                                        "Connection closed"};
// These two texts name the socket library's DLL in both languages.
inline constexpr BilingualText kTcpUnableToLoadSocketLibraryText{
    "Winsock DLL konnte nicht geladen werden", "Unable to load winsock DLL"};
inline constexpr BilingualText kTcpIncorrectSocketLibraryVersionText{
    "Ungueltige Winsock DLL Version", "Incorrect winsock DLL version"};
inline constexpr BilingualText kTcpNetworkSubsystemNotReadyText{"Netzwerk Subsystem nicht bereit",
                                                                "Network subsystem not ready"};
inline constexpr BilingualText kTcpConnectionsStillOpenText{"Verbindungen noch aktiv",
                                                            "Connections still open"};
inline constexpr BilingualText kTcpDisconnectPendingText{"Verbindungstrennung bevorstehend",
                                                         "Disconnect pending"};
inline constexpr BilingualText kTcpInfoNotAvailableText{"Info nicht verfuegbar",
                                                        "Info not available"};
// The broadest TCP text, speaking of the connection to the server as a whole rather than of one
// step.
inline constexpr BilingualText kTcpOtherErrorText{"Verbindung mit Server fehlgeschlagen",
                                                  "Connection to server failed"};

// The server ended the conversation.
inline constexpr BilingualText kServerClosedConnectionText{"Server hat Verbindung beendet!",
                                                           "Server has closed connection!"};

}  // namespace qv
