#include "Tessalorine.h"

#ifndef KALUSTRA_EDITION_INDEX
 #error "KALUSTRA_EDITION_INDEX must name the edition this bundle builds"
#endif

static_assert (KALUSTRA_EDITION_INDEX >= -1 && KALUSTRA_EDITION_INDEX <= 4, "edition index must be -1 or 0..4");

// The framework's factory entry: the only place that chooses the edition.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Tessalorine (KALUSTRA_EDITION_INDEX);
}
