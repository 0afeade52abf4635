#include "StateDocument.h"

#include <cstdint>

namespace statedocument
{
namespace
{
    bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    bool isLetter (char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    bool isDigit (char c) noexcept { return c >= '0' && c <= '9'; }

    int hexDigit (char c) noexcept
    {
        if (isDigit (c))            return c - '0';
        if (c >= 'a' && c <= 'f')   return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')   return c - 'A' + 10;
        return -1;
    }

    // A code point that a character reference may stand for: not zero (the reader would end the
    // string there), not a surrogate, not beyond Unicode.
    bool isReferableCodePoint (std::uint32_t c) noexcept
    {
        return c != 0 && (c < 0xd800 || c > 0xdfff) && c <= 0x10ffff;
    }

    /** A cursor over the text. Every function that returns true has moved it past what it read;
        none of them moves it backwards. */
    class Scanner
    {
    public:
        explicit Scanner (std::string_view t) noexcept : text (t) {}

        bool atEnd() const noexcept { return position >= text.size(); }

        char peek (std::size_t ahead = 0) const noexcept
        {
            return ahead < text.size() - position ? text[position + ahead] : '\0';
        }

        bool skip (std::string_view literal) noexcept
        {
            if (text.substr (position, literal.size()) != literal)
                return false;

            position += literal.size();
            return true;
        }

        /** Whitespace, possibly none; true when there was some. */
        bool skipSpace() noexcept
        {
            const auto start = position;

            while (! atEnd() && isSpace (text[position]))
                ++position;

            return position > start;
        }

        /** An ASCII name: a letter, '_' or ':' then letters, digits, '_', ':', '.' or '-'. Empty
            when there is none or it is too long. */
        std::string_view name() noexcept
        {
            const auto start = position;

            if (atEnd() || ! (isLetter (peek()) || peek() == '_' || peek() == ':'))
                return {};

            while (! atEnd())
            {
                const auto c = peek();

                if (! (isLetter (c) || isDigit (c) || c == '_' || c == ':' || c == '.' || c == '-'))
                    break;

                ++position;
            }

            if (position - start > maxNameBytes)
                return {};

            return text.substr (start, position - start);
        }

        /** A quoted attribute value: no markup, references as listed in the header, valid UTF-8,
            at most maxValueBytes between the quotes. */
        bool attributeValue() noexcept
        {
            const auto quote = peek();

            if (quote != '"' && quote != '\'')
                return false;

            ++position;
            const auto start = position;

            while (! atEnd() && position - start <= maxValueBytes)
            {
                const auto c = peek();

                if (c == quote)
                {
                    ++position;
                    return true;
                }

                const auto byte = (unsigned char) c;

                if (c == '&')
                {
                    if (! reference())
                        return false;
                }
                else if (byte >= 0x80)
                {
                    if (! utf8Sequence())
                        return false;
                }
                else if (c == '<' || (byte < 0x20 && ! isSpace (c)))
                {
                    return false;
                }
                else
                {
                    ++position;
                }
            }

            return false;
        }

        /** The attributes of the root's start tag and its end: "/>" (sets `empty`) or ">". Any
            names, each once, at most maxRootAttributes of them. */
        bool restOfRootStartTag (bool& empty) noexcept
        {
            std::string_view names[maxRootAttributes];

            for (int count = 0;; ++count)
            {
                std::string_view key;

                if (! nextAttribute (empty, key))
                    return false;

                if (key.empty())
                    return true;

                if (count >= maxRootAttributes)
                    return false;

                for (int i = 0; i < count; ++i)
                    if (names[i] == key)
                        return false;

                names[count] = key;
            }
        }

        /** The attributes of a PARAM start tag and its end: "id" and "value", each at most once. */
        bool restOfParamStartTag (bool& empty) noexcept
        {
            bool seenId = false, seenValue = false;

            for (;;)
            {
                std::string_view key;

                if (! nextAttribute (empty, key))
                    return false;

                if (key.empty())
                    return true;

                if (key != "id" && key != "value")
                    return false;

                auto& seen = key == "id" ? seenId : seenValue;

                if (seen)
                    return false;

                seen = true;
            }
        }

        /** "</name>", with optional whitespace before the '>'. */
        bool endTag (std::string_view expected) noexcept
        {
            if (! skip ("</") || name() != expected)
                return false;

            skipSpace();
            return skip (">");
        }

        /** The XML declaration after "<?xml": version, encoding (UTF-8) and standalone, then "?>". */
        bool restOfDeclaration() noexcept
        {
            for (;;)
            {
                const auto spaced = skipSpace();

                if (skip ("?>"))
                    return true;

                const auto key = name();

                if (! spaced || ! (key == "version" || key == "encoding" || key == "standalone"))
                    return false;

                skipSpace();

                if (! skip ("="))
                    return false;

                skipSpace();
                const auto quote = peek();

                if (quote != '"' && quote != '\'')
                    return false;

                ++position;
                const auto start = position;

                while (! atEnd() && peek() != quote)
                {
                    const auto c = peek();

                    if (! (isLetter (c) || isDigit (c) || c == '.' || c == '-' || c == '_') || position - start >= 32)
                        return false;

                    ++position;
                }

                const auto value = text.substr (start, position - start);

                if (! skip (std::string_view (&quote, 1)))
                    return false;

                if (key == "encoding" && ! equalsIgnoringCase (value, "utf-8"))
                    return false;
            }
        }

    private:
        /** In a start tag: either its end, "/>" (sets `empty`) or ">", leaving `key` empty, or one
            more attribute, name = "value", with `key` its name. False when neither is there. */
        bool nextAttribute (bool& empty, std::string_view& key) noexcept
        {
            const auto spaced = skipSpace();
            key = {};

            if (skip ("/>"))
            {
                empty = true;
                return true;
            }

            if (skip (">"))
            {
                empty = false;
                return true;
            }

            if (! spaced)
                return false;

            key = name();

            if (key.empty())
                return false;

            skipSpace();

            if (! skip ("="))
                return false;

            skipSpace();
            return attributeValue();
        }

        static bool equalsIgnoringCase (std::string_view a, std::string_view lowerCase) noexcept
        {
            if (a.size() != lowerCase.size())
                return false;

            for (std::size_t i = 0; i < a.size(); ++i)
            {
                const auto c = (a[i] >= 'A' && a[i] <= 'Z') ? (char) (a[i] - 'A' + 'a') : a[i];

                if (c != lowerCase[i])
                    return false;
            }

            return true;
        }

        /** At '&': one of the five predefined references or a numeric character reference. */
        bool reference() noexcept
        {
            ++position;

            for (const auto* predefined : { "amp;", "lt;", "gt;", "quot;", "apos;" })
                if (skip (predefined))
                    return true;

            if (! skip ("#"))
                return false;

            const bool hex = skip ("x") || skip ("X");
            const std::size_t maxDigits = hex ? 6 : 7;
            std::uint32_t code = 0;
            std::size_t digits = 0;

            for (; digits <= maxDigits && ! atEnd(); ++digits, ++position)
            {
                const auto c = peek();
                const auto value = hex ? hexDigit (c) : (isDigit (c) ? c - '0' : -1);

                if (value < 0)
                    break;

                code = code * (hex ? 16u : 10u) + (std::uint32_t) value;
            }

            return digits > 0 && digits <= maxDigits && isReferableCodePoint (code) && skip (";");
        }

        /** One well-formed UTF-8 sequence of two to four bytes: no overlong form, no surrogate,
            nothing beyond U+10FFFF. */
        bool utf8Sequence() noexcept
        {
            const auto lead = (unsigned char) peek();
            std::size_t length = 0;
            std::uint32_t code = 0;

            if      (lead >= 0xc2 && lead <= 0xdf) { length = 2; code = lead & 0x1fu; }
            else if (lead >= 0xe0 && lead <= 0xef) { length = 3; code = lead & 0x0fu; }
            else if (lead >= 0xf0 && lead <= 0xf4) { length = 4; code = lead & 0x07u; }
            else return false;

            for (std::size_t i = 1; i < length; ++i)
            {
                const auto next = (unsigned char) peek (i);

                if ((next & 0xc0) != 0x80)
                    return false;

                code = (code << 6) | (next & 0x3fu);
            }

            const std::uint32_t smallest[] { 0, 0, 0x80, 0x800, 0x10000 };

            if (code < smallest[length] || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff)
                return false;

            position += length;
            return true;
        }

        std::string_view text;
        std::size_t position = 0;
    };
}

bool isPlainStateDocument (std::string_view text) noexcept
{
    if (text.empty() || text.size() > maxTextBytes)
        return false;

    Scanner scanner (text);
    scanner.skipSpace();

    if (scanner.skip ("<?xml") && ! scanner.restOfDeclaration())
        return false;

    scanner.skipSpace();

    if (! scanner.skip ("<"))
        return false;

    const auto root = scanner.name();
    bool empty = false;

    if (root.empty() || ! scanner.restOfRootStartTag (empty))
        return false;

    if (! empty)
    {
        // The root's content: PARAM elements without content, until the root's end tag.
        for (int elements = 1;; ++elements)
        {
            scanner.skipSpace();

            if (scanner.peek() == '<' && scanner.peek (1) == '/')
            {
                if (! scanner.endTag (root))
                    return false;

                break;
            }

            if (elements >= maxElements || ! scanner.skip ("<") || scanner.name() != "PARAM")
                return false;

            bool childEmpty = false;

            if (! scanner.restOfParamStartTag (childEmpty))
                return false;

            if (! childEmpty)
            {
                scanner.skipSpace();

                if (! scanner.endTag ("PARAM"))
                    return false;
            }
        }
    }

    scanner.skipSpace();
    return scanner.atEnd();
}
}
