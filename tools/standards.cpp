// The national standards' figures for leveling.
#include "standards.h"

#include <algorithm>
#include <cstdio>

namespace office {

const OrderLimits* LimitsOf(int order) {
    // The order is looked up among four fixed entries; the pointer returned refers to static
    // storage, so it stays valid for the program's life.
    static const OrderLimits kOrders[] = {
        {1, "一等", 1.8, 2.0, 0.45, 1.0},
        {2, "二等", 4.0, 4.0, 1.0, 2.0},
        {3, "三等", 12.0, 12.0, 3.0, 6.0},
        {4, "四等", 20.0, 20.0, 5.0, 10.0},
    };
    for (const OrderLimits& o : kOrders)
        if (o.order == order) return &o;
    return nullptr;
}

Judging JudgingOf(const std::vector<int>& orders, int optionOrder, double optionLimit,
                  std::string* why) {
    Judging j;
    char text[96];
    // A user limit wins over everything and leaves `order` 0, so only the pairs are judged by it;
    // %g writes 4 as "--limit 4".
    if (optionLimit > 0) {
        j.pairFactor = optionLimit;
        std::snprintf(text, sizeof text, "--limit %g mm per square root of km", optionLimit);
        j.source = text;
        return j;
    }
    if (const OrderLimits* o = LimitsOf(optionOrder)) {
        j.order = o->order;
        j.pairFactor = o->pair;
        j.source = std::string("--order ") + std::to_string(o->order) + " (" + o->name + ")";
        return j;
    }
    // The projects' orders are deduplicated; a 0 counts as a value of its own, so {2, 2} gives
    // order 2 but {0, 2} gives two values.
    std::vector<int> named = orders;
    std::sort(named.begin(), named.end());
    named.erase(std::unique(named.begin(), named.end()), named.end());
    if (named.size() == 1 && LimitsOf(named[0])) {
        const OrderLimits* o = LimitsOf(named[0]);
        j.order = o->order;
        j.pairFactor = o->pair;
        j.source = std::string("the order the project names (") + o->name + ")";
        return j;
    }
    // With no orders at all `why` is left untouched; the Judging returned has pairFactor 0, so
    // nothing is judged.
    if (why) {
        if (named.size() > 1)
            *why = "the projects name different orders: give --order 1|2|3|4 or --limit MM";
        else if (!orders.empty())
            *why =
                "the project carries its own limits and names no order: give --order 1|2|3|4 "
                "or --limit MM";
    }
    return j;
}

}  // namespace office
