// The registry of live handles: one set of {kind, address} under one lock.
#include "core/handles.h"

#include <cstddef>
#include <functional>
#include <new>
#include <unordered_set>

#include "core/platform.h"

namespace Rastergem {

namespace {

// Address and kind together form the key, so one address can be listed under two kinds at once and
// a lookup under the wrong kind misses.
struct Entry {
    const void* object;
    HandleKind kind;
    bool operator==(const Entry& o) const { return object == o.object && kind == o.kind; }
};

struct EntryHash {
    size_t operator()(const Entry& e) const
    {
        // Both fields go in, as equality compares both. The multiplication spreads the small kind
        // values over more than the lowest bits.
        return std::hash<const void*>()(e.object) ^ (static_cast<size_t>(e.kind) * 0x9E3779B9u);
    }
};

struct HandleRegistry {
    plat::CriticalSection lock;
    std::unordered_set<Entry, EntryHash> live;
};

// Made and destroyed by LibraryAttach / LibraryDetach, never by static
// constructors (the lock is a Windows object).
alignas(HandleRegistry) unsigned char gStorage[sizeof(HandleRegistry)];
HandleRegistry* gRegistry = nullptr;  // null before load and after unload

}  // namespace

void HandleRegistryAttach()
{
    // Placement new into the static storage needs no heap block; a second attach keeps the
    // registry and its entries.
    if (!gRegistry) gRegistry = new (gStorage) HandleRegistry;
}

void HandleRegistryDetach()
{
    HandleRegistry* r = gRegistry;
    gRegistry = nullptr;
    if (r) r->~HandleRegistry();
}

bool RegisterHandle(HandleKind kind, const void* object)
{
    if (!gRegistry) return true;
    plat::LockGuard guard(gRegistry->lock);
    try {
        // Inserting an entry that is already listed changes nothing and counts as success; a
        // single unregister then removes it.
        gRegistry->live.insert(Entry{object, kind});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void UnregisterHandle(HandleKind kind, const void* object)
{
    if (!gRegistry) return;
    plat::LockGuard guard(gRegistry->lock);
    gRegistry->live.erase(Entry{object, kind});
}

bool IsLiveHandle(HandleKind kind, const void* object, bool (*test)(const void*))
{
    if (!object || !gRegistry) return false;
    plat::LockGuard guard(gRegistry->lock);
    // The test may read through the address, so it runs only after the address was found.
    if (gRegistry->live.find(Entry{object, kind}) == gRegistry->live.end()) return false;
    return !test || test(object);
}

bool ReleaseHandle(HandleKind kind, const void* object)
{
    if (!object || !gRegistry) return false;
    plat::LockGuard guard(gRegistry->lock);
    // The erase count decides under the lock: of two callers releasing one handle, one gets true.
    return gRegistry->live.erase(Entry{object, kind}) != 0;
}

}  // namespace Rastergem
