#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/BilingualText.h"

namespace qv {

// Source and target of parameter transfers.
enum class MemoryTarget : std::uint16_t { Ram = 1, Eeprom = 2, File = 3 };

// The values that exist once for the run.
struct AppState {
    std::string projectDir;
    std::string settingsFilePath;
    std::string parameterFilePath;
    std::string hwInfoFilePath;
    // Where the dialog for a parameter or hardware info file starts while its remembered path
    // still lies in the program directory (the default file): the platform's choice, the
    // documents folder of an installed program. Empty: the remembered path's directory.
    std::string firstDialogDir;
    int language = LANGUAGE_ENGLISH;
    // True while a connection attempt, a transfer, a baud-rate change or a hardware-info run
    // waits for the sensor; the callbacks that would start a second one inside it do nothing.
    bool operationRunning = false;
    // Whether a serial port that went away while a known sensor was on it is watched, and the
    // sensor checked when it comes back.
    bool reconnectSameSensor = true;
};

enum LinkProtocol : std::uint16_t { LINK_RS232 = 0, LINK_TCPIP = 1 };

// Link settings as the operator chose them on the connection page.
struct LinkSettings {
    LinkProtocol protocol = LINK_RS232;
    std::uint16_t comPort = 1;
    std::uint16_t baudIndex = 4;    // 115200 bit/s
    std::string serverName;         // at most 255 characters
    std::string portText = "5000";  // at most 31 characters
    std::int32_t tcpPort = 0;       // derived from portText at every connection attempt
    // A device to open instead of the one comPort stands for; empty in the panel, which names
    // ports by number only. comPort then only tells the port apart.
    std::string comDevice;
};

// The state of the link.
struct LinkState {
    // 1 while the last handshake passed and no link error has been reported since.
    std::uint16_t LinkOk = 0;
    std::string FirmwareId;          // at most 72 characters
    std::string SensorName;          // at most 255 characters
    std::uint16_t SerialNumber = 0;  // of the last handshake that got this far
    // The serial port this program has open (0: none), whatever port the operator chooses now.
    std::uint16_t openComPort = 0;
    // True once a handshake on the serial link has read the serial number, until the operator
    // connects anew or goes offline: the sensor that a returning port is checked against.
    bool sensorKnown = false;
    // The serial port watched for that sensor to come back (0: none).
    std::uint16_t watchedComPort = 0;
    unsigned tcpHandle = 0;
    std::uint16_t tcpConnected = 0;
};

inline constexpr int kFrameBufferSize = 2048;
// A report of a link error holds at most this many bytes less one, as its buffer did.
inline constexpr int kStatusMessageSize = 256;

// Fields of the last valid response header.
struct ResponseHeaderFields {
    std::uint8_t order = 0;
    std::uint16_t parameter = 0;
    std::uint16_t length = 0;
    std::uint8_t dataCrc = 0;
};

// How the last exchange ended, for the traffic record.
enum class ExchangeEnd : std::uint8_t {
    Answered,
    TimedOut,  // no whole header came
    PortGone,
    HeaderInvalid,
    ErrorReplyUnknownOrder,
    ErrorReplyCommunication,
    DataInvalid,
    DataTimedOut,  // the header came, but not all the data it announced
};

// The answer buffer of the exchange and what outlives one exchange; one exchange runs at a time.
struct ProtocolState {
    // The last answer: its header from offset 0, its data from kHeaderSize. Cleared when an
    // exchange starts, so bytes the sensor did not send read as 0.
    std::array<std::uint8_t, kFrameBufferSize> ResponseBuffer{};
    // The fields of the last valid header.
    ResponseHeaderFields ResponseHeader;
    // The running exchange's number for the traffic record (counted only while it is watched),
    // and whether one runs: bytes that arrive outside one are stray, and a serial device lost
    // meanwhile is reported by the exchange.
    std::uint64_t exchangeNumber = 0;
    bool exchangeRunning = false;
};

// The output parameters, in wire and file order.
struct ParameterSet {
    std::uint16_t controlMode = 0;
    std::uint16_t onTime = 0;
    std::uint16_t offTime = 0;
    std::uint16_t outs = 0;

    friend bool operator==(const ParameterSet&, const ParameterSet&) = default;
};

// A parameter set as this connection last read it from the sensor or wrote it there.
struct KnownSet {
    ParameterSet set;
    // The local time of the read or write, "HH:MM:SS".
    std::string when;
    // The sensor's plausibility check reset fields while loading its EEPROM: `set` is what the
    // sensor made of the EEPROM's contents, not the contents themselves.
    bool correctedBySensor = false;
};

// What the program knows of the sensor's RAM and EEPROM, from its own transfers only; a side
// not known (never read, or changed in a way that was not seen) is empty.
struct SensorKnowledge {
    std::optional<KnownSet> ram;
    std::optional<KnownSet> eeprom;
};

}  // namespace qv
