// A subsystem file that reaches into the window: the seam check must refuse it.
#include "protocol/Frame.h"
#include "ui/Controls.h"

int reachesUp() {
    return qv::CONNP_TEXTBOX_STATUS;
}
