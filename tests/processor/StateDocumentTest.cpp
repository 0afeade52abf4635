// The check of a saved state's XML text: every shape the plug-in writes (and wrote) passes, each
// hostile or malformed shape is refused, and the bounds hold at their edges.

#include <gtest/gtest.h>

#include "processor/StateDocument.h"
#include "processor/Tessalorine.h"
#include "tests/support/StateTexts.h"

#include <random>
#include <string>

using statedocument::isPlainStateDocument;

namespace
{
    // Extracts the XML text from the binary blob of getStateInformation. The blob starts with an
    // eight-byte header, whose second four bytes hold the text's length, and the text follows at
    // offset 8. The length is trusted as read, so the blob must hold at least the header and that
    // many bytes after it. The result is a copy and outlives the local block.
    std::string savedText (Tessalorine& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        // The length is stored little-endian whatever the host's byte order, hence the explicit
        // conversion. It is used instead of the block's size because the blob also carries the
        // header and a closing zero byte, which the check would refuse as part of the text.
        const auto length = juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (block.getData(), 4));
        return { static_cast<const char*> (block.getData()) + 8, (size_t) length };
    }

    using kalustra::test::statetexts::repeated;

    // The space after the declaration belongs to the text: the single-line form separates
    // declaration and root with a space where the pretty-printed form uses line breaks.
    const std::string declaration = R"(<?xml version="1.0" encoding="UTF-8"?> )";
    const std::string param = R"(<PARAM id="punch" value="0.25"/>)";

    // The children go in exactly as given, with no escaping or balancing, so a row can place
    // malformed markup inside an otherwise correct document and leave that markup as the only
    // reason for a refusal.
    std::string state (const std::string& children) { return declaration + "<SKAttack>" + children + "</SKAttack>"; }

    /** An empty root with `count` attributes of distinct names. */
    std::string rootWithAttributes (int count)
    {
        // A count of 2 gives a0="1" and a1="1", each with a space before it. The names must differ
        // because a repeated attribute is refused on its own account, which would hide whether the
        // count was the cause.
        std::string attributes;

        for (int i = 0; i < count; ++i)
            attributes += " a" + std::to_string (i) + "=\"1\"";

        return declaration + "<SKAttack" + attributes + "/>";
    }

    // One table entry. The name only labels a failure; the text is a std::string and not a C
    // string so that a zero byte can sit inside it.
    struct Row
    {
        const char* name;
        std::string text;
    };
}

TEST (StateDocument, AcceptsEveryStateOfEveryEdition)
{
    // The fixed seed makes each run draw the same parameter values, so a failure can be
    // reproduced.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (int edition = -1; edition <= 4; ++edition)
    {
        Tessalorine p (edition);
        SCOPED_TRACE (p.getName().toStdString());
        // Checks the state of a newly built processor, before the rounds below move its parameters
        // away from their initial values.
        EXPECT_TRUE (isPlainStateDocument (savedText (p)));

        // Round 0 puts the parameters at the normalised value 0, round 1 at 1 and round 2 at
        // random points between, so both the ends of the ranges and values with long decimal
        // fractions get written as text.
        for (int round = 0; round < 3; ++round)
        {
            for (auto* parameter : p.getParameters())
                parameter->setValueNotifyingHost (round == 0 ? 0.0f : round == 1 ? 1.0f : unit (random));

            const auto text = savedText (p);
            EXPECT_TRUE (isPlainStateDocument (text)) << text;
        }
    }
}

TEST (StateDocument, AcceptsThePlainShapeAndItsSpellings)
{
    // What the framework's writer can put into an attribute: every escape it uses, and text that
    // is not ASCII, as a character reference or as UTF-8 written by hand.
    juce::XmlElement escaped ("SKAttack");
    // The attribute mixes markup characters, both kinds of quote, a line break and a tab with
    // UTF-8 sequences of two, three and four bytes. fromUTF8 is needed because those bytes are not
    // ASCII. The new child belongs to the element it was created from, so nothing has to be freed
    // here.
    escaped.createNewChildElement ("PARAM")->setAttribute ("id", juce::String::fromUTF8 ("<a & \"b\" 'c'>\n\t\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5"));

    // Several rows sit exactly on a bound. The root counts as an element, so maxElements - 1
    // PARAMs fill the limit. A value is measured in bytes as written, not as decoded characters:
    // "&lt;" costs four, hence the division by 4. The hexadecimal 10FFFF and the decimal 1114111
    // are the same code point, the highest that Unicode has.
    const std::vector<Row> rows {
        // An Attack state saved by an earlier build, byte for byte.
        { "earlier build", R"(<?xml version="1.0" encoding="UTF-8"?> <SKAttack><PARAM id="attack_enabled" value="0.0"/><PARAM id="punch" value="0.25"/></SKAttack>)" },
        { "pretty-printed", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<SKAttack>\n  <PARAM id=\"punch\" value=\"0.25\"/>\n  <PARAM id=\"attack_enabled\" value=\"1.0\"/>\n</SKAttack>\n" },
        { "CR LF and tabs", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<SKAttack>\r\n\t<PARAM  id = \"punch\"\tvalue='0.25' />\r\n</SKAttack >\r\n" },
        { "no declaration", "<SKAttack>" + param + "</SKAttack>" },
        { "declaration with standalone, lower-case encoding", R"(<?xml version="1.0" encoding="utf-8" standalone="yes"?><SKAttack/>)" },
        { "empty root, self-closed", declaration + "<SKAttack/>" },
        { "empty root", state ("") },
        { "attributes on the root", declaration + R"(<Tessalorine version="2"><PARAM id="in" value="-3.5"/></Tessalorine>)" },
        { "PARAM with an end tag", state (R"(<PARAM id="punch" value="0.25"></PARAM>)") },
        { "every escape the writer emits", escaped.toString (juce::XmlElement::TextFormat().singleLine()).toStdString() },
        { "hexadecimal and largest references", state (R"(<PARAM id="&#x41;&#X10FFFF;&#1114111;" value="1"/>)") },
        { "duplicated and unknown ids", state (param + param + R"(<PARAM id="nothing" value="x"/>)") },
        { "PARAM with only an id, only a value, nothing", state (R"(<PARAM id="punch"/><PARAM value="1"/><PARAM/>)") },
        { "largest element count", state (repeated (param, statedocument::maxElements - 1)) },
        { "most attributes on the root", rootWithAttributes (statedocument::maxRootAttributes) },
        { "longest name", declaration + "<SKAttack " + std::string (statedocument::maxNameBytes, 'n') + "=\"1\"/>" },
        { "longest value", state (R"(<PARAM id="punch" value=")" + std::string (statedocument::maxValueBytes, '9') + "\"/>") },
        { "longest value of references", state (R"(<PARAM id=")" + repeated ("&lt;", statedocument::maxValueBytes / 4) + "\"/>") },
    };

    // EXPECT lets the loop go on after a failure, so one run reports all the rows that go wrong.
    // The text is cut to 300 bytes because the rows at the bounds can be very long.
    for (const auto& row : rows)
        EXPECT_TRUE (isPlainStateDocument (row.text)) << row.name << ": " << row.text.substr (0, 300);

    // The largest text: a state padded with whitespace to fill it exactly.
    auto largest = state (param);
    // The spaces go before the root's end tag, where whitespace between elements is allowed. The
    // unpadded state has to be shorter than maxTextBytes, since the subtraction is unsigned and
    // would wrap round. The size is read before the insertion changes it.
    largest.insert (largest.find ("</SKAttack>"), std::string (statedocument::maxTextBytes - largest.size(), ' '));
    ASSERT_EQ (largest.size(), statedocument::maxTextBytes);
    EXPECT_TRUE (isPlainStateDocument (largest));
    // Whitespace after the root is accepted elsewhere, as in the pretty-printed row, so the one
    // extra byte is the only ground for this refusal.
    EXPECT_FALSE (isPlainStateDocument (largest + " "));
}

TEST (StateDocument, RefusesEveryOtherShape)
{
    // Most rows change one thing in a document that would otherwise pass. The zero-byte row passes
    // the length 30 because a plain C string would end at the zero, after 26 bytes. In the last
    // row maxValueBytes - 3 letters plus the four bytes of "&lt;" make one byte too many, although
    // the decoded value would fit. Repeated ids in separate PARAMs are accepted, but an attribute
    // repeated within one element is refused.
    const std::vector<Row> rows {
        // Entities and what declares them.
        { "self-referencing entity", R"(<?xml version="1.0" encoding="UTF-8"?><!DOCTYPE SKAttack [<!ENTITY a "&xa;">]><SKAttack><PARAM id="punch" value="&a;"/></SKAttack>)" },
        { "billion laughs", R"(<!DOCTYPE SKAttack [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]><SKAttack><PARAM id="punch" value="&b;"/></SKAttack>)" },
        { "external entity", R"(<!DOCTYPE SKAttack SYSTEM "/etc/passwd"><SKAttack><PARAM id="punch" value="&x;"/></SKAttack>)" },
        { "DOCTYPE without entities", "<!DOCTYPE SKAttack><SKAttack/>" },
        { "undeclared entity", state (R"(<PARAM id="punch" value="&a;"/>)") },
        { "predefined entity in capitals", state (R"(<PARAM id="&AMP;" value="1"/>)") },
        { "bare ampersand", state (R"(<PARAM id="a & b" value="1"/>)") },
        { "reference without semicolon", state (R"(<PARAM id="&#65" value="1"/>)") },
        { "reference to zero", state (R"(<PARAM id="&#0;" value="1"/>)") },
        { "reference to a surrogate", state (R"(<PARAM id="&#xD800;" value="1"/>)") },
        { "reference beyond Unicode", state (R"(<PARAM id="&#x110000;" value="1"/>)") },
        { "reference with too many digits", state (R"(<PARAM id="&#00000065;" value="1"/>)") },
        { "empty reference", state (R"(<PARAM id="&#;" value="1"/>)") },
        // The framework's reader loops for ever on this one.
        { "quote in an attribute name, instruction in its value", R"(<R><P a"e="1<?x?>"/></R)" },
        { "quote in an attribute name", state (R"(<PARAM i"d="punch" value="1"/>)") },
        // Depth and content.
        { "nested PARAM", state (R"(<PARAM id="punch" value="1"><PARAM id="punch" value="1"/></PARAM>)") },
        { "deep nesting", state (repeated ("<PARAM>", 1000) + repeated ("</PARAM>", 1000)) },
        { "other child element", state (R"(<FOO id="punch" value="1"/>)") },
        { "child name that starts like PARAM", state (R"(<PARAMS id="punch" value="1"/>)") },
        { "text in the root", state ("text" + param) },
        { "text in a PARAM", state (R"(<PARAM id="punch" value="1">0.5</PARAM>)") },
        { "comment", state ("<!-- note -->" + param) },
        { "comment before the root", declaration + "<!-- note --><SKAttack/>" },
        { "CDATA", state ("<![CDATA[x]]>" + param) },
        { "processing instruction inside", state ("<?x y?>" + param) },
        { "processing instruction before the root", "<?x y?><SKAttack/>" },
        { "second declaration", declaration + declaration + "<SKAttack/>" },
        { "second root", state (param) + "<SKAttack/>" },
        { "text after the root", state (param) + "x" },
        // Cut short or malformed.
        { "empty", "" },
        { "only whitespace", " \n" },
        { "only the declaration", declaration },
        { "no end tag", declaration + "<SKAttack>" + param },
        { "root cut after its name", declaration + "<SKAttack" },
        { "end tag not closed", declaration + "<SKAttack>" + param + "</SKAttack" },
        { "PARAM not closed", state (R"(<PARAM id="punch" value="1")") },
        { "value not closed", declaration + R"(<SKAttack><PARAM id="punch" value="1/></SKAttack>)" },
        { "other end tag", declaration + "<SKAttack>" + param + "</SKBody>" },
        { "PARAM end tag of another name", state (R"(<PARAM id="punch" value="1"></PARAMS>)") },
        { "attribute without a value", state (R"(<PARAM id="punch" value/>)") },
        { "unquoted value", state (R"(<PARAM id="punch" value=1/>)") },
        { "attributes without space between", state (R"(<PARAM id="punch"value="1"/>)") },
        { "space after <", declaration + "< SKAttack/>" },
        { "less-than in a value", state (R"(<PARAM id="punch" value="<1"/>)") },
        { "control character in a value", state ("<PARAM id=\"punch\" value=\"1\x01\"/>") },
        { "zero byte in a value", state (std::string ("<PARAM id=\"punch\" value=\"1\0\"/>", 30)) },
        { "zero byte after the root", state (param) + std::string (1, '\0') },
        { "declaration with another encoding", R"(<?xml version="1.0" encoding="ISO-8859-1"?><SKAttack/>)" },
        { "declaration with another key", R"(<?xml version="1.0" foo="bar"?><SKAttack/>)" },
        { "declaration not closed", R"(<?xml version="1.0" encoding="UTF-8"<SKAttack/>)" },
        { "byte order mark", "\xef\xbb\xbf" + declaration + "<SKAttack/>" },
        // Not UTF-8, in a value and in the markup.
        { "stray continuation byte", state ("<PARAM id=\"\x80\" value=\"1\"/>") },
        { "lead byte at the end of a value", state ("<PARAM id=\"\xe2\x82\" value=\"1\"/>") },
        { "overlong form", state ("<PARAM id=\"\xc0\xaf\" value=\"1\"/>") },
        { "encoded surrogate", state ("<PARAM id=\"\xed\xa0\x80\" value=\"1\"/>") },
        { "beyond U+10FFFF", state ("<PARAM id=\"\xf4\x90\x80\x80\" value=\"1\"/>") },
        { "Latin-1 byte", state ("<PARAM id=\"caf\xe9\" value=\"1\"/>") },
        { "non-ASCII name", state ("<PARAM \xc3\xa9=\"1\"/>") },
        // Attributes the plug-in does not write, or writes once.
        { "PARAM with another attribute", state (R"(<PARAM id="punch" value="1" x="1"/>)") },
        { "PARAM attribute in another case", state (R"(<PARAM ID="punch" value="1"/>)") },
        { "id twice", state (R"(<PARAM id="punch" id="x" value="1"/>)") },
        { "value twice", state (R"(<PARAM id="punch" value="0.5" value="nan"/>)") },
        { "value twice, apart and quoted otherwise", state ("<PARAM value='0.5'\n id=\"punch\"  value = \"0.9\"/>") },
        { "an attribute of the root twice", declaration + R"(<SKAttack a="1" b="2" a="1"/>)" },
        // Bounds.
        { "one element too many", state (repeated (param, statedocument::maxElements)) },
        { "one attribute too many on the root", rootWithAttributes (statedocument::maxRootAttributes + 1) },
        { "name one byte too long", declaration + "<SKAttack " + std::string (statedocument::maxNameBytes + 1, 'n') + "=\"1\"/>" },
        { "value one byte too long", state (R"(<PARAM id="punch" value=")" + std::string (statedocument::maxValueBytes + 1, '9') + "\"/>") },
        { "reference crossing the value bound", state (R"(<PARAM id=")" + std::string (statedocument::maxValueBytes - 3, 'a') + "&lt;\"/>") },
    };

    for (const auto& row : rows)
        EXPECT_FALSE (isPlainStateDocument (row.text)) << row.name << ": " << row.text.substr (0, 300);
}

// Saves a randomised processor, loads that state into new ones in two spellings and expects each
// to save the original bytes again. Random values matter here: a target that ignored the blob
// would keep its initial values and save something different.
TEST (StateDocument, AcceptedStatesLoadAsBeforeAndSaveTheSameBytes)
{
    std::mt19937 random (11);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);

    for (int edition = -1; edition <= 4; ++edition)
    {
        Tessalorine source (edition);
        SCOPED_TRACE (source.getName().toStdString());

        for (auto* parameter : source.getParameters())
            parameter->setValueNotifyingHost (unit (random));

        juce::MemoryBlock saved;
        source.getStateInformation (saved);

        // The same state as the framework's writer pretty-prints it, with an XML declaration, line
        // breaks and indentation: the check lets it through and it loads the same values.
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        // The assertion stops the test before the null pointer would be dereferenced on the next
        // line.
        ASSERT_NE (xml, nullptr);
        const auto pretty = xml->toString().toStdString();
        // Makes sure the second spelling really has line breaks; without them the test would not
        // cover the multi-line form.
        ASSERT_NE (pretty.find ('\n'), std::string::npos);
        juce::MemoryOutputStream prettyBlob;
        // Builds the blob by hand in the layout that savedText reads: a four-byte opening word,
        // the length, the text and a zero byte. writeInt stores little-endian, as the reader
        // expects, and the length leaves out the closing zero.
        prettyBlob.writeInt (0x21324356);
        prettyBlob.writeInt ((int) pretty.size());
        prettyBlob.write (pretty.data(), pretty.size());
        prettyBlob.writeByte (0);
        const juce::MemoryBlock prettyBlock = prettyBlob.getMemoryBlock();

        for (const auto& blob : { saved, prettyBlock })
        {
            // Each blob gets a processor of its own, so values loaded from the first cannot make
            // the second appear to load.
            Tessalorine target (edition);
            target.setStateInformation (blob.getData(), (int) blob.getSize());

            juce::MemoryBlock resaved;
            target.getStateInformation (resaved);
            // The whole blobs are compared, header included. The pretty-printed input is also held
            // against the compact original, because the target writes its own form and does not
            // keep the layout it was given.
            EXPECT_EQ (resaved, saved);
        }
    }
}
