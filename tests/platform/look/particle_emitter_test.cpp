#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/look/particle_emitter.h"

namespace pd {
namespace {

// A cloud bank: full from the start, every particle inside the turned box,
// none born at the centre alone.
TEST(ParticleEmitter, PrewarmedBoxIsFullAtOnceAndKeepsInsideTheBox) {
    World world;
    GameObject* g = GameObject::create("Clouds");
    g->setActive(false);
    g->transform().setPosition({100, 800, -50});
    g->transform().setRotation(Quaternion::Euler(0, 90, 0));
    auto* e = g->addComponent<ParticleEmitter>();
    e->maxParticles = 200;
    e->speed = 0.0f;
    e->lifetime = 1e9f;
    e->playing = false;
    e->shapeSize = {400, 20, 100};
    e->prewarm = true;
    g->setActive(true);
    ASSERT_EQ(e->particles().size(), 200u);
    float spreadX = 0.0f, spreadZ = 0.0f;
    for (const Particle& p : e->particles()) {
        // Yaw 90 turns the box's x onto world z.
        const Vector3 d = p.position - Vector3{100, 800, -50};
        EXPECT_LE(std::fabs(d.z), 200.0f);
        EXPECT_LE(std::fabs(d.y), 10.0f);
        EXPECT_LE(std::fabs(d.x), 50.0f);
        spreadX = std::fmax(spreadX, std::fabs(d.x));
        spreadZ = std::fmax(spreadZ, std::fabs(d.z));
    }
    EXPECT_GT(spreadZ, 150.0f);
    EXPECT_GT(spreadX, 35.0f);
    // Enabled again with particles alive: no second batch.
    e->setEnabled(false);
    e->setEnabled(true);
    world.frame(1.0 / 60.0);
    EXPECT_EQ(e->particles().size(), 200u);
}

TEST(ParticleEmitter, WithoutAShapeParticlesAreBornAtTheObject) {
    World world;
    GameObject* g = GameObject::create("Puff");
    g->transform().setPosition({3, 4, 5});
    auto* e = g->addComponent<ParticleEmitter>();
    e->speed = 0.0f;
    EXPECT_TRUE(e->particles().empty()) << "no prewarm: nothing until it plays";
    e->emit(5);
    for (const Particle& p : e->particles()) EXPECT_EQ(p.position, (Vector3{3, 4, 5}));
}

}  // namespace
}  // namespace pd
