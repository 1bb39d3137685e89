// The clock text that sets a simulated terminal's clock: what is a clock
// text, and its two readings (the terminal's own time, the host's zone).
#include "clocktext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

TEST(ClockText, AcceptsOnlyRealTimesInTheLongForm) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"2026-06-01 07:30:00", true},
        {"2026-6-1 7:30:0", true},  // short fields
        {"2024-02-29 23:59:59", true},
        {"1970-01-01 00:00:00", true},
        {"2099-12-31 23:59:59", true},
        {"2026-02-29 12:00:00", false},  // not a leap year
        {"2100-02-29 12:00:00", false},
        {"2026-02-30 12:00:00", false},
        {"2026-04-31 12:00:00", false},
        {"1969-12-31 23:59:59", false},
        {"2026-13-01 12:00:00", false},
        {"2026-00-01 12:00:00", false},
        {"2026-06-00 12:00:00", false},
        {"2026-06-01 24:00:00", false},
        {"2026-06-01 07:60:00", false},
        {"2026-06-01 07:30:60", false},
        {"2026-06-01 07:30:00x", false},
        {"2026-06-01 07:30:005", false},  // a field too long
        {"02026-06-01 07:30:00", false},
        {"2026-06-01", false},
        {"2026/06/01 07:30:00", false},
        {"", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        clocktext::ClockFields f{-1, -1, -1, -1, -1, -1};
        EXPECT_EQ(c.ok, clocktext::ParseClockFields(c.text, &f));
        if (!c.ok) {
            EXPECT_EQ(-1, f.year);  // untouched
        }
    }
    clocktext::ClockFields f{};
    ASSERT_TRUE(clocktext::ParseClockFields("2013-09-11 08:05:09", &f));
    EXPECT_EQ(2013, f.year);
    EXPECT_EQ(9, f.month);
    EXPECT_EQ(11, f.day);
    EXPECT_EQ(8, f.hour);
    EXPECT_EQ(5, f.minute);
    EXPECT_EQ(9, f.second);
}

// The simulated terminal OS reads the fields as they stand; hcsim reads them
// in the host's zone. Here the host is eight hours east of UTC.
TEST(ClockText, ReadsTheFieldsAsUtcOrInTheHostsZone) {
    const char* old = std::getenv("TZ");
    std::string saved = old ? old : "";
    setenv("TZ", "CST-8", 1);
    tzset();
    time_t utc = 0, local = 0;
    EXPECT_TRUE(clocktext::ParseClockAsUtc("2013-09-11 08:05:09", &utc));
    EXPECT_TRUE(clocktext::ParseClockAsLocal("2013-09-11 08:05:09", &local));
    EXPECT_EQ(1378886709, utc);
    EXPECT_EQ(1378886709 - 8 * 3600, local);
    time_t untouched = 42;
    EXPECT_FALSE(clocktext::ParseClockAsUtc("2026-02-30 00:00:00", &untouched));
    EXPECT_FALSE(clocktext::ParseClockAsLocal("2026-02-30 00:00:00", &untouched));
    EXPECT_EQ(42, untouched);
    if (old)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

}  // namespace
