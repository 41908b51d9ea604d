#include "platform/core/resources.h"

#include <map>

namespace pd {
namespace {

struct Unloaders {
    std::map<int, Resources::Unloader> byId;
    int next = 0;
};

Unloaders& unloaders() {
    static Unloaders u;
    return u;
}

}  // namespace

int Resources::addUnloader(Unloader unloader) {
    Unloaders& u = unloaders();
    u.byId[++u.next] = std::move(unloader);
    return u.next;
}

void Resources::removeUnloader(int id) { unloaders().byId.erase(id); }

void Resources::unloadUnusedAssets() {
    // A copy: an unloader may register or remove others.
    const auto all = unloaders().byId;
    for (const auto& [id, unload] : all) unload();
}

}  // namespace pd
