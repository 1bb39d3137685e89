// Power cuts by fork (sim::ForkAtCuts): every change of the flash is cut in
// a child of its own, a write also torn; each child finds the flash as it was
// at that change, goes on with a restarted OS on its own copy, and the
// scenario in the parent goes on untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <utility>

#include "harness.h"
#include "powercuts.h"
#include "qzlib.h"
#include "simos.h"
#include "../whole_file.h"

namespace {

using Files = std::map<std::string, std::string>;

// What a folder holds: file name to content.
Files FilesIn(const std::string& root) {
    Files files;
    for (const auto& entry : std::filesystem::directory_iterator(root))
        files[entry.path().filename().string()] = ReadWholeFile(entry.path().string());
    return files;
}

TEST(PowerCuts, EachChangeIsCutInAChildOfItsOwn) {
    sim::Harness harness;
    const std::string root = harness.Root();
    char a[] = "a.txt", b[] = "b.txt", c[] = "c.txt", w[] = "W";
    char abc[] = "abcdef", xyz[] = "xyz";
    auto scenario = [&] {
        int8 h = _Fopen(a, w);
        _Fwrite(abc, 6, h);  // 1
        _Fclose(h);          // 2
        _Rename(a, b);       // 3
        h = _Fopen(c, w);
        _Fwrite(xyz, 3, h);  // 4
        _Fclose(h);          // 5
    };
    // The flash each child finds, by change and bytes of it written.
    const std::map<std::pair<uint64_t, long>, Files> expected = {
        {{1, 0}, {{"a.txt", ""}}},
        {{1, 2}, {{"a.txt", "ab"}}},
        {{2, 0}, {{"a.txt", "abcdef"}}},
        {{3, 0}, {{"a.txt", "abcdef"}}},
        {{4, 0}, {{"b.txt", "abcdef"}, {"c.txt", ""}}},
        {{4, 2}, {{"b.txt", "abcdef"}, {"c.txt", "xy"}}},
        {{5, 0}, {{"b.txt", "abcdef"}, {"c.txt", "xyz"}}},
    };

    std::map<std::pair<uint64_t, long>, Files> found;
    sim::CutPlan plan;
    plan.cut_at = [](uint64_t) { return true; };
    plan.torn = {2};
    plan.after_cut = [](const sim::Cut& cut) {
        // The OS starts again on the copy, and a write there is not cut.
        simos::Config config = simos::CurrentConfig();
        config.root = cut.root;
        std::string error;
        if (!simos::Start(config, &error) || simos::Root() != cut.root) return 1;
        char name[] = "after.txt", w[] = "W", text[] = "up";
        int8 h = _Fopen(name, w);
        return h > 0 && _Fwrite(text, 2, h) == 2 && _Fclose(h) == 0 ? 0 : 2;
    };
    plan.done = [&](const sim::Cut& cut, int status) {
        EXPECT_EQ(status, 0) << "change " << cut.at << ", " << cut.partial << " bytes";
        Files files = FilesIn(cut.root);
        EXPECT_EQ(files["after.txt"], "up");
        files.erase("after.txt");
        found[{cut.at, cut.partial}] = files;
    };
    EXPECT_EQ(sim::ForkAtCuts(plan, scenario), 5u);
    EXPECT_EQ(found, expected);

    // The parent's flash is the uncut run's, and no copy is left.
    EXPECT_EQ(FilesIn(root), (Files{{"b.txt", "abcdef"}, {"c.txt", "xyz"}}));
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(root).parent_path()))
        EXPECT_NE(entry.path().string().rfind(root + ".cut", 0), 0u) << entry.path();
}

}  // namespace
