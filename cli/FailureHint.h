#pragma once

#include <string>

namespace qv::cli {

// Why a connection attempt of the tool failed, as far as the system tells.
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

// The line the tool adds after the panel's own report of a failed connection: what was tried
// (`where`: "host:port", or "DEVICE at RATE"), the system's reason and what to do next. `code` is
// the platform's result, named for Other.
[[nodiscard]] std::string FailureHint(int language, const std::string& where, FailureReason reason,
                                      int code);

// The reason behind the open result of a link that did not open. `hostResolves` tells a TCP
// failure of an unknown name from the rest; `denied` a serial port the user may not open.
[[nodiscard]] FailureReason ReasonOf(LinkSide side, int openResult, bool hostResolves, bool denied);

}  // namespace qv::cli
