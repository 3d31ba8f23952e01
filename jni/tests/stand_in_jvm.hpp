#pragma once

#include <jni.h>

#include <deque>
#include <string>
#include <vector>

namespace beamio::test {

/// As much of a JVM as the module uses, for where no real one runs and for failures that a real one does not make on
/// request. It counts references, and fails the test for a call made while an exception is pending.
struct stand_in_jvm : JNIEnv {
    /// A class, method, string, array or shot.
    struct object {
        std::string text;
        std::vector<double> numbers;
    };

    stand_in_jvm();

    template <class Reference>
    static object& at(Reference reference) {
        return *reinterpret_cast<object*>(reference);
    }

    template <class Reference>
    Reference make(object content) {
        return reinterpret_cast<Reference>(&heap.emplace_back(std::move(content)));
    }

    std::deque<object> heap;
    int local_references = 0;
    int global_references = 0;
    std::string pending; ///< the exception's message; empty without one
    /// Counts down with every call that can fail, and fails the one that takes it to 0.
    int calls_until_failure = 0;

private:
    JNINativeInterface_ table{};
};

} // namespace beamio::test
