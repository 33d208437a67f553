/* The filter exports live in include/rastergem_filters.h; kept for sources
 * that still include this path. */
#include <rastergem_filters.h>
