// The frame every _rg6_ export runs in: operation scopes and RunExport, which
// finds the thread's record, clears and records the error and keeps every
// exception inside the library.
//
//   RG_EXPORT RGBOOL RG_CALL _rg6_CopyBuffer(const uint8_t* src, uint32_t ss, uint32_t rows, uint32_t ds, uint8_t* dst)
//   {
//       return RunExport<RGBOOL>("rg6_CopyBuffer", [&](Frame& f) -> RGBOOL {
//           if (!f.Require(src) || !f.Require(dst)) return FALSE;
//           return CopyBufferImpl(f.code, src, ss, rows, ds, dst);
//       });
//   }
#pragma once

#include <cstdint>
#include <cstdio>
#include <new>
#include <type_traits>

#include "core/rgerrors.h"
#include "core/rgexception.h"
#include "core/thread_state.h"

namespace Rastergem {

// Raises the calling thread's nesting counter for its lifetime. Only the
// outermost operation (counter 1) reports progress.
class OperationScope {
public:
    OperationScope() : ts_(GetThreadState()) { Enter(); }
    explicit OperationScope(ThreadState* ts) : ts_(ts) { Enter(); }
    ~OperationScope()
    {
        if (ts_) --ts_->nesting;
    }
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

private:
    void Enter()
    {
        if (ts_) ++ts_->nesting;
    }
    ThreadState* ts_;
};

// What operation objects begin with: their error code, then a scope.
struct ErrorScope {
    uint32_t code = 0;
    OperationScope scope;
};

// What an export's body sees: the thread's record and the code it records.
struct Frame {
    ThreadState& state;
    uint32_t code = 0;
    const char* name;

    // A required pointer: null records 5.
    bool Require(const void* p)
    {
        if (p) return true;
        code = kRgBadParameter;
        return false;
    }
    // Any other argument check: false records the given code.
    bool Check(bool ok, uint32_t failCode)
    {
        if (!ok) code = failCode;
        return ok;
    }
};

enum class FrameMode {
    Record,   // clear the last error first, record the outcome afterwards
    NoClear,  // record the outcome only (exports listed as not clearing)
    Quiet,    // neither: the body only needs the record and the exception guard
    // As NoClear, without the export's own operation scope: the body's engine is
    // the outermost operation and reports progress itself.
    NoClearUnscoped,
    // As Quiet, without the export's own operation scope: the engine records nothing
    // here and reports progress itself; the body records what it must.
    QuietUnscoped,
    // As Record, without the export's own operation scope: the engine enters its
    // own operation, so that it is the outermost one and reports progress.
    RecordUnscoped,
};

// Runs body(Frame&) -> R as one export. Without a thread record the export
// returns R{} (0, null, false) and records nothing. An exception becomes a
// code: RGException its own (17 when it has none), std::bad_alloc 1, others 17.
template <class R, class Body>
R RunExport(const char* name, Body&& body, FrameMode mode = FrameMode::Record) noexcept
{
    ThreadState* ts = GetThreadState();
    if (!ts) return R();
    if (mode == FrameMode::Record || mode == FrameMode::RecordUnscoped) SetError(*ts, kRgOk, name);
    Frame frame{*ts, 0, name};
    char detail[1000];
    detail[0] = '\0';
    std::conditional_t<std::is_void_v<R>, int, R> result{};
    {
        OperationScope scope(mode == FrameMode::NoClearUnscoped || mode == FrameMode::QuietUnscoped ||
                                     mode == FrameMode::RecordUnscoped
                                 ? nullptr
                                 : ts);
        try {
            if constexpr (std::is_void_v<R>) body(frame);
            else result = body(frame);
        } catch (const RGException& e) {
            frame.code = e.code ? e.code : kRgOperationFailed;
            std::snprintf(detail, sizeof detail, "%s", e.what());
            result = {};
        } catch (const std::bad_alloc&) {
            frame.code = kRgOutOfMemory;
            result = {};
        } catch (...) {
            frame.code = kRgOperationFailed;
            result = {};
        }
        if (mode != FrameMode::Quiet && mode != FrameMode::QuietUnscoped) SetError(*ts, frame.code, name, detail[0] ? detail : nullptr);
    }
    if constexpr (!std::is_void_v<R>) return result;
}

// The common boolean form: TRUE exactly when the body recorded no error.
template <class Body>
RGBOOL RunExportBool(const char* name, Body&& body, FrameMode mode = FrameMode::Record) noexcept
{
    uint32_t code = kRgOperationFailed;
    const bool ran = RunExport<bool>(name, [&](Frame& f) {
        body(f);
        code = f.code;
        return true;
    }, mode);
    return ran && code == 0 ? 1 : 0;
}

}  // namespace Rastergem
