/*
 * Looks up an embedded resource by name and decodes its bytes on each call.
 */
#include "ImageCompare.h"

#include "BinaryData.h"

juce::Image imageCompare::decodeFresh (const char* resourceName)
{
    int size = 0;
    const auto* data = BinaryData::getNamedResource (resourceName, size);
    return juce::ImageFileFormat::loadFrom (data, (size_t) size);
}
