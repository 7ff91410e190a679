#pragma once

// Guards that put a piece of the process's global state back when they leave scope, however the test
// leaves it (an ASSERT returns early): a replaced hook never outlives the frame its lambda refers to.

#include <cstdlib>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace testsupport {

// Replaces a global hook (a std::function the program calls) for the guard's lifetime.
//     TScopedHook progress(ImageLibProgress, [&](int16_t percent) { ... });
template <typename Hook> class TScopedHook
{
  public:
    TScopedHook(Hook &hook, std::type_identity_t<Hook> replacement) : hook_(hook), saved_(std::move(hook))
    {
        hook_ = std::move(replacement);
    }
    ~TScopedHook() { hook_ = std::move(saved_); }
    TScopedHook(const TScopedHook &) = delete;
    TScopedHook &operator=(const TScopedHook &) = delete;

  private:
    Hook &hook_;
    Hook saved_;
};

// Sets an environment variable for the guard's lifetime (unsets it with nullopt).
class TScopedEnv
{
  public:
    TScopedEnv(const char *name, const std::optional<std::string> &value) : name_(name)
    {
        if (const char *old = std::getenv(name))
            saved_ = old;
        Set(value);
    }
    ~TScopedEnv() { Set(saved_); }
    TScopedEnv(const TScopedEnv &) = delete;
    TScopedEnv &operator=(const TScopedEnv &) = delete;

  private:
    void Set(const std::optional<std::string> &value)
    {
        if (value)
            ::setenv(name_.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }

    std::string name_;
    std::optional<std::string> saved_;
};

} // namespace testsupport
