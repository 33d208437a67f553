#include "framework/tests/TestSupport.h"
