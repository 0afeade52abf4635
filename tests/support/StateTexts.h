#pragma once

// Saved-state texts at and beyond the bounds of the state check (processor/StateDocument.h), the
// costliest shapes the framework's XML reader can meet within them, and the costliest shapes of
// the wider bounds earlier builds accepted. Shared by the host tests, which load them, and the
// state timing run, which times them, and a structure mutation the state fuzzers share.
// Standard C++ only.

#include "processor/StateDocument.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kalustra::test::statetexts
{
using Bytes = std::vector<std::uint8_t>;

struct Text
{
    std::string name, text;
};

inline std::string repeated (const std::string& piece, std::size_t times)
{
    std::string text;
    text.reserve (piece.size() * times);

    for (std::size_t i = 0; i < times; ++i)
        text += piece;

    return text;
}

/** Exactly `bytes` bytes: `piece` as often as it fits, topped up with 'a'. */
inline std::string filled (const std::string& piece, std::size_t bytes)
{
    auto text = repeated (piece, bytes / piece.size());
    return text + std::string (bytes - text.size(), 'a');
}

/** A distinct name for every index, of letters only, at least `length` bytes long. */
inline std::string distinctName (std::size_t index, std::size_t length = 3)
{
    std::string name;

    do
    {
        name += (char) ((index % 26) + 'a');
        index /= 26;
    } while (index > 0 || name.size() < length);

    return name;
}

inline std::string param (const std::string& id, const std::string& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

inline const std::string declaration = R"(<?xml version="1.0" encoding="UTF-8"?>)";

/** A document as the plug-in writes it: declaration, `root` with `attributes` (" a=..."), the
    `content`; padded with spaces before the end tag to `size` bytes when it is shorter. */
inline std::string document (const std::string& root, const std::string& content,
                             const std::string& attributes = {}, std::size_t size = 0)
{
    auto text = declaration + " <" + root + attributes + ">" + content;
    const auto end = "</" + root + ">";

    if (text.size() + end.size() < size)
        text += std::string (size - text.size() - end.size(), ' ');

    return text + end;
}

/** As many `element (i)` as fit into a document of the largest size with `attributes` on the
    root and at most maxElements elements, padded to the largest size. */
template <typename Element>
std::string fullDocument (const std::string& root, const std::string& attributes, Element&& element)
{
    const auto frame = document (root, {}, attributes).size();
    std::string content;

    for (int i = 1; i < statedocument::maxElements; ++i)
    {
        const auto next = element (i);

        if (frame + content.size() + next.size() > statedocument::maxTextBytes)
            break;

        content += next;
    }

    return document (root, content, attributes, statedocument::maxTextBytes);
}

/** The largest and costliest texts the check accepts, for a state with root `root` and a
    parameter `id`. Each holds one PARAM of that parameter set to 0.5; the rest are PARAMs with
    ids the plug-in does not have, which it reads and leaves out of its next save. */
inline std::vector<Text> atTheBounds (const std::string& root, const std::string& id)
{
    using statedocument::maxNameBytes;
    using statedocument::maxValueBytes;

    const auto real = param (id, "0.5");
    const auto longest = [] (const std::string& piece) { return filled (piece, maxValueBytes); };

    // Root attributes: the most, with the longest distinct names and the longest values.
    std::string rootAttributes;

    for (int i = 0; i < statedocument::maxRootAttributes; ++i)
        rootAttributes += " " + distinctName ((std::size_t) i, maxNameBytes) + "=\"" + longest ("a&lt;") + "\"";

    // The most elements, each as long as the text allows.
    const auto perElement = (statedocument::maxTextBytes - document (root, real).size()) / (std::size_t) (statedocument::maxElements - 2);
    const auto mostElements = [&] (int i)
    {
        if (i == 1)
            return real;

        const auto unknownId = distinctName ((std::size_t) i, 6);
        return param (unknownId, filled ("a&lt;", perElement - param (unknownId, "").size()));
    };

    const auto longValues = [&] (const std::string& piece)
    {
        return [&real, value = longest (piece)] (int i) { return i == 1 ? real : param (value, value); };
    };

    return {
        { "the most elements, values as long as the text allows", fullDocument (root, {}, mostElements) },
        { "the longest ids and values, references throughout", fullDocument (root, {}, longValues ("a&lt;")) },
        { "the longest ids and values, numeric references throughout", fullDocument (root, {}, longValues ("&#x10FFFF;")) },
        { "the longest ids and values, 4-byte UTF-8 throughout", fullDocument (root, {}, longValues ("\xf4\x8f\xbf\xbf")) },
        { "the most root attributes, longest names and values", fullDocument (root, rootAttributes, longValues ("a&lt;")) },
        { "the largest text, mostly whitespace", document (root, real, {}, statedocument::maxTextBytes) },
    };
}

/** Texts one step beyond each bound, for a state with root `root` and a parameter `id`. */
inline std::vector<Text> beyondTheBounds (const std::string& root, const std::string& id)
{
    using statedocument::maxNameBytes;
    using statedocument::maxValueBytes;

    const auto real = param (id, "0.5");
    std::string tooManyAttributes;

    for (int i = 0; i <= statedocument::maxRootAttributes; ++i)
        tooManyAttributes += " " + distinctName ((std::size_t) i) + "=\"1\"";

    return {
        { "text one byte too long", document (root, real, {}, statedocument::maxTextBytes + 1) },
        { "one element too many", document (root, repeated (real, (std::size_t) statedocument::maxElements)) },
        { "one root attribute too many", document (root, real, tooManyAttributes) },
        { "root attribute name one byte too long", document (root, real, " " + std::string (maxNameBytes + 1, 'n') + "=\"1\"") },
        { "root name one byte too long", document (root + std::string (maxNameBytes + 1 - root.size(), 'n'), real) },
        { "value one byte too long", document (root, param (id, "0.5" + std::string (maxValueBytes - 2, '0'))) },
        { "id one byte too long", document (root, param (id + std::string (maxValueBytes + 1 - id.size(), 'x'), "0.5")) },
        { "PARAM with a third attribute", document (root, "<PARAM id=\"" + id + "\" value=\"0.5\" x=\"1\"/>") },
        { "PARAM with an attribute of another name", document (root, "<PARAM id=\"" + id + "\" Value=\"0.5\"/>") },
    };
}

/** The costliest texts within the bounds earlier builds accepted (1 MiB of text, 10,000
    elements, 32 attributes of any names per element, values of any length). `variant` changes
    the attribute names, so that a run can meet names its process has not seen. */
inline std::vector<Text> earlierWorst (const std::string& root, const std::string& id, int variant = 0)
{
    constexpr std::size_t earlierTextBytes = 1u << 20;
    const auto real = param (id, "0.5");
    const auto frame = document (root, real).size() + 32;

    std::string names;
    const auto prefix = distinctName ((std::size_t) variant, 1);

    for (std::size_t i = 0; frame + names.size() < earlierTextBytes - 300; i += 32)
    {
        names += "<PARAM";

        for (std::size_t k = 0; k < 32; ++k)
            names += " " + prefix + distinctName (i + k) + "=\"\"";

        names += "/>";
    }

    return {
        { "a value of 'a&lt;' to 1 MiB", document (root, real + param ("x", filled ("a&lt;", earlierTextBytes - frame))) },
        { "distinct attribute names to 1 MiB, 32 per PARAM", document (root, real + names) },
        { "9,999 PARAM elements", document (root, repeated (real, 9999)) },
        { "a plain value of nearly 1 MiB", document (root, param (id, "0.5" + std::string (earlierTextBytes - frame, '0'))) },
    };
}

/** Where the root's start tag opens: the first '<' after the XML declaration, if there is one
    (npos when there is none). */
inline std::size_t rootTagStart (const std::string& text)
{
    const auto declarationEnd = text.find ("?>");
    return text.find ('<', declarationEnd == std::string::npos ? 0 : declarationEnd + 2);
}

/** A structure mutation: one attribute of `text` (name="value") given a second time right after
    itself, with its own value or `otherValue()`; one time in four, the root also gains an
    attribute "a", once or twice. `pick (n)` draws a number below n. */
template <typename Pick, typename OtherValue>
void giveAnAttributeTwice (std::string& text, Pick&& pick, OtherValue&& otherValue)
{
    std::vector<std::size_t> equals;

    for (auto at = text.find ("=\""); at != std::string::npos; at = text.find ("=\"", at + 1))
        equals.push_back (at);

    if (equals.empty())
        return;

    const auto at = equals[pick (equals.size())];
    const auto nameStart = text.find_last_of (" <", at) + 1;
    const auto valueEnd = text.find ('"', at + 2);

    if (nameStart == 0 || valueEnd == std::string::npos)
        return;

    const auto name = text.substr (nameStart, at - nameStart);
    const auto value = pick (2) == 0 ? text.substr (at + 2, valueEnd - at - 2) : std::string (otherValue());
    text.insert (valueEnd + 1, " " + name + "=\"" + value + "\"");

    if (pick (4) == 0)
    {
        const auto root = rootTagStart (text);
        const auto rootEnd = root == std::string::npos ? root : text.find_first_of (" />", root + 1);

        if (rootEnd != std::string::npos)
            text.insert (rootEnd, pick (2) == 0 ? " a=\"1\"" : " a=\"1\" a=\"2\"");
    }
}

/** A saved state cut into the framework's header, its XML text, and its trailer (the zero byte
    after the text and the framework's private data), so that its text can be replaced. */
struct SavedState
{
    Bytes header, trailer;
    std::string text;

    static SavedState of (const Bytes& state)
    {
        const auto length = (std::size_t) state[4] | (std::size_t) state[5] << 8 | (std::size_t) state[6] << 16
                          | (std::size_t) state[7] << 24;
        return { Bytes (state.begin(), state.begin() + 8),
                 Bytes (state.begin() + 8 + (std::ptrdiff_t) length, state.end()),
                 std::string (state.begin() + 8, state.begin() + 8 + (std::ptrdiff_t) length) };
    }

    /** The root's tag name. */
    std::string root() const
    {
        const auto open = rootTagStart (text);
        return text.substr (open + 1, text.find_first_of (" />", open + 1) - open - 1);
    }

    /** The id of the first PARAM. */
    std::string firstId() const
    {
        const auto at = text.find ("id=\"") + 4;
        return text.substr (at, text.find ('"', at) - at);
    }

    Bytes with (const std::string& newText) const
    {
        auto state = header;

        for (int i = 0; i < 4; ++i)
            state[(std::size_t) (4 + i)] = (std::uint8_t) (newText.size() >> (8 * i));

        state.insert (state.end(), newText.begin(), newText.end());
        state.insert (state.end(), trailer.begin(), trailer.end());
        return state;
    }
};
} // namespace kalustra::test::statetexts
