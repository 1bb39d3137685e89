/*
 * Maps each Result to its debug name and to the numbers of both export families through one table,
 * indexed by the enum value. Two compile-time checks tie the table to the enum: one on the row
 * count and one on the order of the rows. A result added without a row in its place therefore
 * fails to build. Values outside the enum read the kBadAnswer row, and FromLegacy turns a legacy
 * library's number back into a Result.
 */
#include "result.h"

namespace qz {

namespace {

struct Row {
    Result result;
    const char* name;
    int numeric;  // NumericCode
    int text;     // TextCode
};

// One row per result, in the order of the enum.
constexpr Row kRows[] = {
    {Result::kOk, "ok", 0, 0},
    {Result::kPending, "pending", -1, 3},
    {Result::kNoAnswer, "no answer", -1, 3},
    {Result::kBadAnswer, "wrong answer", -1, 3},
    {Result::kBadCheck, "frame check value wrong", -1, 3},
    {Result::kBadEnd, "frame end byte wrong", -1, 3},
    {Result::kTooLong, "frame too long", -1, 3},
    {Result::kNoDialog, "no dialog", -1, 3},
    {Result::kLinkNotOpened, "USB link not opened", -2, 5},
    {Result::kPortNotOpened, "port not opened", -2, 2},
    {Result::kNoSuchFile, "no such terminal file", -3, 5},
    {Result::kPcFileFailed, "PC file failed", -5, 5},
    {Result::kBadList, "list does not fit", -5, 5},
    {Result::kDeclined, "overwrite declined", -6, 5},
    {Result::kDeleteRefused, "delete refused", -8, 5},
    {Result::kSetTimeRefused, "set clock refused", -9, 5},
    {Result::kMkdirRefused, "make directory refused", -10, 5},
    {Result::kRmdirRefused, "remove directory refused", -11, 5},
    {Result::kBlockRefused, "block refused", -2, 5},
    {Result::kEndNotAnswered, "end not answered", -2, 5},
    {Result::kLegacyMissing, "legacy library missing", -2, -7},
    {Result::kLegacyFailed, "legacy library failed", -2, 5},
};
static_assert(sizeof kRows / sizeof kRows[0] == kResultCount, "a row for every result");

// This runs at compile time, so a row out of place stops the build instead of returning another
// result's numbers.
constexpr bool InOrder() {
    for (int i = 0; i < kResultCount; ++i)
        if (static_cast<int>(kRows[i].result) != i) return false;
    return true;
}
static_assert(InOrder(), "rows in the order of the enum");

const Row& RowOf(Result r) {
    int i = static_cast<int>(r);
    // An out-of-range value such as 99 reads the kBadAnswer row: -1, 3, "wrong answer".
    return kRows[i >= 0 && i < kResultCount ? i : static_cast<int>(Result::kBadAnswer)];
}

}  // namespace

int NumericCode(Result r) { return RowOf(r).numeric; }
int TextCode(Result r) { return RowOf(r).text; }
const char* ResultName(Result r) { return RowOf(r).name; }

// Any other code, such as -3, becomes kLegacyFailed, which gives -2 numerically and 5 as text.
Result FromLegacy(int code) {
    switch (code) {
        case 0:
            return Result::kOk;
        case -1:
            return Result::kNoAnswer;
        case -7:
            return Result::kLegacyMissing;
    }
    return Result::kLegacyFailed;
}

}  // namespace qz
