// Environment for the application-shell tests: a private configuration folder and a chosen
// locale, both put back afterwards. Each test builds its program state after these are set, so
// the state's text tables find the installed language folder of this environment.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "base/texts.h"
#include "support/fakes.h"

namespace pv::test {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        set(value);
    }
    ~ScopedEnv() { set(old_ ? old_->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;
    void set(const char* value) {
        if (value) {
            setenv(name_, value, 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

class AppEnvTest : public ::testing::Test {
protected:
    std::string storeFile() const { return config.file("Dezavaduvu/registry.ini"); }

    TempDir config;
    ScopedEnv xdg{"XDG_CONFIG_HOME", config.path().c_str()};
    ScopedEnv lcAll{"LC_ALL", nullptr};
    ScopedEnv lcMessages{"LC_MESSAGES", nullptr};
    ScopedEnv lang{"LANG", "en_US.UTF-8"};
    ScopedEnv langDir{"PLOTVANE_LANG_DIR", nullptr};
};

}  // namespace pv::test
