/* The core's buffer exports now live in rastergem_core.h; kept for sources
 * that still include this name. */
#include "rastergem_core.h"
