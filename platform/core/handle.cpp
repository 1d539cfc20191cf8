/*
 * Issues and recycles handle slots through a free list, with a generation per slot separating
 * successive owners, and words the error for an empty reference.
 */
#include "platform/core/handle.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace engine {

Handle HandleTable::allocate(void* target) {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = std::uint32_t(slots_.size());
        slots_.push_back({});
    }
    slots_[index].target = target;
    return {index, slots_[index].generation};
}

void HandleTable::release(Handle h) {
    // A repeated release stops here because the generation has already moved on, so no index is
    // queued twice.
    if (h.index >= slots_.size() || slots_[h.index].generation != h.generation) return;
    Slot& slot = slots_[h.index];
    slot.target = nullptr;
    // A slot released at generation 1 is reissued at 2, so older handles resolve to null; wrapping
    // skips 0, the empty handle.
    if (++slot.generation == 0) slot.generation = 1;
    free_.push_back(h.index);
}

namespace detail {
std::string describeMissing(const char* typeName) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(typeName, nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : typeName;
    if (auto colon = name.rfind("::"); colon != std::string::npos) name = name.substr(colon + 2);
    return "empty reference to " + name;
}
}  // namespace detail

}  // namespace engine
