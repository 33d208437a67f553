// Finding, creating and releasing the calling thread's ThreadState; error
// recording, the error log, progress reports and trace texts.
#include "core/thread_state.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>

#include "core/library.h"

namespace Rastergem {

namespace {

std::atomic<bool> gFailCreation{false};

// Thrown and caught inside GetThreadState only.
struct TlsException {
    uint32_t code;
};

constexpr size_t kLogKeep = 50;  // older entries go before an append; 51 after it

void AppendLog(ThreadState& ts, const char* text, uint32_t code, uint32_t level)
{
    try {
        while (ts.errorLog.size() > kLogKeep) ts.errorLog.pop_front();
        ts.errorLog.push_back(ErrorLogEntry{text ? text : "", code, level});
    } catch (const std::bad_alloc&) {
        // A log entry is not worth failing the caller's operation.
    }
}

ThreadState* CurrentRecord(const ThreadStateHolder* h)
{
    if (!h || h->slot == plat::kTlsOutOfIndexes) return nullptr;
    return static_cast<ThreadState*>(plat::TlsGetSlot(h->slot));
}

}  // namespace

ThreadState* GetThreadState()
{
    ThreadStateHolder* h = Holder();
    if (!h || h->slot == plat::kTlsOutOfIndexes) return nullptr;
    if (auto* ts = static_cast<ThreadState*>(plat::TlsGetSlot(h->slot))) return ts;
    if (gFailCreation.load(std::memory_order_relaxed)) return nullptr;

    ThreadState* ts = nullptr;
    try {
        ts = new ThreadState;
    } catch (...) {
        return nullptr;
    }
    try {
        if (!plat::TlsSetSlot(h->slot, ts)) throw TlsException{plat::LastSystemError()};
    } catch (const TlsException&) {
        delete ts;
        return nullptr;
    }
    plat::LockGuard guard(h->lock);
    try {
        h->records.push_back(ts);
    } catch (const std::bad_alloc&) {
        // Unlisted records would outlive the unload: give this one up.
        plat::TlsSetSlot(h->slot, nullptr);
        delete ts;
        return nullptr;
    }
    return ts;
}

bool HasThreadState() { return CurrentRecord(Holder()) != nullptr; }

void ReleaseThreadState()
{
    ThreadStateHolder* h = Holder();
    ThreadState* ts = CurrentRecord(h);
    if (!ts) return;
    // A callback that ends the thread's state in the middle of an operation
    // would pull the record from under that operation; it stays until later.
    if (ts->nesting != 0) return;
    plat::TlsSetSlot(h->slot, nullptr);
    {
        plat::LockGuard guard(h->lock);
        auto it = std::find(h->records.begin(), h->records.end(), ts);
        if (it != h->records.end()) h->records.erase(it);
    }
    delete ts;
}

void OnThreadDetach()
{
    ThreadState* ts = CurrentRecord(Holder());
    if (!ts) return;
    ts->jpeg.inputMarkers.Clear();
    ts->jpeg.outputMarkers.Clear();
    ts->png.inputTexts.clear();
    ts->png.outputTexts.clear();
    ReleaseThreadState();
}

void SetError(uint32_t code, const char* function, const char* detail)
{
    if (ThreadState* ts = GetThreadState()) SetError(*ts, code, function, detail);
}

void SetError(ThreadState& ts, uint32_t code, const char* function, const char* detail)
{
    if (code != 0) {
        const plat::LocalClock now = plat::LocalTimeOfDay();
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d", now.hour, now.minute, now.second);
        const char* name = function ? function : "(unspecified function)";
        char message[1000];
        if (detail)
            std::snprintf(message, sizeof message, "Error %d in %s (%s) [%s]", static_cast<int>(code), name, stamp, detail);
        else
            std::snprintf(message, sizeof message, "Error %d in %s (%s)", static_cast<int>(code), name, stamp);
        if (ts.errorCallback) ts.errorCallback(code, name, ts.errorUser);
        AppendLog(ts, message, code, kLogLevelError);
    }
    ts.lastError = code;
}

void AddErrorLogEntry(const char* text, uint32_t code, uint32_t level, bool quiet)
{
    ThreadState* ts = GetThreadState();
    if (!ts) return;
    if (!quiet) DebugBreakHook(level, text);
    AppendLog(*ts, text, code, level);
}

bool HasProgressCallback()
{
    ThreadState* ts = GetThreadState();
    return ts && ts->progressCallback;
}

void SetProgressCallback(RGProgressCallback fn, RGUserValue user)
{
    if (ThreadState* ts = GetThreadState()) {
        ts->progressCallback = fn;
        ts->progressUser = user;
    }
}

bool ReportProgress(uint32_t& code, uint32_t done, uint32_t total)
{
    ThreadState* ts = GetThreadState();
    if (!ts || ts->nesting != 1 || !ts->progressCallback) return true;
    if (ts->progressCallback(done, total, ts->progressUser)) return true;
    code = 14;
    return false;
}

void DebugTrace(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    plat::DebugOutput(text);
}

void DebugBreakHook(uint32_t, const char*) {}

// ---- Records with global blocks ----

void IconFrame::Clear()
{
    plat::GlobalFreeBlock(image);
    plat::GlobalFreeBlock(mask);
    *this = IconFrame{};
}

void IconFrameList::Clear()
{
    for (IconFrame& f : frames) f.Clear();
    frames.clear();
}

void GifFrameSet::Clear()
{
    for (GifFrame& f : frames) plat::GlobalFreeBlock(f.pixels);
    frames.clear();
    frameCount = screenWidth = screenHeight = loopCount = backgroundIndex = 0;
    std::fill(std::begin(globalPalette), std::end(globalPalette), RGBQuad{});
}

namespace test_hooks {
void FailThreadStateCreation(bool fail) { gFailCreation.store(fail, std::memory_order_relaxed); }
}  // namespace test_hooks

}  // namespace Rastergem
