/*
 * Turns a failed link open into one line of text in German or English. ReasonOf sorts the open's
 * result code into a FailureReason, and hintFor picks a fixed pair of texts for that reason.
 * FailureHint then joins the place, the reason and a suggested next step. Each text is a constexpr
 * BilingualText pair with the German text first and the English second, and BilingualText::in
 * chooses between them by the language passed in.
 */
#include "cli/FailureHint.h"

#include "core/BilingualText.h"
#include "core/State.h"
#include "platform/SerialPorts.h"
#include "platform/TcpClient.h"

namespace qv::cli {

namespace {

// reason says what went wrong and next says what to try; FailureHint joins them with ". ".
struct Hint {
    BilingualText reason;
    BilingualText next;
};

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
// The reason text ends in "code " because FailureHint appends the numeric code right after it, and
// it does so only for Other.
constexpr Hint kOther{{"Verbindung fehlgeschlagen, Code ", "connection failed, code "},
                      {"quorvane-cli ports listet die vorhandenen seriellen Schnittstellen.",
                       "quorvane-cli ports lists the serial ports present."}};

// FailureReason::Other falls out of the switch to kOther, and so does any value without a case.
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

}  // namespace

// For example, "/dev/ttyUSB0" with PermissionDenied in English gives "/dev/ttyUSB0: permission
// denied. Members of the group dialout may open it (see above)." Other with code -3 gives "…:
// connection failed, code -3. …", followed by the ports advice.
std::string FailureHint(int language, const std::string& where, FailureReason reason, int code) {
    const Hint& hint = hintFor(reason);
    std::string line = where + ": " + hint.reason.in(language);
    if (reason == FailureReason::Other) {
        line += std::to_string(code);
    }
    return line + ". " + hint.next.in(language);
}

// For TCP, name resolution is checked before openResult, so a host that does not resolve is
// HostNotFound whatever the open returned. denied matters only for serial links and hostResolves
// only for TCP. Result codes without a case become Other.
FailureReason ReasonOf(LinkSide side, int openResult, bool hostResolves, bool denied) {
    if (side == LinkSide::Tcp) {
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
    switch (openResult) {
        case SERIAL_NO_PORT_FOUND:
        case SERIAL_INVALID_PORT:
            return FailureReason::NoSuchDevice;
        case SERIAL_CANNOT_OPEN:
            // The serial open returns one code for every failure to open, so the caller's denied
            // flag is what tells a permission problem apart from a port held or broken.
            return denied ? FailureReason::PermissionDenied : FailureReason::CannotOpen;
        default:
            return FailureReason::Other;
    }
}

}  // namespace qv::cli
