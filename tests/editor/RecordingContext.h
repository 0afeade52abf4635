#pragma once

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

/** A software renderer that also notes what a painter asks of it.

    Every call goes on to a real renderer on the target image, so the picture can be checked pixel
    by pixel; in addition the context keeps, in canvas pixels (its own transforms applied):
    - every image drawn, with the rectangle it lands in and its opacity;
    - every filled path or rectangle, with its bounds and its fill (colour or gradient);
    - every glyph, with the baseline position, colour and font height of its text;
    - the clip rectangles and clip paths it was narrowed to;
    - the saved-state balance, and the fill left at the end.

    Drawing into an empty clip never reaches a context, so whether a clipping painter ran at all
    shows in the clips it asked for, not in what it drew.

    Image identity is the pixel data: a member image such as an editor's `ledLit` is recognised in
    the record whatever the painter called it. */
class RecordingContext : public juce::LowLevelGraphicsContext
{
public:
    struct ImageDraw
    {
        juce::ImagePixelData::Ptr image;   // held, so that a short-lived image's pixels are not mistaken for a later one's
        juce::AffineTransform transform;   // image pixels to target pixels
        juce::Rectangle<float> bounds;     // the image's bounds under that transform
        float opacity;
    };

    struct Fill
    {
        juce::Rectangle<float> bounds;
        juce::FillType fill;
    };

    struct Glyph
    {
        juce::Point<float> baseline;
        juce::Colour colour;
        float fontHeight;
    };

    explicit RecordingContext (const juce::Image& target) : renderer (target) {}

    // What was recorded -----------------------------------------------------------------
    std::vector<ImageDraw> images;
    std::vector<Fill> fills;
    std::vector<Glyph> glyphs;
    std::vector<juce::Rectangle<float>> pathClips;
    std::vector<juce::Rectangle<int>> rectangleClips;   // as given, in the painter's coordinates
    int saves = 0, restores = 0;

    std::vector<ImageDraw> drawsOf (const juce::Image& image) const
    {
        std::vector<ImageDraw> found;
        for (const auto& d : images)
            if (image.isValid() && d.image.get() == image.getPixelData())
                found.push_back (d);
        return found;
    }

    bool drew (const juce::Image& image) const { return ! drawsOf (image).empty(); }

    /** Images drawn inside this rectangle, whatever the image: the way to find the scenes'
        turned and stretched pictures, which are rendered into a buffer of their own and drawn
        1:1 over the whole pixels they colour. */
    std::vector<ImageDraw> drawsWithin (juce::Rectangle<int> r) const
    {
        std::vector<ImageDraw> found;
        for (const auto& d : images)
            if (r.toFloat().contains (d.bounds))
                found.push_back (d);
        return found;
    }

    /** True when some image was drawn inside the area (and not across all of it and more). */
    bool drewInside (juce::Rectangle<int> area) const
    {
        for (const auto& d : images)
            if (area.toFloat().contains (d.bounds))
                return true;
        return false;
    }

    /** True when a painter narrowed the clip to exactly this rectangle (as the card and scene
        painters do first): the sign that the painter ran, even where nothing it drew was visible. */
    bool clippedTo (juce::Rectangle<int> r) const { return std::find (rectangleClips.begin(), rectangleClips.end(), r) != rectangleClips.end(); }

    const juce::FillType& currentFill() const { return stack.back().fill; }

    void clearRecord()
    {
        images.clear(); fills.clear(); glyphs.clear(); pathClips.clear(); rectangleClips.clear();
        saves = restores = 0;
    }

    // The context ---------------------------------------------------------------------
    bool isVectorDevice() const override { return false; }

    void setOrigin (juce::Point<int> o) override
    {
        renderer.setOrigin (o);
        top().transform = juce::AffineTransform::translation ((float) o.x, (float) o.y).followedBy (top().transform);
    }

    void addTransform (const juce::AffineTransform& t) override
    {
        renderer.addTransform (t);
        top().transform = t.followedBy (top().transform);
    }

    float getPhysicalPixelScaleFactor() override { return renderer.getPhysicalPixelScaleFactor(); }

    bool clipToRectangle (const juce::Rectangle<int>& r) override { rectangleClips.push_back (r); return renderer.clipToRectangle (r); }
    bool clipToRectangleList (const juce::RectangleList<int>& r) override { return renderer.clipToRectangleList (r); }
    void excludeClipRectangle (const juce::Rectangle<int>& r) override { renderer.excludeClipRectangle (r); }

    void clipToPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        pathClips.push_back (p.getBoundsTransformed (t.followedBy (top().transform)));
        renderer.clipToPath (p, t);
    }

    void clipToImageAlpha (const juce::Image& i, const juce::AffineTransform& t) override { renderer.clipToImageAlpha (i, t); }
    bool clipRegionIntersects (const juce::Rectangle<int>& r) override { return renderer.clipRegionIntersects (r); }
    juce::Rectangle<int> getClipBounds() const override { return renderer.getClipBounds(); }
    bool isClipEmpty() const override { return renderer.isClipEmpty(); }

    void saveState() override { ++saves; renderer.saveState(); stack.push_back (stack.back()); }

    void restoreState() override
    {
        ++restores;
        renderer.restoreState();
        if (stack.size() > 1)
            stack.pop_back();
    }

    void beginTransparencyLayer (float opacity) override { renderer.beginTransparencyLayer (opacity); }
    void endTransparencyLayer() override { renderer.endTransparencyLayer(); }

    void setFill (const juce::FillType& f) override { top().fill = f; renderer.setFill (f); }
    void setOpacity (float o) override { top().fill.setOpacity (o); renderer.setOpacity (o); }
    void setInterpolationQuality (juce::Graphics::ResamplingQuality q) override { renderer.setInterpolationQuality (q); }

    void fillRect (const juce::Rectangle<int>& r, bool replace) override { noteFill (r.toFloat()); renderer.fillRect (r, replace); }
    void fillRect (const juce::Rectangle<float>& r) override { noteFill (r); renderer.fillRect (r); }
    void fillRectList (const juce::RectangleList<float>& list) override { noteFill (list.getBounds()); renderer.fillRectList (list); }

    void fillPath (const juce::Path& p, const juce::AffineTransform& t) override
    {
        fills.push_back ({ p.getBoundsTransformed (t.followedBy (top().transform)), top().fill });
        renderer.fillPath (p, t);
    }

    void drawImage (const juce::Image& image, const juce::AffineTransform& t) override
    {
        const auto full = t.followedBy (top().transform);
        images.push_back ({ image.getPixelData(), full, image.getBounds().toFloat().transformedBy (full),
                            top().fill.getOpacity() });
        renderer.drawImage (image, t);
    }

    void drawLine (const juce::Line<float>& line) override
    {
        noteFill ({ line.getStart(), line.getEnd() });
        renderer.drawLine (line);
    }

    void setFont (const juce::Font& f) override { top().font = f; renderer.setFont (f); }
    const juce::Font& getFont() override { return renderer.getFont(); }

    void drawGlyph (int glyph, const juce::AffineTransform& t) override
    {
        glyphs.push_back ({ juce::Point<float>().transformedBy (t.followedBy (top().transform)),
                            top().fill.colour, top().font.getHeight() });
        renderer.drawGlyph (glyph, t);
    }

private:
    struct State
    {
        juce::AffineTransform transform;
        juce::FillType fill { juce::Colours::black };
        juce::Font font;
    };

    State& top() { return stack.back(); }

    void noteFill (juce::Rectangle<float> r) { fills.push_back ({ r.transformedBy (top().transform), top().fill }); }

    juce::LowLevelGraphicsSoftwareRenderer renderer;
    std::vector<State> stack { State {} };
};

/** A transparent image with a recording context and a graphics context on it. */
struct RecordedCanvas
{
    RecordedCanvas (int width, int height)
        : image (juce::Image::ARGB, width, height, true), context (image), g (context) {}

    explicit RecordedCanvas (const juce::Component& c) : RecordedCanvas (c.getWidth(), c.getHeight()) {}

    juce::Colour pixel (int x, int y) const { return image.getPixelAt (x, y); }

    juce::Image image;
    RecordingContext context;
    juce::Graphics g;
};

namespace recorded
{
    /** Glyphs whose baseline lies inside an area (texts are told apart by where they are drawn). */
    inline std::vector<RecordingContext::Glyph> glyphsIn (const RecordingContext& c, juce::Rectangle<float> area)
    {
        std::vector<RecordingContext::Glyph> found;
        for (const auto& glyph : c.glyphs)
            if (area.contains (glyph.baseline))
                found.push_back (glyph);
        return found;
    }

    /** Plain-colour fills of the given RGB (any alpha). */
    inline std::vector<RecordingContext::Fill> fillsOfColour (const RecordingContext& c, juce::uint32 rgb)
    {
        std::vector<RecordingContext::Fill> found;
        for (const auto& f : c.fills)
            if (f.fill.isColour() && (f.fill.colour.getARGB() & 0x00ffffffu) == (rgb & 0x00ffffffu))
                found.push_back (f);
        return found;
    }

    /** The source-over blend of a colour at an alpha onto an opaque pixel, as 8-bit channels. */
    inline juce::Colour over (juce::Colour below, juce::Colour paint, float alpha)
    {
        const auto mix = [alpha] (juce::uint8 b, juce::uint8 p) { return (juce::uint8) juce::roundToInt (b + (p - b) * alpha); };
        return juce::Colour (mix (below.getRed(), paint.getRed()), mix (below.getGreen(), paint.getGreen()),
                             mix (below.getBlue(), paint.getBlue()));
    }

    inline int channelDistance (juce::Colour a, juce::Colour b)
    {
        return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                           std::abs (a.getBlue() - b.getBlue()), std::abs (a.getAlpha() - b.getAlpha()));
    }
}
