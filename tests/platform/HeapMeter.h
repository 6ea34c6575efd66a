// How much heap memory the process holds above a starting point, and the
// most it held since. Under AddressSanitizer every allocation and release is
// counted through the allocator's hooks, so the peak is exact; elsewhere the
// C library's figures are read at each Sample.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VLD_HEAP_HOOKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VLD_HEAP_HOOKS 1
#endif

#ifdef VLD_HEAP_HOOKS
#include <sanitizer/allocator_interface.h>
#else
#include <malloc.h>
#endif

class HeapMeter {
public:
    HeapMeter() {
        Install();
        Start();
    }
    // From now on.
    void Start() {
        Sample();
        m_Base = Current();
        Peak().store(m_Base);
    }
    // Notes the present figure (needed only without the hooks).
    void Sample() {
#ifndef VLD_HEAP_HOOKS
        const struct mallinfo2 m = mallinfo2();
        Counted().store(static_cast<int64_t>(m.uordblks + m.hblkhd));
        Raise(Counted().load());
#endif
    }
    int64_t Now() {
        Sample();
        return Current() - m_Base;
    }
    int64_t Most() {
        Sample();
        return Peak().load() - m_Base;
    }
#ifdef VLD_HEAP_HOOKS
    static void Install() {
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
        (void)installed;
    }
#else
    static void Install() {}
#endif

private:
    static std::atomic<int64_t>& Counted() {
        static std::atomic<int64_t> bytes{0};
        return bytes;
    }
    static std::atomic<int64_t>& Peak() {
        static std::atomic<int64_t> bytes{0};
        return bytes;
    }
    static void Raise(int64_t now) {
        int64_t seen = Peak().load();
        while (now > seen && !Peak().compare_exchange_weak(seen, now)) {
        }
    }
    static int64_t Current() { return Counted().load(); }
#ifdef VLD_HEAP_HOOKS
    static void OnMalloc(const volatile void*, std::size_t size) {
        Raise(Counted().fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size));
    }
    static void OnFree(const volatile void* p) {
        Counted().fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(p))));
    }
#endif

    int64_t m_Base = 0;
};

// Counting from the program's start, so releases of blocks made before a
// meter was made are matched by their allocations.
inline const bool g_HeapMeterInstalled = (HeapMeter::Install(), true);
