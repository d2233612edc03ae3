// Slot table behind every kit handle: index plus generation, so a handle is
// never reused within a run and a stale one is recognised.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace kit {

template <typename T>
class HandleTable {
public:
    // Returns the new handle, or -1 when the table is full.
    int Add(T value) {
        std::uint32_t index;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            if (slots_.size() >= kMaxSlots) return -1;
            index = static_cast<std::uint32_t>(slots_.size());
            slots_.emplace_back();
        }
        Slot& s = slots_[index];
        s.value = std::make_unique<T>(std::move(value));
        ++count_;
        return static_cast<int>((s.generation << kIndexBits) | index);
    }
    T* Get(int handle) {
        if (handle < 0) return nullptr;
        std::uint32_t index = static_cast<std::uint32_t>(handle) & kIndexMask;
        std::uint32_t generation = static_cast<std::uint32_t>(handle) >> kIndexBits;
        if (index >= slots_.size()) return nullptr;
        Slot& s = slots_[index];
        if (!s.value || s.generation != generation) return nullptr;
        return &*s.value;
    }
    // Hands out the value and frees the handle (nullptr for a bad handle):
    // the handle answers as deleted while its value lives on elsewhere.
    std::unique_ptr<T> Take(int handle) {
        if (!Get(handle)) return nullptr;
        std::uint32_t index = static_cast<std::uint32_t>(handle) & kIndexMask;
        Slot& s = slots_[index];
        std::unique_ptr<T> value = std::move(s.value);
        // Generations wrap within 11 bits; a slot whose generation would wrap
        // is retired so that no handle is ever handed out twice.
        if (++s.generation < kMaxGeneration) free_.push_back(index);
        --count_;
        return value;
    }
    bool Remove(int handle) { return Take(handle) != nullptr; }
    template <typename F>
    void ForEach(F&& f) {
        for (std::size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].value)
                f(static_cast<int>((slots_[i].generation << kIndexBits) | i), *slots_[i].value);
    }
    void Clear() {
        for (std::size_t i = 0; i < slots_.size(); ++i) {
            if (slots_[i].value) {
                slots_[i].value.reset();
                if (++slots_[i].generation < kMaxGeneration) free_.push_back(static_cast<std::uint32_t>(i));
            }
        }
        count_ = 0;
    }
    std::size_t Count() const { return count_; }

private:
    static constexpr int kIndexBits = 20;
    static constexpr std::uint32_t kIndexMask = (1u << kIndexBits) - 1;
    static constexpr std::size_t kMaxSlots = 1u << kIndexBits;
    static constexpr std::uint32_t kMaxGeneration = 1u << 11;  // keeps handles positive
    struct Slot {
        std::unique_ptr<T> value;  // stable address while the table grows
        std::uint32_t generation = 0;
    };
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::size_t count_ = 0;
};

}  // namespace kit
