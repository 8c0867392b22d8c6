/*
 * Tests the XML wrapper, which addresses attributes by dotted paths of element names ending in an
 * attribute name. GetInt accepts only whole numbers in int range, and GetString refuses a marker
 * text. On refusal both return 0 and leave the output untouched. A load is refused for malformed
 * or empty text, or for nesting deeper than 32 levels, and a failed load drops the earlier
 * document. SetInt and SetString create or overwrite attributes, and SaveToFile writes
 * tab-indented UTF-8 that reloads to the same values.
 */
#include "download/XMLParse.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/TextCodec.h"
#include "tests/support/TemporaryFolder.h"

namespace norvik {
namespace {

using testing::ReadTextFile;
using testing::TemporaryFolder;
using testing::WriteTextFile;

// Failures are reported with EXPECT rather than ASSERT, so the caller still gets the parser back.
std::shared_ptr<IXMLParse> Parse(const std::string& text) {
    std::shared_ptr<IXMLParse> parser;
    EXPECT_EQ(CreateXMLParse(parser), S_OK);
    EXPECT_EQ(parser->LoadFromString(text.c_str(), text.size()), 1) << text;
    return parser;
}

TEST(XMLParseTest, ReadsAttributesAndTreatsMissingBadOrMarkerValuesAsNotFound) {
    const auto xml = Parse(
        "<?xml version=\"1.0\"?>\n<download size=\"146761056\" version=\"1\" name=\" a b \">\n"
        "  <url size=\"2\"><item_0 value=\"http://127.0.0.2/download/x.exe\"/></url>\n"
        "  <limits low=\"-2147483648\" high=\"2147483648\" marker=\"-9999999\" half=\"1.5\"\n"
        "          junk=\"12a\"\n"
        "          text=\"{__see_it_is_read_string_failed_}\" empty=\"\"/>\n"
        "</download>");
    int number = 0;
    EXPECT_EQ(xml->GetInt("download.size", number), 1);
    EXPECT_EQ(number, 146761056);
    EXPECT_EQ(xml->GetInt("download.url.size", number), 1);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(xml->GetInt("download.limits.low", number), 1);
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit in an int; the
    // attribute is INT_MIN itself.
    EXPECT_EQ(number, -2147483647 - 1);

    // Preset to 42 so that each refused lookup below is seen to leave the output untouched.
    number = 42;
    // Each path fails for its own reason: no such attribute, no such element, one above INT_MAX,
    // the marker value, a fraction, trailing letters, and plain text.
    for (const char* path : {"download.missing", "download.nothing.size", "download.limits.high",
                             "download.limits.marker", "download.limits.half",
                             "download.limits.junk", "download.name"}) {
        EXPECT_EQ(xml->GetInt(path, number), 0) << path;
        EXPECT_EQ(number, 42) << path;
    }

    std::string text = "untouched";
    EXPECT_EQ(xml->GetString("download.url.item_0.value", text), 1);
    EXPECT_EQ(text, "http://127.0.0.2/download/x.exe");
    // An empty attribute is found and yields an empty string, unlike a missing one.
    EXPECT_EQ(xml->GetString("download.limits.empty", text), 1);
    EXPECT_EQ(text, "");
    text = "untouched";
    EXPECT_EQ(xml->GetString("download.url.item_1.value", text), 0);
    EXPECT_EQ(xml->GetString("download.limits.text", text), 0);
    EXPECT_EQ(text, "untouched");
}

TEST(XMLParseTest, LoadRefusesMalformedOrEmptyTextAndStopsAtNul) {
    std::shared_ptr<IXMLParse> xml;
    ASSERT_EQ(CreateXMLParse(xml), S_OK);
    // The NUL ends the document, so the garbage after it is ignored even though the length passed
    // covers it.
    const std::string withNul = std::string("<a v=\"1\"/>") + '\0' + "<<garbage";
    EXPECT_EQ(xml->LoadFromString(withNul.data(), withNul.size()), 1);
    // Five bytes leave "<a v=", which is malformed.
    EXPECT_EQ(xml->LoadFromString("<a v=\"1\"/>", 5), 0);  // cut by the length
    for (const std::string text : {"", "   ", "<a><b></a>", "<a v=1/>", "not xml", "<!-- c -->"}) {
        // A valid document is loaded before each bad text, so the GetInt below shows that a failed
        // load leaves none of it behind.
        ASSERT_EQ(xml->LoadFromString(withNul.data(), withNul.size()), 1);
        EXPECT_EQ(xml->LoadFromString(text.c_str(), text.size()), 0) << text;
        int value = 0;
        EXPECT_EQ(xml->GetInt("a.v", value), 0) << text;  // nothing of the earlier document
    }
    EXPECT_EQ(xml->LoadFromString(nullptr, 10), 0);
}

// The reader recurses per level: depth is judged from the markup before it runs.
TEST(XMLParseTest, LoadRefusesElementsNestedDeeperThan32Levels) {
    // Each level carries a '>' inside a quoted attribute value, so a depth count that stopped at
    // the first '>' would misjudge the levels.
    const auto nested = [](int depth, const std::string& inside) {
        std::string text;
        for (int i = 0; i < depth; ++i) {
            text += "<e a=\"x>y\">";
        }
        text += inside;
        for (int i = 0; i < depth; ++i) {
            text += "</e>";
        }
        return text;
    };
    std::shared_ptr<IXMLParse> xml;
    ASSERT_EQ(CreateXMLParse(xml), S_OK);
    // Tag-like text inside a processing instruction, a comment and CDATA must not count as levels;
    // the self-closing <s/> inside 32 levels still loads, while a 33rd open <e> does not.
    const std::string markup = "<?pi x?><!-- <a><b><c> --><![CDATA[<d><e>]]><s/>";
    const struct {
        std::string text;
        int loaded;
    } cases[] = {
        {nested(32, markup), 1},
        {nested(33, ""), 0},
        {nested(30000, ""), 0},  // would overflow the reader's stack
        {"<!DOCTYPE r [<!ELEMENT r ANY>]>" + nested(31, "<s></s>"), 1},
        // A quote or bracket where the reader does not look for one hides no levels.
        {"<r><?pi '?>" + nested(30000, "<?pi '?>") + "</r>", 0},
        {"<r><!x '>" + nested(30000, "<!x '>") + "</r>", 0},
        {"<r><!DOCTYPEx [>" + nested(30000, "<!x ]>") + "</r>", 0},
        {"<r>" + std::string(100000, '<') + "</r>",
         0},  // malformed, not deep: refused by the reader
    };
    for (const auto& test : cases) {
        EXPECT_EQ(xml->LoadFromString(test.text.c_str(), test.text.size()), test.loaded)
            << test.text.substr(0, 80);
    }
}

TEST(XMLParseTest, WritesMakeOrOverwriteAttributesAndFilesRoundTripAsTabIndentedUtf8) {
    TemporaryFolder folder;
    // The input uses a UTF-8 name and three-space indentation; the saved file below is re-indented
    // with one tab per depth.
    WriteTextFile(folder / "doc.xml",
                  "<root name=\"Zentaro \xC3\xBC\">\n   <child v=\"1\"/></root>");

    std::shared_ptr<IXMLParse> xml;
    ASSERT_EQ(CreateXMLParse(xml), S_OK);
    // A missing file is a failed load, not an empty document.
    EXPECT_EQ(xml->LoadFromFile(ToWide(folder / "missing.xml")), 0);
    ASSERT_EQ(xml->LoadFromFile(ToWide(folder / "doc.xml")), 1);
    EXPECT_EQ(xml->SetInt("root.child.v", 2), 1);  // existing: overwritten, not duplicated
    EXPECT_EQ(xml->SetString("root.fresh.item_0.value", "x y"), 1);  // made with its elements
    ASSERT_EQ(xml->SaveToFile(ToWide(folder / "out.xml")), 1);
    // Elements with children get opening and closing tags, while childless ones close themselves;
    // the declaration names utf-8.
    EXPECT_EQ(ReadTextFile(folder / "out.xml"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<root name=\"Zentaro \xC3\xBC\">\n"
              "\t<child v=\"2\"/>\n"
              "\t<fresh>\n"
              "\t\t<item_0 value=\"x y\"/>\n"
              "\t</fresh>\n"
              "</root>\n");

    // A fresh parser shows that the values come from the saved file, not from the first parser's
    // memory.
    std::shared_ptr<IXMLParse> reread;
    ASSERT_EQ(CreateXMLParse(reread), S_OK);
    ASSERT_EQ(reread->LoadFromFile(ToWide(folder / "out.xml")), 1);
    int value = 0;
    std::string text;
    EXPECT_EQ(reread->GetInt("root.child.v", value), 1);
    EXPECT_EQ(value, 2);
    EXPECT_EQ(reread->GetString("root.fresh.item_0.value", text), 1);
    EXPECT_EQ(text, "x y");

    // An unclosed root is refused like malformed text from a string.
    WriteTextFile(folder / "bad.xml", "<root>");
    EXPECT_EQ(reread->LoadFromFile(ToWide(folder / "bad.xml")), 0);
    EXPECT_EQ(reread->GetInt("root.child.v", value), 0);  // a failed load leaves nothing
    // Saving into folders that do not exist fails; the missing folders are not created.
    EXPECT_EQ(xml->SaveToFile(ToWide(folder / "no/such/folder/out.xml")), 0);
}

}  // namespace
}  // namespace norvik
