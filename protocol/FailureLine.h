#pragma once

#include <cstdint>
#include <string>

#include "core/State.h"
#include "protocol/Frame.h"

namespace qv {

// The line that follows the report of a failed open or exchange: what was tried, why it failed
// and what to do next. Both front ends show the same line: the window in its status box after the
// report, the tool on stderr. The report texts themselves stay as operators have always seen them.

// Why opening a link failed, as far as the system tells.
enum class FailureReason {
    Refused,           // the host answered, but nothing listens on the port
    HostNotFound,      // the host's name does not resolve
    HostSilent,        // the host did not answer the connection in time
    NoSuchDevice,      // no serial device of that name
    PermissionDenied,  // the device is there, but the user may not open it
    CannotOpen,        // the device is there but could not be opened (busy, or no serial port)
    Other,
};

enum class LinkSide { Tcp, Serial };

// Where a link goes, as the line names it: "host:port" (an IPv6 address in brackets), or
// "DEVICE at RATE".
[[nodiscard]] std::string TcpPlace(const std::string& host, int port);
[[nodiscard]] std::string SerialPlace(int language, const std::string& device, long rate);

// The reason behind the open result of a link that did not open. `hostResolves` tells a TCP
// failure of an unknown name from the rest; `denied` a serial port the user may not open.
[[nodiscard]] FailureReason ReasonOf(LinkSide side, int openResult, bool hostResolves, bool denied);

// The line after a failed open of `where`: the system's reason and the next step. `code` is the
// platform's result, named for Other.
[[nodiscard]] std::string OpenFailureLine(int language, const std::string& where,
                                          FailureReason reason, int code);

// What went wrong with one request, as the exchange saw it.
struct ExchangeFailure {
    ExchangeEnd end = ExchangeEnd::TimedOut;
    int order = 0;                                // the order that was sent
    double waitSeconds = 0;                       // how long each part of the answer was awaited
    bool serial = false;                          // a serial link: its rate is a suspect
    int expectedBytes = 0;                        // of the part that did not come whole: its size
    int receivedBytes = 0;                        // and what came of it
    bool lineErrors = false;                      // the port saw framing or parity errors
    HeaderVerdict header = HeaderVerdict::Valid;  // HeaderInvalid: why
    int answeredOrder = 0;     // HeaderInvalid with a valid header: the order it answers
    int announcedLength = 0;   // HeaderInvalid, TooLong: the data length it announces
    std::uint8_t sentCrc = 0;  // DataInvalid: the data CRC the header carries
    std::uint8_t dataCrc = 0;  // and the one the data have
};

// The line after a failed exchange on the link at `where`.
[[nodiscard]] std::string ExchangeFailureLine(int language, const std::string& where,
                                              const ExchangeFailure& failure);

// The line after the server ended the conversation at `where`.
[[nodiscard]] std::string ConnectionEndedLine(int language, const std::string& where);

}  // namespace qv
