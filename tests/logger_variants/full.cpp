// Interface version 1 with all six exports.
#include "variant_trace.h"

VARIANT_GET_DLL_VERSION(1)
VARIANT_OPEN
VARIANT_CLOSE
VARIANT_GET_ERROR_MSG
VARIANT_LOG
VARIANT_LOGS
