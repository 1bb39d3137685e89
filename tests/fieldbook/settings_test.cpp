// The project's settings classes and their records: grade values, limit,
// staff and instrument records, the project block and "lastprj.xml".
#include <math.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "levelproject.h"
#include "decimal_comma.h"
#include "sim_terminal.h"

namespace {

// Fixture over SimTerminal; the tests call its OpenFile, Put and Slurp to make, fill and read back
// whole files by name. The handle OpenFile gives is what the records' LoadFromFile and SaveToFile
// take, and one handle can be passed to several loads in turn.
class Settings : public SimTerminal {
  protected:
    // Opens a terminal file for reading.
    int* Open(const char* name) {
        // EXPECT rather than ASSERT: a file that will not open is reported with its name, and the
        // test goes on with the null handle.
        int* f = OpenFile(name, "r", "");
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
};

// Code of the manual-entry reading type. SetLevel takes it as its reading-type argument, and an
// instrument record whose 读数类型 is 输入读数 is read back to the same code.
const short kManual = GbkCharCode("输入读数");

// Every member of a limit set to a value of its own.
void FillLimit(LevelLimit& l) {
    // Each value differs from both the grade-two values of SetLevel and the record defaults, so a
    // round trip that dropped a member back to either would show. For example, maxSightLength is
    // 41 against 50 and 30.
    strcpy(l.name, "自定义限差");
    l.minSightHeight = 201;
    l.maxSightHeight = 2901;
    l.minSightLength = 2.5;
    l.maxSightLength = 41;
    l.sightDiff = 0.75;
    l.sightDiffSum = 2.25;
    l.threeWireDiff = 2.5;
    l.readingDiff = 0.35;
    l.heightDiffDiff = 0.55;
    l.interimLimit = 0.8;
    l.max2C = 30;
    l.turnPointDiff = 0.45;
    l.riverSightLength = 90;
    l.riverLimit = 1.25;
    l.digitalReadCount = 3;
    strcpy(l.readOrder, "BFFB");
    strcpy(l.conditionRecord, "部分记录");
    strcpy(l.checkTime, "否");
    strcpy(l.backReverse, "是");
    strcpy(l.distanceMode, "直读");
    // InitFlag derives conditionFlags and the three is* members from the text members, so it must
    // come after every strcpy. Here 部分记录 gives "110000000", and 直读 gives isDirectDistance 1.
    l.InitFlag();
}

// Compares every member a record round trip must keep, the derived flags included. A reader that
// took the texts but skipped InitFlag still fails here.
void ExpectSameLimit(const LevelLimit& a, const LevelLimit& b) {
    EXPECT_STREQ(a.name, b.name);
    // All these members are doubles, compared for exact equality, because writing and reading back
    // must give the same number.
    const double LevelLimit::*numbers[] = {
        &LevelLimit::minSightHeight,   &LevelLimit::maxSightHeight, &LevelLimit::minSightLength,
        &LevelLimit::maxSightLength,   &LevelLimit::sightDiff,      &LevelLimit::sightDiffSum,
        &LevelLimit::threeWireDiff,    &LevelLimit::readingDiff,    &LevelLimit::heightDiffDiff,
        &LevelLimit::interimLimit,     &LevelLimit::max2C,          &LevelLimit::turnPointDiff,
        &LevelLimit::riverSightLength, &LevelLimit::riverLimit,     &LevelLimit::digitalReadCount};
    // The index in the message names the member by its place in the table; for example, "number
    // 10" is max2C.
    for (size_t i = 0; i < sizeof numbers / sizeof numbers[0]; ++i)
        EXPECT_EQ(a.*numbers[i], b.*numbers[i]) << "number " << i;
    EXPECT_STREQ(a.readOrder, b.readOrder);
    EXPECT_STREQ(a.conditionRecord, b.conditionRecord);
    EXPECT_STREQ(a.checkTime, b.checkTime);
    EXPECT_STREQ(a.backReverse, b.backReverse);
    EXPECT_STREQ(a.distanceMode, b.distanceMode);
    EXPECT_STREQ(a.conditionFlags, b.conditionFlags);
    EXPECT_EQ(a.isCheckTime, b.isCheckTime);
    EXPECT_EQ(a.isBackReverse, b.isBackReverse);
    EXPECT_EQ(a.isDirectDistance, b.isDirectDistance);
}

}  // namespace

// Level values 0, 2 and 5 all give the grade-two set here. The reading type splits it: manual
// entry gives heights 300 to 3000, sight difference 1.0 and 3.0, max2C 40 and back-reverse 是. Any
// other code gives 550 to 2800, 1.5 and 6.0, max2C 0 and 否, and a read count of 1 or 2 by type,
// with an empty type giving 2.
TEST(LevelLimitSetLevel, SecondOrderValuesForManualAndDigitalReading) {
    struct Case {
        int level;
        const char* readType;
        double minHeight, maxHeight, minLength, sightDiff, sightDiffSum, max2C, readCount;
        const char* backReverse;
    } cases[] = {
        {2, "输入读数", 300, 3000, 0, 1.0, 3.0, 40, 9, "是"},
        {0, "输入读数", 300, 3000, 0, 1.0, 3.0, 40, 9, "是"},
        {5, "输入读数", 300, 3000, 0, 1.0, 3.0, 40, 9, "是"},
        {2, "拓普康", 550, 2800, 3.0, 1.5, 6.0, 0, 1, "否"},
        {5, "拓普康", 550, 2800, 3.0, 1.5, 6.0, 0, 1, "否"},
        {2, "徕卡", 550, 2800, 3.0, 1.5, 6.0, 0, 2, "否"},
        {2, "", 550, 2800, 3.0, 1.5, 6.0, 0, 2, "否"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " " + c.readType);
        LevelLimit l;
        // Preset to 9, so the manual cases prove SetLevel leaves the member as it was, while the
        // digital cases overwrite it.
        l.digitalReadCount = 9;  // manual entry leaves it alone
        EXPECT_EQ(l.SetLevel((enumLevel)c.level, 0.5, GbkCharCode(c.readType)), 1);
        EXPECT_STREQ(l.name, "国标二等");
        EXPECT_EQ(l.minSightHeight, c.minHeight);
        EXPECT_EQ(l.maxSightHeight, c.maxHeight);
        EXPECT_EQ(l.minSightLength, c.minLength);
        EXPECT_EQ(l.maxSightLength, 50);
        EXPECT_EQ(l.riverSightLength, 100);
        EXPECT_EQ(l.riverLimit, 1.5);
        EXPECT_EQ(l.sightDiff, c.sightDiff);
        EXPECT_EQ(l.sightDiffSum, c.sightDiffSum);
        EXPECT_EQ(l.threeWireDiff, 3.0);
        EXPECT_EQ(l.readingDiff, 0.4);
        EXPECT_EQ(l.heightDiffDiff, 0.6);
        EXPECT_EQ(l.interimLimit, 1.0);
        EXPECT_EQ(l.max2C, c.max2C);
        EXPECT_EQ(l.digitalReadCount, c.readCount);
        EXPECT_EQ(l.turnPointDiff, 1.5);
        EXPECT_STREQ(l.readOrder, "aBFFB");
        EXPECT_STREQ(l.conditionRecord, "全部记录");
        EXPECT_STREQ(l.conditionFlags, "111111111");
        EXPECT_STREQ(l.checkTime, "是");
        EXPECT_EQ(l.isCheckTime, 1);
        EXPECT_STREQ(l.backReverse, c.backReverse);
        // isBackReverse is 1 exactly when backReverse reads 是.
        EXPECT_EQ(l.isBackReverse, strcmp(c.backReverse, "是") == 0);
        EXPECT_STREQ(l.distanceMode, "上下丝");
        EXPECT_EQ(l.isDirectDistance, 0);
    }
}

// For the project grade, SetLevel keeps every stored value and the name, and only re-runs the flag
// derivation. That is why changing the texts just before the call changes the flags: 全部记录 gives
// nine ones, and 是 gives isCheckTime 1.
TEST(LevelLimitSetLevel, ProjectGradeKeepsItsValuesAndOnlyRederivesTheFlags) {
    LevelLimit l;
    FillLimit(l);
    LevelLimit before = l;
    strcpy(l.conditionRecord, "全部记录");
    strcpy(l.checkTime, "是");
    l.SetLevel(LevelProjectLimits, 0.5, kManual);
    EXPECT_EQ(l.minSightHeight, before.minSightHeight);
    EXPECT_EQ(l.max2C, before.max2C);
    EXPECT_STREQ(l.name, before.name);
    EXPECT_STREQ(l.readOrder, before.readOrder);
    EXPECT_STREQ(l.conditionFlags, "111111111");
    EXPECT_EQ(l.isCheckTime, 1);
    EXPECT_EQ(l.isDirectDistance, 1);
}

// Only the first character counts. 全 alone gives all nine flags. Anything else, the empty string
// and ASCII included, gives just the first two.
TEST(LevelLimitInitFlag, ConditionFlagsFollowTheFirstCharacterOfTheRecordText) {
    struct Case {
        const char* record;
        const char* flags;
    } cases[] = {{"全部记录", "111111111"},
                 {"全", "111111111"},
                 {"", "110000000"},
                 {"部分记录", "110000000"},
                 {"Q", "110000000"}};
    for (const Case& c : cases) {
        LevelLimit l;
        strcpy(l.conditionRecord, c.record);
        l.InitFlag();
        EXPECT_STREQ(l.conditionFlags, c.flags) << c.record;
    }
}

// SaveToFile writes the limit as one line. It opens with the tag and name and ends in " />\n", and
// lengths carry their unit, as in "201mm". LoadFromFile then gives every member back.
TEST_F(Settings, LimitRecordRoundTripGivesEveryMemberBack) {
    LevelLimit written;
    FillLimit(written);
    int* f = OpenFile("l.set", "w+", "");
    ASSERT_EQ(written.SaveToFile(f, nullptr), 1);
    qz_fclose(f);
    std::string text = Slurp("l.set");
    // rfind from position 0 returning 0 is a starts-with test.
    EXPECT_EQ(text.rfind("<限差 名称=\"自定义限差\" 最小视线高度=\"201mm\" ", 0), 0u) << text;
    EXPECT_NE(text.find(" 读数顺序模式=\"BFFB\" "), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 4), " />\n");

    LevelLimit read;
    f = Open("l.set");
    ASSERT_EQ(read.LoadFromFile(f), 1);
    qz_fclose(f);
    ExpectSameLimit(written, read);

    // The office templates name the order 往测奇数站读数顺序; that name
    // comes first.
    Put("o.set", "<限差 名称=\"x\" 读数顺序模式=\"aBFFB\" 往测奇数站读数顺序=\"BFFB\" />\n");
    // Both order attributes are in the line. The 往测奇数站读数顺序 value wins even though it is written
    // after 读数顺序模式.
    f = Open("o.set");
    ASSERT_EQ(read.LoadFromFile(f), 1);
    qz_fclose(f);
    EXPECT_STREQ(read.readOrder, "BFFB");
}

// Attributes left out take the record defaults: for example, maxSightLength 30, readOrder aBFFB,
// distanceMode 读. The "mm" unit is stripped from 2850mm. A value that is not a number reads as 0.
TEST_F(Settings, LimitRecordDefaultsAndUnits) {
    Put("d.set", "<限差 名称=\"只有名称\" 最大视线高度=\"2850mm\" 最大2C值=\"abc\" />\n");
    LevelLimit l;
    int* f = Open("d.set");
    ASSERT_EQ(l.LoadFromFile(f), 1);
    qz_fclose(f);
    EXPECT_STREQ(l.name, "只有名称");
    EXPECT_EQ(l.minSightHeight, 0);
    EXPECT_EQ(l.maxSightHeight, 2850);
    EXPECT_EQ(l.maxSightLength, 30);
    EXPECT_EQ(l.sightDiff, 0.5);
    EXPECT_EQ(l.sightDiffSum, 1.5);
    EXPECT_EQ(l.threeWireDiff, 3);
    EXPECT_EQ(l.readingDiff, 0.3);
    EXPECT_EQ(l.heightDiffDiff, 0.4);
    EXPECT_EQ(l.interimLimit, 0.7);
    EXPECT_EQ(l.max2C, 0);  // not a number
    EXPECT_EQ(l.turnPointDiff, 0.3);
    EXPECT_EQ(l.riverSightLength, 100);
    EXPECT_EQ(l.riverLimit, 1.5);
    EXPECT_EQ(l.digitalReadCount, 1);
    EXPECT_STREQ(l.readOrder, "aBFFB");
    EXPECT_STREQ(l.conditionRecord, "");
    // An empty conditionRecord gives the same two-flag pattern InitFlag gives for any text not
    // starting with 全.
    EXPECT_STREQ(l.conditionFlags, "110000000");
    EXPECT_STREQ(l.checkTime, "否");
    EXPECT_STREQ(l.backReverse, "否");
    EXPECT_STREQ(l.distanceMode, "读");
}

// Each case makes LoadFromFile return 0 and leaves the object unchanged byte for byte.
TEST_F(Settings, WhatIsNotALimitRecordLeavesTheLimitsAlone) {
    struct Case {
        const char* name;
        const char* content;
    } cases[] = {{"empty file", ""},
                 {"nothing before >", ">"},
                 {"another record", "<标尺 标尺1编号=\"1\" />"}};
    for (const Case& c : cases) {
        Put("x.set", c.content);
        LevelLimit l;
        // Grade-two values first, so the check would catch a loader that cleared the limits or
        // reset them to defaults before giving up.
        l.SetLevel(LevelSecond, 0.5, kManual);
        LevelLimit before = l;
        int* f = Open("x.set");
        EXPECT_EQ(l.LoadFromFile(f), 0) << c.name;
        qz_fclose(f);
        EXPECT_EQ(memcmp(&l, &before, sizeof l), 0) << c.name;
    }
}

// Both records are read through one handle in file order. The staff read has to stop at the end of
// its own line for the instrument read to find its record. The unknown 加密数据 attribute is passed
// over.
TEST_F(Settings, StaffAndInstrumentRecords) {
    Put("s.xml",
        "<标尺 标尺1编号=\"1234\" 标尺2编号=\"5678\" 标尺1常数=\"4687mm\" 加密数据=\"x\" />\n"
        "<仪器 类型=\"Ni002\" 编号=\"77\" 检查2C=\"检查\" 加常数=\"0.40\" 读数精度=\"0.1mm\" "
        "读数类型=\"输入读数\" />\n");
    LevelStaff s;
    LevelInstrument i;
    int* f = Open("s.xml");
    ASSERT_EQ(s.LoadFromFile(f), 1);
    ASSERT_EQ(i.LoadFromFile(f), 1);
    qz_fclose(f);
    EXPECT_STREQ(s.staff1No, "1234");
    EXPECT_STREQ(s.staff2No, "5678");
    EXPECT_EQ(s.staff1Const, 4687);
    // An absent staff constant reads as 0, but an absent 最小分划 reads as 1.
    EXPECT_EQ(s.staff2Const, 0);
    EXPECT_EQ(s.division, 1);  // no 最小分划
    EXPECT_STREQ(i.type, "Ni002");
    EXPECT_STREQ(i.number, "77");
    EXPECT_EQ(i.isCheck2C, 1);
    EXPECT_EQ(i.addConst, 0.40);
    EXPECT_EQ(i.precision, 0.1);
    // precisionInv is the reciprocal of precision: 0.1 gives 10.
    EXPECT_DOUBLE_EQ(i.precisionInv, 10);
    EXPECT_EQ(i.readTypeCode, kManual);
}

// A precision of 0 (what a project never configured writes) or none means
// "not set": the default.
TEST_F(Settings, InstrumentPrecisionNotSetTakesTheDefault) {
    // A zero with or without unit, a non-number and a missing attribute all give 0.01, whose
    // reciprocal is 100. Only a positive value such as 0.5mm is kept, with reciprocal 2.
    struct Case {
        const char* attr;
        double precision;
    } cases[] = {{"读数精度=\"0mm\"", 0.01},
                 {"读数精度=\"0\"", 0.01},
                 {"读数精度=\"abc\"", 0.01},
                 {"", 0.01},
                 {"读数精度=\"0.5mm\"", 0.5}};
    for (const Case& c : cases) {
        Put("i.xml", std::string("<仪器 类型=\"Ni007\" ") + c.attr + " />\n");
        LevelInstrument i;
        int* f = Open("i.xml");
        ASSERT_EQ(i.LoadFromFile(f), 1) << c.attr;
        qz_fclose(f);
        EXPECT_EQ(i.precision, c.precision) << c.attr;
        EXPECT_TRUE(isfinite(i.precisionInv)) << c.attr;
        EXPECT_DOUBLE_EQ(i.precisionInv, 1 / c.precision) << c.attr;
        EXPECT_EQ(i.readTypeCode, 0) << c.attr;  // no reading type: a digital level
    }
}

// Two blocks go into one file through one handle, the second appended after the first. They are
// read back in the same order and must match member by member.
TEST_F(Settings, ProjectBlockRoundTripWithAProjectGradeLimitLine) {
    LevelProject p;
    strcpy(p.name, "二期工程");
    strcpy(p.unit, "测绘院");
    strcpy(p.levelName, "自定义");
    strcpy(p.lineMode, "往返测");
    strcpy(p.observer, "张三");
    strcpy(p.recorder, "李四");
    // GetLevel maps the grade text to its value; 自定义 gives the project grade, whose limits travel
    // inside the block.
    p.level = (uint8)GetLevel(p.levelName);
    ASSERT_EQ(p.level, LevelProjectLimits);
    strcpy(p.staff.staff1No, "1001");
    strcpy(p.staff.staff2No, "1002");
    p.staff.staff1Const = 4687;
    p.staff.staff2Const = 4787;
    p.staff.division = 0.5;
    strcpy(p.instrument.type, "Ni002A");
    strcpy(p.instrument.number, "12345");
    strcpy(p.instrument.check2C, "检查");
    strcpy(p.instrument.readType, "输入读数");
    p.instrument.addConst = 0.25;
    p.instrument.precision = 0.1;
    FillLimit(p.limit);

    // Two blocks one after the other: the second starts where the first ends.
    int* f = OpenFile("p.xml", "w+", "");
    short key = 1234;
    ASSERT_EQ(p.SaveToFile(f, &key), 1);
    strcpy(p.name, "second");
    ASSERT_EQ(p.SaveToFile(f, nullptr), 1);
    qz_fclose(f);
    std::string text = Slurp("p.xml");
    // The layout: the project line ends in `" >`, the staff line follows it, and the limit line
    // closes with " />". After </项目> the next block begins at once.
    EXPECT_NE(text.find("\" >\n<标尺 "), std::string::npos) << text;
    EXPECT_NE(text.find(" />\n<限差 "), std::string::npos) << text;
    EXPECT_NE(text.find(" />\n</项目>\n<项目 "), std::string::npos) << text;

    LevelProject r;
    f = Open("p.xml");
    ASSERT_EQ(r.LoadFromFile(f), 1);
    EXPECT_STREQ(r.name, "二期工程");
    EXPECT_STREQ(r.unit, "测绘院");
    EXPECT_STREQ(r.levelName, "自定义");
    EXPECT_STREQ(r.lineMode, "往返测");
    EXPECT_STREQ(r.observer, "张三");
    EXPECT_STREQ(r.recorder, "李四");
    EXPECT_EQ(r.level, LevelProjectLimits);
    // The reader sets lineType to 1 for this block, which was written with 往返测.
    EXPECT_EQ(r.lineType, 1);
    EXPECT_STREQ(r.staff.staff1No, "1001");
    EXPECT_STREQ(r.staff.staff2No, "1002");
    EXPECT_EQ(r.staff.staff1Const, 4687);
    EXPECT_EQ(r.staff.staff2Const, 4787);
    EXPECT_EQ(r.staff.division, 0.5);
    EXPECT_STREQ(r.instrument.type, "Ni002A");
    EXPECT_STREQ(r.instrument.number, "12345");
    EXPECT_STREQ(r.instrument.check2C, "检查");
    EXPECT_STREQ(r.instrument.readType, "输入读数");
    EXPECT_EQ(r.instrument.addConst, 0.25);
    EXPECT_EQ(r.instrument.precision, 0.1);
    ExpectSameLimit(p.limit, r.limit);
    // The same handle goes on to the second block, and a third read at the end of the file returns
    // 0.
    ASSERT_EQ(r.LoadFromFile(f), 1);
    EXPECT_STREQ(r.name, "second");
    EXPECT_EQ(r.LoadFromFile(f), 0);  // the end
    qz_fclose(f);
}

// A missing staff record fails the whole block. The name from the first line is already stored,
// but the grade is not applied: level stays 0 although the line says 国标二等.
TEST_F(Settings, ProjectBlockWithoutItsStaffRecordIsNotRead) {
    Put("p.xml", "<项目 名称=\"A\" 等级=\"国标二等\" >\n<仪器 类型=\"Ni007\" />\n</项目>\n");
    LevelProject p;
    int* f = Open("p.xml");
    EXPECT_EQ(p.LoadFromFile(f), 0);
    qz_fclose(f);
    EXPECT_STREQ(p.name, "A");  // the first line was taken
    EXPECT_EQ(p.level, 0);
}

// Each case checks that name and observer end inside their arrays. Over-long names are cut to 40
// bytes, and a GBK name is cut on a character boundary. A value with no closing quote runs to the
// next quote. A staff line broken by a line break fails the read and leaves no name, while a block
// that stops after its first line fails but keeps the name.
TEST_F(Settings, HostileProjectLinesNeverOverrunAMember) {
    std::string longName(200, 'N');
    std::string gbkName;
    for (int i = 0; i < 100; ++i) gbkName += "测";
    struct Case {
        const char* what;
        std::string block;
        int result;
        std::string name;
    } cases[] = {
        {"200-character name",
         "<项目 名称=\"" + longName + "\" 观测员=\"王五\" >\n<标尺 />\n<仪器 />\n</项目>\n", 1,
         std::string(40, 'N')},
        {"Chinese name cut at a whole character",
         "<项目 名称=\"" + gbkName + "\" >\n<标尺 />\n<仪器 />\n</项目>\n", 1,
         gbkName.substr(0, 40)},
        {"value without its closing quote", "<项目 名称=\"AB 观测员=\"王五 >\n<标尺 />\n<仪器 />\n",
         1, "AB 观测员="},
        {"staff line without >: a staff number with a line break, refused",
         "<项目 名称=\"C\" >\n<标尺 标尺1编号=\"1\n<仪器 类型=\"x\" />\n", 0, ""},
        {"a first line only", "<项目 名称=\"D\"", 0, "D"},
    };
    for (const Case& c : cases) {
        Put("h.xml", c.block);
        LevelProject p;
        int* f = Open("h.xml");
        EXPECT_EQ(p.LoadFromFile(f), c.result) << c.what;
        qz_fclose(f);
        EXPECT_EQ(std::string(p.name), c.name) << c.what;
        // The length must stay below the array size, leaving room for the terminator.
        EXPECT_LE(strlen(p.observer), sizeof p.observer - 1) << c.what;
    }
}

// Values an office template must not bring into a station: each refused by
// the name of its record and attribute, nothing of the template taken, and
// the templates after it still found.
TEST_F(Settings, HostileTemplateValuesAreRefusedByName) {
    // refused is what RefusedSetting reports: the record name, the attribute name and the quoted
    // value. The quoted value is dropped when the value holds a control character or ">". Refused
    // values include inf, nan, negatives, over-large lengths, unknown read orders and a subnormal
    // precision.
    struct Case {
        const char* record;  // the record that holds the value
        std::string attr;    // the attribute as written in it
        const char* refused;
    } cases[] = {
        {"<限差", "最大视线长度=\"infm\"", "限差最大视线长度\"infm\""},
        {"<限差", "前后视距差=\"nanm\"", "限差前后视距差\"nanm\""},
        {"<限差", "三丝差=\"-1mm\"", "限差三丝差\"-1mm\""},
        {"<限差", "最大视线长度=\"5000m\"", "限差最大视线长度\"5000m\""},
        {"<限差", "往测奇数站读数顺序=\"FBBF\"", "限差往测奇数站读数顺序\"FBBF\""},
        {"<限差", "读数顺序模式=\"BX\"", "限差读数顺序模式\"BX\""},
        {"<限差", "检查时间=\"是\x1b\"", "限差检查时间"},
        {"<仪器", "读数精度=\"1e-320mm\"", "仪器读数精度\"1e-320mm\""},
        {"<仪器", "读数精度=\"-0.1mm\"", "仪器读数精度\"-0.1mm\""},
        {"<仪器", "加常数=\"inf\"", "仪器加常数\"inf\""},
        {"<仪器", "类型=\"Ni>002\"", "仪器类型"},
        {"<标尺", "最小分划=\"1e300\"", "标尺最小分划\"1e300\""},
        {"<标尺", "标尺1常数=\"-4687\"", "标尺标尺1常数\"-4687\""},
        {"<标尺", "标尺2编号=\"2\t2\"", "标尺标尺2编号"},
        {"<项目", "观测员=\"王\x01\"", "项目观测员"},
    };
    // Builds one complete four-record template. The test attribute goes only into the record whose
    // tag equals record, so an empty record gives a block with nothing hostile in it.
    auto block = [](const std::string& name, const char* record, const std::string& attr) {
        auto with = [&](const char* r, const std::string& rest) {
            return std::string(r) + " " + (strcmp(r, record) == 0 ? attr + " " : "") + rest;
        };
        return with("<项目", "名称=\"" + name + "\" 等级=\"自定义\" >\n") +
               with("<标尺", "标尺1编号=\"11\" 最小分划=\"0.5\" />\n") +
               with("<仪器", "读数精度=\"0.1mm\" 读数类型=\"输入读数\" />\n") +
               with("<限差", "名称=\"x\" 最大视线长度=\"50m\" />\n") + "</项目>\n";
    };
    const std::string decl = "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        Put("Project.xml", decl + block("t", c.record, c.attr));
        LevelProject p;
        strcpy(p.name, "before");
        // LoadProject searches Project.xml for the block named t and returns 0 when any value in
        // it is refused.
        EXPECT_EQ(p.LoadProject("t"), 0);
        EXPECT_STREQ(RefusedSetting(), c.refused);
        // Nothing of the refused block is taken: the name set before stays, and every other member
        // keeps its zero. For example, maxSightLength stays 0 rather than the template's 50.
        EXPECT_STREQ(p.name, "before");
        EXPECT_STREQ(p.observer, "");
        EXPECT_EQ(p.staff.division, 0);
        EXPECT_EQ(p.instrument.precision, 0);
        EXPECT_EQ(p.limit.maxSightLength, 0);
        // The templates after it are read as ever.
        Put("Project.xml", decl + block("t", c.record, c.attr) + block("g", "", ""));
        // A clean block after the refused one still loads, and the refusal text is cleared to "".
        ASSERT_EQ(p.LoadProject("g"), 1);
        EXPECT_STREQ(RefusedSetting(), "");
        EXPECT_EQ(p.limit.maxSightLength, 50);
    }
}

// LoadLastProject returns 0 when the file is missing, when its first line is empty (the block
// after it is not read), and when the block is cut short. In the last case the name read is kept.
TEST_F(Settings, LastProjectFile) {
    LevelProject p;
    EXPECT_EQ(p.LoadLastProject(), 0);  // no file
    Put("lastprj.xml", "\n<项目 名称=\"E\" >\n<标尺 />\n<仪器 />\n</项目>\n");
    EXPECT_EQ(p.LoadLastProject(), 0);  // empty first line
    EXPECT_STREQ(p.name, "");
    Put("lastprj.xml", "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<项目 名称=\"F\" >\n");
    EXPECT_EQ(p.LoadLastProject(), 0);  // cut short: not reported as read
    EXPECT_STREQ(p.name, "F");

    strcpy(p.name, "G");
    strcpy(p.levelName, "国标二等");
    p.level = LevelSecond;
    // SaveLastProject writes the XML declaration first, then the project line.
    ASSERT_EQ(p.SaveLastProject(), 1);
    EXPECT_EQ(Slurp("lastprj.xml")
                  .rfind("<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n<项目 名称=\"G\" ", 0),
              0u);
    LevelProject q;
    EXPECT_EQ(q.LoadLastProject(), 1);
    EXPECT_STREQ(q.name, "G");
    EXPECT_EQ(q.level, LevelSecond);
    // The saved grade alone sets the limits on reading, so the limit name is the grade-two name
    // though p.limit was never filled.
    EXPECT_STREQ(q.limit.name, "国标二等");  // limits set for the grade read

    // A project saved before it was given a grade (the group settings of an
    // empty project) comes back without one.
    LevelProject ungraded;
    strcpy(ungraded.name, "H");
    ASSERT_EQ(ungraded.SaveLastProject(), 1);
    LevelProject r;
    EXPECT_EQ(r.LoadLastProject(), 1);
    EXPECT_STREQ(r.name, "H");
    // An ungraded project round-trips to LevelNone rather than to any grade.
    EXPECT_EQ(r.level, LevelNone);
}

// The limit-set menu: no text without sets; a step handed over by a box is
// answered without the menu, with a name that outlives it.
TEST_F(Settings, LimitSetMenu) {
    // GetLvlMenu returns null when level.set is missing and when it holds no limit record.
    EXPECT_EQ(GetLvlMenu(), nullptr);  // no "level.set"
    Put("level.set", "");
    EXPECT_EQ(GetLvlMenu(), nullptr);  // no record

    LevelLimit a, b;
    // Two records with different names, in save order: the grade-two set renamed, then the filled
    // set.
    a.SetLevel(LevelSecond, 0.5, kManual);
    strcpy(a.name, "甲组限差");
    FillLimit(b);
    int* f = OpenFile("level.set", "w+", "");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(a.SaveToFile(f, 0), 1);
    ASSERT_EQ(b.SaveToFile(f, 0), 1);
    qz_fclose(f);

    char current[] = "甲组限差";
    // A next step from 甲组限差 gives the second record's name without showing the menu. A previous
    // step after it gives 甲组限差 again.
    SetMenuChangeValue(KeyNext, current);
    const char* chosen = GetLvlMenu();
    ASSERT_NE(chosen, nullptr);
    EXPECT_STREQ(chosen, "自定义限差");
    SetMenuChangeValue(KeyPrev, current);
    chosen = GetLvlMenu();
    ASSERT_NE(chosen, nullptr);
    EXPECT_STREQ(chosen, "甲组限差");
}

// The template search reads "Project.xml" to its end: a blank line between
// templates does not hide the templates after it, and a damaged block is
// never taken for the one searched.
TEST_F(Settings, TemplateSearchGoesOnPastLinesThatAreNoBlock) {
    // The blank line between x and y must not stop the search. z lacks its staff record, so
    // LoadProject finds it but returns 0.
    auto block = [](const std::string& name, const std::string& unit, bool withStaff) {
        return "<项目 名称=\"" + name + "\" 作业单位=\"" + unit + "\" 等级=\"国标二等\" >\n" +
               (withStaff ? "<标尺 标尺1编号=\"1\" />\n" : "") +
               "<仪器 类型=\"Ni002\" 读数类型=\"输入读数\" />\n</项目>\n";
    };
    Put("Project.xml", "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n" +
                           block("x", "单位X", true) + "\n" + block("y", "单位Y", true) +
                           block("z", "单位Z", false));
    LevelProject p;
    ASSERT_EQ(p.LoadProject("y"), 1);
    EXPECT_STREQ(p.name, "y");
    EXPECT_STREQ(p.unit, "单位Y");
    EXPECT_STREQ(p.staff.staff1No, "1");
    EXPECT_EQ(p.LoadProject("x"), 1);
    EXPECT_STREQ(p.unit, "单位X");
    EXPECT_EQ(p.LoadProject("z"), 0);
    // Here the argument is p.name itself, the buffer the reader writes into, and the block is
    // still found.
    strcpy(p.name, "x");
    EXPECT_EQ(p.LoadProject(p.name), 1);  // its own name
    EXPECT_STREQ(p.unit, "单位X");
}

// Records are written and read with a decimal point whatever the host's
// locale: under a decimal comma "%lg" would write "0,75", and the reader
// would take "0.75" as 0.
TEST_F(Settings, RecordsKeepTheDecimalPointUnderADecimalCommaLocale) {
    // From here to the end of the test the host formats numbers with a decimal comma.
    QZ_UNDER_DECIMAL_COMMA(comma);
    LevelLimit written;
    FillLimit(written);
    LevelInstrument instrument;
    strcpy(instrument.type, "DS05");
    strcpy(instrument.readType, "输入读数");
    instrument.addConst = 0.4;
    instrument.precision = 0.1;
    int* f = OpenFile("c.set", "w+", "");
    ASSERT_EQ(written.SaveToFile(f, nullptr), 1);
    ASSERT_EQ(instrument.SaveToFile(f, nullptr), 1);
    qz_fclose(f);
    std::string text = Slurp("c.set");
    // No comma anywhere: 0.75 (sightDiff) keeps its point, and 0.4 is written without trailing
    // zeros.
    EXPECT_EQ(text.find(','), std::string::npos) << text;
    EXPECT_NE(text.find("\"0.75"), std::string::npos) << text;
    EXPECT_NE(text.find("加常数=\"0.4\""), std::string::npos) << text;

    LevelLimit read;
    LevelInstrument back;
    f = Open("c.set");
    ASSERT_EQ(read.LoadFromFile(f), 1);
    ASSERT_EQ(back.LoadFromFile(f), 1);
    qz_fclose(f);
    ExpectSameLimit(written, read);
    EXPECT_EQ(back.addConst, 0.4);
    EXPECT_EQ(back.precision, 0.1);
    // FormatString also keeps the point under the same locale.
    EXPECT_STREQ(FormatString("%.2f", 3.25), "3.25");
}

// A block of the project grade without its limit record takes the limit
// record's defaults, never zero limits, and the block after it is read.
TEST_F(Settings, ProjectGradeBlockWithoutLimitsTakesTheRecordDefaults) {
    // Block A has the project grade but no limit record. Block B follows it in the same file.
    Put("p.xml",
        "<项目 名称=\"A\" 等级=\"自定义\" >\n<标尺 />\n<仪器 读数类型=\"输入读数\" "
        "/>\n</项目>\n"
        "<项目 名称=\"B\" 等级=\"国标二等\" >\n<标尺 />\n<仪器 />\n</项目>\n");
    LevelProject p;
    int* f = Open("p.xml");
    ASSERT_EQ(p.LoadFromFile(f), 1);
    EXPECT_EQ(p.level, LevelProjectLimits);
    LevelLimit defaults;
    // SetRecordDefaults gives the same values a limit line without attributes reads to, such as
    // maxSightLength 30, readOrder aBFFB and checkTime 否.
    defaults.SetRecordDefaults();
    ExpectSameLimit(defaults, p.limit);
    EXPECT_EQ(p.limit.maxSightLength, 30);
    EXPECT_STREQ(p.limit.readOrder, "aBFFB");
    EXPECT_STREQ(p.limit.checkTime, "否");
    // The missing limit record does not throw the reader off: the next read starts at block B.
    ASSERT_EQ(p.LoadFromFile(f), 1);
    EXPECT_STREQ(p.name, "B");
    qz_fclose(f);
}

// One bad block in "Project.xml" hides no template after it: the reader
// finds its step again on the next "<项目" line.
TEST_F(Settings, TemplateReaderResynchronisesOnTheNextBlock) {
    // Template a lacks its limits, b carries a limit record its grade does not read, and c has a
    // staff value cut by a line break. d follows c directly, and e comes after a blank line. Each
    // block's unit is 单位 plus its name, so a mix-up shows.
    auto block = [](const std::string& name, const std::string& grade, const std::string& body) {
        return "<项目 名称=\"" + name + "\" 作业单位=\"单位" + name + "\" 等级=\"" + grade +
               "\" >\n" + body + "</项目>\n";
    };
    const std::string records = "<标尺 标尺1编号=\"1\" />\n<仪器 读数类型=\"输入读数\" />\n";
    const std::string limit = "<限差 名称=\"L\" 最大视线长度=\"40m\" />\n";
    Put("Project.xml",
        "<?xml version=\"1.0\" encoding=\"gb2312\" ?>\n" +
            block("a", "自定义", records) +            // grade 7 without its limits
            block("b", "国标二等", records + limit) +  // a limit record its grade does not read
            block("c", "国标二等", "<标尺 标尺1编号=\"1\n") +  // cut short
            block("d", "自定义", records + limit) + "\n" + block("e", "国标二等", records));
    const char* found[] = {"a", "b", "d", "e"};
    for (const char* name : found) {
        LevelProject p;
        EXPECT_EQ(p.LoadProject(name), 1) << name;
        EXPECT_EQ(std::string(p.unit), std::string("单位") + name);
    }
    LevelProject p;
    // Only the damaged block fails; d, read right after it, keeps its own 40m limit.
    EXPECT_EQ(p.LoadProject("c"), 0);
    ASSERT_EQ(p.LoadProject("d"), 1);
    EXPECT_EQ(p.limit.maxSightLength, 40);

    // The template menu offers every block that reads: stepping on from "a"
    // meets each of them.
    std::vector<std::string> offered{"a"};
    // Each step hands the current name to SetMenuChangeValue with code 17, and GetProject returns
    // the template after it. The loop stops at null, at a name already offered (the menu has
    // wrapped round), or after eight steps. c, which does not read, is never offered.
    for (int i = 0; i < 8; ++i) {
        char current[41];
        strcpy(current, offered.back().c_str());
        SetMenuChangeValue(17, current);
        const char* next = GetProject();
        if (!next || std::find(offered.begin(), offered.end(), next) != offered.end()) break;
        offered.push_back(next);
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"a", "b", "d", "e"}));
}

// What follows a block (the elements of a section file) is left for the next
// read, whether the block has its closing line or not.
TEST_F(Settings, ProjectBlockLeavesWhatFollowsIt) {
    // The first block has a limit record, a blank line and its closing line; the second ends with
    // no closing line. In both, the 测站 line must be left unread.
    const char* blocks[] = {
        "<项目 名称=\"A\" >\n<标尺 />\n<仪器 />\n<限差 名称=\"x\" />\n\n</项目>\n<测站 "
        "序号=\"1\" "
        "/>\n",
        "<项目 名称=\"A\" >\n<标尺 />\n<仪器 />\n<测站 序号=\"1\" />\n",
    };
    for (const char* block : blocks) {
        Put("s.szd", block);
        LevelProject p;
        int* f = Open("s.szd");
        EXPECT_EQ(p.LoadFromFile(f), 1) << block;
        char line[64];
        // readline returns a non-negative count when it reads a line and leaves out the newline,
        // so the line compares without "\n".
        EXPECT_GE(readline(line, f, '\n', sizeof line), 0);
        EXPECT_STREQ(line, "<测站 序号=\"1\" />") << block;
        qz_fclose(f);
    }
}
