/*
 * Feeds the SVG importer faulty input and checks the reason it gives for turning each one down.
 * Documents go as text through a helper that turns the thrown ImportError, or its absence, into a
 * string, so refusals and successes are compared in the same way. The second half skips XML and
 * hands a flat list of elements with depths to the tree builder, whose errors a local lambda
 * catches likewise. Inputs for the size and count limits are built in loops from the limits'
 * values, so a changed limit needs its loop and its message changed together.
 */
#include <gtest/gtest.h>

#include <string>

#include "authoring/import/svg_import.h"

namespace kova::tool {
namespace {

// Only ImportError is caught: an exception of another type escapes and fails the test that called.
std::string Fault(const std::string& text) {
    try {
        ImportSvgText(text, {});
    } catch (const ImportError& e) {
        return e.what();
    }
    // A marker in place of a message lets a case in the table expect success too.
    return "(imported)";
}

// The body goes in unescaped, so a case can put broken markup or attributes in it. Cases whose
// root element is itself at fault write their own.
std::string Svg(const std::string& body, const std::string& box = "0 0 10 10") {
    return "<svg xmlns='http://www.w3.org/2000/svg' viewBox='" + box + "'>" + body + "</svg>";
}

TEST(ImportBadInput, EachFaultIsOneLineSayingWhy) {
    std::string deep = "<rect width='1' height='1'/>";
    for (int i = 0; i < 200; ++i) deep = "<g>" + deep + "</g>";
    // Expanded, c would be ten b of ten a of ten letters, 1000 characters; the expected message
    // shows that declaring entities is already enough to be refused.
    const std::string bomb =
        "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
        "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'>]><svg viewBox='0 0 1 1'><text>&c;</text></svg>";
    const std::string external =
        "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY x SYSTEM 'file:///etc/passwd'>]>"
        "<svg viewBox='0 0 1 1'><text>&x;</text></svg>";
    std::string crowd;
    // With the svg root around them, these 100000 groups make 100001 elements, one over the limit.
    for (int i = 0; i < 100000; ++i) crowd += "<g/>";
    struct Case {
        std::string text;
        std::string fault;
    };
    const Case cases[] = {
        {Svg(crowd), "more than 100000 elements"},
        {Svg("<path d='" + [] {
             std::string squares;
             // At four commands each, 2001 squares come to 8004 commands, far below the command
             // limit, so only the subpath limit can refuse them.
             for (int i = 0; i < 2001; ++i) squares += "M0 0h1v1z";
             return squares;
         }() + "'/>"),
         "the paths have more than 2000 subpaths"},
        {Svg("<path d='M0 0" + [] {
             std::string many;
             // Two commands a turn and the leading M make 500003, just over 500000, all in a
             // single subpath.
             for (int i = 0; i < 250001; ++i) many += "h1v1";
             return many;
         }() + "'/>"),
         "malformed path data in <path>: more than 500000 commands"},
        {"<svg viewBox='0 0 1 1'><rect></svg>", "malformed XML: "},
        {"", "malformed XML: "},
        {bomb, "the document declares entities, which are never expanded or read"},
        {external, "the document declares entities, which are never expanded or read"},
        {Svg(deep), "elements nest deeper than 100 levels"},
        {Svg("<circle cx='1' cy='1' r='1e999'/>"), "r \"1e999\": the number 1e999 is out of range"},
        {Svg("<path d='M0 0 L NaN 1'/>"), "malformed path data in <path>: a number was expected"},
        {Svg("<path d='M0 0 L1 " + std::string(10000, '9') + "'/>"),
         "malformed path data in <path>: a number of more than 100 characters"},
        {Svg("<path d=''/>"), "nothing to draw: no visible shape with a fill or a stroke"},
        {Svg("<path d='M1 1'/><path d='M1 1 L1 1 z'/>"), "(imported)"},
        {Svg("<rect width='0' height='5'/>"), "nothing to draw: no visible shape with a fill or a stroke"},
        {Svg("<circle r='1'/>", "0 0 0 10"), "the viewBox has a zero or negative size"},
        {Svg("<circle r='1'/>", "0 0 10 -10"), "the viewBox has a zero or negative size"},
        {Svg("<circle r='1'/>", "0 0 10"), "the viewBox needs four numbers"},
        {"<svg><circle r='1'/></svg>", "the document states neither a viewBox nor a width and a height"},
        {"<svg width='-5' height='5'><circle r='1'/></svg>", "the width is zero or negative"},
        {"<html/>", "the root element is <html>, not <svg>"},
        {Svg("<g transform='rotate(1 2)'><circle r='1'/></g>"), "malformed transform \"rotate(1 2)\": \"rotate\" with 2 values"},
        {Svg("<use id='u' href='#u'/>"), "<use> elements refer to each other deeper than 8 levels"},
    };
    for (const Case& c : cases) {
        const std::string fault = Fault(c.text);
        // Only the start is compared, because some expected texts, such as the one for malformed
        // XML, stop where the detail begins. The printed input is cut to 200 characters as some
        // cases are huge.
        EXPECT_EQ(fault.substr(0, c.fault.size()), c.fault) << c.text.substr(0, 200);
        EXPECT_EQ(fault.find('\n'), std::string::npos) << fault;
    }
}

TEST(ImportBadInput, AFileOverSixteenMegabytesIsRefusedUnread) {
    std::string text = Svg("<circle r='1'/>");
    // Pads to exactly one byte over the limit. Spaces after the root element are legal XML, so
    // size is the only fault.
    text += std::string(kMaxSvgBytes - text.size() + 1, ' ');
    EXPECT_EQ(Fault(text), "the file is larger than 16 MB");
}

}  // namespace
}  // namespace kova::tool

namespace kova::tool {
namespace {

TEST(ImportTree, AListedTreeIsRebuiltInDocumentOrderAndRefusedWhenNoTreeOrTooDeep) {
    // The number is the depth, with the root at 1. Both nodes of depth 3 belong to the g before
    // them, and the return to 2 makes the style the root's second child.
    const SvgNode root = SvgTreeFromList({{1, "svg", {{"viewBox", "0 0 1 1"}}, ""},
                                          {2, "g", {}, ""},
                                          {3, "circle", {{"r", "1"}}, ""},
                                          {3, "rect", {}, ""},
                                          {2, "style", {}, ".a{}"}});
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0].name, "g");
    ASSERT_EQ(root.children[0].children.size(), 2u);
    EXPECT_EQ(root.children[0].children[0].name, "circle");
    EXPECT_EQ(*root.children[0].children[0].Attribute("r"), "1");
    EXPECT_EQ(root.children[0].children[1].name, "rect");
    EXPECT_EQ(root.children[1].text, ".a{}");

    std::vector<SvgListedNode> deep;
    for (int depth = 1; depth <= 101; ++depth) deep.push_back({depth, depth == 1 ? "svg" : "g", {}, ""});
    // Takes the list by value, so the move inside leaves the caller's list whole for the next
    // check.
    const auto fault = [](std::vector<SvgListedNode> nodes) {
        try {
            SvgTreeFromList(std::move(nodes));
        } catch (const ImportError& e) {
            return std::string(e.what());
        }
        return std::string("(a tree)");
    };
    EXPECT_EQ(fault(deep), "elements nest deeper than 100 levels");
    // Drops the node at depth 101; the 100 levels that remain are still accepted.
    deep.pop_back();
    EXPECT_EQ(fault(deep), "(a tree)");
    EXPECT_EQ(fault({}), "the document has no root element");
    // A step from depth 1 to 3 leaves the g without a parent at depth 2.
    EXPECT_EQ(fault({{1, "svg", {}, ""}, {3, "g", {}, ""}}), "the element list is not a tree");
    EXPECT_EQ(fault({{1, "svg", {}, ""}, {1, "svg", {}, ""}}), "the element list is not a tree");
    EXPECT_EQ(fault({{2, "svg", {}, ""}}), "the element list does not start at its root");
    EXPECT_EQ(fault({{1, "html", {}, ""}}), "the root element is <html>, not <svg>");
}

}  // namespace
}  // namespace kova::tool
