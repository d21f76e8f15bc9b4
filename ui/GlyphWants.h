#pragma once
// Characters a drawn text needs that its font does not have yet. Whoever draws text tells the
// font's owner; the owner adds the glyphs (from the fallback fonts) before the next frame, so a
// character is rasterised when it is first shown, not with a whole script's atlas at start.
class GlyphWants {
public:
    virtual ~GlyphWants() = default;
    virtual void want(char32_t codePoint) = 0;
};
