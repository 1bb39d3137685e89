// Encoders and decoders of the record files: round trips, the chain value at
// its fixed place, and refusal of corrupted texts.
#include "codec.h"
#include "recordschema.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace {

const char* kTexts[] = {"",
                        "a",
                        "ab",
                        "abc",
                        "1234 5678 1.25 090507 23.50",
                        "<数据 标志=\"末站\">1 2</数据>\n<数据 标志=\"右路线退站\">3 4</数据>",
                        "\x01\x7F\xFE\xFF"};

unsigned Hex4At(const std::string& s, size_t at) {
    unsigned v = 0;
    EXPECT_EQ(sscanf(s.c_str() + at, "%4x", &v), 1) << s;
    return v;
}

TEST(Base64, RoundTripCarriesTheChainAtItsPlace) {
    short enc = 1234, dec = 1234;
    for (const char* text : kTexts) {
        std::string e = base64_encode(text, &enc);
        EXPECT_EQ(e.find_first_of(" \"\r\n"), std::string::npos) << e;
        ASSERT_GE(e.size(), 5u);
        EXPECT_EQ(Hex4At(e, e.size() - 5), (unsigned short)enc);
        char out[256];
        EXPECT_EQ(base64_decode(e.c_str(), out, sizeof out, &dec), (int)strlen(text));
        EXPECT_STREQ(out, text);
        EXPECT_EQ(dec, enc);
    }
}

TEST(Encypt, RoundTripCarriesTheChainAtItsPlace) {
    short enc = 77, dec = 77;
    long number = 1;
    for (const char* text : kTexts) {
        std::string e = EncyptStr(text, number, &enc);
        EXPECT_EQ(e.find_first_of(" \"\r\n"), std::string::npos) << e;
        ASSERT_GE(e.size(), 8u);
        EXPECT_EQ(Hex4At(e, e.size() - 8), (unsigned short)enc);
        EXPECT_EQ(e.find(text[0] ? text : "\x01"), std::string::npos);  // not in clear
        std::vector<char> buf(e.begin(), e.end());
        buf.push_back('\0');
        ASSERT_EQ(UnEncyptStr(buf.data(), number, &dec), 1) << text;
        EXPECT_STREQ(buf.data(), text);
        EXPECT_EQ(dec, enc);
        ++number;
    }
}

TEST(Encypt, WrongNumberOrChainIsRefused) {
    short chain = 5;
    std::string e = EncyptStr("1 2 3", 6, &chain);
    std::vector<char> buf(e.begin(), e.end());
    buf.push_back('\0');
    short wrongChain = 6;
    std::vector<char> copy = buf;
    EXPECT_EQ(UnEncyptStr(copy.data(), 6, &wrongChain), 0);
    EXPECT_STREQ(copy.data(), "");
    EXPECT_EQ(wrongChain, 6);
    short right = 5;
    copy = buf;
    EXPECT_EQ(UnEncyptStr(copy.data(), 7, &right), 0);
    EXPECT_EQ(right, 5);
}

TEST(Codecs, EveryCorruptedByteIsRefused) {
    short c0 = 300;
    std::string b = base64_encode("1234 5678 0.25", &c0);
    c0 = 300;
    std::string e = EncyptStr("1234 5678 0.25", 3, &c0);
    for (size_t i = 0; i < b.size(); ++i) {
        for (char bad : {'A', '0', '+', '"', ' ', '\xB2'}) {
            if (b[i] == bad) continue;
            std::string s = b;
            s[i] = bad;
            short chain = 300;
            char out[64];
            EXPECT_EQ(base64_decode(s.c_str(), out, sizeof out, &chain), -1) << s;
            EXPECT_EQ(chain, 300);
        }
    }
    for (size_t i = 0; i < e.size(); ++i) {
        for (char bad : {'A', '0', '+', '"', ' ', '\xB2'}) {
            if (e[i] == bad) continue;
            std::string s = e;
            s[i] = bad;
            short chain = 300;
            EXPECT_EQ(UnEncyptStr(&s[0], 3, &chain), 0) << s;
            EXPECT_EQ(chain, 300);
        }
    }
}

TEST(Codecs, ShortAndOversizedInputsFailCleanly) {
    char out[8];
    short chain = 0;
    for (const char* bad : {"", "A", "ABCD", "ABCDEFG"}) {
        EXPECT_EQ(base64_decode(bad, out, sizeof out, &chain), -1) << bad;
        std::string s = bad;
        EXPECT_EQ(UnEncyptStr(&s[0], 1, &chain), 0) << bad;
    }
    EXPECT_EQ(base64_decode(nullptr, out, sizeof out, &chain), -1);
    EXPECT_EQ(UnEncyptStr(nullptr, 1, &chain), 0);
    // Decoded text that does not fit the output is refused, never cut.
    std::string e = base64_encode("0123456789", nullptr);
    memset(out, '#', sizeof out);
    EXPECT_EQ(base64_decode(e.c_str(), out, sizeof out, nullptr), -1);
    EXPECT_STREQ(out, "");
    // A plain text above the limit is encoded up to a whole GBK character.
    std::string big = "x" + std::string(kCodecMaxEncodePlain, '\xB2');
    std::string enc = base64_encode(big.c_str(), nullptr);
    std::vector<char> back(kCodecMaxPlain + 1);
    int n = base64_decode(enc.c_str(), back.data(), back.size(), nullptr);
    EXPECT_EQ(n, kCodecMaxEncodePlain - 1);
    std::string secret = EncyptStr(big.c_str(), 3, nullptr);
    EXPECT_EQ(UnEncyptStr(&secret[0], 3, nullptr), 1);
    EXPECT_EQ(secret.c_str(), big.substr(0, kCodecMaxEncodePlain - 1));
}

TEST(Codecs, NullChainIsAPrivateChainFromZero) {
    short zero = 0;
    std::string a = base64_encode("abc", nullptr);
    std::string b = base64_encode("abc", &zero);
    EXPECT_EQ(a, b);
    std::string e = EncyptStr("abc", 9, nullptr);
    EXPECT_EQ(UnEncyptStr(&e[0], 9, nullptr), 1);
    EXPECT_EQ(e.c_str(), std::string("abc"));
}

// An event's protected text from the schema: each attribute's field holds
// what the attribute holds (a condition its code character, the
// temperature whole), and an absent parameter the no-parameter value as
// "%lg" writes it.
TEST(RecordSchema, EventProtectedTextFieldsMatchTheirAttributes) {
    const char* const conditions[kEventConditions] = {"0清晰", "+12.5", "1阴", "2云", "3左",
                                                      "4无风", "5东",   "6土", "7沙"};
    char text[160];
    EventProtectedText(text, sizeof text, "ST", "202612110900", 4, conditions, 0.00125, kNoParam,
                       1);
    EXPECT_STREQ(text, "ST,202612110900,4,0,1,0.00125,9.87654e+09,+12.5,2,3,4,5,6,7");
    std::vector<std::string> f;
    for (const char *p = text, *q;; p = q + 1) {
        q = strchr(p, kEventElement.separator);
        f.push_back(q ? std::string(p, q) : std::string(p));
        if (!q) break;
    }
    ASSERT_EQ((int)f.size(), (int)kEventFullFields);
    const char* written[kEventAttrCount] = {"ST", "202612110900", "4"};
    for (int i = 0; i < kEventConditions; ++i) written[kEventImage + i] = conditions[i];
    written[kEventP1] = "0.00125";
    written[kEventP2] = NoParamText();
    for (int a = 0; a < kEventAttrCount; ++a) {
        int field = kEventElement.attrs[a].field;
        if (field < 0) continue;
        SCOPED_TRACE(a);
        EXPECT_EQ(EventFieldMatches(a, written[a], f[field].c_str()), 1);
        EXPECT_EQ(EventFieldMatches(a, "X", f[field].c_str()), 0);
    }
    // The short form: the first seven fields only.
    EventProtectedText(text, sizeof text, "CD", "202612110900", 0, conditions, kNoParam, kNoParam,
                       0);
    EXPECT_STREQ(text, "CD,202612110900,0,0,1,9.87654e+09,9.87654e+09");
}

// The start of a station's or an event's line, read from the schema as the
// field book's record reader and its resume take it: the written form, a
// line cut short while it was written, and lines that only look alike.
TEST(RecordSchema, LineStartsAreReadFromTheirElement) {
    struct Case {
        const char* line;
        int isStation;  // IsElementLine of the station element
        int station;    // ReadStationLine with its data: -1 refused, else the number
        const char* data;
        int event;  // ReadEventLine with its station: -1 refused, else the station
        const char* mark;
    };
    const Case cases[] = {
        {"<测站 编号=\"7\" 点名=\"P\" 高差=\"0.1\" 距离=\"9\" >ABCD1234 </测站>", 1, 7, "ABCD1234",
         -1, ""},
        {"<测站 编号=\"12\">", 1, -1, "", -1, ""},  // cut after its start: no data
        {"<测站编号=\"7\">X </测站>", 0, -1, "", -1, ""},
        {"<测站 点名=\"7\" 编号=\"7\">X </测站>", 1, -1, "", -1, ""},  // not its first attribute
        {"<测站 编号=\"x\">X </测站>", 1, -1, "", -1, ""},
        {"<观测事件 标记=\"B1 \" 时间=\"202612110900\" 测站=\"8\" />", 0, -1, "", 8, "B1"},
        {"<观测事件 标记=\"UD \" 时间=\"202612110900\" 测站=\"3\" 呈像=\"0\"", 0, -1, "", 3, "UD"},
        {"<观测事件 标记=\"ST \" 时间=\"2026", 0, -1, "", -1, "ST"},  // cut: the mark only
        {"<观测事件 时间=\"202612110900\" 标记=\"B1 \" 测站=\"8\" />", 0, -1, "", -1, ""},
        {"<观测事件 标记=\"\" 时间=\"2\" 测站=\"8\" />", 0, -1, "", -1, ""},
        {"<测段小结 结束点=\"bm02\" 测站数=\"22\" />", 0, -1, "", -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        long n = -5;
        char data[16] = "kept";
        EXPECT_EQ(ReadStationLine(c.line, &n, data, sizeof data), c.station >= 0);
        if (c.station >= 0) {
            EXPECT_EQ(n, c.station);
            EXPECT_STREQ(data, c.data);
        } else {
            EXPECT_STREQ(data, "kept");
        }
        EXPECT_EQ(IsElementLine(c.line, kStationElement), c.isStation);
        char mark[4] = "";
        long st = -5;
        EXPECT_EQ(ReadEventLine(c.line, mark, &st), c.event >= 0);
        if (c.event >= 0) {
            EXPECT_EQ(st, c.event);
        }
        EXPECT_EQ(ReadEventLine(c.line, mark, 0), c.mark[0] != 0);
        if (c.mark[0]) {
            EXPECT_STREQ(mark, c.mark);
        }
    }
    // A record text longer than its buffer is refused and leaves it as it was.
    long n = 0;
    char small[5] = "kept";
    EXPECT_EQ(ReadStationLine("<测站 编号=\"1\">ABCDE </测站>", &n, small, sizeof small), 0);
    EXPECT_STREQ(small, "kept");
    // The summary and the head share the start of their tags.
    EXPECT_EQ(IsElementLine("<测段小结 结束点=\"a\" />", kHeadElement), 0);
    EXPECT_EQ(IsElementLine("<测段 标志=\"GO0\" >", kHeadElement), 1);
    EXPECT_EQ(IsElementLine("</测段>", kHeadElement), 0);
}

// A content element as a roll-back, an interim check or a crossing writes
// it, and one that does not fit is refused, not cut.
TEST(RecordSchema, ContentElementIsWrittenWholeOrNotAtAll) {
    char buf[64];
    int n = FormatContent(buf, sizeof buf, "右路线", "退站", "3 4", 0);
    EXPECT_EQ(n, (int)strlen(buf));
    EXPECT_STREQ(buf, "<数据 标志=\"右路线退站\">3 4</数据>");
    FormatContent(buf, sizeof buf, "", "跨河", "1 2", "3 4");
    EXPECT_STREQ(buf, "<数据 标志=\"跨河\">1 2 3 4</数据>");
    EXPECT_EQ(IsElementLine(buf, kContentElement), 1);
    EXPECT_EQ(FormatContent(buf, 20, "", "跨河", "1 2", "3 4"), -1);
}

}  // namespace
