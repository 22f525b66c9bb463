#pragma once

#include "core/BilingualText.h"
#include "core/Context.h"
#include "link/Connection.h"

namespace qv {

inline constexpr BilingualText kChangeBaudrateStartText{"Baudrate aendern!\n",
                                                        "Try to change baudrate!\n"};
inline constexpr BilingualText kChangeBaudrateSuccessText{"Erledigt!\n", "Success!\n"};
inline constexpr BilingualText kConfirmBaudrateText{
    "ACHTUNG!!!   Neue Baudrate mit EEPROM und SENDEN bestaetigen!\n\n",
    "ATTENTION!!!   Confirm new baudrate with EEPROM and SEND!\n\n"};

// Tells the sensor on the serial link to use the rate of `chosen.baudIndex` (the order goes out
// at the old rate), reopens the port at the new rate and connects again with `chosen` (the
// window reads its connection controls into it right before), reading the parameters from
// `readFrom`. The sensor does not keep the rate by itself, so a successful change ends with a
// reminder to store it. Gives NoAnswer without a report when the order was not answered (the
// port then stays at the old rate; the exchange has reported), else the outcome of connecting
// again.
[[nodiscard]] ConnectOutcome ChangeBaudrate(Context& ctx, const LinkSettings& chosen,
                                            MemoryTarget readFrom);

}  // namespace qv
