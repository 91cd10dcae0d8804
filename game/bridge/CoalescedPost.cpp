#include "bridge/CoalescedPost.h"

#include <memory>

#include "platform/GamePlatform.h"

namespace {

// Clears the flag when the queued work goes, run or dropped (an engine
// reset empties the queue), so a dropped post never blocks the next one.
class PostedToken {
public:
    explicit PostedToken(std::atomic<bool>& posted) : posted_(posted) {}
    PostedToken(const PostedToken&) = delete;
    ~PostedToken() { posted_.store(false); }

private:
    std::atomic<bool>& posted_;
};

}  // namespace

void CoalescedPost::post(uint64_t value) {
    latest_.store(value);
    if (posted_.exchange(true)) return;  // the waiting post will read it
    auto token = std::make_shared<PostedToken>(posted_);
    GamePlatform::runOnMainThread([this, token] {
        // Clear before reading: a call from now on posts anew, so none is lost.
        posted_.store(false);
        apply_(latest_.load());
    });
}
