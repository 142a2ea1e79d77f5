// Host texts: the module reaches each one through the 32-bit handle in its
// variable, so every handle must point at its current text, and changing
// texts, however often, must never use up the memory they live in.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "panelhost/core/host.h"

namespace {

using panelhost::Variables;

// The text the module finds through the variable's handle.
std::string through_handle(const Variables& v, u32 id) {
    const auto* p = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(v.bits(id)));
    return p == nullptr ? std::string("(null)") : std::string(p);
}

// Texts that change length every time, in the patterns that used to use up
// the memory: short and long in turn, growing step by step, one long text
// among many short ones.
TEST(HostTextMemory, ChangingTextsNeverUseItUp) {
    struct Case {
        const char* what;
        std::vector<std::size_t> lengths;   // one after another, round and round
    } cases[] = {
        {"short and long in turn", {1, 300}},
        {"growing step by step", {0, 1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987, 1597, 2584, 4096}},
        {"long then empty", {4096, 0}},
        {"all the same length", {7}},
    };
    for (const auto& c : cases) {
        Variables v;
        const std::vector<u32> ids = {0x2f, 0x347, 0x5001, 0x5002, 0x5003, 0x5004, 0x5005, 0x5006};
        std::size_t longest = 0;
        for (auto n : c.lengths)
            longest = std::max(longest, n);
        for (int round = 0; round < 20000; ++round) {
            for (std::size_t k = 0; k < ids.size(); ++k) {
                // Each variable at its own point in the pattern, so that places are passed around.
                std::size_t n = c.lengths[(round + k) % c.lengths.size()];
                std::string text(n, static_cast<char>('A' + (round + k) % 26));
                ASSERT_NO_THROW(v.set_text(ids[k], text)) << c.what << ", round " << round;
                ASSERT_EQ(through_handle(v, ids[k]), text) << c.what << ", round " << round;
            }
        }
        // Every variable's text is still its own.
        for (std::size_t k = 0; k < ids.size(); ++k)
            EXPECT_EQ(v.text(ids[k]), through_handle(v, ids[k])) << c.what;
        EXPECT_LE(v.text_memory_used(), ids.size() * Variables::text_memory_bound(longest)) << c.what;
    }
}

// A text that still fits keeps its place: a handle the module holds stays
// valid, and texts set once lie one after another from the memory's start,
// so their handles read alike from run to run.
TEST(HostTextMemory, ATextThatFitsKeepsItsPlace) {
    Variables v;
    v.set_text(0x2f, "IKLO");
    v.set_text(0x347, "NOVAK");
    const u32 first = v.bits(0x2f), second = v.bits(0x347);
    EXPECT_EQ(second - first, 5u) << "texts set once are packed";
    v.set_text(0x2f, "AB");
    v.set_text(0x2f, "WXYZ");
    EXPECT_EQ(v.bits(0x2f), first);
    v.set_text(0x2f, "LONGER THAN BEFORE");
    EXPECT_NE(v.bits(0x2f), first) << "a longer text moves";
    EXPECT_EQ(through_handle(v, 0x2f), "LONGER THAN BEFORE");
    EXPECT_EQ(through_handle(v, 0x347), "NOVAK");
}

}  // namespace
