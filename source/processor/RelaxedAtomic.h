#pragma once

#include <atomic>

// A single setting shared between the message thread (writer) and the audio
// thread (reader). Each value stands alone, so relaxed ordering is enough; the
// wrapper keeps the field reading and writing like a plain value.
template <typename Type>
class RelaxedAtomic
{
public:
    constexpr RelaxedAtomic (Type initial = {}) noexcept : value (initial) {}
    RelaxedAtomic (const RelaxedAtomic& other) noexcept : value (other.load()) {}

    RelaxedAtomic& operator= (Type newValue) noexcept { store (newValue); return *this; }
    RelaxedAtomic& operator= (const RelaxedAtomic& other) noexcept { store (other.load()); return *this; }

    operator Type() const noexcept { return load(); }

    Type load() const noexcept { return value.load (std::memory_order_relaxed); }
    void store (Type newValue) noexcept { value.store (newValue, std::memory_order_relaxed); }

private:
    std::atomic<Type> value;
    static_assert (std::atomic<Type>::is_always_lock_free);
};
