#pragma once

#include <cstddef>
#include <string_view>

/** The XML text of a saved state, checked before the framework's XML reader sees it.

    The framework's reader is not made for untrusted text: it expands entities that a DOCTYPE
    declares (recursively, without a limit), reads nested elements by recursion, and a few
    malformed inputs send it round a loop for ever. The plug-in writes one shape only (see
    ValueTree::createXml and AudioProcessor::copyXmlToBinary):

        <?xml version="1.0" encoding="UTF-8"?> <SKAttack><PARAM id="punch" value="0.25"/>...</SKAttack>

    isPlainStateDocument accepts that shape and nothing else: an optional XML declaration, one root
    element with attributes, and inside it only PARAM elements with an "id" and a "value" attribute
    (either may be missing) and no content, whitespace between the markup (so a pretty-printed copy
    of a state still reads). No element carries an attribute name twice: the framework's reader
    would keep both, and its lookups read the first where its writer replaces the last, so what
    loaded would not be what the next save writes. Attribute values hold UTF-8 text with the five
    predefined references (&amp; &lt; &gt; &quot; &apos;) and numeric character references, which
    is everything the framework's writer emits. There is no DOCTYPE, no other entity, no comment,
    CDATA section, processing instruction or text.

    The whole text, the counts of elements and attributes and the length of every name and value
    are bounded, well above what the plug-in writes (a state is under 1 kB: up to 16 elements, two
    attributes each, names and values of at most about 20 bytes) and low enough that the
    framework's reader, whose string building and name pool cost time with the square of the
    input in some shapes, reads any accepted text, and the plug-in saves it back, in a few
    milliseconds.

    The check is a single forward scan: every step moves on by at least one byte, nothing
    recurses, and nothing is allocated. A text it accepts holds at most two levels of elements
    and no reference that the framework's reader would expand.
*/
namespace statedocument
{
    /** Largest text accepted, in bytes. */
    inline constexpr std::size_t maxTextBytes = 64u << 10;

    /** Largest number of elements accepted, the root included. */
    inline constexpr int maxElements = 256;

    /** Largest number of attributes on the root element, which the plug-in writes without any.
        A PARAM element may only carry "id" and "value". */
    inline constexpr int maxRootAttributes = 32;

    /** Longest element or attribute name accepted, in bytes. */
    inline constexpr std::size_t maxNameBytes = 256;

    /** Longest attribute value accepted, in bytes of text between its quotes (references count
        as written, not as what they stand for). */
    inline constexpr std::size_t maxValueBytes = 1024;

    /** True when `text` is a whole document of the plain shape described above, within the
        bounds. The text is the bytes the binary header announces, without the zero byte that
        follows them; a zero byte inside it is refused like any other control character. */
    bool isPlainStateDocument (std::string_view text) noexcept;
}
