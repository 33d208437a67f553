// The host record's published layout lives with the framework, which reads it
// too; the host layers and the test host include it through here.
#pragma once

#include "framework/services/FilterHostRecord.h"
