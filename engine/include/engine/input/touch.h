// One finger on the screen. Locations are world points (y up, origin at the
// window's bottom left); hosts convert from their window coordinates.
#pragma once

#include "engine/core/geometry.h"
#include "engine/core/ref.h"

namespace eng {

class Touch : public RefCounted {
public:
    static Touch* create(int id, const Vec2& start);

    int getId() const { return id_; }
    Vec2 getLocation() const { return location_; }
    Vec2 getPreviousLocation() const { return previous_; }
    Vec2 getStartLocation() const { return start_; }
    // Location minus previous location.
    Vec2 getDelta() const { return location_ - previous_; }

    // Host side: the finger moved to `p`.
    void moveTo(const Vec2& p) { previous_ = location_; location_ = p; }

private:
    Touch(int id, const Vec2& start) : id_(id), location_(start), previous_(start), start_(start) {}
    int id_;
    Vec2 location_, previous_, start_;
};

}  // namespace eng
