// Opacity and colour actions.
#pragma once

#include <cstdint>

#include "engine/actions/action.h"
#include "engine/core/color.h"

namespace eng {

// Blends from an opacity taken at start to a fixed one, so the same action can run on nodes of
// differing opacity.
class FadeTo : public ActionInterval {
public:
    static FadeTo* create(float duration, uint8_t opacity);
    // Containers call this again on each restart, so the start opacity belongs here, not in
    // create().
    void startWithTarget(Node* target) override;
    // Back easing can pass t above 1: fading 0 to 255 at t = 1.1 gives 280.5, more than uint8_t
    // holds.
    void update(float t) override;
    FadeTo* clone() const override;
    FadeTo* reverse() const override;  // null

protected:
    uint8_t to_ = 255;
    uint8_t from_ = 255;
};

// To opacity 255; reverse is FadeOut.
class FadeIn : public FadeTo {
public:
    static FadeIn* create(float duration);
    // A plain FadeTo copy would lose the FadeOut reverse.
    FadeIn* clone() const override;
    // Returns the shared base, as FadeOut is a sibling of FadeIn.
    FadeTo* reverse() const override;
};

// To opacity 0; reverse is FadeIn.
class FadeOut : public FadeTo {
public:
    static FadeOut* create(float duration);
    FadeOut* clone() const override;
    FadeTo* reverse() const override;
};

class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, uint8_t r, uint8_t g, uint8_t b);
    static TintTo* create(float duration, const Color3B& color) { return create(duration, color.r, color.g, color.b); }
    void startWithTarget(Node* target) override;
    void update(float t) override;
    TintTo* clone() const override;
    TintTo* reverse() const override;  // null

private:
    Color3B to_;
    Color3B from_;
};

// Adds signed deltas to each channel (results clamped to 0..255).
class TintBy : public ActionInterval {
public:
    // Deltas are int16_t because a channel can change by -255 to 255, beyond int8_t.
    static TintBy* create(float duration, int16_t dr, int16_t dg, int16_t db);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    TintBy* clone() const override;
    TintBy* reverse() const override;

private:
    int16_t dr_ = 0, dg_ = 0, db_ = 0;
    Color3B from_;
};

}  // namespace eng
