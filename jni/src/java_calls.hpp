#pragma once

#include <jni.h>

#include <utility>

namespace mpc {

/// Unwinds to the entry point when a JNI call has failed. The Java exception stays pending for the caller.
struct java_exception {};

/// For the JNI functions that answer null when they fail.
template <class T>
T checked(T result) {
    if (!result)
        throw java_exception{};
    return result;
}

/// Owns a local reference.
template <class Reference>
class local {
public:
    local(JNIEnv* env, Reference reference) : env(env), reference(reference) {}
    local(local&& other) noexcept : env(other.env), reference(other.release()) {}

    ~local() {
        if (reference)
            env->DeleteLocalRef(reference);
    }

    Reference get() const { return reference; }
    Reference release() { return std::exchange(reference, nullptr); }

private:
    JNIEnv* env;
    Reference reference;
};

} // namespace mpc
