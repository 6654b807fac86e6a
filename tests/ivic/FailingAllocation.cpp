/*
 * Counts the bytes a thread asks of the global operator new and can make one chosen request fail.
 * A test arms the countdown with failAllocation, runs its code, then reads allocationFailed. The
 * throwing forms of new turn a null from allocate into std::bad_alloc, while the nothrow forms
 * hand it on. The state is thread_local, so arming and reading have to happen on the thread that
 * allocates.
 */
#include "FailingAllocation.h"

#include <cstddef>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ZELTO_REPLACE_NEW 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZELTO_REPLACE_NEW 0
#endif
#endif
#ifndef ZELTO_REPLACE_NEW
#define ZELTO_REPLACE_NEW 1
#endif

namespace {

thread_local unsigned countdown = 0; // 0: disarmed
thread_local bool failed = false;
thread_local std::size_t allocated = 0;

// True when this allocation is the one to fail.
[[maybe_unused]] bool failsNow() {
    // After failAllocation(3) the countdown drops to 2, then 1, and the third call brings it to 0
    // and fails. It stays at 0, so later allocations succeed again.
    if (countdown == 0) return false;
    if (--countdown != 0) return false;
    failed = true;
    return true;
}

} // namespace

namespace ivic::test {

bool allocationFailuresAvailable() {
    return ZELTO_REPLACE_NEW != 0;
}

void failAllocation(unsigned nth) {
    countdown = nth;
    failed = false;
}

bool allocationFailed() {
    return failed;
}

std::size_t allocatedBytes() {
    return allocated;
}

} // namespace ivic::test

#if ZELTO_REPLACE_NEW

namespace {

void* allocate(std::size_t size, std::size_t alignment) {
    // The chosen request returns before the count, so its bytes are not added to allocated.
    if (failsNow()) return nullptr;
    // Operator new owes its caller a non-null pointer even for zero bytes, while malloc(0) may
    // return null, which allocateOrThrow would take for a failure.
    if (size == 0) size = 1;
    allocated += size;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    void* block = nullptr;
    return posix_memalign(&block, alignment, size) == 0 ? block : nullptr;
}

void* allocateOrThrow(std::size_t size, std::size_t alignment) {
    void* block = allocate(size, alignment);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

} // namespace

void* operator new(std::size_t size) {
    return allocateOrThrow(size, 0);
}
void* operator new[](std::size_t size) {
    return allocateOrThrow(size, 0);
}
void* operator new(std::size_t size, std::align_val_t a) {
    return allocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return allocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(size, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept {
    // free takes blocks from both malloc and posix_memalign, so no form of delete needs the size
    // or alignment. allocated is not lowered here: it is a running total, not the memory in use.
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}

#endif
