#pragma once

#include <cstdint>
#include <string>

#include "core/Context.h"
#include "core/Link.h"

namespace qv {

class SerialLink;
class TcpLink;

// Why a serial port or a TCP conversation did not open.
enum class OpenFailure : std::uint8_t {
    None,
    Platform,      // the platform refused; `code` says how
    AccessDenied,  // the device is there but this user may not open it
    DeviceGone,    // no device answers to the port's name
    HostUnknown,   // the server's name stands for no address
};

// What opening a link came to: the platform's result and what it means.
struct [[nodiscard]] LinkOpenOutcome {
    int code = 0;
    OpenFailure failure = OpenFailure::None;

    [[nodiscard]] bool opened() const { return failure == OpenFailure::None; }
};

// The link that `settings` name: the serial port or the TCP conversation, whether it is open or
// not (an exchange on a link that is not open simply gets no answer). Made anew only when the
// settings differ from those it was made for, so a TCP link keeps what it received. The
// reference stays valid until a link for other settings is made.
[[nodiscard]] Link& UseLink(Context& ctx, const LinkSettings& settings);

// The link made last (by a connection attempt or a use since), as it is; one for the default
// settings when none was made yet. For a front end that talks to the sensor it connected to.
[[nodiscard]] Link& CurrentLink(Context& ctx);

// The same for a caller that opens the link: the serial link or the TCP link that `settings`
// name (their protocol decides which).
[[nodiscard]] SerialLink& UseSerialLink(Context& ctx, const LinkSettings& settings);
[[nodiscard]] TcpLink& UseTcpLink(Context& ctx, const LinkSettings& settings);

// What the link did (opened or not and why, closed, its device gone), as a note of its own in
// the traffic: "link: " and `what`. Readers of a trace pass such notes over when they look for
// how an exchange ended.
void RecordLinkEvent(Context& ctx, const Link& link, const std::string& what, bool failed);

}  // namespace qv
