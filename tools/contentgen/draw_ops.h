// The drawing commands of picture sources: the children of an `image`
// entry (and of skeleton parts) are drawn in order onto its canvas.
//
//   fill     #rgb [fill2=#rgb grad=v|h]          the whole picture
//   rect     at=cx,cy size=w,h | box=x0,y0,x1,y1  [r= rot=]
//   circle   at=cx,cy r=
//   ellipse  at=cx,cy size=w,h [rot=]
//   poly     points=x,y,x,y,...
//   star     at=cx,cy r= [inner= n= rot=]
//   heart    at=cx,cy size=
//   line     points=x,y,x,y,... [w= color=]
//   arc      at=cx,cy r= from=deg to=deg [w= color=]
//   text     "words" at=cx,cy [size= color= bold= align=left|center|right wrap= outline= ow=]
//   bubble   at=cx,cy size=w,h [tail=left|right|down-left|down-right|none border= text= textsize=]
//   figure   CHARACTER at=x,y height= [expr= pose= flip=]
//   paste    PICTURE at=x,y [scale= opacity= flip=]    (bottom-left corner)
//   stripes  box=x0,y0,x1,y1 [step= w= color= dir=v|h]  evenly spaced bars
//   grid     box=x0,y0,x1,y1 [step= w= color=]         tile lines
//   dots     box=x0,y0,x1,y1 [step= r= color=]         a staggered dot pattern
//   keep     at=cx,cy size=w,h | box=... [shape=ellipse|rect r=]  clears all outside
// Shapes take fill= (default white; "none" for no fill), fill2= with grad=,
// stroke= and sw= (stroke width).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "canvas.h"
#include "figure.h"
#include "source.h"

namespace cg {

struct DrawContext {
    const CharacterTable* characters = nullptr;
    const std::map<std::string, Canvas>* pictures = nullptr;  // earlier pictures of the same file
};

// Draws every op; returns false when one was bad (reported to `diag`).
bool drawOps(Canvas& c, const std::vector<Entry>& ops, const DrawContext& ctx, Diag& diag);

}  // namespace cg
