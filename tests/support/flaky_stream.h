// flaky_stream.h -- a stream over bytes whose read fails once, at a chosen offset, then would go on
//
// For fopencookie: the reader's tests and the old-against-new reader comparison both feed it
// pictures through one, with or without seeking.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

struct FlakyStream {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
    size_t failAt;
    int failure = EIO;  // the errno of the one failed read
    bool failed = false;
};

inline ssize_t readFlaky(void* cookie, char* out, size_t size) {
    FlakyStream& stream = *static_cast<FlakyStream*>(cookie);
    if (!stream.failed && stream.at + size > stream.failAt) {
        const size_t part = stream.failAt - stream.at;
        if (part == 0) {
            stream.failed = true;
            errno = stream.failure;
            return -1;
        }
        size = part;
    }
    size = std::min(size, stream.bytes->size() - stream.at);
    std::memcpy(out, stream.bytes->data() + stream.at, size);
    stream.at += size;
    return ssize_t(size);
}

inline int seekFlaky(void* cookie, off64_t* offset, int whence) {
    FlakyStream& stream = *static_cast<FlakyStream*>(cookie);
    const off64_t end = off64_t(stream.bytes->size());
    const off64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? off64_t(stream.at) : end;
    const off64_t target = base + *offset;
    if (target < 0 || target > end) return -1;
    stream.at = size_t(target);
    *offset = target;
    return 0;
}

// The stream as a FILE, seekable or not; nullptr if it cannot be opened.
inline FILE* openFlaky(FlakyStream& stream, bool seekable) {
    const cookie_io_functions_t calls = {readFlaky, nullptr, seekable ? seekFlaky : nullptr, nullptr};
    return fopencookie(&stream, "rb", calls);
}
