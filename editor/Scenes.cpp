#include "CorlaEditor.h"

#include "CanvasTables.h"
#include "PictureScaling.h"

// One section's scene inside its area: clipped to the area, faded with the section's switch, and
// crossed out by the word "OFF" while the section is off. The Body sprite and the Tape reels are
// drawn here; the Sheen, Attack and Density scenes have their own painters.

namespace
{
    // A scene shows while its switch is above this; "OFF" shows while the switch is below 1 - this.
    constexpr float switchShowsAbove = 0.001f;
    constexpr float switchFullyOnFrom = 0.999f;

    constexpr juce::uint32 offTextColour = 0xffa9a9a9;
    constexpr float offFontShare = 0.038f;   // of the window height

    constexpr size_t body = 0, tape = 1, sheen = 2, attack = 3, density = 4;

    //==============================================================================
    // Body: the sprite grows with the amount and breathes with the pulse, over an amber glow.
    constexpr float bodyScaleXBase = 0.64f, bodyScaleXAmount = 0.36f, bodyScaleXPulse = 0.065f;
    constexpr float bodyScaleYBase = 0.84f, bodyScaleYAmount = 0.16f, bodyScaleYPulse = 0.045f;
    constexpr float bodyGlowGrow = 0.13f;   // of the area's width, times the amount
    constexpr float bodyGlowBase = 0.095f, bodyGlowPulse = 0.11f;
    constexpr float bodyOpacityBase = 0.22f, bodyOpacityAmount = 0.78f;
    constexpr juce::uint32 bodyGlowColour = 0xffff991c;

    /** The Body sprite's size at an amount without pulse: the size its scaled copy is made at. */
    juce::Rectangle<float> bodySpriteSize (juce::Rectangle<float> area, float a)
    {
        return { area.getWidth() * (bodyScaleXBase + bodyScaleXAmount * a), area.getHeight() * (bodyScaleYBase + bodyScaleYAmount * a) };
    }

    void paintBodyScene (juce::Graphics& g, corlaPictures::Warp& warp, juce::Rectangle<float> area, const juce::Image& sprite,
                         float a, float e, float pulse)
    {
        const auto P = pulse * a;
        const auto sx = bodyScaleXBase + bodyScaleXAmount * a + bodyScaleXPulse * P;
        const auto sy = bodyScaleYBase + bodyScaleYAmount * a + bodyScaleYPulse * P;
        const auto S = juce::Rectangle<float> (area.getWidth() * sx, area.getHeight() * sy).withCentre (area.getCentre());

        if (a > 0.0f)
        {
            const auto grow = bodyGlowGrow * area.getWidth() * a;
            const juce::Rectangle<float> glow (S.getX() - grow, S.getY() - grow,
                                               juce::jmax (0.0f, S.getWidth() + 2.0f * grow),
                                               juce::jmax (0.0f, S.getHeight() + 2.0f * grow));
            g.setGradientFill (juce::ColourGradient (juce::Colour (bodyGlowColour).withAlpha ((bodyGlowBase + bodyGlowPulse * P) * a * a * e),
                                                     area.getCentreX(), area.getCentreY(),
                                                     juce::Colour (bodyGlowColour).withAlpha (0.0f),
                                                     glow.getRight(), area.getCentreY(), true));
            g.fillEllipse (glow);
        }

        g.setOpacity ((bodyOpacityBase + bodyOpacityAmount * a) * e);
        warp.draw (g, sprite, S);
    }

    //==============================================================================
    // Tape: two reels turning together and two lamps that glow with the level and the beat.
    constexpr float lampGain = 1.8f, lampLevel = 0.58f, lampGlow = 0.42f;
    constexpr float lampDiscInset = 0.19f;   // of the lamp's width, on every side
    constexpr juce::uint32 lampDiscColour = 0xff362719;

    struct TapeScene
    {
        std::array<juce::Rectangle<float>, 2> reels, lamps;
        const juce::Image* reelImages[2];
        const juce::Image* lampUnlit;
        const juce::Image* lampLit;
        float reelAngle, level, glow;
    };

    void paintTapeScene (juce::Graphics& g, corlaPictures::Warp& warp, const TapeScene& scene, float a, float e)
    {
        for (size_t i = 0; i < 2; ++i)
        {
            const auto& r = scene.reels[i];
            warp.draw (g, *scene.reelImages[i], r, scene.reelAngle, r.getCentre());
        }

        const auto L = juce::jlimit (0.0f, 1.0f, lampGain * a * (lampLevel * scene.level + lampGlow * scene.glow)) * e;

        for (const auto& m : scene.lamps)
        {
            const auto inset = lampDiscInset * m.getWidth();
            g.setColour (juce::Colour (lampDiscColour).withAlpha (e));
            g.fillEllipse (m.getX() + inset, m.getY() + inset,
                           juce::jmax (0.0f, m.getWidth() - 2.0f * inset), juce::jmax (0.0f, m.getHeight() - 2.0f * inset));
            g.setOpacity (e);
            g.drawImage (*scene.lampUnlit, m, juce::RectanglePlacement::stretchToFit);
            g.setOpacity (L);
            g.drawImage (*scene.lampLit, m, juce::RectanglePlacement::stretchToFit);
        }
    }
}

void CorlaEditor::paintScene (juce::Graphics& g, size_t s)
{
    const auto& faceImage = isFullEdition() ? backdropScaled : singleBackdrop;
    const auto area = sceneAreas[s];

    if (! faceImage.isValid() || area.getWidth() <= 0 || area.getHeight() <= 0)
        return;

    const auto& dial = dials[s + 2];
    const auto e = dial.switchShown;
    const auto a = dial.shownValue;
    const auto r = area.toFloat();

    juce::Graphics::ScopedSaveState state (g);
    g.reduceClipRegion (area);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (e > switchShowsAbove)
    {
        g.setOpacity (e);

        switch (s)
        {
            case body:
            {
                // The sprite is kept at its size for the shown amount, so that the pulse only
                // stretches it a little; it is scaled again when the amount or the size moves.
                const auto size = bodySpriteSize (r, a);
                if (sized.bodySprite.getBounds() != juce::Rectangle<int> (juce::roundToInt (size.getWidth()), juce::roundToInt (size.getHeight())))
                    sized.bodySprite = corlaPictures::scaledTo (sceneSprites[body], size);

                paintBodyScene (g, warp, r, sized.bodySprite, a, e, bodyPulse);
                break;
            }

            case tape:
                paintTapeScene (g, warp,
                                { { at (corlaCanvas::reelRects[0]).toFloat(), at (corlaCanvas::reelRects[1]).toFloat() },
                                  { at (corlaCanvas::tapeLampRects[0]).toFloat(), at (corlaCanvas::tapeLampRects[1]).toFloat() },
                                  { &sized.reelLeft, &sized.reelRight }, &sized.tapeLampUnlit, &sized.tapeLampLit,
                                  reelAngle, level, tapeGlow },
                                a, e);
                break;

            case sheen:
                if (a > 0.0f)
                    paintSun (g, r, a, e);
                break;

            case attack:
                paintAttack (g, r, a, e);
                break;

            case density:
                if (a > 0.0f)
                    paintDensity (g, r, a, e);
                break;

            default:
                break;
        }
    }

    if (e < switchFullyOnFrom)
    {
        g.setOpacity (1.0f);
        g.setColour (juce::Colour (offTextColour).withAlpha (1.0f - e));
        g.setFont (juce::Font (offFontShare * (float) getHeight(), juce::Font::bold));
        g.drawText ("OFF", area, juce::Justification::centred, true);
    }
}
