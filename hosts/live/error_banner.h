// A strip across the bottom of the window that shows a content error (the
// generator's line with file and line number) over whatever scene runs,
// until it is cleared. It takes no touches: the game goes on under it.
#pragma once

#include <string>

#include "engine/core/ref.h"
#include "engine/scene/node.h"

namespace live {

class ErrorBanner {
public:
    ErrorBanner();
    ~ErrorBanner();

    // Shows `message` (an empty one hides the banner).
    void show(const std::string& message);
    void clear() { show(""); }
    const std::string& message() const { return message_; }
    bool isShown() const { return !message_.empty(); }

    // Keeps the banner on the running scene (call once a frame).
    void update();
    // The banner's node (its parent is the running scene while shown).
    eng::Node* node() const { return node_.get(); }

private:
    void redraw();

    eng::Ref<eng::Node> node_;
    std::string message_;
};

}  // namespace live
