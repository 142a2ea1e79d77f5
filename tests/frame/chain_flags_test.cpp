#include <gtest/gtest.h>

#include "host/panel.h"

namespace {

// Three elements linked as the host walks them.
struct Chain3 {
    StaticElement e[3]{};
    ElementHeader* links[2][2]{};
    Chain3() {
        for (int i = 0; i < 3; ++i)
            e[i].header.image_flags = 0x7;
        links[0][0] = &e[1].header;
        links[1][0] = &e[2].header;
        e[0].header.child_list = links[0];
        e[1].header.child_list = links[1];
    }
    ElementHeader* root() { return &e[0].header; }
};

TEST(ChainFlags, SetsAndClearsTheNamedElement) {
    Chain3 c;
    struct Case {
        u32 n;
        ElementHeader* expected;
    } cases[] = {{0, &c.e[0].header}, {1, &c.e[1].header}, {2, &c.e[2].header}};
    for (const auto& k : cases) {
        EXPECT_EQ(set_chain_element_flags(c.root(), k.n, IMAGE_HIDDEN), k.expected) << "n=" << k.n;
        EXPECT_EQ(k.expected->image_flags, 0x40000007u) << "n=" << k.n;
        EXPECT_EQ(clear_chain_element_flags(c.root(), k.n, IMAGE_HIDDEN), k.expected) << "n=" << k.n;
        // Hiding and showing again restores the flags exactly.
        EXPECT_EQ(k.expected->image_flags, 0x7u) << "n=" << k.n;
    }
}

TEST(ChainFlags, BeyondTheChainChangesNothing) {
    Chain3 c;
    for (u32 n : {3u, 4u, 1000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(set_chain_element_flags(c.root(), n, IMAGE_HIDDEN), nullptr) << "n=" << n;
        EXPECT_EQ(clear_chain_element_flags(c.root(), n, 0x7), nullptr) << "n=" << n;
    }
    for (auto& e : c.e)
        EXPECT_EQ(e.header.image_flags, 0x7u);
}

TEST(ChainFlags, AnEmptyChildListEndsTheWalk) {
    Chain3 c;
    ElementHeader* empty[1] = {nullptr};
    c.e[1].header.child_list = empty;   // a list whose first entry is null
    EXPECT_EQ(set_chain_element_flags(c.root(), 2, IMAGE_HIDDEN), nullptr);
    EXPECT_EQ(c.e[2].header.image_flags, 0x7u);
}

// Walks are remembered; a chain relinked since is walked afresh, whatever
// link changed.
TEST(ChainFlags, ARelinkedChainIsWalkedAfresh) {
    Chain3 c;
    StaticElement other{};
    ElementHeader* to_other[1] = {&other.header};
    ElementHeader* none[1] = {nullptr};
    struct Case {
        const char* what;
        ElementHeader** child_list_of_1;
        ElementHeader* expected_2;
    } cases[] = {
        {"as linked", c.links[1], &c.e[2].header},
        {"second link moved", to_other, &other.header},
        {"second link emptied", none, nullptr},
        {"second link removed", nullptr, nullptr},
        {"linked again", c.links[1], &c.e[2].header},
    };
    for (const auto& k : cases) {
        c.e[1].header.child_list = k.child_list_of_1;
        EXPECT_EQ(set_chain_element_flags(c.root(), 1, 0), &c.e[1].header) << k.what;
        EXPECT_EQ(set_chain_element_flags(c.root(), 2, 0), k.expected_2) << k.what;
        EXPECT_EQ(clear_chain_element_flags(c.root(), 2, 0), k.expected_2) << k.what;
    }
    c.e[0].header.child_list = nullptr;   // the first link too
    EXPECT_EQ(set_chain_element_flags(c.root(), 1, 0), nullptr);
    EXPECT_EQ(set_chain_element_flags(c.root(), 0, 0), c.root());
}

}  // namespace
