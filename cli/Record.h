#pragma once

// The provisioning record: the file `provision --record` appends to, its times, its lines, the
// reader that takes them one by one and the summary of a whole record.
#include "cli/RecordFile.h"
#include "cli/RecordLine.h"
#include "cli/RecordReader.h"
#include "cli/RecordSummary.h"
#include "cli/RecordTime.h"
