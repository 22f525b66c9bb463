/*
 * Builds the one-line follow-up shown after a failed link open or a failed exchange, in German or
 * English: the place tried, what went wrong and a next step. ReasonOf turns a platform open result
 * into a FailureReason, and OpenFailureLine pairs that reason with a fixed Hint.
 * ExchangeFailureLine builds its text from an ExchangeFailure through whatWasWrong, then picks the
 * next step by whether any bytes came at all. TcpPlace and SerialPlace make the `where` text that
 * all three line builders put first.
 */
#include "protocol/FailureLine.h"

#include <cstdio>

#include "core/BilingualText.h"
#include "platform/SerialPorts.h"
#include "platform/TcpClient.h"
#include "protocol/Traffic.h"

namespace qv {

namespace {

// A failure's short cause and the step to suggest next, each in both languages.
struct Hint {
    BilingualText reason;
    BilingualText next;
};

// Each entry's reason is read right after "WHERE: " and followed by ". " and the next step.
constexpr Hint kRefused{{"Verbindung abgelehnt", "connection refused"},
                        {"Portnummer prüfen, und ob der Sensor eingeschaltet ist und dort "
                         "erreichbar.",
                         "Check the port number, and that the sensor is on and listens there."}};
constexpr Hint kHostNotFound{{"Rechner nicht gefunden", "host not found"},
                             {"Rechnernamen prüfen oder die IP-Adresse angeben.",
                              "Check the host name, or give its IP address."}};
constexpr Hint kHostSilent{{"der Rechner antwortet nicht", "the host does not answer"},
                           {"Adresse und Netzwerk prüfen.", "Check the address and the network."}};
constexpr Hint kNoSuchDevice{{"kein solches Gerät", "no such device"},
                             {"quorvane-cli ports listet die vorhandenen seriellen "
                              "Schnittstellen.",
                              "quorvane-cli ports lists the serial ports present."}};
constexpr Hint kPermissionDenied{{"Zugriff verweigert", "permission denied"},
                                 {"Mitglieder der Gruppe dialout dürfen sie öffnen (siehe oben).",
                                  "Members of the group dialout may open it (see above)."}};
constexpr Hint kCannotOpen{{"lässt sich nicht öffnen", "cannot be opened"},
                           {"Vielleicht belegt ein anderes Programm die Schnittstelle; "
                            "quorvane-cli ports listet die vorhandenen.",
                            "Another program may hold the port; quorvane-cli ports lists the "
                            "ports present."}};
// Its reason text ends in "code " because OpenFailureLine appends the platform's number right
// after it.
constexpr Hint kOther{{"Verbindung fehlgeschlagen, Code ", "connection failed, code "},
                      {"quorvane-cli ports listet die vorhandenen seriellen Schnittstellen.",
                       "quorvane-cli ports lists the serial ports present."}};

// Any reason without its own case, Other included, leaves the switch and gets kOther.
const Hint& hintFor(FailureReason reason) {
    switch (reason) {
        case FailureReason::Refused:
            return kRefused;
        case FailureReason::HostNotFound:
            return kHostNotFound;
        case FailureReason::HostSilent:
            return kHostSilent;
        case FailureReason::NoSuchDevice:
            return kNoSuchDevice;
        case FailureReason::PermissionDenied:
            return kPermissionDenied;
        case FailureReason::CannotOpen:
            return kCannotOpen;
        case FailureReason::Other:
            break;
    }
    return kOther;
}

// The next step after an answer that came but was wrong: its bytes tell more.
constexpr BilingualText kShowsTheBytes{
    "Das Verkehrsfenster (Strg+T) oder --trace DATEI zeigt die Bytes.",
    "The traffic window (Ctrl+T) or --trace FILE shows the bytes."};
// The next step after silence.
constexpr BilingualText kSerialSuspects{
    "Ist der Sensor an dieser Schnittstelle und auf diese Baudrate eingestellt?",
    "Is the sensor on this port and at this rate?"};
// The TCP counterpart of kSerialSuspects: with no rate to suspect, only power and address remain.
constexpr BilingualText kTcpSuspects{"Ist der Sensor eingeschaltet und unter dieser Adresse?",
                                     "Is the sensor on and at this address?"};

// The language picks only the leading word; OrderName supplies the order's name, e.g. "order 5
// (NAME)" or "Auftrag 5 (NAME)".
std::string orderText(int language, int order) {
    return std::string(language == LANGUAGE_GERMAN ? "Auftrag " : "order ") +
           std::to_string(order) + " (" + OrderName(order) + ")";
}

std::string secondsText(int language, double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    std::string s = text;
    if (language == LANGUAGE_GERMAN) {
        for (char& c : s) {
            if (c == '.') {
                c = ',';
            }
        }
    }
    return s + " s";
}

// Two uppercase hex digits, e.g. 10 gives "0x0A".
std::string hex(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// What was wrong, in the words of `language`, with `o` the order and `w` the wait.
std::string whatWasWrong(int language, const ExchangeFailure& f) {
    // Each text is built once up front, since several cases below put them into their sentence.
    const bool de = language == LANGUAGE_GERMAN;
    const std::string o = orderText(language, f.order);
    const std::string w = secondsText(language, f.waitSeconds);
    const std::string got = std::to_string(f.receivedBytes);
    const std::string of = std::to_string(f.expectedBytes);
    switch (f.end) {
        case ExchangeEnd::TimedOut:
        case ExchangeEnd::DataTimedOut: {
            // Framing or parity errors outrank the byte count, since the rate or the line is then
            // the likelier cause.
            if (f.lineErrors) {
                return de ? "die Schnittstelle meldete Rahmen- oder Paritätsfehler in der Antwort "
                            "auf " +
                                o
                          : "the port saw framing or parity errors in the answer to " + o;
            }
            const bool data = f.end == ExchangeEnd::DataTimedOut;
            // Only a header wait with nothing received counts as no answer; a data wait that got
            // no bytes still reads "broke off after 0 of N data bytes", because a valid header did
            // come.
            if (f.receivedBytes == 0 && !data) {
                return de ? "keine Antwort auf " + o + " innerhalb von " + w
                          : "no answer to " + o + " within " + w;
            }
            if (de) {
                return "die Antwort auf " + o + " brach nach " + got + " von " + of +
                       (data ? " Datenbytes" : " Headerbytes") + " ab (gewartet: " + w + ")";
            }
            return "the answer to " + o + " broke off after " + got + " of " + of +
                   (data ? " data bytes" : " header bytes") + " (waited " + w + ")";
        }
        case ExchangeEnd::HeaderInvalid:
            // An intact header that announces more than kMaxDataLength.
            if (f.header == HeaderVerdict::TooLong) {
                const std::string n = std::to_string(f.announcedLength);
                return de ? "die Antwort auf " + o + " kündigt " + n +
                                " Datenbytes an, mehr als ein Frame fasst"
                          : "the answer to " + o + " announces " + n +
                                " data bytes, more than a frame holds";
            }
            // A valid header under HeaderInvalid is one that answers another order than the one
            // sent; answeredOrder names it.
            if (f.header == HeaderVerdict::Valid) {
                const std::string a = orderText(language, f.answeredOrder);
                return de ? "statt " + o + " kam eine Antwort auf " + a
                          : "an answer to " + a + " came instead of one to " + o;
            }
            // Left over is HeaderVerdict::Damaged.
            return de ? "der Header der Antwort auf " + o +
                            " ist beschädigt (Startbyte oder CRC falsch)"
                      : "the header of the answer to " + o +
                            " is damaged (start byte or CRC wrong)";
        case ExchangeEnd::ErrorReplyUnknownOrder:
            return de ? "der Sensor kennt " + o + " nicht (Fehlerantwort 1)"
                      : "the sensor does not know " + o + " (error reply 1)";
        case ExchangeEnd::ErrorReplyCommunication:
            return de ? "der Sensor hat " + o + " verstümmelt empfangen (Fehlerantwort 2)"
                      : "the sensor received " + o + " garbled (error reply 2)";
        case ExchangeEnd::DataInvalid:
            return de ? "die Daten der Antwort auf " + o + " bestehen die Prüfung nicht (CRC " +
                            hex(f.sentCrc) + " angekündigt, " + hex(f.dataCrc) + " berechnet)"
                      : "the data of the answer to " + o + " fail their check (CRC " +
                            hex(f.sentCrc) + " announced, " + hex(f.dataCrc) + " computed)";
        // Answered and PortGone get no line here: the empty result tells ExchangeFailureLine to
        // return an empty line too.
        case ExchangeEnd::Answered:
        case ExchangeEnd::PortGone:
            break;
    }
    return {};
}

}  // namespace

// Any colon in the host is taken to mean an IPv6 address, which gets brackets so the port stays
// apart: "::1" and 502 give "[::1]:502".
std::string TcpPlace(const std::string& host, int port) {
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

// English gives "ttyS0 at 9600", German "ttyS0 mit 9600 Baud".
std::string SerialPlace(int language, const std::string& device, long rate) {
    const std::string r = std::to_string(rate);
    return language == LANGUAGE_GERMAN ? device + " mit " + r + " Baud" : device + " at " + r;
}

FailureReason ReasonOf(LinkSide side, int openResult, bool hostResolves, bool denied) {
    if (side == LinkSide::Tcp) {
        // An unresolved name is checked before the open result, so it wins whatever that result
        // says.
        if (!hostResolves) {
            return FailureReason::HostNotFound;
        }
        switch (openResult) {
            case TCP_UNABLE_TO_ESTABLISH_CONNECTION:
                return FailureReason::Refused;
            case TCP_TIMEOUT:
                return FailureReason::HostSilent;
            default:
                return FailureReason::Other;
        }
    }
    // Every side other than Tcp takes the serial results.
    switch (openResult) {
        case SERIAL_NO_PORT_FOUND:
        case SERIAL_INVALID_PORT:
            return FailureReason::NoSuchDevice;
        case SERIAL_CANNOT_OPEN:
            // `denied` matters only here, telling a permission problem apart from other causes the
            // device would not open.
            return denied ? FailureReason::PermissionDenied : FailureReason::CannotOpen;
        default:
            return FailureReason::Other;
    }
}

std::string OpenFailureLine(int language, const std::string& where, FailureReason reason,
                            int code) {
    const Hint& hint = hintFor(reason);
    std::string line = where + ": " + hint.reason.in(language);
    // Only Other shows the raw platform code, right after kOther's "code ".
    if (reason == FailureReason::Other) {
        line += std::to_string(code);
    }
    return line + ". " + hint.next.in(language);
}

std::string ExchangeFailureLine(int language, const std::string& where,
                                const ExchangeFailure& failure) {
    // An empty text means this end is not a failure, so there is no line to show.
    const std::string wrong = whatWasWrong(language, failure);
    if (wrong.empty()) {
        return {};
    }
    // Nothing at all came: the link, not the bytes, is the suspect.
    const bool silent =
        (failure.end == ExchangeEnd::TimedOut && failure.receivedBytes == 0 && !failure.lineErrors);
    // After silence the hint points at the link, split by serial or TCP; once any byte came, at
    // the traffic view.
    const BilingualText& next =
        silent ? (failure.serial ? kSerialSuspects : kTcpSuspects) : kShowsTheBytes;
    std::string line = where + ": " + wrong + ". ";
    // Line errors add the serial question ahead of the byte hint, since they point at the port's
    // rate as well as at the bytes.
    if (failure.lineErrors) {
        line += std::string(kSerialSuspects.in(language)) + " ";
    }
    return line + next.in(language);
}

// The German text also asks the operator to connect again.
std::string ConnectionEndedLine(int language, const std::string& where) {
    return language == LANGUAGE_GERMAN
               ? where +
                     ": der Sensor hat die Verbindung beendet. Ist er noch eingeschaltet? "
                     "Verbindungsaufbau wiederholen."
               : where + ": the sensor ended the connection. Is it still on? Connect again.";
}

}  // namespace qv
