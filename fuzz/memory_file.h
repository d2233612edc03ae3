// One file held in memory and served through the kit's file layer, so the
// media targets reach their readers exactly as a game's files do (the same
// opens, seeks and short reads) without touching the disk.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "kit/file_layer.h"

namespace memory_file {

inline constexpr std::string_view kPath = "fuzz.bin";

inline std::vector<std::uint8_t>& Bytes() {
    static std::vector<std::uint8_t> bytes;
    return bytes;
}

// Position of each open handle: a reader may open the file twice.
inline std::map<std::int64_t, std::int64_t>& Handles() {
    static std::map<std::int64_t, std::int64_t> handles;
    return handles;
}

inline std::int64_t* Position(std::int64_t handle) {
    auto it = Handles().find(handle);
    return it == Handles().end() ? nullptr : &it->second;
}

inline std::int64_t Size() { return static_cast<std::int64_t>(Bytes().size()); }

inline kit::FileLayerHooks Hooks() {
    kit::FileLayerHooks h;
    h.open = [](std::string_view path) -> std::int64_t {
        static std::int64_t next = 0;
        if (path != kPath) return 0;
        Handles()[++next] = 0;
        return next;
    };
    h.close = [](std::int64_t handle) { return Handles().erase(handle) == 1 ? 0 : -1; };
    h.tell = [](std::int64_t handle) -> std::int64_t {
        const std::int64_t* at = Position(handle);
        return at ? *at : -1;
    };
    h.seek = [](std::int64_t handle, std::int64_t offset, int origin) {
        std::int64_t* at = Position(handle);
        if (!at || origin < 0 || origin > 2) return -1;
        const std::int64_t base = origin == 0 ? 0 : origin == 1 ? *at : Size();
        if (offset < -base || offset > Size() - base) return -1;
        *at = base + offset;
        return 0;
    };
    h.read = [](void* buffer, std::int64_t elementSize, std::int64_t count, std::int64_t handle) -> std::int64_t {
        std::int64_t* at = Position(handle);
        if (!at || elementSize <= 0 || count < 0) return -1;
        const std::int64_t n = std::min(count, (Size() - *at) / elementSize);
        std::copy_n(Bytes().data() + *at, n * elementSize, static_cast<std::uint8_t*>(buffer));
        *at += n * elementSize;
        return n;
    };
    h.eof = [](std::int64_t handle) {
        const std::int64_t* at = Position(handle);
        return !at || *at >= Size() ? -1 : 0;
    };
    h.poll = [](std::int64_t handle) { return Position(handle) ? 1 : -1; };
    h.findFirst = [](std::string_view, kit::FileLayerEntry&) -> std::int64_t { return -1; };
    h.findNext = [](std::int64_t, kit::FileLayerEntry&) { return -1; };
    h.findClose = [](std::int64_t) { return 0; };
    return h;
}

// The input becomes the file's content; the hooks go in once.
inline void Serve(const std::uint8_t* data, std::size_t size) {
    static const bool installed = (kit::SetFileLayerHooks(Hooks()), true);
    (void)installed;
    Bytes().assign(data, data + size);
    Handles().clear();
}

}  // namespace memory_file
