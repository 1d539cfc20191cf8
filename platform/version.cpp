/*
 * Builds the version text from the release and the build id, which is read from the ELF notes
 * mapped into the running process, not from the file on disk.
 */
#include "platform/version.h"

#include <elf.h>
#include <link.h>

#include <cstring>

namespace engine {

namespace {

/// The GNU build id note of the program itself, in hex; empty without one.
std::string programBuildId() {
    std::string id;
    // The callback is a plain C function pointer, so the lambda captures nothing and gets `id`
    // through `out`. A non-zero return ends the walk.
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* out) -> int {
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                if (segment.p_type != PT_NOTE) continue;
                // Header addresses are relative to where the program was loaded, so the load base
                // is added.
                const char* at = reinterpret_cast<const char*>(info->dlpi_addr + segment.p_vaddr);
                const char* end = at + segment.p_memsz;
                while (at + sizeof(ElfW(Nhdr)) <= end) {
                    const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
                    const char* name = at + sizeof(ElfW(Nhdr));
                    // Name and descriptor are each padded to 4 bytes: a size of 5 takes up 8.
                    const char* desc = name + ((note->n_namesz + 3) & ~3u);
                    // A note that claims to run past its segment ends the scan of that segment.
                    if (desc + note->n_descsz > end) break;
                    if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 &&
                        std::memcmp(name, "GNU", 4) == 0) {
                        static constexpr char kHex[] = "0123456789abcdef";
                        auto* text = static_cast<std::string*>(out);
                        for (unsigned k = 0; k < note->n_descsz; ++k) {
                            auto byte = static_cast<unsigned char>(desc[k]);
                            *text += kHex[byte >> 4];
                            *text += kHex[byte & 15];
                        }
                        return 1;
                    }
                    at = desc + ((note->n_descsz + 3) & ~3u);
                }
            }
            return 1;  // the first object listed is the program; libraries do not count
        },
        &id);
    return id;
}

}  // namespace

const std::string& buildVersion() {
    // Worked out on the first call and kept, so the returned reference stays valid for later
    // callers.
    static const std::string version = [] {
        std::string id = programBuildId();
        return id.empty() ? std::string(VARNHOLT_VERSION)
                          : std::string(VARNHOLT_VERSION) + " build " + id;
    }();
    return version;
}

}  // namespace engine
