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
    element with attributes, and inside it only PARAM elements with attributes and no content,
    whitespace between the markup (so a pretty-printed copy of a state still reads). Attribute
    values hold UTF-8 text with the five predefined references (&amp; &lt; &gt; &quot; &apos;)
    and numeric character references, which is everything the framework's writer emits. There is
    no DOCTYPE, no other entity, no comment, CDATA section, processing instruction or text, and
    the whole text, every name and the counts of elements and attributes are bounded.

    The check is a single forward scan: every step moves on by at least one byte, nothing
    recurses, and nothing is allocated. A text it accepts holds at most two levels of elements
    and no reference that the framework's reader would expand.
*/
namespace statedocument
{
    /** Largest text accepted, in bytes. A real state is well under 1 kB. */
    inline constexpr std::size_t maxTextBytes = 1u << 20;

    /** Largest number of elements accepted, the root included. A real state has at most 16. */
    inline constexpr int maxElements = 10000;

    /** Largest number of attributes on one element. The plug-in writes two (id and value). */
    inline constexpr int maxAttributesPerElement = 32;

    /** Longest element or attribute name accepted, in bytes. */
    inline constexpr std::size_t maxNameBytes = 256;

    /** True when `text` is a whole document of the plain shape described above, within the
        bounds. The text is the bytes the binary header announces, without the zero byte that
        follows them; a zero byte inside it is refused like any other control character. */
    bool isPlainStateDocument (std::string_view text) noexcept;
}
