// Shared between the modules of the simulated terminal OS.
#pragma once

#include <string>

#include "simos.h"
#include "svcid.h"

namespace simos {
namespace detail {

void LogEvent(const std::string& event);

// Points the OS at another flash root (MoveToCopy).
void SetRoot(const std::string& root);

// Module resets, called by Start.
void ResetFiles();
void ResetPowerCut();

// Power-cut switch (powercut.cpp): counts one operation that changes the
// flash; true when the power fails at it, with *bytes (when given) cut to
// what the write still puts down. PowerOff never returns.
bool MutationCuts(uint32_t* bytes);
[[noreturn]] void PowerOff();
bool ResetDisplay(const Config& config, std::string* error);
bool ResetSerial(const Config& config, std::string* error);

// Registers the routines of each module in the lookup table, under the
// service's name in services.def. Register takes any routine (the special
// wrappers' routines take a record of their own); Impl only one with exactly
// the type of its plain wrapper: Impl<qzsvc::_Fclose>(&FcloseR).
void Register(qzsvc::Id service, void* routine);
template <qzsvc::Id service>
void Impl(typename qzsvc::Routine<service>::type routine) {
    Register(service, (void*)routine);
}
void RegisterFiles();
void RegisterDisplay();
void RegisterTables();
void RegisterSerial();

}  // namespace detail
}  // namespace simos
