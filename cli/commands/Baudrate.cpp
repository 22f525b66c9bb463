/*
 * Changes the sensor's baud rate for set-baud: it connects, switches the rate in RAM through
 * ChangeBaudrate, and with --store reads the RAM parameter set and writes it to the EEPROM so the
 * rate is kept there. Without --store it reports the rate as not stored and, unless quiet, notes
 * how to keep it. Link failures at any step return kExitLinkFailure or the connection's own exit
 * code.
 */
#include <optional>

#include "cli/commands/Families.h"
#include "link/BaudRateChange.h"
#include "link/OpenLink.h"
#include "link/SerialLink.h"
#include "parameters/Transfer.h"

namespace qv::cli {

namespace {

constexpr BilingualText kBaudrateText{"Baudrate: ", "Baud rate: "};
constexpr BilingualText kStoredText{"Parameter im EEPROM gespeichert.",
                                    "Parameters stored in the EEPROM."};
// The panel asks for EEPROM and SEND; the tool has its own way to keep the rate. Wrapped around
// the rate.
constexpr BilingualText kKeepRateBefore{"Der Sensor behält ", "The sensor keeps "};
constexpr BilingualText kKeepRateMiddle{" Baud nur bis zum Ausschalten; set-baud ",
                                        " baud only until it is switched off; set-baud "};
constexpr BilingualText kKeepRateAfter{" --store speichert sie im EEPROM.",
                                       " --store keeps it in the EEPROM."};

}  // namespace

ExitCode RunSetBaud(Session& session) {
    const Options& o = session.options();
    Output& output = session.output();
    Context& ctx = session.ctx();
    // The rate is reported before connecting, so the JSON names it even when the connection fails.
    const long rate = BaudRateForIndex(o.newBaudIndex);
    output.value("baudRate", static_cast<std::int64_t>(rate));
    if (const ConnectResult r = session.connect(); r != ConnectResult::Connected) {
        return ExitCodeOf(r);
    }
    // The link settings are built with the new rate's index, not the one the session connected
    // with.
    const LinkSettings chosen = session.chosenLink(static_cast<std::uint16_t>(o.newBaudIndex));
    if (const ConnectResult r = session.reported(ChangeBaudrate(ctx, chosen, MemoryTarget::Ram));
        r != ConnectResult::Connected) {
        return ExitCodeOf(r);
    }
    output.line(session.text(kBaudrateText) + std::to_string(rate));
    if (!o.store) {
        output.value("stored", false);
        if (!o.quiet) {
            const std::string r = std::to_string(rate);
            session.note(session.text(kKeepRateBefore) + r + session.text(kKeepRateMiddle) + r +
                         session.text(kKeepRateAfter));
        }
        return kExitDone;
    }
    // What RAM holds now goes to the EEPROM unchanged, and the rate with it.
    Link& link = CurrentLink(ctx);
    // The set is read from RAM after the change, so it already carries the new rate; writing it
    // unchanged stores every other value as RAM holds it.
    const std::optional<ParameterRead> ram = ReadParameterSet(ctx, link, MemoryTarget::Ram);
    if (!ram) {
        return kExitLinkFailure;
    }
    const std::optional<std::uint16_t> reset =
        WriteParameterSet(ctx, link, ram->set, MemoryTarget::Eeprom);
    if (!reset) {
        return kExitLinkFailure;
    }
    output.value("stored", true);
    output.line(session.text(kStoredText));
    // A nonzero count of fields reset on the EEPROM write gives kExitParametersReset, even though
    // "stored" has already been reported true.
    return *reset > 0 ? kExitParametersReset : kExitDone;
}

}  // namespace qv::cli
