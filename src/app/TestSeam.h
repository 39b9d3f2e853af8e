#pragma once

#include <memory>
#include <utility>

namespace app {

// The implementation of Interface in use: the platform's (a Platform made on first use) unless
// a test installed another. What shows a dialog or a box goes through one, so tests can answer.
template <class Interface, class Platform> class TestSeam {
public:
    static Interface& current() {
        static Platform platform;
        Interface* installed = slot().get();
        return installed != nullptr ? *installed : platform;
    }

    // Installs an implementation (nullptr restores the platform's); returns the previous one.
    static std::unique_ptr<Interface> install(std::unique_ptr<Interface> next) {
        std::swap(slot(), next);
        return next;
    }

private:
    static std::unique_ptr<Interface>& slot() {
        static std::unique_ptr<Interface> installed;
        return installed;
    }
};

} // namespace app
