// The filter framework as products and host layers see it: the context, the
// parameter block, the entry points and events, and the control API.
#pragma once

#include "framework/FrameworkConfig.h"
#include "framework/ControlRecord.h"
#include "framework/ParameterBlock.h"
#include "framework/FilterContext.h"
#include "framework/Events.h"
#include "framework/Progress.h"
#include "framework/Text.h"
#include "framework/Arrays.h"
#include "framework/Controls.h"
#include "framework/services/HostGlobals.h"
