#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/runner.h"
#include "platform/core/shared_library.h"
#include "platform/render/game_frontend.h"

namespace {

// The window, the drawing and the devices (SDL2, SDL2_ttf, epoxy) live in a
// module beside this program, loaded only when a window or a screenshot is
// asked for, so that a headless run starts without mapping those libraries.
// The module runs on this program's engine, whose symbols it exports.
std::unique_ptr<pd::Frontend> loadGameFrontend(const std::filesystem::path& dataRoot) {
    const std::filesystem::path folder = pd::executableDirectory();
    std::string error = "cannot tell the program's folder from /proc/self/exe";
    pd::render::GameFrontendEntry make = nullptr;
    if (!folder.empty()) {
        const std::filesystem::path file = folder / PD_FRONTEND_MODULE;
        if (std::optional<pd::SharedLibrary> module = pd::SharedLibrary::open(file.string(), error))
            module->bind(make, pd::render::kGameFrontendEntry, error);
    }
    if (!make) {
        std::fprintf(stderr, "paradrop: cannot load the window module: %s\n", error.c_str());
        return nullptr;
    }
    return std::unique_ptr<pd::Frontend>(make(dataRoot.c_str()));
}

// A mission allocates a few tens of megabytes in small blocks (scene files,
// objects, components), and every fresh 4 KiB page of heap costs a kernel
// fault: some thousands of them, several percent of a headless mission. The
// heap is grown once here by a generous margin and that span is asked for in
// transparent huge pages, which leaves a few dozen faults. Where huge pages
// are off this changes nothing but the margin.
void growHeapInHugePages() {
    constexpr std::size_t kMargin = std::size_t{64} << 20;
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    // malloc keeps this much free above the top of the heap, growing and
    // trimming it in these steps rather than a page or two at a time.
    mallopt(M_TOP_PAD, static_cast<int>(kMargin));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kMargin));
    const auto start = reinterpret_cast<std::uintptr_t>(sbrk(0));
    // Blocks below the mmap threshold come from the heap: take some until the break moves.
    void* probes[16];
    int taken = 0;
    while (taken < 16 && reinterpret_cast<std::uintptr_t>(sbrk(0)) == start) probes[taken++] = std::malloc(64 << 10);
    for (int i = 0; i < taken; ++i) std::free(probes[i]);
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t to = end & ~(kHugePage - 1);
    if (end != start && to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
}

}  // namespace

int main(int argc, char** argv) {
    growHeapInHugePages();
    return pd::app::run(argc, argv, &loadGameFrontend);
}
