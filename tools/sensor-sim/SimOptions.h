#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "protocol/WireContract.h"

namespace qvsim {

// The most payload one frame may carry: what the panel's 2048-byte frame buffer leaves after the
// header. A longer request cannot come from the panel, and a longer reply it would refuse.
inline constexpr std::size_t kMaxPayload = 2048 - qv::kHeaderSize;

struct ParameterValues {
    std::uint16_t controlMode = 0;
    std::uint16_t onTime = 500;
    std::uint16_t offTime = 1;
    std::uint16_t outs = 0;
};

// Faults that distort or withhold replies; all off by default.
struct Faults {
    std::optional<int> onlyOrder;  // unset: every order is affected
    bool silent = false;
    int delayMs = 0;
    int splitBytes = 0;  // 0: the reply goes out in one piece
    int splitGapMs = 20;
    bool badHeaderCrc = false;
    bool badDataCrc = false;
    int errorReply = 0;  // 0: normal replies
    int dropAfter = 0;   // 0: never drop the link
    bool overlong = false;
    int garbage = 0;
    int extra = 0;
    bool stuckEeprom = false;  // StoreEeprom is answered but changes nothing

    [[nodiscard]] bool appliesTo(int order) const { return !onlyOrder || *onlyOrder == order; }
};

struct Options {
    bool useTcp = false;
    int tcpPort = 5000;
    std::string bindAddress = "127.0.0.1";
    std::string ptyPath;                    // empty: no pseudo-terminal
    int baudIndex = qv::kDefaultBaudIndex;  // the rate the sensor starts at
    bool baudGiven = false;                 // --baud was given: a replay keeps it
    std::string firmware = "QUORVANE V1.0.0";
    std::uint16_t serial = 4711;
    std::string name = "QV-SIM";
    std::uint16_t hwSeed = 0x1234;
    std::vector<std::uint8_t> hwBlock;  // not empty: ReadHwInfo answers this instead of the seed's
    ParameterValues ram;
    ParameterValues eeprom;
    std::uint16_t maxOnTime = 60000;  // the plausibility check's upper limit of onTime
    std::string logPath;
    Faults faults;
    std::string replayPath;  // empty: no replay
    bool strict = false;     // a request the recording does not hold ends the replay
    bool help = false;
    bool version = false;
};

// Parses argv; on bad input returns nullopt and puts a one-line reason into `error`.
std::optional<Options> parseOptions(int argc, char** argv, std::string& error);

std::string usageText();

}  // namespace qvsim
