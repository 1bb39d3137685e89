// Every service of services.def by name: qzsvc::_Fclose is the (group,
// index) of _Fclose's routine, and qzsvc::Routine<qzsvc::_Fclose>::type the
// type of a plain service's routine (the wrapper's own). The special
// wrappers, the simulated OS's lookup table and the tests take the numbers
// from here, so that each pair is written once, in services.def, and a
// routine registered under another service's name does not compile.
#pragma once

#include "qzlib.h"

namespace qzsvc {

enum Id : unsigned {
#define SVC(group, index, result, name, params, args) name = (group) << 8 | (index),
#define SVCX SVC
#include "services.def"
};

constexpr unsigned Group(Id id) { return id >> 8; }
constexpr unsigned Index(Id id) { return id & 0xFF; }

// Defined for the plain services only: a special wrapper's routine takes a
// record of its own (see services.def).
template <Id id>
struct Routine;
#define SVC(group, index, result, name, params, args) \
    template <>                                       \
    struct Routine<name> {                            \
        typedef result(*type) params;                 \
    };
#define SVCX(group, index, result, name, params, args)
#include "services.def"

}  // namespace qzsvc
