// What the colour tests ask of the calling thread's error log.
#pragma once

#include <string>

#include "core/thread_state.h"

namespace Rastergem {

// The newest log entry names the export (its recorded name).
inline bool LastLogNames(const char* name)
{
    const auto& log = GetThreadState()->errorLog;
    return !log.empty() && log.back().text.find(name) != std::string::npos;
}

}  // namespace Rastergem
