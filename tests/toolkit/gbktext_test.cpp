// GBK text helpers: a two-byte character is never split, and only a byte
// from 0x81 to 0xFE starts one.
#include "gbktext.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>

TEST(GbkText, CopyCutsAtAWholeCharacter) {
    struct Case {
        const char* src;
        int size;
        std::string want;
    } cases[] = {
        {"abc", 4, "abc"},
        {"abc", 3, "ab"},
        {"测a", 3, "测"},
        {"a测", 3, "a"},
        {"测量", 4, "测"},
        {"测量", 5, "测量"},
        {nullptr, 8, ""},
        {"abc", 1, ""},
        {"\x80\x41z", 3, "\x80\x41"},  // 0x80 is a character of its own
        {"\xFF\x41z", 3, "\xFF\x41"},  // and so is 0xFF
        {"a\xB2", 8, "a\xB2"},         // a lead byte at the end stands alone
    };
    for (const Case& c : cases) {
        char buf[16];
        memset(buf, '#', sizeof buf);
        EXPECT_EQ(CopyText(buf, c.src, c.size), buf);
        EXPECT_EQ(std::string(buf), c.want) << (c.src ? c.src : "(null)") << " size " << c.size;
    }
    char same[] = "测量abc";
    EXPECT_STREQ(CopyText(same, same + 4, sizeof same), "abc");  // overlapping source
    EXPECT_EQ(CopyText(nullptr, "x", 4), nullptr);
}

TEST(GbkText, LengthsAndFirstCharacter) {
    EXPECT_EQ(GbkFitLength("测量abc", 3), 2);
    EXPECT_EQ(GbkFitLength("测量abc", 100), 7);
    EXPECT_EQ(GbkLastCharStart("ab测", 4), 2);
    EXPECT_EQ(GbkLastCharStart("ab测", 3), 2);  // a cut character stands alone
    EXPECT_EQ(GbkCharBytes("测"), 2);
    EXPECT_EQ(GbkCharBytes("a"), 1);
    EXPECT_EQ(GbkCharBytes(""), 0);

    EXPECT_TRUE(BeginsWith("是的", "是"));
    EXPECT_FALSE(BeginsWith("时间", "是"));  // same first byte, other character
    EXPECT_TRUE(BeginsWith("abc", "ax"));    // one-byte characters compare one byte
    EXPECT_FALSE(BeginsWith("", "是"));
    EXPECT_FALSE(BeginsWith("abc", ""));

    const char* shu = "输入";
    EXPECT_EQ(GbkCharCode(shu), (short)((unsigned char)shu[0] | ((unsigned char)shu[1] << 8)));
    EXPECT_EQ(GbkCharCode("输"), GbkCharCode("输入读数"));
    EXPECT_EQ(GbkCharCode(""), 0);
}
