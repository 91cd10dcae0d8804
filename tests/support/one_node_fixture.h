// The smallest stage for timing tests: a fresh engine, a running scene and
// one node on it, and a way to run whole frames.
#pragma once

#include <gtest/gtest.h>

#include "engine/scene/director.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"
#include "support/play_harness.h"

namespace eng::test {

class OneNodeTest : public ::testing::Test {
protected:
    static constexpr float kStep = 1.0f / 60;

    void SetUp() override {
        resetEngine();
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
        node = Node::create();
        scene->addChild(node);
    }
    void TearDown() override { resetEngine(); }
    void frames(int n, float dt = kStep) {
        for (int i = 0; i < n; ++i) Director::getInstance()->mainLoop(dt);
    }

    Scene* scene = nullptr;
    Node* node = nullptr;
};

}  // namespace eng::test
