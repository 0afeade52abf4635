#pragma once

#include <juce_graphics/juce_graphics.h>

/** The Attack scene's trace outline. */
namespace corlaScope
{
    /** The outline of a stroke along the points, width pixels wide, with round joints and butt
        ends: the region the framework's stroke (juce::PathStrokeType::curved, butt) covers, for
        filling with the non-zero rule. Its rounded joints have as few points as keep every chord
        within tolerance pixels of the true arc; the framework puts a point every 0.1 rad whatever
        the width, which on a trace of many short segments makes thousands of points on arcs a
        pixel or two across that the rasteriser then sorts row by row. */
    juce::Path strokeOutline (const juce::Point<float>* points, int count, float width, float tolerance);
}
