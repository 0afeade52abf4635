#include "ScopeTrace.h"

#include <cmath>

namespace corlaScope
{
namespace
{
    using Point = juce::Point<float>;

    float cross (Point a, Point b) noexcept { return a.x * b.y - a.y * b.x; }
    float dot (Point a, Point b) noexcept { return a.x * b.x + a.y * b.y; }

    /** Adds the arc around centre from offset `from` to offset `to` (both of the stroke's half
        width), the short way round, with the chord step that keeps within the tolerance. The
        arc's end point itself is not added. */
    void addArc (juce::Path& path, Point centre, Point from, Point to, float maxStep)
    {
        const auto angle = std::atan2 (cross (from, to), dot (from, to));
        const auto steps = (int) std::ceil (std::abs (angle) / maxStep);

        if (steps < 2)
            return;

        const auto step = angle / (float) steps;
        const auto c = std::cos (step), s = std::sin (step);
        auto v = from;

        for (int k = 1; k < steps; ++k)
        {
            v = { v.x * c - v.y * s, v.x * s + v.y * c };
            path.lineTo (centre + v);
        }
    }
}

juce::Path strokeOutline (const Point* points, int count, float width, float tolerance)
{
    juce::Path outline;
    const auto h = 0.5f * width;

    // The trace without repeated points, and the unit normal (to the left of travel) of each
    // segment between them.
    std::vector<Point> p;
    p.reserve ((size_t) count);
    for (int i = 0; i < count; ++i)
        if (p.empty() || points[i] != p.back())
            p.push_back (points[i]);

    if (p.size() < 2 || h <= 0.0f)
        return outline;

    const auto segments = p.size() - 1;
    std::vector<Point> normal (segments);
    for (size_t i = 0; i < segments; ++i)
    {
        const auto d = p[i + 1] - p[i];
        const auto length = std::hypot (d.x, d.y);
        normal[i] = { -d.y / length, d.x / length };
    }

    // Chord step on an arc of radius h that stays within the tolerance of it.
    const auto maxStep = tolerance >= h ? juce::MathConstants<float>::halfPi
                                        : 2.0f * std::acos (1.0f - tolerance / h);

    // Up the left side: at a joint where the left is the outside, round it; where it is the
    // inside, pass through the joint's own point, which the other side's outline covers.
    outline.preallocateSpace ((int) (8 * segments));
    outline.startNewSubPath (p[0] + normal[0] * h);

    for (size_t i = 0; i + 1 < segments; ++i)
    {
        const auto joint = p[i + 1];
        const auto turn = cross (normal[i], normal[i + 1]);
        outline.lineTo (joint + normal[i] * h);

        if (turn > 0.0f)
            outline.lineTo (joint);
        else
            addArc (outline, joint, normal[i] * h, normal[i + 1] * h, maxStep);

        outline.lineTo (joint + normal[i + 1] * h);
    }

    // Across the butt end and back down the right side, the same way mirrored.
    outline.lineTo (p[segments] + normal[segments - 1] * h);
    outline.lineTo (p[segments] - normal[segments - 1] * h);

    for (auto i = segments - 1; i > 0; --i)
    {
        const auto joint = p[i];
        const auto turn = cross (normal[i - 1], normal[i]);
        outline.lineTo (joint - normal[i] * h);

        if (turn < 0.0f)
            outline.lineTo (joint);
        else
            addArc (outline, joint, -normal[i] * h, -normal[i - 1] * h, maxStep);

        outline.lineTo (joint - normal[i - 1] * h);
    }

    outline.lineTo (p[0] - normal[0] * h);
    outline.closeSubPath();
    outline.setUsingNonZeroWinding (true);
    return outline;
}
}
