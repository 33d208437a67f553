// The thread's output ICC profile as JPEG APP2 "ICC_PROFILE" payloads.
#pragma once

#include "core/rgarray.h"

namespace Rastergem {

// Each payload: "ICC_PROFILE", 0, sequence number (from 1), segment count,
// then up to 65519 profile bytes. Empty when no profile is set.
void BuildICCOutputMarkers(RGPtrVector<RGArray<unsigned char>>& list);
void ClearICCOutputMarkers(RGPtrVector<RGArray<unsigned char>>& list);

}  // namespace Rastergem
