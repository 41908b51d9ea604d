#pragma once
// Letting go of loaded assets that nothing uses any more (after a screen that
// showed many models, before a mission loads). Each cache registers how it
// drops what only it still holds.

#include <functional>

namespace pd {

class Resources {
public:
    using Unloader = std::function<void()>;
    // Registered until removeUnloader with the returned id.
    static int addUnloader(Unloader unloader);
    static void removeUnloader(int id);
    // Runs every registered unloader.
    static void unloadUnusedAssets();
};

}  // namespace pd
