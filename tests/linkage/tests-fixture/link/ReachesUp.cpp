#include "ui/PanelContext.h"
