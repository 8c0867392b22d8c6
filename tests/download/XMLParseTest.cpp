#include "download/XMLParse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/TextCodec.h"
#include "tests/support/TemporaryFolder.h"

namespace norvik {
namespace {

using testing::ReadTextFile;
using testing::TemporaryFolder;
using testing::WriteTextFile;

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
        "          junk=\"12a\" ratio=\"0.25\" floatmarker=\"-99999.9\"\n"
        "          text=\"{__see_it_is_read_string_failed_}\" empty=\"\"/>\n"
        "</download>");
    int number = 0;
    EXPECT_EQ(xml->GetInt("download.size", number), 1);
    EXPECT_EQ(number, 146761056);
    EXPECT_EQ(xml->GetInt("download.url.size", number), 1);
    EXPECT_EQ(number, 2);
    EXPECT_EQ(xml->GetInt("download.limits.low", number), 1);
    EXPECT_EQ(number, -2147483647 - 1);

    number = 42;
    for (const char* path : {"download.missing", "download.nothing.size", "download.limits.high",
                             "download.limits.marker", "download.limits.half",
                             "download.limits.junk", "download.name"}) {
        EXPECT_EQ(xml->GetInt(path, number), 0) << path;
        EXPECT_EQ(number, 42) << path;
    }

    float ratio = 0;
    EXPECT_EQ(xml->GetFloat("download.limits.ratio", ratio), 1);
    EXPECT_FLOAT_EQ(ratio, 0.25f);
    EXPECT_EQ(xml->GetFloat("download.limits.floatmarker", ratio), 0);
    EXPECT_EQ(xml->GetFloat("download.limits.junk", ratio), 0);

    std::string text = "untouched";
    EXPECT_EQ(xml->GetString("download.url.item_0.value", text), 1);
    EXPECT_EQ(text, "http://127.0.0.2/download/x.exe");
    EXPECT_EQ(xml->GetString("download.limits.empty", text), 1);
    EXPECT_EQ(text, "");
    text = "untouched";
    EXPECT_EQ(xml->GetString("download.url.item_1.value", text), 0);
    EXPECT_EQ(xml->GetString("download.limits.text", text), 0);
    EXPECT_EQ(text, "untouched");
}

TEST(XMLParseTest, ListsReplaceOnlyItemChildrenAndFailWholeOnABadItem) {
    const auto xml = Parse("<root><list note=\"n\"><item key=\"9\"/><keep/></list></root>");
    EXPECT_EQ(xml->SetIntList("root.list", {3, -4, 5}), 1);
    std::vector<int> numbers{77};
    EXPECT_EQ(xml->GetIntList("root.list", numbers), 1);
    EXPECT_EQ(numbers, (std::vector<int>{3, -4, 5}));
    EXPECT_TRUE(xml->GetTree().get_child_optional("root.list.keep"));
    std::string note;
    EXPECT_EQ(xml->GetString("root.list.note", note), 1);

    EXPECT_EQ(xml->SetStringList("root.names", {"a", "b c"}), 1);
    std::vector<std::string> names;
    EXPECT_EQ(xml->GetStringList("root.names", names), 1);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b c"}));

    EXPECT_EQ(xml->SetFloatList("root.floats", {0.5f, 2.0f}), 1);
    std::vector<float> floats;
    EXPECT_EQ(xml->GetFloatList("root.floats", floats), 1);
    EXPECT_EQ(floats, (std::vector<float>{0.5f, 2.0f}));

    EXPECT_EQ(xml->GetIntList("root.names", numbers), 0);
    EXPECT_TRUE(numbers.empty());
    numbers = {1};
    EXPECT_EQ(xml->GetIntList("root.absent", numbers), 0);
    EXPECT_TRUE(numbers.empty());
}

TEST(XMLParseTest, PutAndAddOperationsFollowTheirExistenceRules) {
    const auto xml = Parse("<root a=\"1\"><node>old</node></root>");
    auto& tree = xml->GetTree();

    EXPECT_EQ(xml->PutInt("root.a", 2), 1);  // existing attribute: overwritten, not duplicated
    EXPECT_EQ(tree.get_child("root.<xmlattr>").count("a"), 1u);
    EXPECT_EQ(tree.get<std::string>("root.<xmlattr>.a"), "2");
    EXPECT_EQ(xml->PutString("root.fresh.b", "x"), 1);  // missing: added with its element
    EXPECT_EQ(tree.get<std::string>("root.fresh.<xmlattr>.b"), "x");

    EXPECT_EQ(xml->PutNodeString("root.added", "content"), 1);  // missing element: made
    EXPECT_EQ(tree.get<std::string>("root.added"), "content");
    EXPECT_EQ(xml->PutNodeInt("root.node", 5), 1);  // existing element: written as SetInt does
    EXPECT_EQ(tree.get<std::string>("root.node"), "old");
    EXPECT_EQ(tree.get<std::string>("root.<xmlattr>.node"), "5");
    EXPECT_EQ(xml->PutNodeFloat("root.ratio", 0.5f), 1);
    EXPECT_EQ(tree.get<float>("root.ratio"), 0.5f);

    EXPECT_EQ(xml->AddStringList("root.names", {"p", "q"}), 1);
    std::vector<std::string> names;
    EXPECT_EQ(xml->GetStringList("root.names", names), 1);
    EXPECT_EQ(names, (std::vector<std::string>{"p", "q"}));

    EXPECT_EQ(xml->AddFloatList("root.weights", {1.5f}), 1);
    std::vector<float> weights;
    EXPECT_EQ(xml->GetFloatList("root.weights", weights), 1);
    EXPECT_EQ(weights, std::vector<float>{1.5f});

    EXPECT_EQ(xml->AddIntList("root.ints", {1, 2}), 0);
    EXPECT_FALSE(tree.get_child_optional("root.ints"));
}

TEST(XMLParseTest, RemovesAttributesAndNodes) {
    const auto xml = Parse("<root a=\"1\" b=\"2\"><child/><child/><other/></root>");
    EXPECT_EQ(xml->RemoveAttribute("root.a"), 1);
    EXPECT_EQ(xml->RemoveAttribute("root.a"), 0);
    EXPECT_EQ(xml->RemoveAttribute("root.nothing.a"), 0);
    int value = 0;
    EXPECT_EQ(xml->GetInt("root.b", value), 1);

    EXPECT_EQ(xml->RemoveNode("root.child"), 1);
    EXPECT_EQ(xml->RemoveNode("root.child"), 1);
    EXPECT_EQ(xml->RemoveNode("root.missing.deeper"), 1);
    EXPECT_FALSE(xml->GetTree().get_child_optional("root.child"));
    EXPECT_TRUE(xml->GetTree().get_child_optional("root.other"));
}

TEST(XMLParseTest, LoadRefusesMalformedOrEmptyTextAndStopsAtNul) {
    std::shared_ptr<IXMLParse> xml;
    ASSERT_EQ(CreateXMLParse(xml), S_OK);
    const std::string withNul = std::string("<a v=\"1\"/>") + '\0' + "<<garbage";
    EXPECT_EQ(xml->LoadFromString(withNul.data(), withNul.size()), 1);
    EXPECT_EQ(xml->LoadFromString("<a v=\"1\"/>", 5), 0);  // cut by the length
    for (const std::string text : {"", "   ", "<a><b></a>", "<a v=1/>", "not xml", "<!-- c -->"}) {
        EXPECT_EQ(xml->LoadFromString(text.c_str(), text.size()), 0) << text;
        EXPECT_TRUE(xml->GetTree().empty()) << text;
    }
    EXPECT_EQ(xml->LoadFromString(nullptr, 10), 0);
    EXPECT_FALSE(xml->IsLoaded());
}

// The reader recurses per level: depth is judged from the markup before it runs.
TEST(XMLParseTest, LoadRefusesElementsNestedDeeperThan32Levels) {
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

TEST(XMLParseTest, FileRoundTripRemembersPathAndWritesTabIndentedUtf8) {
    TemporaryFolder folder;
    const std::wstring path = ToWide(folder / "doc.xml");
    WriteTextFile(folder / "doc.xml",
                  "<root name=\"Zentaro \xC3\xBC\">\n   <child v=\"1\"/></root>");

    std::shared_ptr<IXMLParse> xml;
    ASSERT_EQ(CreateXMLParse(xml), S_OK);
    EXPECT_EQ(xml->Save(), 0);  // no file yet
    EXPECT_EQ(xml->LoadFromFile(ToWide(folder / "missing.xml")), 0);
    EXPECT_FALSE(xml->IsLoaded());
    ASSERT_EQ(xml->LoadFromFile(path), 1);
    EXPECT_TRUE(xml->IsLoaded());

    const auto copy = xml->Clone();
    EXPECT_EQ(copy->SetInt("root.child.v", 2), 1);
    EXPECT_EQ(copy->Save(), 1);
    EXPECT_TRUE(copy->IsLoaded());
    EXPECT_EQ(ReadTextFile(folder / "doc.xml"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
              "<root name=\"Zentaro \xC3\xBC\">\n"
              "\t<child v=\"2\"/>\n"
              "</root>\n");
    int value = 0;
    EXPECT_EQ(xml->GetInt("root.child.v", value), 1);
    EXPECT_EQ(value, 1);  // the original keeps its own tree

    WriteTextFile(folder / "bad.xml", "<root>");
    EXPECT_EQ(xml->LoadFromFile(ToWide(folder / "bad.xml")), 0);
    EXPECT_EQ(xml->SaveToFile(ToWide(folder / "no/such/folder/out.xml")), 0);
}

TEST(XMLParseTest, TablesRoundTripWithDefaultsForMissingColumns) {
    const auto xml = Parse("<root><table><item key=\"old\"/><note text=\"kept\"/></table></root>");
    const XmlTable records = {{"alpha", {{"size", "10"}, {"name", "A"}}},
                              {"beta", {{"size", "20"}}}};
    EXPECT_EQ(xml->WriteTable("root.table", records), 1);

    XmlTable read;
    EXPECT_EQ(xml->ReadTable("root.table", {"size", "name"}, "-", read), 1);
    const XmlTable expected = {{"alpha", {{"size", "10"}, {"name", "A"}}},
                               {"beta", {{"size", "20"}, {"name", "-"}}}};
    EXPECT_EQ(read, expected);
    EXPECT_EQ(xml->ReadTable("root.none", {"size"}, "-", read), 0);
    EXPECT_TRUE(read.empty());
}

}  // namespace
}  // namespace norvik
