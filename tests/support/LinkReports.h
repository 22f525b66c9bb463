#pragma once

// The link-error reports as the window shows them: the texts and the recording operator's side
// are in LinkReportTexts.h.

#include <string>

#include "support/LinkReportTexts.h"
#include "ui/ControlIds.h"
#include "ui/PanelContext.h"

namespace qv::test {

// The buttons that need a working link; a link-error report dims them.
inline constexpr int kLinkButtons[] = {CONNP_BUTTON_ACCEPT, CONNP_BUTTON_CHANGE_BAUDRATE,
                                       CONNP_BUTTON_GEN_HW_INFO_FILE};

// As after a successful connection, so that a report's every effect shows: LinkOk set, the
// link buttons usable, the parameter page in front. The status box is left alone.
void makeLinkWork(PanelContext& ctx);

// A link-error report's every effect: the status box ends with the message and an empty
// line (and perhaps the line that explains it, and another), LinkOk is 0, the link buttons are
// dimmed and the connection page is in front.
void expectLinkErrorReport(PanelContext& ctx, const std::string& message);

}  // namespace qv::test
