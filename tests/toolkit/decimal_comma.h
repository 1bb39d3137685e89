// Runs a test's process under a locale whose decimal separator is a comma
// (de_DE.UTF-8), to show that terminal code reads and writes numbers as the
// terminal does whatever the host's locale. scripts/deps.sh installs the
// locale; where it is missing, it is built with localedef into a temporary
// folder (LOCPATH) that the guard removes again.
#pragma once

#include <gtest/gtest.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>

#include <memory>
#include <string>

#include "harness.h"

class DecimalCommaLocale {
  public:
    DecimalCommaLocale() {
        const char* was = setlocale(LC_ALL, nullptr);
        saved_ = was ? was : "C";
        if (Try()) return;
        folder_.reset(new sim::TempFolder("qz_locale_"));
        std::string cmd =
            "localedef -i de_DE -f UTF-8 '" + folder_->Path() + "/de_DE.UTF-8' >/dev/null 2>&1";
        if (system(cmd.c_str()) == 0) {
            const char* path = getenv("LOCPATH");
            if (path) oldLocPath_ = path, hadLocPath_ = true;
            setenv("LOCPATH", folder_->Path().c_str(), 1);
            Try();
        }
    }
    ~DecimalCommaLocale() {
        setlocale(LC_ALL, saved_.c_str());
        if (folder_) {
            if (hadLocPath_)
                setenv("LOCPATH", oldLocPath_.c_str(), 1);
            else
                unsetenv("LOCPATH");
        }
    }
    // True when the process now writes 0.5 as "0,5".
    bool active() const { return active_; }

  private:
    bool Try() {
        if (!setlocale(LC_ALL, "de_DE.UTF-8")) return false;
        char text[8];
        snprintf(text, sizeof text, "%.1f", 0.5);
        active_ = std::string(text) == "0,5";
        return active_;
    }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;
    std::unique_ptr<sim::TempFolder> folder_;
    std::string saved_, oldLocPath_;
    bool hadLocPath_ = false;
    bool active_ = false;
};

// Skips the test, saying why, when the locale cannot be had.
#define QZ_UNDER_DECIMAL_COMMA(guard)                                            \
    DecimalCommaLocale guard;                                                    \
    if (!guard.active())                                                         \
    GTEST_SKIP() << "no decimal-comma locale: de_DE.UTF-8 is not installed and " \
                    "localedef could not build it (scripts/deps.sh installs it)"
