// Base of the painting engine's class chain: the three images of a stroke,
// the image caches, the stamp queue and the face sprite's texture refresh.
// The brush rules are added by DrawClearManager, DrawCoverManager and
// DrawCopyManager; DrawImageManager is the singleton the rooms use.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "engine/render/image.h"
#include "engine/scene/node.h"
#include "painting/DrawImageIcon.h"
#include "painting/DrawRect.h"
#include "painting/PaintKernels.h"
#include "painting/PaintView.h"

namespace eng {
class Sprite;
class Texture2D;
}  // namespace eng

class DrawManager : public eng::Node {
public:
    // The cached image of `name` in the init / draw cache (exact string
    // match); decoded and appended on a miss. Never null: a file that fails
    // to decode is cached as an empty image. The two caches are separate, so
    // one file name can be both a face and a draw image as two objects.
    eng::Image* getInitImageIcon(const std::string& name);
    eng::Image* getDrawImageIcon(const std::string& name);
    // Null when `name` is empty or has no ".png" in it; else as above.
    eng::Image* getRangeImageIcon(const std::string& name);

    // True when (x, y) may be painted: no range image, an offset outside its
    // data, or a non-zero alpha there.
    bool getIsRange(int x, int y) const;

    // Decodes `name` again into every cached face image of that name, in
    // place (the same object stays registered with the current stroke).
    // When that is the current stroke's face, its queued stamps are dropped.
    void clearDrawImage(const std::string& name);

    // After a batch that changed pixels: shows the face image on the sprite.
    void addSpriteTexture();

    virtual eng::Image* getInitImage() const { return initImage_.get(); }
    virtual void setInitImage(eng::Image* image) { initImage_ = image; }
    virtual eng::Image* getDrawImage() const { return drawImage_.get(); }
    virtual void setDrawImage(eng::Image* image) { drawImage_ = image; }
    virtual eng::Image* getRangeImage() const { return rangeImage_.get(); }
    virtual void setRangeImage(eng::Image* image) { rangeImage_ = image; }
    virtual bool getIsAuto() const { return isAuto_; }
    virtual void setIsAuto(bool isAuto) { isAuto_ = isAuto; }
    virtual int getRadius() const { return radius_; }
    virtual void setRadius(int radius) { radius_ = radius; }
    virtual DRAWTYPE getDrawType() const { return drawType_; }
    virtual void setDrawType(DRAWTYPE type) { drawType_ = type; }

    // The face sprite, held weakly: null when none was given or it died.
    eng::Sprite* getSprite() const;
    void setSprite(eng::Sprite* sprite);

    // Inspection (tests, tools).
    const std::deque<DrawRect>& getPendingRects() const { return pendingRects_; }
    const std::vector<DrawImageIcon>& getInitIcons() const { return initIcons_; }
    const std::vector<DrawImageIcon>& getDrawIcons() const { return drawIcons_; }
    const std::vector<DrawImageIcon>& getRangeIcons() const { return rangeIcons_; }
    bool isChanged() const { return changed_; }

protected:
    DrawManager();
    ~DrawManager() override;

    // The current images as kernel input; `range` holds the range view.
    PaintKernels::Batch makeBatch(PaintView& range);
    // Widens the region to refresh by one node pixel of the face.
    void markPixel(int x, int y);

    std::vector<DrawRect> activeRects_;   // the batch of the current tick
    std::deque<DrawRect> pendingRects_;   // FIFO of stamps not painted yet
    std::vector<DrawImageIcon> initIcons_;
    std::vector<DrawImageIcon> drawIcons_;
    std::vector<DrawImageIcon> rangeIcons_;
    bool changed_ = false;                // a face pixel was written in this batch
    eng::WeakRef<eng::Sprite> sprite_;    // not retained: a leaving room may destroy it
    eng::Ref<eng::Image> initImage_;
    eng::Ref<eng::Image> drawImage_;
    eng::Ref<eng::Image> rangeImage_;     // null: no range test
    bool isAuto_ = false;
    int radius_ = 0;
    DRAWTYPE drawType_ = DRAW_COPY;

    // Face pixels written since the sprite last got them.
    PaintDirty dirty_;
    CoverWeightTable coverWeights_;

private:
    eng::Image* cachedImage(std::vector<DrawImageIcon>& cache, const std::string& name);
    // The texture this manager made for the sprite and the face image it
    // mirrors; while both are still the sprite's, a refresh copies only the
    // dirty rectangle. Forgotten whenever the mirror may be stale.
    eng::WeakRef<eng::Texture2D> mirrorTexture_;
    eng::WeakRef<eng::Image> mirrorImage_;
};
