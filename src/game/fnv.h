// FNV-1a over 64 bits, fed piece by piece: the hash of the battle state and of replay files.
#pragma once

#include <cstddef>
#include <cstdint>

struct Fnv64 {
    uint64_t h = 1469598103934665603ull;
    // Mixes in `size` bytes.
    void bytes(const void* data, size_t size) {
        const unsigned char* p = (const unsigned char*)data;
        for (size_t i = 0; i < size; i++) {
            h ^= p[i];
            h *= 1099511628211ull;
        }
    }
    // Mixes in the bytes of one value.
    template <class T>
    void value(const T& v) {
        bytes(&v, sizeof v);
    }
};
