#pragma once

#include "core/BilingualText.h"
#include "core/Context.h"

namespace qv {

// Each follows "COM7: ".
inline constexpr BilingualText kSameSensorBackText{"Derselbe Sensor ist wieder da (Seriennummer ",
                                                   "The same sensor is back (serial number "};
inline constexpr BilingualText kSameSensorLinkText{"), die Verbindung steht wieder.\n\n",
                                                   "); the link works again.\n\n"};
inline constexpr BilingualText kOtherSensorText{"Ein anderer Sensor antwortet: ",
                                                "Another sensor answers: "};
inline constexpr BilingualText kOtherSensorHintText{". Verbinden, um mit ihm zu arbeiten.\n\n",
                                                    ". Connect to work with it.\n\n"};

// How often a port that went away is looked for.
inline constexpr double kReturnCheckSeconds = 0.25;

// Serial port `port` went away: if it is the port of the open link, a handshake had found a sensor
// on it and ctx.app.reconnectSameSensor is set, the port is watched for the device to come back.
void WatchForKnownSensor(Context& ctx, int port);

// Ends the watch, if any.
void StopWatchingForSensor(Context& ctx);

// The watched port is there again: it is opened and the handshake run on it, without the
// parameter read (the parameters the operator sees stay as they are until Get). The same
// sensor (name and serial number) makes the link work again; another one is named and the port
// closed, for the operator to decide. While an operation runs, the check waits for the next
// look.
void KnownSensorPortBack(Context& ctx, int port);

}  // namespace qv
