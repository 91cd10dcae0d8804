// The readable source format: structure, values and the errors a person
// editing a file gets (with the file and line).
#include <gtest/gtest.h>

#include "source.h"

namespace {

TEST(ContentSource, ChildrenFollowIndentation) {
    cg::Diag d;
    d.setEcho(false);
    auto roots = cg::parseSource(
        "# comment\n"
        "layout a.csb\n"
        "    node root size=768,1024\n"
        "        sprite one file=x.png\n"
        "        sprite two file=y.png\n"
        "            node deep\n"
        "        node three\n"
        "image b.png 4x4\n",
        "f.lc", d);
    // The message is streamed only when the assertion fails, so front() is not called on an empty
    // list.
    ASSERT_FALSE(d.failed()) << d.messages().front();
    ASSERT_EQ(roots.size(), 2u);
    const cg::Entry& root = roots[0].children.at(0);
    ASSERT_EQ(root.children.size(), 3u);
    EXPECT_EQ(root.children[0].name(), "one");
    EXPECT_EQ(root.children[1].children.at(0).name(), "deep");
    // The line goes back from twelve spaces to eight, which closes two's children and makes three
    // its sibling.
    EXPECT_EQ(root.children[2].name(), "three");
    // Comment lines count too, so the reported line matches what an editor shows.
    EXPECT_EQ(roots[1].line, 8);
    EXPECT_EQ(*root.find("size"), "768,1024");
}

TEST(ContentSource, QuotesDefinesAndWords) {
    cg::Diag d;
    d.setEcho(false);
    auto roots = cg::parseSource(
        "define pink #ff7fab\n"
        "text \"a = b, c\" at=1,2 color=$pink note=\"two words\" x=$pink$pink\n",
        "f.lc", d);
    ASSERT_FALSE(d.failed());
    // A define leaves no entry behind; only the text line becomes a root.
    ASSERT_EQ(roots.size(), 1u);
    const cg::Entry& e = roots[0];
    ASSERT_EQ(e.words.size(), 1u);
    EXPECT_EQ(e.words[0], "a = b, c");  // a quoted word keeps its '='
    EXPECT_EQ(*e.find("color"), "#ff7fab");
    EXPECT_EQ(*e.find("note"), "two words");
    // A name ends where the next $ begins, so two references can stand side by side.
    EXPECT_EQ(*e.find("x"), "#ff7fab#ff7fab");
}

TEST(ContentSource, SyntaxErrorsNameTheLine) {
    struct Case {
        const char* text;
        const char* expect;  // in the message
    };
    // Columns count from 1: "particles c.plist blend=" is 24 characters long, which puts the bad
    // byte at column 25. The \xe9 bytes are Latin-1 letters, as an editor saving in the wrong
    // encoding would leave them.
    const Case cases[] = {
        {"image a.png 2x2\n\tcircle at=1,1 r=1\n", "f.lc:2: error: tab in indentation"},
        {"text \"open\n", "f.lc:1: error: unterminated quote"},
        {"    image a.png 2x2\n", "f.lc:1: error: indented line without a parent"},
        {"image a.png 2x2 fill=$nothing\n", "f.lc:1: error: unknown $nothing"},
        {"image a.png 2x2\n    define x 1\n", "f.lc:2: error: define takes a name and a value, at the top level"},
        {"layout a.csb\n    node r\xe9sum\xe9\n", "f.lc:2: error: the line is not UTF-8"},
        {"skeleton s\n    bone \xc0\xafnail\n", "f.lc:2: error: the line is not UTF-8"},  // overlong '/'
        {"text \"\xed\xa0\x80\"\n", "f.lc:1: error: the line is not UTF-8"},       // a lone surrogate
        // A value no XML file can hold (a fuzzed particle blend).
        {"particles c.plist blend=\x01\x04\n", "f.lc:1: error: control character 0x01 at column 25"},
        {"text a.png \"x\x7f\"\n", "f.lc:1: error: control character 0x7f at column 14"},
    };
    for (const Case& c : cases) {
        cg::Diag d;
        d.setEcho(false);
        cg::parseSource(c.text, "f.lc", d);
        ASSERT_TRUE(d.failed()) << c.text;
        // Only the first message is compared, so the expected error must come before any that
        // follow from it.
        EXPECT_NE(d.messages().front().find(c.expect), std::string::npos) << d.messages().front();
    }
}

TEST(ContentSource, NestingIsBoundedAndUtf8Passes) {
    // Deeper than any tree the engine loads: refused once the limit is hit,
    // without recursing (a deep source once overflowed the stack).
    std::string deep = "layout a.csb\n";
    // Node i is on line i + 2 and the chain is twice as deep as allowed, so many lines lie beyond
    // the limit.
    for (size_t i = 0; i < 2 * cg::kMaxSourceDepth; ++i) deep += std::string(4 * (i + 1), ' ') + "node n\n";
    cg::Diag d;
    d.setEcho(false);
    cg::parseSource(deep, "f.lc", d);
    // One error for the whole chain, not one for every line that is too deep.
    ASSERT_EQ(d.errorCount(), 1) << d.messages().back();
    EXPECT_NE(d.messages().front().find("f.lc:" + std::to_string(cg::kMaxSourceDepth + 1) + ": error: nested deeper"),
              std::string::npos)
        << d.messages().front();

    cg::Diag ok;
    ok.setEcho(false);
    // Mixes characters of one, three and four UTF-8 bytes, which must come through byte for byte.
    auto roots = cg::parseSource("text \"Zidov \xe2\x99\xa5 \xe5\xa5\xb3\xf0\x9f\x8c\xb8\"\n", "f.lc", ok);
    EXPECT_FALSE(ok.failed());
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0].words.at(0), "Zidov \xe2\x99\xa5 \xe5\xa5\xb3\xf0\x9f\x8c\xb8");
}

TEST(ContentSource, TypedValuesReportBadInput) {
    cg::Diag d;
    d.setEcho(false);
    // The entry type x means nothing to any generator: parsing checks only structure, and values
    // are judged when a Reader is asked for them.
    auto roots = cg::parseSource("x n=1.5 i=3 b=yes p=3,4 s=7x8 badn=abc badi=2.5 badb=maybe badp=1;2 typo=1\n", "f.lc", d);
    ASSERT_EQ(roots.size(), 1u);
    cg::Reader r(roots[0], d);
    double a = 0, b = 0;
    EXPECT_DOUBLE_EQ(r.num("n"), 1.5);
    EXPECT_EQ(r.integer("i"), 3);
    EXPECT_TRUE(r.flag("b"));
    EXPECT_TRUE(r.pair("p", a, b));
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 4);
    // pair() takes both 3,4 and 7x8, so positions and sizes share one reader.
    EXPECT_TRUE(r.pair("s", a, b));
    EXPECT_EQ(b, 8);
    EXPECT_FALSE(d.failed());
    // Each bad value gives its fallback and one error.
    EXPECT_EQ(r.num("badn", -1), -1);
    // 2.5 is refused and not cut down to 2.
    EXPECT_EQ(r.integer("badi", -1), -1);
    EXPECT_FALSE(r.flag("badb", false));
    EXPECT_FALSE(r.pair("badp", a, b));
    EXPECT_EQ(d.errorCount(), 4);
    // allow() reports keys that are not in its list. All but typo are listed, which adds the fifth
    // error.
    r.allow({"n", "i", "b", "p", "s", "badn", "badi", "badb", "badp"});
    EXPECT_EQ(d.errorCount(), 5);
    EXPECT_NE(d.messages().back().find("unknown key 'typo'"), std::string::npos);
}

}  // namespace
