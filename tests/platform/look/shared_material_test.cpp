/*
 * Checks materials that several renderers share by name, and how a change to one reaches them all.
 * The shared looks live in a static registry, outside any World, while each renderer keeps its own
 * material beside the name. Asking a renderer for its look resolves the name through that
 * registry, and an empty name leaves it with its own material. The last test fills references and
 * texture looks from JSON, by field name.
 */
#include <gtest/gtest.h>

#include "platform/core/world.h"
#include "platform/look/mesh_renderer.h"
#include "platform/look/shared_material.h"
#include "platform/scene/scene_loader.h"

namespace pd {
namespace {

class SharedMaterialTest : public ::testing::Test {
protected:
    // The registry outlasts each test's World, so it is emptied on both sides to keep names such
    // as "gun" from carrying a look into the next test.
    void SetUp() override { SharedMaterials::clear(); }
    void TearDown() override { SharedMaterials::clear(); }

    static MeshRenderer* renderer(const char* name, const char* shared, Color own, const char* texture = "") {
        auto* r = GameObject::create(name)->addComponent<MeshRenderer>();
        r->material.color = own;
        r->material.texture = texture;
        r->sharedMaterial = shared;
        return r;
    }
};

TEST_F(SharedMaterialTest, EveryRendererNamingItIsReskinnedAtOnce) {
    World world;
    MeshRenderer* stock = renderer("Stock", "gun", Color::gray(), "metal");
    MeshRenderer* barrel = renderer("Barrel", "gun", Color::red());
    MeshRenderer* sight = renderer("Sight", "", Color::black(), "metal");

    // The first renderer to be drawn gives the material its look; the others follow it.
    EXPECT_EQ(stock->look().texture, "metal");
    EXPECT_EQ(barrel->look().texture, "metal");
    // 0.5 is the red part of the stock's gray; the barrel's own red would give 1.
    EXPECT_FLOAT_EQ(barrel->look().color.r, 0.5f);

    SharedMaterialRef("gun").setMainTexture({"camo", Color(0.2f, 0.4f, 0.1f)});
    for (MeshRenderer* r : {stock, barrel}) {
        EXPECT_EQ(r->look().texture, "camo");
        EXPECT_FLOAT_EQ(r->look().color.g, 0.4f);
    }
    // Its own material is left alone, and a renderer with no shared material keeps its own look.
    EXPECT_EQ(stock->material.texture, "metal");
    EXPECT_EQ(sight->look().texture, "metal");
    EXPECT_FLOAT_EQ(sight->look().color.r, 0.0f);
}

TEST_F(SharedMaterialTest, ATextureSetBeforeAnyRendererWinsAndOutlivesTheWorld) {
    {
        // This world is gone before the mission's begins, so the skin can only come from the
        // registry. Body's own white and wood must not replace it.
        World menu;
        SharedMaterials::setMainTexture("outfit", {"camo", Color(0.9f, 0.8f, 0.6f)});
    }
    World mission;
    MeshRenderer* body = renderer("Body", "outfit", Color::white(), "wood");
    EXPECT_EQ(body->look().texture, "camo");
    EXPECT_FLOAT_EQ(body->look().color.b, 0.6f);
    EXPECT_EQ(SharedMaterialRef().get(), nullptr);
    SharedMaterialRef().setMainTexture({"metal", Color::white()});  // an empty reference does nothing
    EXPECT_EQ(SharedMaterials::find(""), nullptr);
}

// A screen's fields hold material names and texture looks, as scene files write them.
class SkinHolder : public Component {
public:
    std::vector<SharedMaterialRef> materials;
    std::vector<TextureLook> skins;
    static void describe(TypeBuilder<SkinHolder>& t) {
        t.field("materials", &SkinHolder::materials).field("skins", &SkinHolder::skins);
    }
};
// Registers the type during static initialisation, so setField can find its fields by name when
// the test runs.
[[maybe_unused]] const TypeInfo& skinHolderType =
    TypeRegistry::add(makeComponentType<SkinHolder>("SharedMaterialTestSkinHolder"));

TEST_F(SharedMaterialTest, FieldsReadFromSceneData) {
    World world;
    auto* holder = GameObject::create("Holder")->addComponent<SkinHolder>();
    std::string error;
    ASSERT_TRUE(setField(*holder, "materials", Json::parse(R"(["gun_M1911", null])"), error)) << error;
    ASSERT_TRUE(setField(*holder, "skins", Json::parse(R"([{"pattern": "camo", "tint": "#808000"}])"), error))
        << error;
    ASSERT_EQ(holder->materials.size(), 2u);
    EXPECT_EQ(holder->materials[0].name(), "gun_M1911");
    // A null entry keeps its place in the list as an empty reference, which tests as false.
    EXPECT_FALSE(holder->materials[1]);
    EXPECT_EQ(holder->skins.at(0).pattern, "camo");
    // Hex 80 is 128, and 128 / 255 is about 0.502.
    EXPECT_NEAR(holder->skins.at(0).tint.r, 0.5f, 0.01f);
    // A number is neither a name nor null, so the read must fail.
    EXPECT_FALSE(setField(*holder, "materials", Json::parse("[3]"), error));
}

}  // namespace
}  // namespace pd
